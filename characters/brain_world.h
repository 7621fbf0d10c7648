#pragma once
// What the combat brain and the action protocol ask of the character's world
// object: its action queue and its places (BrainWorld, below).
//
// Queue nodes (PipeAction) are reference counted by the queue's code: a new
// node holds no reference; a request that keeps a node as its visual holds
// one. A node handed to `Enqueue` belongs to the queue from then on, taken or
// refused: a refused node is released by the queue and nobody touches it
// after the false answer.

#include <cstdint>

#include "foundation/atom.h"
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

// What the brain and the requests' protocol ask of the character's world
// object and of the world; each answer is the game's own
// (BrainWorld::Game(), over the character's world object and its action
// queue, world/pipe_player.h). Every brain holds the one it uses
// (CombatBrain::brainWorld); a test hands its brain one of its own.
class BrainWorld {
public:
    virtual ~BrainWorld() = default;
    // The game's own answers.
    static BrainWorld& Game();

    // ---- the action queue of the character's world object
    // Whether the character has a world object with its action queue.
    virtual bool HasActionQueue(DbCharacter& character);
    // A new node with the settings (null when none can be made); it holds no
    // reference yet.
    virtual PipeAction* MakeAction(const PipeActionSettings& settings);
    // Destroys a node that no queue holds and no reference keeps.
    virtual void DestroyAction(PipeAction* action);
    // Adds a reference / drops one (the node is destroyed at 0).
    virtual void AddReference(PipeAction* action);
    virtual void DropReference(PipeAction* action);
    // Hands the node to the queue with the flags; false when the queue
    // refused it (and released it).
    virtual bool Enqueue(DbCharacter& character, PipeAction* action, int32_t flags);
    // The number of actions in the queue.
    virtual int32_t QueuedCount(DbCharacter& character);
    // Stops every queued action (forced or not); the answer is what a
    // cancel of the brain answers.
    virtual bool StopAll(DbCharacter& character, bool forced);
    // Whether the node is still queued or playing.
    virtual bool IsQueued(DbCharacter& character, PipeAction* action);
    // Takes the node out of the queue (flag 1 when a request lets it go).
    virtual void Detach(DbCharacter& character, PipeAction* action, int32_t flag);
    // The node's completion mark (it ran to its end, or was stopped early
    // while completed-when-stopped) and the next node of its chain.
    virtual bool IsCompleted(PipeAction* action);
    virtual PipeAction* NextSibling(PipeAction* action);
    // The turn still to make toward the world object's turn target; its
    // second component is the signed yaw in degrees.
    virtual Vec3 TurnVector(DbCharacter& character);

    // ---- places
    // Selects the place (kind, name, extra word) on a placed world object:
    // true with its position and orientation, false when refused (with a
    // zero placement). A character's world object takes the kind "socket"
    // with the name of a socket of its model; every other world object
    // refuses every place.
    virtual bool SelectPlace(PlacedProxy* object, Atom kind, Atom name, int32_t extra,
                             Vec3& position, Vec3& orientation);
};
