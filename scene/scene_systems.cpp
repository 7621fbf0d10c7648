/*
 * Connects the scene's managers to the framework through a table of hooks, which
 * InstallSceneSystems fills. The make hooks set the manager globals, the drop hooks take them down
 * in separate stages, and the remaining hooks pass frame updates and object events on to them. The
 * hooks read the globals at each call, so replacing a manager does not require installing them
 * again.
 */
#include "scene/scene_systems.h"

#include "scene/animov_controller.h"
#include "scene/scene_classes.h"
#include "shell/scene_hooks.h"
#include "shell/systems.h"

namespace {

void MakeWorldScoped() {
    TheCameraMng = MakeManager<ACameraMng>();
    TheModelMng = MakeManager<WModelMng>();
    TheControllerMng = MakeManager<WControllerMng>();
    TheColliderMng = MakeManager<AColliderMng>();
    TheTriggerMng = MakeManager<ATriggerMng>();
    TheSkyObjectList = MakeManager<SkyObjectList>();
    TheEffectMng = MakeManager<WEffectMng>();
    TheObjectList = MakeManager<WObjectList>();
    TheVisibilityList = MakeManager<WVisibilityList>();
    TheDecalList = MakeManager<WDecalList>();
    TheAreaMng = MakeManager<WAreaMng>();
}

void MakeLasting() {
    TheSequenceMng = MakeManager<ASequenceMng>();
    TheMovieMng = MakeManager<WMovieMng>();
}

// Drops what MakeWorldScoped made except the effect manager, which has the dropEffects hook to
// itself. That hook must run too before managers are made again, or the assignment would overwrite
// a live pointer.
void DropWorldScoped() {
    DropManager(TheCameraMng);
    DropManager(TheModelMng);
    DropManager(TheControllerMng);
    DropManager(TheColliderMng);
    DropManager(TheTriggerMng);
    DropManager(TheSkyObjectList);
    DropManager(TheObjectList);
    DropManager(TheVisibilityList);
    DropManager(TheDecalList);
    DropManager(TheAreaMng);
}

// This stage, DropAfterTimer, DropLast and the hooks for controllers and sky objects cover all
// thirteen globals between them, so a manager added to this file needs a place in one of them.
void DropAfterNodes() {
    DropManager(TheDecalList);
    DropManager(TheVisibilityList);
    DropManager(TheTriggerMng);
    DropManager(TheColliderMng);
    DropManager(TheModelMng);
    DropManager(TheCameraMng);
}

void DropAfterTimer() {
    // The effects go before the sequence manager, so a player that an effect's destructor gives
    // back through ReleaseSequencePlayer still has a manager to take it.
    DropManager(TheEffectMng);
    DropManager(TheSequenceMng);
    DropManager(TheObjectList);
}

void DropLast() {
    DropManager(TheMovieMng);
    DropManager(TheAreaMng);
}

void SetLightGroup(WNodeObject* component, int32_t id, int32_t startOn, const float color[4]) {
    // The cast gives null for a null component or one of another class, and the call then does
    // nothing.
    if (ALightGroup* group = dynamic_cast<ALightGroup*>(component)) {
        group->SetLightGroup(id, startOn, color);
    }
}

}  // namespace

void InstallSceneSystems() {
    SceneHooks& hooks = GetSceneHooks();
    hooks.makeWorldScoped = &MakeWorldScoped;
    hooks.makeLasting = &MakeLasting;
    hooks.dropEffects = [] { DropManager(TheEffectMng); };
    hooks.dropWorldScoped = &DropWorldScoped;
    hooks.dropControllers = [] { DropManager(TheControllerMng); };
    hooks.dropAfterNodes = &DropAfterNodes;
    hooks.dropSkyObjects = [] { DropManager(TheSkyObjectList); };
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
    // Drops the references that triggers hold to a destroyed object. The trigger messages are
    // cleared outside the null test, so that happens even when no trigger manager exists.
    hooks.nodeObjectDestroyed = [](WNodeObject* object) {
        if (TheTriggerMng != nullptr) TheTriggerMng->ForgetObject(object);
        ForgetInTriggerMessages(object);
    };
    // The controller manager makes animated-movement controllers through this maker.
    WControllerMng::SetAniMovMaker(&MakeAniMovController);
}
