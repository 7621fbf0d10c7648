#include "characters/strike_resolution.h"

#include <cstdint>

#include "characters/action_protocol.h"
#include "characters/character_abilities.h"
#include "characters/character_attitude.h"
#include "characters/character_belongings.h"
#include "characters/character_death.h"
#include "characters/character_magic.h"
#include "characters/combat_brain.h"
#include "characters/fighting_schools.h"
#include "characters/spells.h"
#include "database/db_action.h"
#include "database/db_character.h"
#include "foundation/random.h"
#include "foundation/random_int.h"
#include "rules/character_stats.h"
#include "rules/rules_constants.h"
#include "world/pipe_player.h"

namespace {

// Bit 3 of the brain's commandFlags: the player asked to switch targets.
constexpr uint32_t kCommandSwitchTarget = 1u << 3;
// The running priority of a rest after a blow: moves and strikes are refused
// until the action queue runs empty.
constexpr int32_t kPriorityRest = 5;

// The request gives up at once.
void Fail(ActionRequest& request) {
    request.progress = 100.0f;
    request.routineRunning = 0;
}

// A random index 0 .. n - 1 (n > 0) from one draw, the end values half as
// likely as the inner ones.
int32_t RandomIndex(RollDraws& draws, int32_t n) {
    return RandomIntFrom(draws.Next(), 0, n - 1);
}

// The defender's choice among the names the entry offers: the candidates are
// the names its hand table lists (`names`), one per name of the entry, and the
// answer is the hand table's action (`actions`) at the drawn candidate. Two
// passes over the entry's list count, then find, the candidate, so any number
// of them is handled without a buffer.
Atom Choose(CombatBrain& defender, const AtomArray& offered, AtomArray SchoolHand::*names,
            AtomArray SchoolHand::*actions, RollDraws& draws, StrikeActions& strikeActions) {
    if (IsBusyPriority(defender.runningPriority)) return Atom();
    const SchoolHand* hand = strikeActions.CurrentHand(defender);
    if (!hand) return Atom();
    const AtomArray& known = hand->*names;
    int32_t n = 0;
    for (const Atom name : offered) {
        if (known.IndexOf(name) >= 0) ++n;
    }
    if (n == 0) return Atom();
    int32_t pick = RandomIndex(draws, n);
    for (const Atom name : offered) {
        const int32_t index = known.IndexOf(name);
        if (index < 0) continue;
        if (pick-- > 0) continue;
        const AtomArray& list = hand->*actions;
        return index < list.Count() ? list[index] : Atom();
    }
    return Atom();
}

// The effects a landed blow carries: the attacker's strike effects go to the
// defender and its back-fire effects to itself; the defender's trap effects
// strike back at the attacker. Each lands as a worn copy.
void ApplyBlowEffects(DbCharacter& attacker, DbCharacter& defender) {
    defender.DamageEnemy = &attacker;
    if (CharacterMagicLists* lists = CharacterMagic::FindLists(attacker)) {
        const MagicEffectArray strikes = lists->strikeEffects;
        const MagicEffectArray bfire = lists->bfireEffects;
        for (const MagicEffect& effect : strikes)
            CharacterMagic::ApplyMagic(defender, effect.CopyAsWorn());
        for (const MagicEffect& effect : bfire)
            CharacterMagic::ApplyMagic(attacker, effect.CopyAsWorn());
    }
    CharacterMagicLists* lists = CharacterMagic::FindLists(defender);
    if (!lists || lists->trapEffects.Count() == 0) return;
    attacker.DamageEnemy = &defender;
    const MagicEffectArray traps = lists->trapEffects;
    for (const MagicEffect& effect : traps)
        CharacterMagic::ApplyMagic(attacker, effect.CopyAsWorn());
}

class StrikeStep {
public:
    StrikeStep(DbStrike& strike, DbCharacter& attacker, DbCharacter& defender,
               ActionRequest& request, RollDraws& draws, StrikeActions& actions)
        : strike_(strike),
          attacker_(attacker),
          defender_(defender),
          request_(request),
          draws_(draws),
          actions_(actions),
          brain_(GetCombatBrain(attacker)),
          defenderBrain_(GetCombatBrain(defender)) {}

    void Start();
    void ResolveMarks();

private:
    // The attacker's selected move entry, copied (its lists shared); false
    // when there is none.
    bool LookUpEntry() {
        const SchoolMove* entry = actions_.CurrentMove(brain_);
        if (entry) entry_ = *entry;
        return hasEntry_ = entry != nullptr;
    }
    CombatMotion DefenderMotion() const { return StrikeResolution::MotionOf(defenderBrain_); }

    void Dodge();
    void Defend();
    void Blow();
    void Rest();

    DbStrike& strike_;
    DbCharacter& attacker_;
    DbCharacter& defender_;
    ActionRequest& request_;
    RollDraws& draws_;
    StrikeActions& actions_;
    CombatBrain& brain_;
    CombatBrain& defenderBrain_;
    SchoolMove entry_;
    bool hasEntry_ = false;
};

void StrikeStep::Start() {
    if (!LookUpEntry() || attacker_.Stamina < entry_.StaminaBurn) {
        Fail(request_);
        return;
    }
    const float prof = CharacterAbilities::GetProficiency(attacker_, strike_.Id());
    const float speed = GetWeaponSpeed(attacker_, prof);
    HitOutcome hit = GetStrikeDamage(attacker_, speed);
    hit.Target = &defender_;
    hit.Surprise = StrikeResolution::IsStrikeTarget(defenderBrain_, &attacker_) ? 0 : 1;
    hit.Neutral = GetHostility(attacker_, defender_) == 0.0f ? 1 : 0;
    // The proficiency moves each pair of the entry from its first value
    // toward its second.
    const float w = prof * 0.005f;
    const float v = 1.0f - w;
    hit.Piercing *= v * entry_.Piercing[0] + w * entry_.Piercing[1];
    hit.Bashing *= v * entry_.Bashing[0] + w * entry_.Bashing[1];
    hit.Attack *= v * entry_.Probability[0] + w * entry_.Probability[1];
    hit.StaminaBurn = entry_.StaminaBurn;

    PipeAction* visual = actions_.RequestStrike(brain_, hit);
    if (!visual) {
        Fail(request_);
        return;
    }
    brain_.strike = hit;
    request_.visual = visual;
    actions_.RetainVisual(brain_, visual);

    const float c = speed < 0.1f ? 0.1f : (speed > 1.0f ? 1.0f : speed);
    const float m = speed < 1.0f ? 1.0f : (speed < entry_.MaxSpeed ? speed : entry_.MaxSpeed);
    const float strikeSpeed = c * attacker_.SpeedStrike;
    brain_.strike.Speed = strikeSpeed;
    brain_.strike.TopSpeed = m * attacker_.SpeedStrike;
    hit.TopSpeed = brain_.strike.TopSpeed;
    // A slow strike is easier to dodge; only the rolled copy is weakened. A
    // floor of 0 weakens nothing (and divides by nothing).
    if (SpeedMinAbsoluteStrike != 0.0f && strikeSpeed < SpeedMinAbsoluteStrike) {
        hit.Attack *= strikeSpeed / SpeedMinAbsoluteStrike;
    }
    brain_.strike.HitFraction = RollDodge(defender_, hit, draws_);
    brain_.strike.Blocked = RollBlock(defender_, hit, draws_) ? 1 : 0;
    brain_.strike.Outcome = AtomOf<"Hit">();
}

void StrikeStep::ResolveMarks() {
    LookUpEntry();
    const AtomArray marks = actions_.VisualMarks(request_.visual);
    if (marks.IndexOf(AtomOf<"dodge">()) >= 0) Dodge();
    if (marks.IndexOf(AtomOf<"defend">()) >= 0) Defend();
    if (marks.IndexOf(AtomOf<"strike">()) >= 0) Blow();
    if (marks.IndexOf(AtomOf<"rest">()) >= 0) Rest();
    actions_.ClearVisualMarks(request_.visual);
    actions_.FinishVisual(attacker_, request_);
}

void StrikeStep::Dodge() {
    HitOutcome& hit = brain_.strike;
    if (!hit.IsEmptyHit()) return;
    // A successful dodge roll makes the blow miss even when the defender
    // plays no dodge; only a defender that may dodge but finds no dodge is
    // hit after all, at half strength.
    if (DefenderMotion().CanDodge() && hit.Speed > SpeedMinAbsoluteStrike && hasEntry_) {
        const Atom dodge = StrikeResolution::ChooseDodge(defenderBrain_, entry_, draws_, actions_);
        if (!dodge.IsValid()) {
            hit.Reset();
            return;
        }
        actions_.RequestDodge(defenderBrain_, dodge, hit.Speed);
    }
    hit.Outcome = AtomOf<"HitMissed">();
}

void StrikeStep::Defend() {
    HitOutcome& hit = brain_.strike;
    if (!hit.IsBlockableHit() || !DefenderMotion().IsNotAttacking() ||
        !StrikeResolution::IsStrikeTarget(defenderBrain_, &attacker_) || !hasEntry_) {
        return;
    }
    const Atom defend = StrikeResolution::ChooseDefend(defenderBrain_, entry_, draws_, actions_);
    if (defend.IsValid() && actions_.RequestDefend(defenderBrain_, defend, hit.Speed)) {
        hit.Outcome = AtomOf<"HitBlocked">();
    }
}

void StrikeStep::Blow() {
    HitOutcome& hit = brain_.strike;
    HitOutcome landed = hit;
    attacker_.Stamina -= landed.StaminaBurn;
    if (StrikeResolution::IsDefendingAgainst(defenderBrain_, &attacker_)) {
        actions_.EndDefence(defenderBrain_);
    }
    Atom reported = landed.Outcome;
    if (hit.IsHit()) {
        landed.Attack = landed.HitFraction * DefenderMotion().StrikeSpeedFactor();
        const float before = defender_.Health;
        TakeHit(defender_, landed, draws_);
        const float damage = before - defender_.Health;
        if (damage <= 1.0f) {
            // A light blow: soaked, and reported so.
            hit.Outcome = AtomOf<"HitSoaked">();
            reported = hit.Outcome;
        } else {
            // Below the soak limit the blow counts as soaked for the hit
            // reaction, yet is reported as a hit.
            if (damage < SoakLimit) hit.Outcome = AtomOf<"HitSoaked">();
            ApplyBlowEffects(attacker_, defender_);
        }
        CheckDeath(defender_, AtomOf<"DeathHit">());
    }
    if (CharacterBelongings::IsPlayerSide(attacker_)) {
        DistributeCombatGain(attacker_, strike_.Id(), landed.SoakFactor() * defender_.Level);
    }
    attacker_.FireEvent(AtomOf<"ON">(), reported);
    defender_.FireEventWith(AtomOf<"ON">(), AtomOf<"Attack">(), &attacker_);
    actions_.RunFollowUpSpells(brain_);
    if (hit.IsHit() && DefenderMotion().CanRecover() && hasEntry_ &&
        entry_.Recoveries.Count() > 0) {
        const int32_t index = RandomIndex(draws_, entry_.Recoveries.Count());
        actions_.RequestRecovery(defenderBrain_, entry_.Recoveries[index]);
    }
}

void StrikeStep::Rest() {
    HitOutcome& hit = brain_.strike;
    const float f = hit.RestFactor(brain_.lastClip);
    const float r = static_cast<float>(draws_.Next()) / static_cast<float>(kRandomMax);
    if (r < f) {
        brain_.runningPriority = kPriorityRest;
        hit.Target = nullptr;
    } else if (brain_.commandFlags & kCommandSwitchTarget) {
        actions_.ApplyPlayerCommands(brain_);
    }
}

}  // namespace

StrikeActions& StrikeActions::Game() {
    static StrikeActions actions;
    return actions;
}

const SchoolMove* StrikeActions::CurrentMove(CombatBrain& brain) {
    return FightingSchools::CurrentMove(brain);
}
const SchoolHand* StrikeActions::CurrentHand(CombatBrain& brain) {
    return &FightingSchools::CurrentHand(brain);
}
PipeAction* StrikeActions::RequestStrike(CombatBrain& brain, const HitOutcome& hit) {
    return brain.RequestStrike(hit);
}
PipeAction* StrikeActions::RequestDodge(CombatBrain& brain, Atom action, float speed) {
    return brain.RequestDodge(action, speed);
}
PipeAction* StrikeActions::RequestDefend(CombatBrain& brain, Atom action, float speed) {
    return brain.RequestDefend(action, speed);
}
PipeAction* StrikeActions::RequestRecovery(CombatBrain& brain, Atom reaction) {
    return brain.RequestRecovery(reaction);
}
bool StrikeActions::EndDefence(CombatBrain& brain) {
    return brain.EndDefence();
}
void StrikeActions::RunFollowUpSpells(CombatBrain& brain) {
    Spells::RunFollowUpSpells(brain);
}
void StrikeActions::ApplyPlayerCommands(CombatBrain& brain) {
    brain.ApplyPlayerCommands();
}

// A strike request's visual: the node it holds a reference to, the marks its
// animations' "act" messages collected on it, and the rule for a finished
// visual (the chain's completion, without the request's flagD).
void StrikeActions::RetainVisual(CombatBrain& brain, PipeAction* visual) {
    if (visual) brain.brainWorld->AddReference(visual);
}
AtomArray StrikeActions::VisualMarks(PipeAction* visual) {
    return visual ? visual->acts : AtomArray();
}
void StrikeActions::ClearVisualMarks(PipeAction* visual) {
    if (visual) visual->acts = AtomArray();
}
bool StrikeActions::FinishVisual(DbCharacter& owner, ActionRequest& request) {
    return FinishWithVisual(&owner, request, false);
}

void StrikeResolution::Perform(DbStrike& strike, DbCharacter& attacker, ActionRequest& request,
                               RollDraws& draws, StrikeActions& actions) {
    if (!IsCharacter(request.target)) return;
    StrikeStep step(strike, attacker, *static_cast<DbCharacter*>(request.target), request, draws,
                    actions);
    if (request.visual) {
        step.ResolveMarks();
    } else {
        step.Start();
    }
}

Atom StrikeResolution::ChooseDodge(CombatBrain& defender, const SchoolMove& entry, RollDraws& draws,
                                   StrikeActions& actions) {
    return Choose(defender, entry.Dodges, &SchoolHand::dodges, &SchoolHand::dodgeActions, draws,
                  actions);
}

Atom StrikeResolution::ChooseDefend(CombatBrain& defender, const SchoolMove& entry,
                                    RollDraws& draws, StrikeActions& actions) {
    return Choose(defender, entry.Defends, &SchoolHand::defends, &SchoolHand::defendActions, draws,
                  actions);
}

bool StrikeResolution::IsStrikeTarget(const CombatBrain& brain, const DbObject* record) {
    if (brain.runningPriority == kPriorityStrike) return brain.strike.Target == record;
    return brain.owner && brain.owner->Enemy == record;
}

bool StrikeResolution::IsDefendingAgainst(const CombatBrain& brain, const DbObject* record) {
    return brain.runningPriority == kPriorityDefend && brain.owner && brain.owner->Enemy == record;
}

CombatMotion StrikeResolution::MotionOf(const CombatBrain& brain) {
    CombatMotion motion;
    motion.runningPriority = brain.runningPriority;
    motion.mode = brain.motion.mode;
    motion.schoolHand = brain.schoolHand;
    motion.travelling = brain.travelling;
    return motion;
}
