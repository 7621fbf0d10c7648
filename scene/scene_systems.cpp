#include "scene/scene_systems.h"

#include <new>

#include "scene/animov_controller.h"
#include "scene/scene_classes.h"
#include "shell/scene_hooks.h"

namespace {

template <class T>
T* Make() {
    return new (std::nothrow) T();
}

// Takes the manager out of its global first, so that the objects its deletion
// destroys no longer find it, then deletes it.
template <class T>
void Drop(T*& global) {
    T* manager = global;
    global = nullptr;
    delete manager;
}

void MakeWorldScoped() {
    TheCameraMng = Make<ACameraMng>();
    TheModelMng = Make<WModelMng>();
    TheControllerMng = Make<WControllerMng>();
    TheColliderMng = Make<AColliderMng>();
    TheTriggerMng = Make<ATriggerMng>();
    TheSkyObjectList = Make<SkyObjectList>();
    TheEffectMng = Make<WEffectMng>();
    TheObjectList = Make<WObjectList>();
    TheVisibilityList = Make<WVisibilityList>();
    TheDecalList = Make<WDecalList>();
    TheAreaMng = Make<WAreaMng>();
}

void MakeLasting() {
    TheSequenceMng = Make<ASequenceMng>();
    TheMovieMng = Make<WMovieMng>();
}

void DropWorldScoped() {
    Drop(TheCameraMng);
    Drop(TheModelMng);
    Drop(TheControllerMng);
    Drop(TheColliderMng);
    Drop(TheTriggerMng);
    Drop(TheSkyObjectList);
    Drop(TheObjectList);
    Drop(TheVisibilityList);
    Drop(TheDecalList);
    Drop(TheAreaMng);
}

void DropAfterNodes() {
    Drop(TheDecalList);
    Drop(TheVisibilityList);
    Drop(TheTriggerMng);
    Drop(TheColliderMng);
    Drop(TheModelMng);
    Drop(TheCameraMng);
}

void DropAfterTimer() {
    Drop(TheEffectMng);
    Drop(TheSequenceMng);
    Drop(TheObjectList);
}

void DropLast() {
    Drop(TheMovieMng);
    Drop(TheAreaMng);
}

void SetLightGroup(WNodeObject* component, int32_t id, int32_t startOn, const float color[4]) {
    if (ALightGroup* group = dynamic_cast<ALightGroup*>(component)) {
        group->SetLightGroup(id, startOn, color);
    }
}

}  // namespace

void InstallSceneSystems() {
    SceneHooks& hooks = GetSceneHooks();
    hooks.makeWorldScoped = &MakeWorldScoped;
    hooks.makeLasting = &MakeLasting;
    hooks.dropEffects = [] { Drop(TheEffectMng); };
    hooks.dropWorldScoped = &DropWorldScoped;
    hooks.dropControllers = [] { Drop(TheControllerMng); };
    hooks.dropAfterNodes = &DropAfterNodes;
    hooks.dropSkyObjects = [] { Drop(TheSkyObjectList); };
    hooks.dropAfterTimer = &DropAfterTimer;
    hooks.dropLast = &DropLast;
    // The one controller manager serves as the motion controller manager
    // (AMotionControllerMng) too: its UpdateAll is the frame's first step.
    hooks.updateControllers = [](float frameTime) {
        if (TheControllerMng != nullptr) TheControllerMng->UpdateAll(frameTime);
    };
    hooks.syncModels = [] {
        if (TheModelMng != nullptr) TheModelMng->SyncAll();
    };
    hooks.updateTriggers = [] {
        if (TheTriggerMng != nullptr) TheTriggerMng->Update();
    };
    hooks.setLightGroup = &SetLightGroup;
    // The controller manager makes animated-movement controllers through this maker.
    WControllerMng::SetAniMovMaker(&MakeAniMovController);
}
