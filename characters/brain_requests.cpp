/*
 * Turns what the brain wants into actions on the character's queue. The Request methods each fill
 * in settings and hand a node to SubmitRequest, where locks and the priority of the running action
 * decide whether it is queued. Above that sits the current request: SetCurrentRequest fills the
 * slot, PerformCurrentRequest starts it once, and completion or CancelActions empties it. Both
 * layers share runningPriority, which must fall back to 0 when the queue runs dry or later
 * requests would be measured against an action that has ended.
 */
#include "characters/brain_requests.h"

#include <cmath>
#include <string>
#include <vector>

#include "characters/action_protocol.h"
#include "characters/brain_tick.h"
#include "characters/character_record.h"
#include "characters/fighting_schools.h"
#include "characters/interaction_requests.h"
#include "characters/strike_resolution.h"
#include "database/db_action.h"
#include "foundation/log.h"
#include "foundation/random.h"
#include "rules/game_services.h"
#include "rules/rules_constants.h"
#include "world/character_hooks.h"
#include "world/character_proxy.h"
#include "world/pipe_player.h"
#include "world/record_proxy.h"
#include "world/world_proxy.h"

namespace {

// The draws of the brain's timing clips.
RollDraws& ClipDraws(CombatBrain& brain) {
    // A brain with draws of its own rolls from those and leaves the game's shared draws untouched.
    return brain.clipDraws ? *brain.clipDraws : GameDraws();
}

// The atom of "base:name".
Atom JoinedName(Atom base, Atom name) {
    // "MOVE" and "FF" give "MOVE:FF". An invalid atom leaves its side empty, but the colon stays.
    std::string text = base.IsValid() ? base.Text() : "";
    text += ':';
    if (name.IsValid()) text += name.Text();
    return AtomTable::Intern(text.c_str());
}

// The expansion of the request at the given depth below the first one; the
// cut at the depth limit is logged once per plan (`noted`).
void ExpandInto(DbCharacter* owner, const ActionRequest& request, int32_t depth,
                ActionRequestArray& plan, bool& noted) {
    if (request.IsEmpty()) return;
    DbAction* action = ActionOf(request);
    if (action && depth >= kMaxRequestExpansionDepth) {
        if (!noted)
            CurrentLog->Printf(
                "CombatBrain::ExpandRequest(%s) error: prerequisites and follow-ups nest deeper "
                "than "
                "%d levels; the deeper ones are left out.",
                action->Id().Text(), kMaxRequestExpansionDepth);
        noted = true;
        // At the limit the request itself still joins the plan; clearing the action merely stops
        // its prerequisites and follow-ups from being asked for.
        action = nullptr;
    }
    // Both start as copies of the request. An action without a prerequisite or follow-up has to
    // leave the copy empty, otherwise the same request would nest again down to the depth limit.
    ActionRequest before = request;
    ActionRequest after = request;
    if (action) {
        action->GetPrerequisite(owner, before);
        action->GetFollowUp(owner, after);
    }
    // Depth first, with the request in between: an action A with prerequisite P and follow-up F is
    // planned as P, A, F.
    if (action && !before.IsEmpty()) ExpandInto(owner, before, depth + 1, plan, noted);
    *plan.AppendOne() = request;
    if (action && !after.IsEmpty()) ExpandInto(owner, after, depth + 1, plan, noted);
}

}  // namespace

float RequestSpeed(float raw) {
    // Speeds above 1 are damped by the root, so 4 becomes 2, while 0.5 stays 0.5.
    return raw > 1.0f ? std::sqrt(raw) : raw;
}

float RequestSpeed(float raw, float floor) {
    // The floor applies after the root: a raw speed of 4 with a floor of 3 gives 3, not 4.
    const float speed = RequestSpeed(raw);
    return speed >= floor ? speed : floor;
}

SchoolHand* CombatBrain::SelectedHand() {
    // The slot and hand may hold values outside the tables, which means that no hand is selected;
    // callers have to expect null.
    if (schoolSlot < 0 || schoolSlot >= 4 || schoolHand < 0 || schoolHand >= 2) return nullptr;
    return &schools[schoolSlot].hands[schoolHand];
}

SchoolMove* CombatBrain::SelectedMove() {
    SchoolHand* hand = SelectedHand();
    if (!hand || schoolMove < 0 || schoolMove >= hand->moves.Count()) return nullptr;
    return &hand->moves[schoolMove];
}

// The single gate to the queue. It takes over the node whatever the outcome: after a null answer
// the node is gone and must not be used. A null node is accepted, so callers can pass on a failed
// MakeAction directly.
PipeAction* CombatBrain::SubmitRequest(PipeAction* node, int32_t priority, int32_t flags) {
    if (!node) return nullptr;
    // Each priority has its own bit in LockAction, so priority 3 tests bit 3. The mask keeps the
    // shift within the width of the word.
    const uint32_t lockBit = 1u << (static_cast<uint32_t>(priority) & 31u);
    bool refused = (static_cast<uint32_t>(owner->LockAction) & lockBit) != 0 ||
                   !brainWorld->HasActionQueue(*owner);
    if (!refused) {
        if (brainWorld->QueuedCount(*owner) > 0) {
            // While something is queued, a newcomer needs a strictly higher priority; an equal one
            // is refused. A running priority of 0 lets anything in.
            refused = runningPriority != 0 && priority <= runningPriority;
        } else {
            // With an empty queue, the priority left over from the last action no longer counts.
            runningPriority = 0;
        }
    }
    if (refused) {
        brainWorld->DestroyAction(node);
        return nullptr;
    }
    // A node the queue refuses is released by the queue.
    if (!brainWorld->Enqueue(*owner, node, flags)) return nullptr;
    runningPriority = priority;
    // Any action other than a move ends the current step direction; 8 is the value of
    // kNoDirection.
    if (priority != kPriorityMove) motion.lastDirection = 8;
    return node;
}

PipeAction* CombatBrain::RequestMove(Atom move) {
    // Checked before a node is made, so a dead character or one without a queue costs no
    // allocation.
    if (!brainWorld->HasActionQueue(*owner) || owner->IsDead != 0) return nullptr;
    SchoolHand* hand = SelectedHand();
    // In combat the selected hand supplies its own set of movement names; otherwise, or with no
    // hand selected, the common "MOVE" set is used.
    const Atom base = inCombat && hand ? hand->movement : AtomOf<"MOVE">();
    PipeActionSettings settings;
    settings.action = JoinedName(base, move);
    settings.speed = RequestSpeed(owner->SpeedMove);
    settings.displace = 1;
    return SubmitRequest(brainWorld->MakeAction(settings), kPriorityMove);
}

PipeAction* CombatBrain::RequestCast(Atom action) {
    if (!brainWorld->HasActionQueue(*owner) || owner->IsDead != 0) return nullptr;
    PipeActionSettings settings;
    settings.action = action;
    settings.speed = RequestSpeed(owner->SpeedCast);
    // Displace keeps its default of 0, so unlike a strike, a cast waits for free tracks rather
    // than pushing other actions aside.
    return SubmitRequest(brainWorld->MakeAction(settings), kPriorityCast);
}

PipeAction* CombatBrain::RequestStrike(HitOutcome hit) {
    if (!brainWorld->HasActionQueue(*owner) || owner->IsDead != 0) return nullptr;
    SchoolMove* move = SelectedMove();
    if (!move || move->enabled == 0) return nullptr;
    PipeActionSettings settings;
    settings.action = move->name;
    settings.speed = RequestSpeed(hit.Speed, TheRulesConstants.SpeedMinAbsoluteStrike);
    settings.displace = 1;
    // Strikes of a combination join up: if the first one's clip ends at 0.3, the next begins at
    // 0.3. The first of a series starts at 0.
    settings.clipStart = strikeCount > 0 ? lastClip : 0.0f;
    settings.clipEnd = RollStrikeClip(*owner, SelectedHand()->ability, ClipDraws(*this));
    // The clip end opens the next strike of the combination, even when this
    // one is refused.
    lastClip = settings.clipEnd;
    PipeAction* queued = SubmitRequest(brainWorld->MakeAction(settings), kPriorityStrike);
    if (!queued) return nullptr;
    // The count and the stored strike change only after the queue has accepted, so a refused
    // strike does not lengthen the combination.
    ++strikeCount;
    strike = hit;
    return queued;
}

// Queues a node made by the caller and takes it over even on refusal. There is no death test here,
// so a dead character can still be given an action.
PipeAction* CombatBrain::RequestAction(PipeAction* node) {
    if (!brainWorld->HasActionQueue(*owner)) {
        if (node) brainWorld->DestroyAction(node);
        return nullptr;
    }
    return SubmitRequest(node, kPriorityAction);
}

PipeAction* CombatBrain::RequestRecovery(Atom reaction) {
    if (!brainWorld->HasActionQueue(*owner) || owner->IsDead != 0) return nullptr;
    // A strike or cast in progress is not broken off by a recovery, whatever the order of the
    // priorities.
    if (runningPriority == kPriorityStrike || runningPriority == kPriorityCast) return nullptr;
    PipeActionSettings settings;
    settings.action = JoinedName(AtomOf<"R">(), reaction);
    // Recovery is a percentage: 225 becomes 2.25 and then 1.5, while 80 becomes 0.8 and is raised
    // to 1.
    settings.speed = RequestSpeed(owner->Recovery * 0.01f, 1.0f);
    settings.displace = 1;
    settings.interruptible = 0;
    settings.nonBlocking = 0;
    return SubmitRequest(brainWorld->MakeAction(settings), kPriorityRecovery);
}

PipeAction* CombatBrain::RequestDodge(Atom action, float speed) {
    if (!brainWorld->HasActionQueue(*owner) || owner->IsDead != 0) return nullptr;
    // A second dodge is refused here too, before a clip is rolled, so the attempt uses up no draw.
    if (runningPriority == kPriorityStrike || runningPriority == kPriorityCast ||
        runningPriority == kPriorityDodge) {
        return nullptr;
    }
    PipeActionSettings settings;
    settings.action = action;
    settings.speed = RequestSpeed(speed, TheRulesConstants.SpeedMinAbsoluteDodge);
    settings.displace = 1;
    settings.interruptible = 0;
    settings.nonBlocking = 0;
    settings.clipEnd = RollDodgeClip(*owner, ClipDraws(*this));
    return SubmitRequest(brainWorld->MakeAction(settings), kPriorityDodge);
}

PipeAction* CombatBrain::RequestDefend(Atom action, float speed) {
    if (!brainWorld->HasActionQueue(*owner) || owner->IsDead != 0) return nullptr;
    PipeActionSettings settings;
    settings.action = action;
    settings.speed = RequestSpeed(speed, TheRulesConstants.SpeedMinAbsoluteDefend);
    settings.displace = 1;
    settings.clipEnd = RollDefendClip(*owner, ClipDraws(*this));
    PipeAction* queued = SubmitRequest(brainWorld->MakeAction(settings), kPriorityDefend);
    // Unlike a strike, a refused defence leaves lastClip as it was.
    if (queued) lastClip = settings.clipEnd;
    return queued;
}

// Turns on the spot once the remaining yaw leaves the dead zone. With a threshold of 10, a yaw of
// -12 requests "TL", 12 requests "TR" and 5 does nothing.
void CombatBrain::TurnStep(float threshold) {
    const float yaw = brainWorld->TurnVector(*owner).y;
    if (yaw < -threshold) {
        RequestMove(AtomOf<"TL">());
    } else if (yaw > threshold) {
        RequestMove(AtomOf<"TR">());
    }
}

bool CombatBrain::CancelActions(bool forced) {
    travelling = 0;
    lastClip = 0.0f;
    // The waiting requests leave first; a Finish that queues anew queues on
    // the emptied list.
    ActionRequestArray waiting = std::move(queue);
    queue = ActionRequestArray();
    for (int32_t i = 0; i < waiting.Count(); ++i)
        waiting[i].Release(owner);
    // An unforced cancel stops here when the running action may not be interrupted. The path move
    // and the waiting requests are already gone by then, even though the answer is false.
    if (!forced && IsBusyPriority(runningPriority)) return false;
    if (!current.IsEmpty()) {
        // The slot is emptied before the release, so code called from Release finds no current
        // request and can set a new one.
        ActionRequest leaving = current;
        current = ActionRequest();
        performed = 0;
        leaving.Release(owner);
    }
    runningPriority = 0;
    return brainWorld->StopAll(*owner, forced);
}

bool CombatBrain::CancelIfBusy() {
    // Busy here means travelling along a path; other running actions are left alone and the answer
    // is false.
    return travelling != 0 && CancelActions(true);
}

bool CombatBrain::EndDefence() {
    if (runningPriority != kPriorityDefend) return false;
    auto* body = CharacterBodyOf(owner->GetProxy());
    if (!body) return false;
    // A random share of up to Fluidity percent: a Fluidity of 50 gives between 0 and 0.5.
    const float share =
        static_cast<float>(Random()) / static_cast<float>(kRandomMax) * owner->Fluidity * 0.01f;
    bool found = false;
    // Cutting an action short may end it and take it off the queue; the
    // roots are gathered (and held) first.
    std::vector<PipeAction*> roots;
    for (int32_t i = 0; i < body->Count(); ++i) {
        if (PipeAction* root = body->RootAt(i)) {
            root->AddRef();
            roots.push_back(root);
        }
    }
    for (PipeAction* root : roots) {
        if (root->acts.IndexOf(AtomOf<"defended">()) >= 0) {
            // The mark is removed before the termination, so a later call does not end the same
            // action a second time.
            root->acts = AtomArray();
            body->Terminate(root, AtomOf<"Termination">(), share);
            found = true;
        }
        // Releases the reference taken while gathering, for the roots that were not terminated as
        // well.
        root->Release();
    }
    return found;
}

ActionRequestArray CombatBrain::ExpandRequest(ActionRequest request) {
    ActionRequestArray plan;
    bool noted = false;
    ExpandInto(owner, request, 0, plan, noted);
    return plan;
}

bool CombatBrain::SetCurrentRequest(ActionRequest request) {
    // One request at a time: the slot must be empty, and a refused request leaves the present one
    // unchanged.
    if (!current.IsEmpty()) return false;
    current = request;
    performed = 0;
    return true;
}

void CombatBrain::AddFollowUp(Atom school, Atom sphere) {
    *followUps.AppendOne() = school;
    *followUps.AppendOne() = sphere;
}

void CombatBrain::SetPlayerCommand(int32_t slot) {
    requestedSlot = slot;
    commandFlags |= kCommandSlot;
}

void CombatBrain::FocusOnProxy(WorldProxy* object) {
    if (!owner) return;
    CharacterRecord::SetFocus(*owner, object ? object->GetRecord() : nullptr);
}

void CombatBrain::StopWalking() {
    // Forgets the path but leaves the queue alone, so a step that is already playing runs on.
    travelling = 0;
    path = SharedArray<Vec3, 16>();
    pathIndex = 0;
}

void CombatBrain::PerformCurrentRequest() {
    // A request that takes time stays in the slot with performed set, so repeated calls do not
    // start it again.
    if (!performed && !current.IsEmpty()) {
        current.Perform(owner);
        performed = 1;
        // An action that is complete as soon as it is performed is released at once, which frees
        // the slot for the next request.
        if (current.progress >= 100.0f) {
            ActionRequest finished = current;
            current = ActionRequest();
            finished.Release(owner);
            performed = 0;
        }
    }
    // Runs even when nothing was performed, so each call also clears the priority of a queue that
    // has run dry.
    if (brainWorld->QueuedCount(*owner) == 0) runningPriority = 0;
}

// Connects the game services and the world's character hooks to the brain. Until this has run,
// those two entries do not lead here.
void InstallBrainRequests() {
    GetGameServices().cancelAllActions = [](DbObject* record) {
        if (ObjectPtr(record).IsFamily(AtomOf<"character">()))
            CharacterActionQueue::CancelAllActions(*static_cast<DbCharacter*>(record));
    };
    // The world object's engine update turns the character toward its enemy.
    GetCharacterProxyHooks().faceEnemy = [](DbCharacter& character) {
        GetCombatBrain(character).FaceEnemy();
    };
}
