/*
 * Carries out the generic verbs in two phases. Perform starts a request: it fires a script event,
 * hands an animation node to the brain, or settles the request at once when the actor has nothing
 * to play. Finish later applies the verb's lasting effect to the records. The phases communicate
 * through the request alone: progress 100 closes it, routineRunning 1 marks success, and flagD
 * lets an unsuccessful request through to its effect. The effects test their targets themselves,
 * since the world may have changed while the animation ran.
 */
#include "characters/generic_actions.h"

#include <algorithm>
#include <cstdint>

#include "characters/action_protocol.h"
#include "characters/capture.h"
#include "characters/character_attributes.h"
#include "characters/character_belongings.h"
#include "characters/character_travel.h"
#include "characters/combat_brain.h"
#include "characters/dialogs.h"
#include "characters/equipment.h"
#include "characters/interaction_requests.h"
#include "characters/item_record.h"
#include "characters/player_record.h"
#include "database/db_action.h"
#include "database/db_character.h"
#include "database/db_item.h"
#include "database/db_logic.h"
#include "database/db_world.h"
#include "database/record_services.h"
#include "rules/logic_rewards.h"
#include "rules/rules_constants.h"
#include "rules/skill_formulas.h"
#include "world/character_proxy.h"
#include "world/world_proxy.h"

namespace {

// The verbs, in the order Finish tests them.
enum class Verb {
    kPickUp,
    kEquip,
    kDrop,
    kTalk,
    kSearch,
    kUse,
    kGoto,
    kShatter,
    kDisable,
    kHarvestRelease,
    kHarvestCapture,
    kHarvestReleased,
    kHarvestCaptured,
    // Any id outside the table, "BRANCH" and "PLAY" among them: Finish has no effect for these.
    kOther,
};

Verb VerbOf(Atom id) {
    if (id == AtomOf<"PickUp">()) return Verb::kPickUp;
    if (id == AtomOf<"Equip">()) return Verb::kEquip;
    if (id == AtomOf<"Drop">()) return Verb::kDrop;
    if (id == AtomOf<"Talk">()) return Verb::kTalk;
    if (id == AtomOf<"Search">()) return Verb::kSearch;
    if (id == AtomOf<"Use">()) return Verb::kUse;
    if (id == AtomOf<"Goto">()) return Verb::kGoto;
    if (id == AtomOf<"Shatter">()) return Verb::kShatter;
    if (id == AtomOf<"Disable">()) return Verb::kDisable;
    if (id == AtomOf<"HarvestRelease">()) return Verb::kHarvestRelease;
    if (id == AtomOf<"HarvestCapture">()) return Verb::kHarvestCapture;
    if (id == AtomOf<"HarvestReleased">()) return Verb::kHarvestReleased;
    if (id == AtomOf<"HarvestCaptured">()) return Verb::kHarvestCaptured;
    return Verb::kOther;
}

// The verbs that walk up to their target first.
bool NeedsApproach(Verb verb) {
    // GetPrerequisite and Effect both ask this switch, so a verb added here gains the walk and the
    // reach test together.
    switch (verb) {
        case Verb::kPickUp:
        case Verb::kTalk:
        case Verb::kSearch:
        case Verb::kUse:
        case Verb::kGoto:
        case Verb::kShatter:
        case Verb::kDisable:
            return true;
        default:
            return false;
    }
}

// Result 1 is what Finish asks for before it applies the effect of a request whose flagD is 0.
void Succeed(ActionRequest& request) {
    request.progress = 100.0f;
    request.routineRunning = 1;
}

// The request is closed as well, but with result 0 Finish skips the effect unless flagD is set.
void Fail(ActionRequest& request) {
    request.progress = 100.0f;
    request.routineRunning = 0;
}

// The family is tested first because static_cast checks nothing at run time; the effects pass
// request.target here without knowing its type.
DbProp* AsProp(DbObject* record) {
    return ObjectPtr(record).IsFamily(AtomOf<"prop">()) ? static_cast<DbProp*>(record) : nullptr;
}

DbCharacter* AsCharacterRecord(DbObject* record) {
    return IsCharacter(record) ? static_cast<DbCharacter*>(record) : nullptr;
}

// Tests the kind, not the family, so that a character of another kind is never cast to a monster.
DbMonster* AsMonster(DbObject* record) {
    return ObjectPtr(record).IsKind(AtomOf<"monster">()) ? static_cast<DbMonster*>(record)
                                                         : nullptr;
}

// Hands the node to the brain as a generic action (priority 10); the request
// keeps it as its visual, or fails when the brain refused it.
void Submit(DbCharacter& owner, ActionRequest& request, const PipeActionSettings& settings) {
    CombatBrain& brain = GetCombatBrain(owner);
    PipeAction* node = brain.brainWorld->MakeAction(settings);
    // A node that could not be made and one that was refused both end in Fail, so the request
    // closes instead of waiting for a visual it never got. The pointer kept is the one the brain
    // returns.
    PipeAction* queued = node ? brain.RequestAction(node) : nullptr;
    if (queued)
        request.SetVisual(&owner, queued);
    else
        Fail(request);
}

// The reach test of "BRANCH" and "PLAY", whose key words name an event or an
// animation, not a place: the target itself is the place (as for a request
// without a place word). Read as a place, the words would make every target
// with a world object unreachable and the request would wait for ever.
bool IsTargetInReach(DbActionGeneric& action, DbCharacter& owner, ActionRequest& request) {
    const Atom word = request.key2;
    // Emptied only for the length of the test. PerformBranch and PerformPlay still read key2 as an
    // event or animation word, so every way out of this function has to put it back.
    request.key2 = Atom();
    const bool inReach = action.IsInReach(&owner, request);
    request.key2 = word;
    return inReach;
}

// Runs over several calls. Out of reach it returns with progress unchanged; the first call in
// reach fires the event and sets progress to 1; later calls wait until the event is no longer
// pending. With param 0 there is no wait and the firing call succeeds at once.
void PerformBranch(DbActionGeneric& action, DbCharacter& owner, ActionRequest& request) {
    if (!IsTargetInReach(action, owner, request)) return;  // wait for the walk
    if (request.progress == 0.0f) {
        // Progress leaves 0 before the event is fired, so a later call cannot fire it a second
        // time.
        request.progress = 1.0f;
        // Set before the event, so that its script can find the target under "$".
        owner.SetVarRecordName(AtomOf<"$">(), request.target);
        owner.FireEvent(request.key1, request.key2);
        if (request.param == 0) Succeed(request);
        return;
    }
    WorldProxy* proxy = ProxyOfRecord(&owner);
    // Without a proxy nothing can be pending, so the wait ends in success instead of lasting for
    // ever.
    if (proxy && proxy->IsEventPending(request.key1, request.key2)) return;
    Succeed(request);
}

void PerformPlay(DbActionGeneric& action, DbCharacter& owner, ActionRequest& request) {
    if (!IsTargetInReach(action, owner, request)) return;
    // The request's general fields serve as animation settings: point1.x 1.5 with point2 (0.2,
    // 0.8, 0) gives speed 1.5, clip start 0.2 and clip end 0.8.
    PipeActionSettings settings;
    settings.action = request.key1;
    settings.branch = request.key2;
    settings.speed = request.point1.x;
    settings.clipStart = request.point2.x;
    settings.clipEnd = request.point2.y;
    settings.interruptible = request.param != 0 ? 1 : 0;
    settings.resultOnStop = request.flagD;
    Submit(owner, request, settings);
}

void PerformVerb(DbActionGeneric& action, DbCharacter& owner, ActionRequest& request) {
    const Atom verb = action.Id();
    world::CharacterLevel* body = CharacterBodyOf(owner.GetProxy());
    // An owner without a body and a body without an action of this name are treated alike. Reach
    // is not tested here: Effect does that for the verbs that need it, so a verb can play and
    // still change nothing.
    if (!body || !body->HasAction(verb)) {
        // Nothing to play: the verb's effect happens at once.
        Succeed(request);
        return;
    }
    PipeActionSettings settings;
    settings.action = verb;
    settings.interruptible = 0;
    settings.resultOnStop = request.flagD;
    Submit(owner, request, settings);
}

// "Talk": a player begins a dialog with the target character.
void Talk(DbCharacter& owner, ActionRequest& request) {
    DbCharacter* partner = AsCharacterRecord(request.target);
    if (!partner || !ObjectPtr(&owner).IsKind(AtomOf<"player">())) return;
    DbObject* dialog = nullptr;
    // Contact dialogs come first, in list order, and the first available one wins. The partner's
    // general list is asked only when none of them is available.
    const RecordArray contacts = partner->OnPlayerContactEvents;
    for (DbObject* entry : contacts) {
        if (!IsDialog(entry)) continue;
        if (DialogRecord::IsAvailable(*static_cast<DbDialog*>(entry), &owner, partner)) {
            dialog = entry;
            break;
        }
    }
    if (!dialog) {
        const RecordArray dialogs = partner->Dialogs;
        dialog = CharacterDialogs::StartDialog(owner, dialogs, partner);
    }
    if (IsDialog(dialog)) CharacterDialogs::BeginDialog(owner, dialog, partner);
    // Set even when no dialog was found; only a target that is not a character or a performer that
    // is not a player returns before this.
    request.routineRunning = 1;
}

// "Search": an open container's reward or a dead character's belongings,
// then the event ("ON", "Search") with the target.
void Search(DbCharacter& owner, ActionRequest& request) {
    DbObject* target = request.target;
    if (DbProp* prop = AsProp(target)) {
        // A locked or already emptied container yields nothing, yet the event at the end is still
        // fired for it.
        if (prop->IsContainer != 0 && prop->IsLocked == 0 && prop->IsEmpty == 0) {
            const RecordArray rewards = prop->ContainerReward;
            if (rewards.Count() > 0) {
                const int32_t i = CharacterAttributes::RollLuckyIndex(owner, rewards.Count());
                DbObject* drawn = i >= 0 && i < rewards.Count() ? rewards[i] : nullptr;
                // A drawn entry that is no reward, or whose test fails, leaves the container full,
                // so it can be searched again. The search itself still counts as done.
                if (ObjectPtr(drawn).IsKind(AtomOf<"reward">()) &&
                    static_cast<DbLogic*>(drawn)->TestFor(&owner)) {
                    // Marked before the grant, so that a search set off by the reward finds the
                    // container already empty.
                    prop->IsEmpty = 1;
                    RewardRules::Grant(*static_cast<DbReward*>(drawn), &owner, AtomOf<"rnd">(),
                                       nullptr);
                }
            }
            request.routineRunning = 1;
        }
    } else if (DbCharacter* body = AsCharacterRecord(target); body && body->IsDead != 0) {
        const RecordArray items = body->Inventory;
        PlayerRecord::ReceiveItems(owner, items);
        const int32_t cash = body->InventoryCash;
        if (cash > 0) {
            // One reading of the amount serves both calls: for a body holding 30, the searcher is
            // given 30 and the same 30 is taken from the body.
            PlayerRecord::AddCash(owner, cash);
            PlayerRecord::RemoveCash(*body, cash);
        }
    }
    owner.FireEventWith(AtomOf<"ON">(), AtomOf<"Search">(), target);
}

// "Use": a locked prop whose Key is the instrument's id opens.
void Use(DbCharacter&, ActionRequest& request) {
    DbProp* prop = AsProp(request.target);
    if (!prop) return;
    // Without an instrument the key id is none, which opens only a lock that
    // names no key.
    const Atom key = request.secondTarget ? request.secondTarget->Id() : Atom();
    // A prop that is already open keeps its state and the request its result. The instrument is
    // only compared by id; it is not used up here.
    if (prop->Key != key || prop->IsLocked == 0) return;
    prop->IsLocked = 0;
    request.routineRunning = 1;
}

// "Goto": through the exit, or through the exit whose door the prop is.
void Goto(DbCharacter& owner, ActionRequest& request) {
    // Cleared before the target is looked at, so the brain stops counting as travelling even when
    // the target leads nowhere.
    GetCombatBrain(owner).travelling = 0;
    DbObject* exit = nullptr;
    // An exit is used as it stands, a prop is asked for its exit. Any other target, or a prop
    // without one, leaves the result as it was.
    if (IsExit(request.target))
        exit = request.target;
    else if (DbProp* door = AsProp(request.target))
        exit = door->FindExit();
    if (!exit) return;
    CharacterTravel::UseExit(owner, exit);
    request.routineRunning = 1;
}

// "Shatter" and "Disable": the burglary roll tells the turns the attempt
// costs, or -1 when the performer cannot try.
void BreakLock(DbCharacter& owner, ActionRequest& request, bool shatter) {
    DbProp* prop = AsProp(request.target);
    // flagA 0 marks a request that is not usable, for instance one AssessRequestCost found no time
    // for; it must not open the lock.
    if (request.flagA == 0 || !prop || prop->IsLocked == 0) return;
    const Atom verb = shatter ? AtomOf<"Shatter">() : AtomOf<"Disable">();
    // The cost is added to the turns the owner already owes: 3 owed and 4 for this lock make 7. A
    // cost of 0 is a valid attempt; only a negative one stops here.
    const int32_t turns = GetBurglaryTurns(*prop, owner, verb);
    if (turns < 0) return;
    prop->IsLocked = 0;
    // Shattering leaves the prop broken as well as open; disabling only opens it.
    if (shatter) prop->IsBroken = 1;
    // Held at the largest count: a count from the record near it must not
    // wrap round to a negative one.
    owner.PenaltyTurns =
        static_cast<int32_t>(std::min<int64_t>(int64_t{owner.PenaltyTurns} + turns, INT32_MAX));
    request.routineRunning = 1;
    // The practice gained grows with the prop's difficulty: a difficulty of 20 and a gain factor
    // of 0.5 pass on 10.
    if (shatter)
        PlayerRecord::ImproveAbility(
            owner, AtomOf<"SKL_Shatter">(),
            PropDifficulty::GetShatterDifficulty(*prop) * TheRulesConstants.GainFactorShatter);
    else
        PlayerRecord::ImproveAbility(
            owner, AtomOf<"SKL_Disable">(),
            PropDifficulty::GetDisableDifficulty(*prop) * TheRulesConstants.GainFactorDisable);
}

void HarvestRelease(DbCharacter& owner, ActionRequest& request) {
    DbMonster* monster = AsMonster(request.target);
    if (!monster) return;
    // The monster is freed and brought to the performer's location first; only then is its own
    // side of the release queued on it, with the performer as target.
    monster->Trapped = 0;
    CharacterTravel::Travel(*monster, owner.Location);
    CharacterActionQueue::QueueAction(*monster, InteractionRequests::MakeActionRequest(
                                                    *monster, AtomOf<"HarvestReleased">(), &owner));
    DbObject* location = owner.Location;
    // The penalty is passed negated, so a constant of 5 lowers the alignment by 5. A release in an
    // arena, or by an owner in no location, costs nothing.
    if (ObjectPtr(location).IsFamily(AtomOf<"location">()) &&
        static_cast<DbLocation*>(location)->IsArena == 0)
        PlayerRecord::AddAlignment(owner, -TheRulesConstants.AlignmentPenalty);
}

void HarvestCapture(DbCharacter& owner, ActionRequest& request) {
    DbMonster* monster = AsMonster(request.target);
    DbObject* gem = request.secondTarget;
    if (!monster || !ObjectPtr(gem).IsKind(AtomOf<"gem">())) return;
    // After a failed attempt the monster's scripts hear of it, and this function leaves its queue
    // and its Trapped value alone.
    if (!MonsterCapture::Capture(*monster, owner, gem)) {
        monster->FireEventWith(AtomOf<"ON">(), AtomOf<"HarvestAttempt">(), &owner);
        return;
    }
    // Must come before the new request is queued, because it empties the queue too; the other way
    // round "HarvestCaptured" would be thrown away.
    CharacterActionQueue::CancelAllActions(*monster);
    ActionRequest captured =
        InteractionRequests::MakeActionRequest(*monster, AtomOf<"HarvestCaptured">(), &owner);
    // The captor is the target of the monster's request, so the gem goes along as the second one.
    captured.secondTarget = gem;
    CharacterActionQueue::QueueAction(*monster, captured);
    // -1 means caught but still playing its own side; the finish of "HarvestCaptured" turns it
    // into 1. It is written last because the cancelling above may finish a pending
    // "HarvestReleased", which sets 0.
    monster->Trapped = -1;
}

// A request let in by flagD can arrive with result 0. The branches that set 1 record that the
// effect took place, while an early return leaves the result as it was.
void Effect(Verb verb, DbActionGeneric& action, DbCharacter& owner, ActionRequest& request) {
    // The verbs that walk up to their target take effect only within reach.
    if (NeedsApproach(verb) && !action.IsInReach(&owner, request)) return;
    DbObject* target = request.target;
    switch (verb) {
        case Verb::kPickUp:
            if (!IsItem(target)) return;
            CharacterBelongings::ReceiveItem(owner, target);
            request.routineRunning = 1;
            return;
        case Verb::kEquip:
            Equipment::Equip(owner, target);
            return;
        case Verb::kDrop:
            if (!IsItem(target)) return;
            ItemRecords::MoveTo(*static_cast<DbItem*>(target), owner.Location);
            request.routineRunning = 1;
            return;
        case Verb::kTalk:
            Talk(owner, request);
            return;
        case Verb::kSearch:
            Search(owner, request);
            return;
        case Verb::kUse:
            Use(owner, request);
            return;
        case Verb::kGoto:
            Goto(owner, request);
            return;
        case Verb::kShatter:
        case Verb::kDisable:
            BreakLock(owner, request, verb == Verb::kShatter);
            return;
        case Verb::kHarvestRelease:
            HarvestRelease(owner, request);
            return;
        case Verb::kHarvestCapture:
            HarvestCapture(owner, request);
            return;
        case Verb::kHarvestReleased:
            // The performer here is the monster itself, acting on the request that HarvestRelease
            // queued on it.
            if (DbMonster* self = AsMonster(&owner)) self->Trapped = 0;
            return;
        case Verb::kHarvestCaptured:
            if (DbMonster* self = AsMonster(&owner)) {
                // The monster leaves only now, when its own request finishes, so it is still in
                // the world while its animation plays.
                CharacterTravel::LeaveWorld(*self);
                self->Trapped = 1;
            }
            return;
        case Verb::kOther:
            return;
    }
}

}  // namespace

bool IsExit(ObjectPtr record) {
    return record.IsFamily(AtomOf<"exit">());
}

void GenericActions::Perform(DbActionGeneric& action, DbCharacter* owner, ActionRequest& request) {
    // A visual means that an earlier call already submitted the node, so this call only follows
    // it. Without the test each call would submit another one.
    if (request.visual) {
        FinishWithVisual(owner, request, request.flagD != 0);
        return;
    }
    // Nothing can be played or fired without an owner, so the request is closed as failed rather
    // than left open.
    if (!owner) {
        Fail(request);
        return;
    }
    const Atom verb = action.Id();
    if (verb == AtomOf<"BRANCH">())
        PerformBranch(action, *owner, request);
    else if (verb == AtomOf<"PLAY">())
        PerformPlay(action, *owner, request);
    else
        PerformVerb(action, *owner, request);
}

void GenericActions::Finish(DbActionGeneric& action, DbCharacter* owner, ActionRequest& request) {
    // Result 0 with flagD 0 stops here; result 0 with flagD 1 still has the effect.
    if (!owner || (request.routineRunning != 1 && request.flagD == 0)) return;
    Effect(VerbOf(action.Id()), action, *owner, request);
}

void GenericActions::GetPrerequisite(DbActionGeneric& action, DbCharacter* owner,
                                     ActionRequest& request) {
    ApproachPrerequisite(action, owner, request, NeedsApproach(VerbOf(action.Id())));
}

// A null action is dropped in each entry because the methods take a reference; a null owner is
// passed on, since Perform and Finish test for it.
void InstallGenericActions() {
    RecordServices& services = GetRecordServices();
    services.performGeneric = [](DbActionGeneric* action, DbCharacter* owner,
                                 ActionRequest& request) {
        if (action) GenericActions::Perform(*action, owner, request);
    };
    services.finishGeneric = [](DbActionGeneric* action, DbCharacter* owner,
                                ActionRequest& request) {
        if (action) GenericActions::Finish(*action, owner, request);
    };
    services.genericPrerequisite = [](DbActionGeneric* action, DbCharacter* owner,
                                      ActionRequest& request) {
        if (action) GenericActions::GetPrerequisite(*action, owner, request);
    };
}
