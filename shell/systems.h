#pragma once
// The framework systems: the global managers that the server shell builds when the
// server starts (CreateSystems), rebuilds in part before each world load
// (ResetSystems) and tears down when the last client goes (DestroySystems); and the
// game timer and frame list, which exist only as two of them.
//
// Each manager is one global pointer, null while absent; every user tests it. The
// managers marked "scene" are the scene library's (scene/scene_classes.h): the shell
// makes, replaces, drops and steps them through the scene hooks (scene_hooks.h) at
// their places among its own, and without the scene library they do not exist.
//
//   manager               global              world-scoped   stepped per frame
//   APlayerShellMng       ThePlayerShellMng   no             Update
//   ADistributionMng      TheDistributionMng  reset          Update
//   WGameTimer            TheGameTimer        no             Update
//   WMessageMng           TheMessageMng       no             Dispatch
//   ANodeMng              TheNodeMng          reset          Step
//   ACameraMng     scene  TheCameraMng        replaced       -
//   WModelMng      scene  TheModelMng         replaced       SyncAll
//   WControllerMng scene  TheControllerMng    replaced       UpdateAll (first)
//   AColliderMng   scene  TheColliderMng      replaced       -
//   WFrameList            TheFrameList        replaced       Step
//   ASequenceMng   scene  TheSequenceMng      no             -
//   ATriggerMng    scene  TheTriggerMng       replaced       Update
//   SkyObjectList  scene  TheSkyObjectList    replaced       -
//   WEffectMng     scene  TheEffectMng        replaced       -
//   WObjectList    scene  TheObjectList       replaced       -
//   WVisibilityList scene TheVisibilityList   replaced       -
//   WDecalList     scene  TheDecalList        replaced       -
//   (a spare array)       TheSpareArray       no             -
//   WMovieMng      scene  TheMovieMng         no             -
//   WAreaMng       scene  TheAreaMng          replaced       -
//
// WControllerMng is one manager in two roles: the motion controller manager
// (AMotionControllerMng), stepped first in every frame, and the controller manager
// that makes the controllers (WControllerMng), not stepped on its own. It is made,
// replaced and dropped once, and stepped first in every frame.
//
// Made in this order: the player shells, the distribution, the timer, the messages,
// the nodes, the frame list, the scene's world-scoped managers, the spare array and
// the scene's sequence and movie managers. A reset drops the effects, the frame list
// and the other world-scoped managers, resets the nodes and the distribution and
// makes the world-scoped ones anew. DestroySystems drops the controllers, the nodes,
// the decals, visibility volumes, triggers, colliders, models and cameras, the frame
// list, the sky objects, the messages, the timer, the effects, sequences and object
// list, the player shells, the distribution, the spare array, the movies and the
// areas, in this order: the nodes take their objects with them while the lists they
// keep themselves in still exist.
//
// The message manager keeps its registered targets, verbs and queue across resets;
// the node manager keeps its root and the root's children named with a leading '$'.

#include <cstdint>
#include <new>

#include "foundation/dynarray.h"
#include "shell/field_watch.h"

// A new manager, or null when memory runs out (every user tests the global).
template <class T>
T* MakeManager() {
    return new (std::nothrow) T();
}

// Takes the manager out of its global first, so that the objects its deletion
// destroys no longer find it, then deletes it.
template <class T>
void DropManager(T*& global) {
    T* manager = global;
    global = nullptr;
    delete manager;
}

// Builds every manager (a manager already built is first torn down with the rest)
// and registers the message targets "network", "trigger" and "prop" with their
// verbs. 0.
int CreateSystems();
// Before a world loads: replaces the world-scoped managers by new, empty ones and
// resets the node and distribution managers. Nothing while the systems do not exist.
void ResetSystems();
// Deletes every manager that exists and nulls its pointer. 0.
int DestroySystems();

// The framework's game clock: the engine's frame time x an integer scale, at most
// 0.1 s a frame, summed into the total; pausable. Replication reads it.
class WGameTimer : public GameClock {
public:
    static constexpr float kMaxFrameTime = 0.1f;

    WGameTimer() = default;
    virtual ~WGameTimer() = default;
    WGameTimer(const WGameTimer&) = delete;
    WGameTimer& operator=(const WGameTimer&) = delete;

    float GetTime() override { return total_; }
    float GetFrameTime() override { return frameTime_; }
    virtual bool IsPaused() const { return paused_ != 0; }
    // Paused: the frame time is kept aside and reads 0 until Resume.
    virtual void Pause();
    virtual void Resume();
    // Once per frame: frame time = engine frame time x scale, cut to 0.1 s; the total
    // grows by it. Nothing while paused.
    virtual void Update();
    // The frame time the engine reports for this frame; 0 without an engine.
    virtual float GetEngineFrameTime();

    int32_t GetScale() const { return scale_; }
    void SetScale(int32_t scale) { scale_ = scale; }

private:
    int32_t paused_ = 0;
    float savedFrameTime_ = 0.0f;
    float frameTime_ = 0.0f;
    float total_ = 0.0f;
    int32_t scale_ = 1;
};

// An entry of the frame list: stepped each frame while both of its flags are set.
class WFrameEntry {
public:
    virtual ~WFrameEntry() = default;
    virtual void Step(float frameTime) = 0;

    int32_t enabled = 1;
    int32_t active = 1;
};

// A list of frame entries that owns them.
class WFrameList {
public:
    WFrameList() = default;
    // Deletes every entry.
    virtual ~WFrameList();
    WFrameList(const WFrameList&) = delete;
    WFrameList& operator=(const WFrameList&) = delete;

    // Takes the entry (owned from now on).
    void Add(WFrameEntry* entry);
    // Steps every entry whose two flags are set; answers the entry count.
    int Step(float frameTime);
    int GetCount() const { return entries_.Count(); }

private:
    DynArray<WFrameEntry*> entries_;
    WFrameEntry* current_ = nullptr;
};

extern WGameTimer* TheGameTimer;
extern WFrameList* TheFrameList;
// A pointer array that nothing uses; it lives with the systems.
extern DynArray<void*>* TheSpareArray;
