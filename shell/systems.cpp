#include "shell/systems.h"

#include <new>

#include "foundation/plugin_factory.h"
#include "shell/anode.h"
#include "shell/distribution_mng.h"
#include "shell/engine_interfaces.h"
#include "shell/message_plugins.h"
#include "shell/player_shell.h"
#include "shell/scene_hooks.h"
#include "shell/wmessage.h"

WGameTimer* TheGameTimer = nullptr;
WFrameList* TheFrameList = nullptr;
DynArray<void*>* TheSpareArray = nullptr;

namespace {

// ---- class registrations, in this order (the scene library registers its placed
// classes itself) ----

#define REGISTER_PLUGIN(Class, plugin)                      \
    PluginFactoryFor<Class> Class##Factory(#Class, plugin); \
    PluginRegistrar Class##Registrar(&Class##Factory)

REGISTER_PLUGIN(ANode, "NodePlugin");
REGISTER_PLUGIN(AJointNode, "NodePlugin");
REGISTER_PLUGIN(WMessage, "MessagePlugin");

#undef REGISTER_PLUGIN

// ---- the message targets and their verbs ----

struct TargetVerbs {
    const char* target;
    const char* verbs[10];
};

constexpr TargetVerbs kTargets[] = {
    {"network", {"createplayer", "deleteplayer"}},
    {"trigger", {"onenter", "oninside", "onexit"}},
    {"prop",
     {"lock", "unlock", "open", "close", "hide", "show", "destroy", "start", "stop",
      "stoponnextnode"}},
};

void DropNodeMng() {
    TheNodeDirectory = nullptr;
    DropManager(TheNodeMng);
}

void DropMessageMng() {
    TheNetMessageRouter = nullptr;
    DropManager(TheMessageMng);
}

// The distribution manager sends to the clients of the player shells: it forgets
// the list before the list goes.
void DropPlayerShellMng() {
    if (TheDistributionMng != nullptr) TheDistributionMng->SetClientDirectory(nullptr);
    DropManager(ThePlayerShellMng);
}

void DropGameTimer() {
    SetReplicationClock(nullptr);
    DropManager(TheGameTimer);
}

// The managers that every world load replaces (new, empty ones): the frame list and
// the scene's world-scoped managers.
void MakeWorldScoped() {
    TheFrameList = MakeManager<WFrameList>();
    GetSceneHooks().makeWorldScoped();
}

}  // namespace

int CreateSystems() {
    // A second start would leak the first set and hang the new root under the old one.
    if (ThePlayerShellMng != nullptr || TheNodeMng != nullptr || TheMessageMng != nullptr ||
        TheDistributionMng != nullptr) {
        DestroySystems();
    }
    ThePlayerShellMng = MakeManager<APlayerShellMng>();
    TheDistributionMng = MakeManager<ADistributionMng>();
    if (TheDistributionMng != nullptr) TheDistributionMng->SetClientDirectory(ThePlayerShellMng);
    TheGameTimer = MakeManager<WGameTimer>();
    SetReplicationClock(TheGameTimer);
    TheMessageMng = MakeManager<WMessageMng>();
    TheNetMessageRouter = TheMessageMng;
    // The manager builds its root before it is published.
    TheNodeMng = MakeManager<ANodeMng>();
    TheNodeDirectory = TheNodeMng;
    MakeWorldScoped();
    TheSpareArray = MakeManager<DynArray<void*>>();
    GetSceneHooks().makeLasting();

    if (TheMessageMng != nullptr) {
        for (const TargetVerbs& entry : kTargets) {
            TheMessageMng->RegisterTarget(entry.target);
            for (const char* verb : entry.verbs) {
                if (verb != nullptr) TheMessageMng->RegisterVerb(verb, entry.target);
            }
        }
    }
    return 0;
}

void ResetSystems() {
    if (TheNodeMng == nullptr) return;
    SceneHooks& scene = GetSceneHooks();
    scene.dropEffects();
    DropManager(TheFrameList);
    scene.dropWorldScoped();
    TheNodeMng->Reset();
    if (TheDistributionMng != nullptr) TheDistributionMng->Reset();
    MakeWorldScoped();
}

int DestroySystems() {
    SceneHooks& scene = GetSceneHooks();
    scene.dropControllers();
    // The nodes take their objects with them while the scene's lists still exist.
    DropNodeMng();
    scene.dropAfterNodes();
    DropManager(TheFrameList);
    scene.dropSkyObjects();
    DropMessageMng();
    DropGameTimer();
    scene.dropAfterTimer();
    // The shells leave the distribution manager while it still exists.
    DropPlayerShellMng();
    DropManager(TheDistributionMng);
    DropManager(TheSpareArray);
    scene.dropLast();
    return 0;
}

SceneHooks& GetSceneHooks() {
    static SceneHooks hooks;
    return hooks;
}

// ---- WGameTimer ----

void WGameTimer::Pause() {
    if (paused_ != 0) return;
    paused_ = 1;
    savedFrameTime_ = frameTime_;
    frameTime_ = 0.0f;
}

void WGameTimer::Resume() {
    if (paused_ == 0) return;
    paused_ = 0;
    frameTime_ = savedFrameTime_;
    savedFrameTime_ = 0.0f;
}

void WGameTimer::Update() {
    if (paused_ != 0) return;
    frameTime_ = GetEngineFrameTime() * static_cast<float>(scale_);
    if (frameTime_ > kMaxFrameTime) frameTime_ = kMaxFrameTime;
    total_ += frameTime_;
}

float WGameTimer::GetEngineFrameTime() {
    ILTServer* server = FrameworkServer != nullptr ? FrameworkServer : EngineServer;
    return server != nullptr ? server->GetFrameTime() : 0.0f;
}

// ---- WFrameList ----

WFrameList::~WFrameList() {
    current_ = nullptr;
    while (!entries_.IsEmpty())
        delete entries_.PopLast();
    entries_.Release();
}

void WFrameList::Add(WFrameEntry* entry) {
    if (entry != nullptr) entries_.Add(entry);
}

int WFrameList::Step(float frameTime) {
    for (int i = 0; i < entries_.Count(); ++i) {
        current_ = entries_[i];
        if (current_->enabled != 0 && current_->active != 0) current_->Step(frameTime);
    }
    current_ = nullptr;
    return entries_.Count();
}
