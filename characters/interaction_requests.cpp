/*
 * Builds the action requests a character can make and keeps the queue in which they wait. A
 * builder that cannot offer its action returns an empty request, one whose action is null, and
 * both the queue and GetInteractionsFor discard those. GetInteractionsFor picks the builders by
 * the target's type, then filters the results and works out their cost in turns. Waiting requests
 * live in the character's combat brain: QueueAction adds at the back, QueueScriptAction at the
 * front, and TakeQueuedRequest takes from the front. InstallInteractionRequests opens all this to
 * scripts and queries through tables of functions.
 */
#include "characters/interaction_requests.h"

#include <algorithm>
#include <utility>

#include "characters/character_attitude.h"
#include "characters/character_belongings.h"
#include "characters/dialogs.h"
#include "characters/fighting_schools.h"
#include "characters/interactions.h"
#include "database/db_action.h"
#include "database/db_character.h"
#include "database/db_item.h"
#include "database/db_ops.h"
#include "database/db_world.h"
#include "database/record_names.h"
#include "database/script_query.h"
#include "rules/game_clock.h"
#include "rules/rules_constants.h"
#include "rules/skill_formulas.h"
#include "script/script_object.h"
#include "world/character_hooks.h"
#include "world/placed_proxy.h"
#include "world/world_proxy.h"

namespace {

DbCharacter* AsCharacter(DbObject* record) {
    return IsCharacter(record) ? static_cast<DbCharacter*>(record) : nullptr;
}

bool IsInCombat(DbCharacter& actor) {
    return GetCombatBrain(actor).inCombat != 0;
}

// The brain's default reach (its outer radius), which every reach of a
// request with a limit adds.
float DefaultReach(DbCharacter& actor) {
    return GetCombatBrain(actor).GetReach(-1);
}

// Null for an action of another kind, so callers also use it to ask whether a request holds an
// interaction.
DbInteraction* AsInteraction(DbObject* record) {
    return ObjectPtr(record).IsKind(AtomOf<"interaction">()) ? static_cast<DbInteraction*>(record)
                                                             : nullptr;
}

// The action record (word, 0) when it is of the family "action"; null else.
DbObject* FindAction(Atom word) {
    // Tested before the lookup, because DbFindOrCreate may make a record and must not be asked for
    // one without a name.
    if (!word.IsValid()) return nullptr;
    DbObject* record = DbFindOrCreate(ObjectHandle(word, 0));
    // A record of that name but of another family counts as missing.
    return IsAction(record) ? record : nullptr;
}

// Appends the interaction requests of the list on the target.
void AppendInteractions(DbCharacter& actor, ActionRequestArray& list, DbObject* target,
                        const RecordArray& interactions, bool propFlag) {
    const RecordArray held = interactions;  // the list may change under a condition's test
    // A record that is no interaction is passed as null and gives an empty request. It is appended
    // all the same; GetInteractionsFor drops it later.
    for (DbObject* record : held) {
        *list.AppendOne() = InteractionRequests::MakeInteractionRequest(
            actor, target, AsInteraction(record), propFlag);
    }
}

void AppendItemRequests(DbCharacter& actor, ActionRequestArray& list, DbItem& item) {
    // An item lying where the actor stands offers "PickUp" and nothing else. Without the null test
    // an item and an actor that are both in no location would match.
    if (item.Location && item.Location == actor.Location) {
        *list.AppendOne() = InteractionRequests::MakeFocusRequest(actor, AtomOf<"PickUp">());
        return;
    }
    if (!CharacterBelongings::HasInInventory(actor, &item)) return;
    // Combat holds back the item's own interaction, but not "Drop" below.
    if (!IsInCombat(actor)) {
        if (DbInteraction* interaction = AsInteraction(item.Interaction)) {
            *list.AppendOne() =
                InteractionRequests::MakeInteractionRequest(actor, &item, interaction, false);
        }
    }
    // An equipped item has to be taken off before it can be dropped, and the rules may forbid
    // dropping altogether.
    if (CharacterBelongings::IsEquipped(actor, &item) || !TheRulesConstants.MayDropItems) return;
    // Only a player is held back by the story item test; other characters skip it, and so does a
    // player while there is no current game.
    if (ObjectPtr(&actor).IsKind(AtomOf<"player">())) {
        DbGame* game = CurrentGame();
        if (game && !GameClock::IsNotStoryItem(*game, &item)) return;
    }
    *list.AppendOne() = InteractionRequests::MakeFocusRequest(actor, AtomOf<"Drop">());
}

// The cases exclude each other in this order: a locked target, a dead one, a hostile one, then one
// with a dialog to offer. A locked or hostile target gets no interactions at all, while a dead one
// still reaches them at the end.
void AppendCharacterRequests(DbCharacter& actor, ActionRequestArray& list, DbCharacter& target) {
    const bool inCombat = IsInCombat(actor);
    bool allowed = true;
    // Bit 2 closes the target to others; bit 1, tested in GetInteractionsFor, stops the
    // character's own interactions. A value of 3 does both.
    if (target.LockInteraction & 2) {
        allowed = false;
    } else if (target.IsDead != 0) {
        if (target.Inventory.Count() > 0)
            *list.AppendOne() = InteractionRequests::MakeFocusRequest(actor, AtomOf<"Search">());
    } else if (GetHostility(target, actor) > 0.0f) {
        allowed = false;
    } else if (!inCombat && target.Dialogs.Count() > 0 &&
               CharacterDialogs::StartDialog(actor, target.Dialogs, &target)) {
        *list.AppendOne() = InteractionRequests::MakeFocusRequest(actor, AtomOf<"Talk">());
    }
    if (inCombat || !allowed) return;
    // The flag selects one half of the list: a living target offers the interactions that have a
    // PropInteraction, a dead one those that have none.
    AppendInteractions(actor, list, &target, target.Interactions, target.IsDead == 0);
}

// "Goto" through the exit for the target (the exit or its door); usable
// while the exit lets the actor through. Appended even when empty.
void AppendGoto(DbCharacter& actor, ActionRequestArray& list, DbObject* target, DbExit& exit) {
    ActionRequest request = InteractionRequests::MakeActionRequest(actor, AtomOf<"Goto">(), target);
    // A blocked exit keeps its request with flagA 0, so a barred way can be told from no way at
    // all. An empty request is left untouched.
    if (request.action) request.flagA = exit.IsBlockedFor(&actor) ? 0 : 1;
    *list.AppendOne() = request;
}

void AppendPropRequests(DbCharacter& actor, ActionRequestArray& list, DbProp& prop) {
    // Combat bars the lock verbs and the prop's interactions, but neither the search of an open
    // container nor the way through a door.
    const bool inCombat = IsInCombat(actor);
    if (prop.IsLocked != 0) {
        if (!inCombat) {
            // A count of 0 or more means that the actor can try; a negative one leaves the verb
            // out of the list. The same holds for "Disable".
            if (prop.IsBreakable != 0 && GetBurglaryTurns(prop, actor, AtomOf<"Shatter">()) >= 0)
                *list.AppendOne() =
                    InteractionRequests::MakeFocusRequest(actor, AtomOf<"Shatter">());
            if (prop.IsLockable != 0 && GetBurglaryTurns(prop, actor, AtomOf<"Disable">()) >= 0)
                *list.AppendOne() =
                    InteractionRequests::MakeFocusRequest(actor, AtomOf<"Disable">());
            // Offered even when the actor does not carry the key: MakeUseRequest then returns the
            // request with flagA 0.
            if (prop.Key.IsValid())
                *list.AppendOne() = InteractionRequests::MakeUseRequest(actor, &prop, prop.Key);
        }
    } else if (prop.IsContainer != 0 && prop.IsEmpty == 0) {
        *list.AppendOne() =
            InteractionRequests::MakeActionRequest(actor, AtomOf<"Search">(), &prop);
    }
    // A locked prop offers the interactions that have a PropInteraction, an open one those that
    // have none.
    if (!inCombat) AppendInteractions(actor, list, &prop, prop.Interactions, prop.IsLocked != 0);
    // The prop's own lock plays no part here; whether the way is usable is decided by the exit.
    DbObject* exit = prop.FindExit();
    if (ObjectPtr(exit).IsFamily(AtomOf<"exit">()))
        AppendGoto(actor, list, &prop, *static_cast<DbExit*>(exit));
}

void AppendLocationRequests(DbCharacter& actor, ActionRequestArray& list) {
    if (IsInCombat(actor) || !ObjectPtr(actor.Location).IsFamily(AtomOf<"location">())) return;
    auto* location = static_cast<DbLocation*>(actor.Location);
    DbGame* game = CurrentGame();
    if (game && GameClock::FindShopAt(*game, location))
        *list.AppendOne() = InteractionRequests::MakeFocusRequest(actor, AtomOf<"Trade">());
    // There is no target, so a "RANGE" variable is not read and the range is 100 plus the default
    // reach.
    AppendInteractions(actor, list, nullptr, location->Interactions, false);
}

// The copy of a request that waits in the action queue. Copies do not count
// references, so the copy leaves the visual to the request it was made from:
// releasing the copy later must not drop a reference it never held.
ActionRequest QueuedCopy(const ActionRequest& request) {
    ActionRequest copy = request;
    copy.visual = nullptr;
    return copy;
}

// The fields a script's request shares with the character's, in pairs
// (the request's field, the script's field): one list for both directions.
template <typename Request, typename Script, typename Copy>
void ForEachScriptField(Request& request, Script& script, Copy copy) {
    // The callable settles the direction; its first argument is the request's field. Mind the
    // names: the script's word1 and word2 are key1 and key2 here, not the cost fields word1 and
    // word2. Fields missing from this list, such as progress, flagC and flagD, do not cross.
    copy(request.action, script.action);
    copy(request.target, script.focus);
    copy(request.secondTarget, script.selected);
    copy(request.key1, script.word1);
    copy(request.key2, script.word2);
    copy(request.param, script.word3);
    copy(request.point1, script.vector1);
    copy(request.point2, script.vector2);
    copy(request.count, script.flags);
    copy(request.reach, script.reach);
    copy(request.flagA, script.unforced);
}

// The request as the scripts see it, and back.
void ToScript(const ActionRequest& request, ScriptActionRequest& out) {
    ForEachScriptField(request, out, [](const auto& from, auto& to) { to = from; });
}

ActionRequest FromScript(const ScriptActionRequest& request) {
    // Starts from a default request, so whatever the script's form does not carry keeps its
    // default value.
    ActionRequest out;
    ForEachScriptField(out, request, [](auto& to, const auto& from) { to = from; });
    return out;
}

}  // namespace

bool IsAction(ObjectPtr record) {
    return record.IsFamily(AtomOf<"action">());
}

// Does not touch secondTarget, visual, count, reach or the two cost fields. Builders therefore
// call it on a fresh request and set the reach afterwards.
void ActionRequest::Init(DbObject* newAction, DbObject* newTarget, const RoutineThread* thread) {
    action = newAction;
    target = newTarget;
    routine = RoutineRef(thread);
    key1 = Atom();
    key2 = Atom();
    param = 0;
    point1 = Vec3();
    point2 = Vec3();
    progress = 0.0f;
    // A request counts as usable until a builder or the cost assessment sets this to 0.
    flagA = 1;
    routineRunning = 0;
    flagC = 0;
    flagD = 0;
}

void CombatBrain::QueueAbility(Atom school, Atom sphere) {
    // When no known spell fits, the request is empty and QueueAction turns it away, so nothing is
    // queued.
    CharacterActionQueue::QueueAction(
        *owner, InteractionRequests::MakeAbilityRequest(*owner, school, sphere));
}

// ---- builders

float InteractionRequests::GetInteractionRange(DbCharacter& actor, Atom word, DbObject* target) {
    float range = 0.0f;
    // A "RANGE" variable on the actor overrides the range of every word, but only for a request
    // that has a target.
    if (target && actor.GetVarFloat(AtomOf<"RANGE">(), range)) return range;
    if (word == AtomOf<"PickUp">()) return 50.0f;
    if (word == AtomOf<"Talk">() || word == AtomOf<"Goto">()) return 200.0f;
    return 100.0f;
}

ActionRequest InteractionRequests::MakeActionRequest(DbCharacter& actor, Atom word,
                                                     DbObject* target) {
    ActionRequest request;
    DbObject* action = FindAction(word);
    // Callers recognise an unknown word by the null action; nothing else in the request is filled
    // in.
    if (!action) return request;
    request.Init(action, target, nullptr);
    // With a default reach of 40, "Talk" gets 200 + 40 = 240 and "PickUp" 50 + 40 = 90.
    request.reach = GetInteractionRange(actor, word, target) + DefaultReach(actor);
    return request;
}

ActionRequest InteractionRequests::MakeFocusRequest(DbCharacter& actor, Atom word) {
    // Focus is read at this moment; a later change of focus does not alter the request. The item,
    // character and prop helpers above rely on it, so the target they are asked about has to be
    // the actor's focus.
    return MakeActionRequest(actor, word, actor.Focus);
}

ActionRequest InteractionRequests::MakeDirectedRequest(DbCharacter& actor, Atom word,
                                                       const Vec3& position, const Vec3& facing) {
    ActionRequest request = MakeFocusRequest(actor, word);
    // The points are written even when the action was not found; such a request is still empty,
    // because only its action counts.
    request.point1 = position;
    request.point2 = facing;
    return request;
}

ActionRequest InteractionRequests::MakeUseRequest(DbCharacter& actor, DbObject* target,
                                                  Atom itemId) {
    ActionRequest request = MakeActionRequest(actor, AtomOf<"Use">(), target);
    if (!request.action) return request;
    const RecordArray carried = CharacterBelongings::GetCarriedItems(actor);
    for (DbObject* item : carried) {
        // The first carried item with this id becomes the instrument. An id that is not valid
        // matches nothing.
        if (item && itemId.IsValid() && item->Id() == itemId) {
            request.secondTarget = item;
            return request;
        }
    }
    // The request is kept but marked unusable, which tells a missing key from a missing "Use"
    // action.
    request.flagA = 0;
    return request;
}

ActionRequest InteractionRequests::MakeStrikeRequest(DbCharacter& actor, DbObject* target) {
    ActionRequest request;
    // Null when the selected move is missing or not enabled, so a strike can be requested only for
    // a move the owner can perform now.
    const SchoolMove* move = FightingSchools::CurrentMove(GetCombatBrain(actor));
    if (!move || !move->ability.IsValid()) return request;
    DbObject* strike = DbFindOrCreate(ObjectHandle(move->ability, 0));
    if (!ObjectPtr(strike).IsKind(AtomOf<"strike">())) return request;
    request.Init(strike, target, nullptr);
    // Unlike in MakeActionRequest, the default reach is not added, so the value stays negative
    // whatever the brain's radius is.
    request.reach = -1.0f;
    return request;
}

ActionRequest InteractionRequests::MakeAbilityRequest(DbCharacter& actor, Atom school,
                                                      Atom sphere) {
    ActionRequest request;
    DbObject* chosen = nullptr;
    const AtomArray spells = actor.Spells;
    for (const Atom name : spells) {
        if (!name.IsValid()) continue;
        DbObject* record = DbFindOrCreate(ObjectHandle(name, 0));
        if (!IsSpell(record)) continue;
        const auto* spell = static_cast<DbSpell*>(record);
        // The loop does not stop at a match, so the last fitting spell wins: when the second and
        // the fifth both fit, the fifth is used.
        if (spell->School == school && spell->Sphere == sphere) chosen = record;
    }
    if (!chosen) return request;
    request.Init(chosen, actor.Focus, nullptr);
    request.reach = -1.0f;
    return request;
}

ActionRequest InteractionRequests::MakeInteractionRequest(DbCharacter& actor, DbObject* target,
                                                          DbInteraction* interaction,
                                                          bool propFlag) {
    ActionRequest request;
    if (!interaction) return request;
    // True accepts only an interaction with a PropInteraction, false only one without. A mismatch
    // gives an empty request.
    if (propFlag != interaction->PropInteraction.IsValid()) return request;
    // An interaction the actor does not see gives an empty request; one that is seen but not
    // available is kept below with flagA 0.
    if (!InteractionRecord::IsVisible(*interaction, &actor)) return request;
    request.Init(interaction, target, nullptr);
    request.reach = GetInteractionRange(actor, Atom(), target) + DefaultReach(actor);
    request.flagA = InteractionRecord::IsAvailable(*interaction, &actor) ? 1 : 0;
    return request;
}

// Returns one entry per slot, in slot order, so that a position in the list is also a slot number.
// A slot without a strike is filled with "DUMMY", or stays empty when there is no such action.
ActionRequestArray InteractionRequests::GetStrikeActions(DbCharacter& actor) {
    CombatBrain& brain = GetCombatBrain(actor);
    DbObject* dummy = FindAction(AtomOf<"DUMMY">());
    int32_t hand = brain.schoolHand;
    // Only the local copy is corrected, -1 or 2 becoming 0; the brain's selection stays as it is,
    // whereas FightingSchools::CurrentHand would change it.
    if (hand < 0 || hand >= FightingSchools::kHandCount) hand = 0;
    ActionRequestArray list;
    for (int32_t slot = 0; slot < FightingSchools::kSlotCount; ++slot) {
        // Appended before any test, so that skipping a slot still leaves its place in the list.
        ActionRequest& request = *list.AppendOne();
        const Atom ability = brain.schools[slot].hands[hand].ability;
        DbObject* strike = ability.IsValid() ? DbFindOrCreate(ObjectHandle(ability, 0)) : nullptr;
        DbObject* action = ObjectPtr(strike).IsKind(AtomOf<"strike">()) ? strike : dummy;
        if (!action) continue;
        request.Init(action, nullptr, nullptr);
        request.reach = -1.0f;
    }
    return list;
}

ActionRequestArray InteractionRequests::GetInteractionsFor(DbCharacter& actor, DbObject* target) {
    ActionRequestArray list;
    if (actor.LockInteraction & 1) return list;
    const ObjectPtr record(target);
    if (!target) {
        AppendLocationRequests(actor, list);
    } else if (record.IsFamily(AtomOf<"item">())) {
        AppendItemRequests(actor, list, *static_cast<DbItem*>(target));
    } else if (DbCharacter* character = AsCharacter(target)) {
        AppendCharacterRequests(actor, list, *character);
    } else if (record.IsFamily(AtomOf<"exit">())) {
        AppendGoto(actor, list, target, *static_cast<DbExit*>(target));
    } else if (record.IsFamily(AtomOf<"prop">())) {
        AppendPropRequests(actor, list, *static_cast<DbProp*>(target));
    }

    // Only the requests with an action stay (an interaction only while the
    // actor sees it), in order; each is costed.
    ActionRequestArray kept;
    for (const ActionRequest& request : list) {
        if (!request.action) continue;
        DbInteraction* interaction = AsInteraction(request.action);
        // Asked again once the whole list is built, because testing a later condition may have
        // hidden an interaction that was visible when its request was made.
        if (interaction && !InteractionRecord::IsVisible(*interaction, &actor)) continue;
        ActionRequest& entry = *kept.AppendOne();
        // Copied first and costed afterwards, so that the costs and a lowered flagA end up in the
        // list that is returned.
        entry = request;
        AssessRequestCost(actor, entry);
    }
    return kept;
}

// Writes the cost in turns to word1 and the base cost to word2; a cost of -1 means there is no
// time for it. A request that is neither an interaction nor aimed at a prop costs 0.
void InteractionRequests::AssessRequestCost(DbCharacter& actor, ActionRequest& request) {
    int32_t cost = 0;
    int32_t base = 0;
    if (DbInteraction* interaction = AsInteraction(request.action)) {
        if (InteractionRecord::IsAnyEventOutOfTime(*interaction, &actor)) {
            cost = -1;
        } else {
            cost = InteractionRecord::MaxEventCost(*interaction, &actor);
            base = InteractionRecord::MaxEventBaseCost(*interaction, &actor);
        }
    } else if (request.action && ObjectPtr(request.target).IsFamily(AtomOf<"prop">())) {
        int32_t turns =
            GetBurglaryTurns(*static_cast<DbProp*>(request.target), actor, request.action->Id());
        // Every action on a prop comes through here, so a negative answer, meaning no attempt is
        // possible, is counted as free rather than mistaken for the -1 of missing time.
        if (turns < 0) turns = 0;
        DbGame* game = CurrentGame();
        // With 3 turns needed and no time for them, word1 is -1 and word2 stays 0; otherwise both
        // are 3. Without a current game no time limit applies.
        if (game && !GameClock::HasTimeFor(*game, &actor, turns)) {
            cost = -1;
        } else {
            cost = turns;
            base = turns;
        }
    }
    request.word1 = cost;
    request.word2 = base;
    // flagA is only ever lowered here, so a request that a builder marked unusable stays so even
    // when there is time.
    if (cost == -1) request.flagA = 0;
}

// ---- the action queue

bool CharacterActionQueue::QueueAction(DbCharacter& character, const ActionRequest& request,
                                       uint8_t flag) {
    // A locked queue and an empty request are both turned away, and the false result tells the
    // caller that nothing was added.
    if (character.LockQueue != 0 || !request.action) return false;
    ActionRequest& entry = *GetCombatBrain(character).actionQueue.AppendOne();
    entry = QueuedCopy(request);
    // Replaces whatever flagC the request brought along.
    entry.flagC = flag;
    return true;
}

bool CharacterActionQueue::QueueScriptAction(DbCharacter& character, const ActionRequest& request) {
    if (character.LockQueue != 0 || !request.action) return false;
    // The copy is made first: the request may be one of the queued ones.
    ActionRequest copy = QueuedCopy(request);
    ActionRequestArray& queue = GetCombatBrain(character).actionQueue;
    // Makes room at the front: [A, B] grows by one entry, A and B each move back a place, and the
    // new request C lands in front, giving [C, A, B]. The move runs from the end because the
    // ranges overlap; running forwards would overwrite B before it was moved.
    queue.AppendOne();
    std::move_backward(queue.begin(), queue.end() - 1, queue.end());
    queue[0] = std::move(copy);
    return true;
}

void CharacterActionQueue::ClearActionQueue(DbCharacter& character) {
    // Taken out first: a release may run an action's Finish, which may queue
    // again.
    ActionRequestArray queued = std::exchange(GetCombatBrain(character).actionQueue, {});
    // Release changes the entries, so the list must not share its storage with another holder
    // while the loop runs.
    queued.MakeUnique();
    for (ActionRequest& request : queued)
        request.Release(&character);
}

void CharacterActionQueue::CancelAllActions(DbCharacter& character) {
    // The brain goes first, so that anything its cancelling puts in the queue is cleared as well.
    GetCombatBrain(character).CancelActions(true);
    ClearActionQueue(character);
}

void CharacterActionQueue::ClearActionQueueAndBrain(DbCharacter& character) {
    // Here the queue goes first, so a request queued while the brain is cancelling stays in it.
    ClearActionQueue(character);
    GetCombatBrain(character).CancelIfBusy();
}

bool CharacterActionQueue::IsRequestValid(DbCharacter& character, const ActionRequest& request) {
    // A request without a target passes this test, and one with neither target is always valid.
    if (request.target && !CharacterBelongings::CanTake(character, request.target)) return false;
    if (request.secondTarget && !CharacterBelongings::CanTake(character, request.secondTarget))
        return false;
    return true;
}

bool CharacterActionQueue::TakeQueuedRequest(DbCharacter& character, ActionRequest& request) {
    ActionRequestArray& queue = GetCombatBrain(character).actionQueue;
    if (queue.Count() == 0) return false;
    // Copied out before the entry is removed. The request is not released here; that falls to the
    // caller. With an empty queue the caller's request stays untouched.
    request = queue[0];
    queue.RemoveRange(0, 1);
    return true;
}

int32_t CharacterActionQueue::Count(DbCharacter& character) {
    return GetCombatBrain(character).actionQueue.Count();
}

// Until this has run, the tables lack these entries. Each lambda tests for a null character
// itself, because the functions behind them take references.
void InstallInteractionRequests() {
    GetCharacterProxyHooks().clearActionQueue = &CharacterActionQueue::ClearActionQueue;
    ObjectCommandServices& scripts = GetObjectCommandServices();
    scripts.makeActionRequest = [](DbCharacter* character, Atom action, DbObject* object,
                                   ScriptActionRequest& request) {
        // The script's request is left as it was when there is no character.
        if (!character) return;
        ToScript(InteractionRequests::MakeActionRequest(*character, action, object), request);
    };
    scripts.queueAction = [](DbCharacter* character, const ScriptActionRequest& request,
                             bool front) {
        if (!character) return false;
        const ActionRequest queued = FromScript(request);
        // A request for the front goes ahead of all that wait, the others go to the back. Either
        // way false means that it was refused.
        return front ? CharacterActionQueue::QueueScriptAction(*character, queued)
                     : CharacterActionQueue::QueueAction(*character, queued);
    };
    scripts.clearActionQueue = [](DbCharacter* character) {
        if (character) CharacterActionQueue::ClearActionQueue(*character);
    };
    scripts.getReach = [](DbCharacter* character, int32_t index) {
        return character ? GetCombatBrain(*character).GetReach(index) : -1.0f;
    };

    CharacterQueryServices& queries = GetCharacterQueryServices();
    // The unnamed bool is ignored: the ability joins the back of the queue whatever its value.
    queries.queueAbility = [](DbCharacter* character, bool, Atom school, Atom sphere) {
        if (character) GetCombatBrain(*character).QueueAbility(school, sphere);
    };
    queries.resetCombatBrain = [](DbCharacter* character, int32_t flag) {
        if (character) GetCombatBrain(*character).Reset(flag != 0);
    };
    // "Freeway": the brain tests the heading (degrees, already turned by the
    // character's own heading); without a world object no way is free unless
    // the character ignores obstacles.
    queries.isHeadingFree = [](DbCharacter* character, float heading) {
        return character && GetCombatBrain(*character).IsHeadingFree(heading);
    };
    // The yaw in degrees of the character's placed world object; 0 when it is
    // not placed.
    queries.proxyHeading = [](DbCharacter* character) {
        PlacedProxy* visual = FindVisualComponent(ProxyOfRecord(character));
        return visual ? visual->orientation.y : 0.0f;
    };
}
