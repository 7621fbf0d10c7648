#pragma once
// The requests by which a character acts on something in the world, and the
// character's own queue of them.
//
// Builders: each makes an ActionRequest naming the action record to perform,
// its target and the distance within which it can be done. A word that names
// no record, or a record that is not of the family "action", gives the empty
// request (no action); callers test the action before they queue it.
// Reach: the actor's world object's script variable "RANGE" (a float) when the
// request has a target, else 50 for "PickUp", 200 for "Talk" and "Goto" and
// 100 for any other word; the brain's default reach (its outer radius) is
// added. Strikes and spells have no limit (-1).
//
// GetInteractionsFor lists every request that applies to a target (the
// player's action bar and a click on a world object), each marked usable
// (flagA) and costed in game turns (word1; -1 when the episode has no time
// left for it, word2 the base cost).
//
// The action queue: requests waiting for the combat brain, which takes the
// first one whenever it is idle. A run-time list, not saved; it is refused
// new requests while the character's LockQueue is set.

#include <cstdint>

#include "characters/combat_brain.h"
#include "database/db_root.h"
#include "foundation/atom.h"
#include "foundation/vec3.h"

class DbCharacter;
class DbInteraction;
class DbObject;

// Whether the record is of the family "action" (actions, abilities, spells,
// strikes, interactions); false for null.
bool IsAction(ObjectPtr record);

class InteractionRequests {
public:
    // The reach of an action word (-1: none) on a target, without the brain's
    // default reach.
    static float GetInteractionRange(DbCharacter& actor, Atom word, DbObject* target);

    // The action record (word, 0), found or made from its definition, on the
    // target; reach and flagA 1.
    static ActionRequest MakeActionRequest(DbCharacter& actor, Atom word, DbObject* target);
    // MakeActionRequest on the actor's Focus.
    static ActionRequest MakeFocusRequest(DbCharacter& actor, Atom word);
    // On the Focus, with point1 the position and point2 the facing (also on
    // an empty request).
    static ActionRequest MakeDirectedRequest(DbCharacter& actor, Atom word, const Vec3& position,
                                             const Vec3& facing);
    // "Use" on the target with the first carried item of that id as
    // secondTarget; flagA 0 when the actor carries none.
    static ActionRequest MakeUseRequest(DbCharacter& actor, DbObject* target, Atom itemId);
    // The strike of the brain's current fighting-school move on the target;
    // empty when the brain has no current move or its ability is not a
    // "strike".
    static ActionRequest MakeStrikeRequest(DbCharacter& actor, DbObject* target);
    // On the Focus: the last of the actor's Spells whose School and Sphere
    // are these; empty when none matches.
    static ActionRequest MakeAbilityRequest(DbCharacter& actor, Atom school, Atom sphere);
    // The interaction on the target. Empty when the interaction's
    // PropInteraction is set and propFlag is false or the other way round, or
    // when it is not visible to the actor; otherwise flagA tells whether it
    // is available to the actor.
    static ActionRequest MakeInteractionRequest(DbCharacter& actor, DbObject* target,
                                                DbInteraction* interaction, bool propFlag);

    // Four requests, one per fighting-school slot: the strike of the slot's
    // current hand, or "DUMMY" where the slot holds none.
    static ActionRequestArray GetStrikeActions(DbCharacter& actor);
    // Every request that applies to the target (null: the actor's location),
    // each costed; empty while bit 0 of the actor's LockInteraction is set.
    static ActionRequestArray GetInteractionsFor(DbCharacter& actor, DbObject* target);
    // word1 := the time cost in game turns (-1, and flagA 0, when it does not
    // fit in the episode), word2 := the base cost.
    static void AssessRequestCost(DbCharacter& actor, ActionRequest& request);
};

class CharacterActionQueue {
public:
    // A copy of the request goes to the back of the queue, its flagC the
    // queue flag; refused (false) while LockQueue is set or when the request
    // has no action.
    static bool QueueAction(DbCharacter& character, const ActionRequest& request, uint8_t flag = 0);
    // The same, the copy in front of every queued request.
    static bool QueueScriptAction(DbCharacter& character, const ActionRequest& request);
    // Every queued request is released, in order, and the queue emptied; the
    // brain is left alone.
    static void ClearActionQueue(DbCharacter& character);
    // The brain cancels its running and queued requests (forced), then
    // ClearActionQueue.
    static void CancelAllActions(DbCharacter& character);
    // ClearActionQueue, then a forced cancel of the brain while a path move
    // is under way.
    static void ClearActionQueueAndBrain(DbCharacter& character);
    // False when the request's target or second target is set and out of the
    // character's reach.
    static bool IsRequestValid(DbCharacter& character, const ActionRequest& request);
    // The first queued request is taken out into `request`; false when the
    // queue is empty.
    static bool TakeQueuedRequest(DbCharacter& character, ActionRequest& request);
    // The number of queued requests.
    static int32_t Count(DbCharacter& character);
};

// Fills the links and services that reach the builders and the queue from
// below (the brain's, the world object's, the scripts' and the record
// queries'). Called by InstallCharacterServices.
void InstallInteractionRequests();
