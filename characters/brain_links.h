#pragma once
// What the combat brain and the action protocol ask of the character's world
// object (its action queue and its places), which the characters do not build
// here. Each entry is filled by its owner when it is built (or its callers
// call it directly once it sits in or below the characters); tests fake them.
// An empty entry gives its quiet result: a character without an action queue
// (every builder refuses, a cancel stops nothing), a place that is refused.
// The first use of each empty entry is logged (foundation/seam.h).
//
// Queue nodes (PipeAction) are reference counted by the queue's code: a new
// node holds no reference; a request that keeps a node as its visual holds
// one. A node handed to `enqueue` belongs to the queue from then on, taken or
// refused: a refused node is released by the queue and nobody touches it
// after the false answer.

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/seam.h"
#include "foundation/vec3.h"

class DbCharacter;
class DbObject;
class PipeAction;
class PlacedProxy;

// What the brain sets on a new queue node; every other field keeps the
// queue's default.
struct PipeActionSettings {
    Atom action;
    Atom branch;
    float speed = 1.0f;
    float clipStart = 0.0f;
    float clipEnd = 0.0f;
    // 1: an action that displaces may take over its tracks.
    uint8_t interruptible = 1;
    // 0: the action blocks the queue until it ends.
    uint8_t nonBlocking = 1;
    // 1: it displaces interruptible actions on its tracks; 0: it starts only
    // on free tracks.
    uint8_t displace = 0;
    // 1: stopped before its end, it still counts as completed.
    uint8_t resultOnStop = 0;
};

struct BrainLinks {
    // ---- the action queue of the character's world object
    // Whether the character has a world object with its action queue.
    SeamEntry<bool(DbCharacter& character)> hasActionQueue{"BrainLinks::hasActionQueue"};
    // A new node with the settings (null when none can be made); it holds no
    // reference yet.
    SeamEntry<PipeAction*(const PipeActionSettings& settings)> makeAction{"BrainLinks::makeAction"};
    // Destroys a node that no queue holds and no reference keeps.
    SeamEntry<void(PipeAction* action)> destroyAction{"BrainLinks::destroyAction"};
    // Adds a reference / drops one (the node is destroyed at 0).
    SeamEntry<void(PipeAction* action)> addReference{"BrainLinks::addReference"};
    SeamEntry<void(PipeAction* action)> dropReference{"BrainLinks::dropReference"};
    // Hands the node to the queue with the flags; false when the queue
    // refused it (and released it).
    SeamEntry<bool(DbCharacter& character, PipeAction* action, int32_t flags)> enqueue{
        "BrainLinks::enqueue"};
    // The number of actions in the queue.
    SeamEntry<int32_t(DbCharacter& character)> queuedCount{"BrainLinks::queuedCount"};
    // Stops every queued action (forced or not); the answer is what a
    // cancel of the brain answers.
    SeamEntry<bool(DbCharacter& character, bool forced)> stopAll{"BrainLinks::stopAll"};
    // Whether the node is still queued or playing.
    SeamEntry<bool(DbCharacter& character, PipeAction* action)> isQueued{"BrainLinks::isQueued"};
    // Takes the node out of the queue (flag 1 when a request lets it go).
    SeamEntry<void(DbCharacter& character, PipeAction* action, int32_t flag)> detach{
        "BrainLinks::detach"};
    // The node's completion mark (it ran to its end, or was stopped early
    // while completed-when-stopped) and the next node of its chain.
    SeamEntry<bool(PipeAction* action)> isCompleted{"BrainLinks::isCompleted"};
    SeamEntry<PipeAction*(PipeAction* action)> nextSibling{"BrainLinks::nextSibling"};
    // The turn still to make toward the world object's turn target; its
    // second component is the signed yaw in degrees.
    SeamEntry<Vec3(DbCharacter& character)> turnVector{"BrainLinks::turnVector"};

    // ---- places
    // Selects the place (kind, name, extra word) on a placed world object:
    // true with its position and orientation, false when refused. A
    // character's world object takes the kind "socket" with the name of a
    // socket of its model; every other world object refuses every place.
    SeamEntry<bool(PlacedProxy* object, Atom kind, Atom name, int32_t extra, Vec3& position,
                   Vec3& orientation)>
        selectPlace{"BrainLinks::selectPlace"};
};

// The one set of links; every entry empty until its owner fills it.
BrainLinks& GetBrainLinks();
