/*
 * Works out the numbers of a melee exchange, from the strike's strength to the health lost.
 * GetStrikeDamage fills a HitOutcome from the attacker and the held weapon; RollDodge and
 * RollBlock test such an outcome against the defender, and TakeHit takes armour off it and applies
 * the rest as a magic effect. CombatMotion holds the mode and running priority that decide whether
 * a character may dodge or recover. Random numbers come through the RollDraws passed in, and how
 * many are used depends on the path taken, so adding or moving a draw shifts the rolls after it.
 */
#include "rules/combat_rolls.h"

#include <cmath>

#include "database/db_character.h"
#include "database/db_item.h"
#include "database/script_query.h"
#include "foundation/random.h"
#include "rules/game_services.h"
#include "rules/magic_effect.h"
#include "rules/rules_constants.h"
#include "world/world_hooks.h"

namespace {

// v brought into lo .. hi: raised to lo first, then lowered to hi, so that a
// rules pair given the wrong way round still gives a number; NaN gives lo.
float Clamp(float v, float lo, float hi) {
    if (!(v >= lo)) v = lo;
    if (v > hi) v = hi;
    return v;
}

// The larger of v and floor; NaN gives floor.
float AtLeast(float v, float floor) {
    return v > floor ? v : floor;
}

// A draw as a fraction 0 .. 1.
float Fraction(int r) {
    return static_cast<float>(r) / static_cast<float>(kRandomMax);
}

// The character's Weapon when it holds a record of kind "weapon".
const DbWeapon* HeldWeapon(const DbCharacter& character) {
    return IsWeapon(character.Weapon) ? static_cast<const DbWeapon*>(character.Weapon) : nullptr;
}

float Proficiency(DbCharacter& character, Atom ability) {
    return GetCharacterQueryServices().getProficiency(&character, ability);
}

float ProficiencyOverLevel(DbCharacter& character, Atom ability, int32_t level) {
    return GetCharacterQueryServices().getProficiencyOverLevel(&character, ability, level);
}

// In this mode the defend and dodge clips are a full 1 and consume no draw.
bool InRetreat(const CombatMotion& motion) {
    return motion.mode == 3;
}

}  // namespace

int RollDraws::Next() {
    return Random();
}

// One shared instance, made on the first call, so the returned reference can be kept.
RollDraws& GameDraws() {
    static RollDraws draws;
    return draws;
}

// ---------------------------------------------------------------------------
// HitOutcome

HitOutcome::HitOutcome() : Outcome(AtomOf<"Hit">()), WeaponType(AtomOf<"hand">()) {}

// This is the state GetStrikeDamage returns: the outcome is Hit from the constructor and the
// fraction is set to exactly 0, so the exact comparison holds.
bool HitOutcome::IsEmptyHit() const {
    return Outcome == AtomOf<"Hit">() && HitFraction == 0.0f;
}

// The bound is exclusive: a hit with a fraction of exactly 0.2 cannot be blocked.
bool HitOutcome::IsBlockableHit() const {
    return Outcome == AtomOf<"Hit">() && Blocked != 0 && HitFraction > 0.2f;
}

bool HitOutcome::IsHit() const {
    return Outcome == AtomOf<"Hit">();
}

// Only the fraction and the outcome go back; attack, speeds and damage keep their values.
void HitOutcome::Reset() {
    HitFraction = 0.5f;
    Outcome = AtomOf<"Hit">();
}

// For x of 0.3 a miss gives 1.2, a block 0.8 and anything else 0.7. A soaked hit counts as a plain
// one here, unlike in SoakFactor.
float HitOutcome::RestFactor(float x) const {
    if (Outcome == AtomOf<"HitMissed">()) return 1.5f - x;
    if (Outcome == AtomOf<"HitBlocked">()) return 1.1f - x;
    return 1.0f - x;
}

float HitOutcome::SoakFactor() const {
    if (Outcome == AtomOf<"HitMissed">()) return 0.25f;
    if (Outcome == AtomOf<"HitBlocked">()) return 0.5f;
    if (Outcome == AtomOf<"HitSoaked">()) return 0.75f;
    return 1.0f;
}

// ---------------------------------------------------------------------------
// CombatMotion

bool CombatMotion::IsNotAttacking() const {
    return mode != 1;
}

bool CombatMotion::CanDodge() const {
    // Recovering, dodging, striking and casting rule out a dodge in any mode. Mode 1 is tested
    // before priority 2, so a moving character in mode 1 may still dodge, while in other modes
    // moving forbids it.
    const int32_t p = runningPriority;
    if (p == 9 || p == 8 || p == 4 || p == 6) return false;
    if (mode == 1) return true;
    if (p == 2) return false;
    return mode == 0 || mode == 2;
}

bool CombatMotion::CanRecover() const {
    // Priority 8 is missing from this list, so a dodging character may go on to recover. Modes 4
    // and 5 are allowed too, although CanDodge refuses them.
    const int32_t p = runningPriority;
    if (p == 9 || p == 4 || p == 6) return false;
    if (mode == 1) return true;
    if (p == 2) return false;
    return mode != 3;
}

float CombatMotion::StrikeSpeedFactor() const {
    if (mode == 3) return 0.7f;
    if (mode == 4 || mode == 5) return 0.85f;
    if (mode == 1) return 1.0f;
    // Travelling slows only the modes not handled above.
    return travelling ? 0.9f : 1.0f;
}

CombatMotion CombatMotionOf(DbCharacter& character) {
    return GetGameServices().combatMotion(&character);
}

// ---------------------------------------------------------------------------
// Strike numbers

float GetWeaponSpeed(DbCharacter& c, float extra) {
    const DbWeapon* weapon = HeldWeapon(c);
    // Bare hands have the fixed speed 1, whatever the character's condition; a weapon record of
    // type "hand" is treated alike.
    if (!weapon || weapon->WeaponType == AtomOf<"hand">()) return 1.0f;

    // Initiative sums the character's condition and the caller's extra, which is the Defense
    // proficiency when RollBlock asks. A sum of 150 with a divisor of 100 gives 1.5, if
    // InitiativeClip allows it.
    const float sum =
        c.Health + c.Willpower + extra + c.StaminaLimit + c.Stamina - InitiativeOffset;
    // Without a divisor the initiative takes the limit of the division.
    const float i = Clamp(
        InitiativeDivide != 0.0f ? sum / InitiativeDivide : (sum > 0.0f ? InitiativeClip : 0.0f),
        0.0f, InitiativeClip);
    // Kept at 1 or more because Grip is divided by it below: a slow striker neither enlarges the
    // grip term nor divides by 0.
    const float s = AtLeast(c.SpeedStrike, 1.0f);
    float w = SpeedWeaponWeight * weapon->Weight + 1.0f;
    if (CombatMotionOf(c).schoolHand == 1) w *= SpeedTwoHandedWeight;
    // A weight term of 0 would make the strength's share infinite: such a
    // weapon neither slows nor quickens.
    if (w == 0.0f) w = 1.0f;
    const float b =
        (SpeedWeaponBonus * weapon->UserAlignment + 1.0f) * weapon->Balance * SpeedWeaponBalance +
        1.0f;
    float v = (i + b * c.Strength / w) * (weapon->Grip / s * SpeedWeaponGrip + 1.0f);
    // The root compresses high speeds without a jump at 1: 4 becomes 2, while 0.5 stays 0.5.
    if (v > 1.0f) v = std::sqrt(v);
    return AtLeast(v, 0.1f);
}

HitOutcome GetStrikeDamage(DbCharacter& c, float speed) {
    HitOutcome hit;
    hit.StaminaBurn = 1.0f;
    hit.HitFraction = 0.0f;
    // The weapon's bashing formula below reads this product, so it must be set first. TopSpeed,
    // which RollBlock compares against, is not set here.
    hit.Speed = speed * c.SpeedStrike;
    const DbWeapon* weapon = HeldWeapon(c);
    if (!weapon) {
        hit.WeaponType = AtomOf<"hand">();
        hit.Attack = c.Concentration * AttackConcentration + c.Agility * AttackAgility;
        // Intelligence, not Strength, goes with the piercing strength here.
        hit.Bashing = c.Willpower * PiercingWillpower + c.Intelligence * PiercingStrength +
                      c.Strength * BashingStrength;
        hit.Piercing = 0.0f;
        return hit;
    }
    hit.WeaponType = weapon->WeaponType;
    hit.Attack =
        (DamageBonusBalance * weapon->Balance + 1.0f) * c.Concentration * AttackConcentration +
        (DamageBonusWeapon * weapon->UserAlignment + 1.0f) * c.Agility * AttackAgility;
    // A bashing rating of 1 or less means the weapon does not bash at all: Strength and weight
    // then add nothing. Piercing follows the same rule below.
    hit.Bashing =
        weapon->DamageBashing <= 1.0f
            ? 0.0f
            : (DamageBonusWeight * weapon->Weight + DamageBonusSpeed * hit.Speed + c.Strength) *
                      BashingStrength +
                  weapon->DamageBashing * BashingWeapon;
    hit.Piercing = weapon->DamagePiercing <= 1.0f
                       ? 0.0f
                       : (DamageBonusGrip * weapon->Grip + 1.0f) * c.Strength * PiercingStrength +
                             c.Willpower * PiercingWillpower +
                             weapon->DamagePiercing * PiercingWeapon;
    return hit;
}

float GetDodgeValue(DbCharacter& c) {
    const float d = ProficiencyOverLevel(c, AtomOf<"SKL_Defense">(), 1) * Defense1Dodge + 1.0f;
    const int32_t mode = CombatMotionOf(c).mode;
    // Movement speed helps only in modes 3, 4 and 5. With DodgeSpeed at 0.5 and SpeedMove at 1.2,
    // the whole value is multiplied by 1.6.
    const float m = (mode == 3 || mode == 4 || mode == 5) ? 1.0f + DodgeSpeed * c.SpeedMove : 1.0f;
    return (d * c.Agility * DodgeAgility + c.Perception * DodgePerception +
            c.Intelligence * DodgeIntelligence) *
           m;
}

// ---------------------------------------------------------------------------
// The defender's rolls

float RollDodge(DbCharacter& defender, const HitOutcome& hit, RollDraws& draws) {
    // Drawn before the divisor is known, so each call uses exactly one draw.
    const float r = Fraction(draws.Next());
    const float divisor = GetDodgeValue(defender) * DodgeModifier;
    float p;
    if (divisor == 0.0f) {
        // Nothing to dodge with: no attack is dodged, except an attack of 0.
        if (hit.Attack == 0.0f) return 0.0f;
        p = hit.Attack > 0.0f ? DamageHitMax : DamageHitMin;
    } else {
        p = hit.Attack / divisor;
        // A result of 0 means dodged. Attack 30 against a divisor of 60 gives p = 0.5: a roll of
        // 0.7 dodges, a roll of 0.3 lets the hit through with 0.5, subject to the limits below.
        // NaN counts as dodged; the clamp would otherwise turn it into DamageHitMin.
        if (std::isnan(p) || r >= p) return 0.0f;
    }
    return Clamp(p, DamageHitMin, DamageHitMax);
}

bool RollBlock(DbCharacter& defender, const HitOutcome& hit, RollDraws& draws) {
    const float v = GetWeaponSpeed(defender, Proficiency(defender, AtomOf<"SKL_Defense">())) *
                    defender.SpeedStrike * BlockSpeedBonus;
    // Too slow a defender fails without using a draw. At equal speed the chance is already
    // BlockProbMin, and it grows with the lead: 1.5 against 1.2 gives 0.3 within the limits.
    if (v < hit.TopSpeed) return false;
    const float q = Clamp(v - hit.TopSpeed, BlockProbMin, BlockProbMax);
    return Fraction(draws.Next()) < q;
}

// ---------------------------------------------------------------------------
// Timing clips

float RollStrikeClip(DbCharacter& c, Atom ability, RollDraws& draws) {
    // The draw scales the ability and Fluidity together, so higher values raise the average clip
    // but a low draw can still give almost nothing.
    const float r = static_cast<float>(draws.Next());
    return Clamp(r * (ClipStrikeSchool * Proficiency(c, ability) + c.Fluidity) * ClipStrike /
                     static_cast<float>(kRandomMax),
                 0.0f, 1.0f);
}

float RollDefendClip(DbCharacter& c, RollDraws& draws) {
    if (InRetreat(CombatMotionOf(c))) return 1.0f;
    const float r = static_cast<float>(draws.Next());
    return Clamp(r * (ClipDefendSkill * Proficiency(c, AtomOf<"SKL_Defense">()) + c.Fluidity) *
                     ClipDefend / static_cast<float>(kRandomMax),
                 0.0f, 1.0f);
}

// Unlike the defend clip, no skill enters here: with a Fluidity of 0 the result outside mode 3 is
// 0.
float RollDodgeClip(DbCharacter& c, RollDraws& draws) {
    if (InRetreat(CombatMotionOf(c))) return 1.0f;
    const float r = static_cast<float>(draws.Next());
    return Clamp(r * c.Fluidity * ClipDodge / static_cast<float>(kRandomMax), 0.0f, 1.0f);
}

// ---------------------------------------------------------------------------
// Taking a hit

bool TakeHit(DbCharacter& c, const HitOutcome& hit, RollDraws& draws) {
    // A surprised defender counts Defense above level 2, an aware one above level 3, each with its
    // own constant.
    const float a = hit.Surprise
                        ? ProficiencyOverLevel(c, AtomOf<"SKL_Defense">(), 2) * Defense2ACSide
                        : ProficiencyOverLevel(c, AtomOf<"SKL_Defense">(), 3) * Defense3ACFront;
    const float armour = AtLeast(a, 0.0f) + 1.0f;
    // Attack multiplies both kinds of damage, and the floor keeps a weak attack from reducing them
    // to nothing before armour.
    const float f = AtLeast(hit.Attack, DamageFractionMin);
    float piercing = hit.Piercing * f;
    float bashing = hit.Bashing * f;
    const float r1 = static_cast<float>(draws.Next());
    // With 20 piercing left after scaling, Min 2, Max 10, armour 1 and a draw halfway, 7 is
    // absorbed and 13 gets through.
    const float ap =
        c.ACPiercingMin + armour * c.ACPiercingMax * r1 / static_cast<float>(kRandomMax);
    // Each kind stops at 0 on its own, so spare piercing armour cannot absorb bashing damage.
    piercing = AtLeast(piercing - ap, 0.0f);
    const float r2 = static_cast<float>(draws.Next());
    const float ab = c.ACBashingMin + armour * c.ACBashingMax * r2 / static_cast<float>(kRandomMax);
    bashing = AtLeast(bashing - ab, 0.0f);

    MagicEffect damage;
    damage.operation = kEffectDamage;
    damage.mode = kModeInstant;
    damage.magnitude = (piercing + bashing) * DamageModifier;
    const float before = c.Health;
    GetWorldHooks().applyMagic(&c, &damage);
    // Success is measured on Health itself, so an effect that lowers nothing reports false even
    // when the magnitude was above 0.
    return c.Health < before;
}

// ---------------------------------------------------------------------------
// Rank

float GetRankFactor(const DbCharacter& c) {
    // Class and Rank add up: a boss who is a hero scores 3 + 3 and returns 0.6, and a unique hero
    // reaches the highest value, 1.0. Unlisted values add 0.
    int32_t score = 0;
    if (c.Class == AtomOf<"unique">()) {
        score = 7;
    } else if (c.Class == AtomOf<"boss">()) {
        score = 3;
    } else if (c.Class == AtomOf<"leader">()) {
        score = 2;
    }
    if (c.Rank == AtomOf<"hero">()) {
        score += 3;
    } else if (c.Rank == AtomOf<"expert">()) {
        score += 2;
    } else if (c.Rank == AtomOf<"grunt">()) {
        score += 1;
    }
    return static_cast<float>(score) * 0.1f;
}

float GetLeaderRank(const DbCharacter& c) {
    const float factor = GetRankFactor(c);
    // Since the factor is at most 1, the offsets keep the groups apart: players from 4 to 5, story
    // characters from 2 to 3, others from 0 to 1. The player test comes first, so a player with
    // the story role still gets 4.
    if (c.GetKind() == AtomOf<"player">()) return factor + 4.0f;
    if (c.Role == AtomOf<"story">()) return factor + 2.0f;
    return factor;
}
