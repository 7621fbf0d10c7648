#pragma once
// The numbers of melee combat: a weapon's speed and initiative, the damage
// record of a strike, the defender's dodge and block rolls, the random timing
// clips of strike, defend and dodge animations, the soaking of a hit by
// armour, the queries on the record of one strike exchange (HitOutcome), the
// movement state's permissions (CombatMotion) and the rank factors that weigh
// a character within its crowd. They are operations of the character record
// written as free functions over it; they read the rules constants
// (rules/rules_constants.h) by name and the derived statistics
// (rules/character_stats.h).
//
// What they need of the character's combat brain (its running priority,
// movement mode, hand table and path move) comes through
// GameServices::combatMotion, its abilities through CharacterQueryServices
// and the damage effect goes to the character through WorldHooks::applyMagic;
// with those empty a character counts as idle, knows no ability and takes no
// damage.
//
// Every random value comes from a RollDraws, the game's generator unless a
// caller hands its own. None of the rolls leaves NaN or infinity behind where
// a rules or character value of 0 is divided by (see each).

#include <cstdint>

#include "foundation/atom.h"

class DbCharacter;
class DbObject;

// Where the rolls take their random values (0 .. 32767) from.
class RollDraws {
public:
    virtual ~RollDraws() = default;
    // The next value; the game's generator (foundation/random.h).
    virtual int Next();
};
// The draws of the game's generator.
RollDraws& GameDraws();

// The record of one strike exchange. The brain keeps one for the strike in
// progress: no target, the factors 1, nothing rolled yet, outcome "Hit" with
// bare hands.
struct HitOutcome {
    // The struck character.
    DbObject* Target = nullptr;
    // The target was not engaged with the attacker when the strike began.
    uint8_t Surprise = 0;
    // Attacker and target were not hostile.
    uint8_t Neutral = 0;
    float Piercing = 1.0f;
    float Bashing = 1.0f;
    // What the dodge roll opposes; in the copy handed to TakeHit, the damage
    // fraction of the hit.
    float Attack = 1.0f;
    float Speed = 1.0f;
    // The speed the defender's block must reach.
    float TopSpeed = 1.0f;
    float StaminaBurn = 1.0f;
    // The dodge roll: 0 when dodged, else the strength factor of the hit.
    float HitFraction = 0.0f;
    uint8_t Blocked = 0;
    // "Hit", "HitMissed", "HitBlocked" or "HitSoaked".
    Atom Outcome;
    // The attacker's weapon type ("hand" without a weapon).
    Atom WeaponType;

    HitOutcome();

    // "Hit" with a HitFraction of exactly 0: dodged, and nothing has changed
    // the outcome yet.
    bool IsEmptyHit() const;
    // "Hit", blocked, and a HitFraction above 0.2.
    bool IsBlockableHit() const;
    bool IsHit() const;
    // Back to "Hit" with a HitFraction of 0.5; nothing else changes.
    void Reset();
    // 1.5 - x after "HitMissed", 1.1 - x after "HitBlocked", else 1.0 - x.
    float RestFactor(float x) const;
    // 0.25 after "HitMissed", 0.5 after "HitBlocked", 0.75 after
    // "HitSoaked", else 1.0.
    float SoakFactor() const;
};

// What the rolls read of a character's combat brain: the running priority
// (0 none, 2 move, 4 strike, 6 cast, 7 defend, 8 dodge, 9 recovery, 10
// generic action), the movement mode 0-5 (1 the advance in the attack stance,
// 3 retreat, 4 and 5 the sideways steps), the selected hand table of the
// fighting-school slot and whether a path move is under way.
struct CombatMotion {
    int32_t runningPriority = 0;
    int32_t mode = 0;
    int32_t schoolHand = 0;
    uint8_t travelling = 0;

    // The rules below are tested in the order given.
    // mode is not 1.
    bool IsNotAttacking() const;
    // false for priorities 9, 8, 4, 6; true in mode 1; false for priority 2;
    // true in modes 0 and 2; false otherwise.
    bool CanDodge() const;
    // false for priorities 9, 4, 6; true in mode 1; false for priority 2;
    // otherwise true unless in mode 3.
    bool CanRecover() const;
    // 0.7 in mode 3, 0.85 in modes 4 and 5, 1.0 in mode 1, otherwise 0.9
    // while travelling, else 1.0.
    float StrikeSpeedFactor() const;
};

// The character's brain state as GameServices::combatMotion answers it (all 0
// when nothing answers).
CombatMotion CombatMotionOf(DbCharacter& character);

// ---- strike numbers

// The speed of the held weapon for the character, extra added to the
// initiative sum: 1.0 bare-handed or with a weapon of type "hand"; otherwise
// never below 0.1, and the square root of a raw value above 1. An
// InitiativeDivide of 0 gives the limit of the division (InitiativeClip for a
// positive sum, else 0); a weapon weight term of exactly 0 (a weight of
// -1/SpeedWeaponWeight, or a two-handed factor of 0) counts as 1.
float GetWeaponSpeed(DbCharacter& character, float extra);
// The damage record of a strike at a weapon speed: Target none, outcome
// "Hit", StaminaBurn 1, HitFraction 0, Speed = speed x SpeedStrike; the
// attack and damages from the weapon (a damage of the weapon of at most 1.0
// gives none of that kind) or from the bare hand (no piercing).
HitOutcome GetStrikeDamage(DbCharacter& character, float speed);
// The dodge strength without the roll.
float GetDodgeValue(DbCharacter& character);

// ---- the defender's rolls

// 0.0 when the defender dodges the hit, else the strength factor of the hit
// (clamped to DamageHitMin .. DamageHitMax). One draw. The probability of a
// hit is Attack / (dodge value x DodgeModifier); when that divisor is exactly
// 0, an Attack of 0 is always dodged and any other never.
float RollDodge(DbCharacter& defender, const HitOutcome& hit, RollDraws& draws = GameDraws());
// Whether the defender blocks: never when its block speed stays below the
// hit's TopSpeed (no draw then); else with a probability of the margin,
// clamped to BlockProbMin .. BlockProbMax.
bool RollBlock(DbCharacter& defender, const HitOutcome& hit, RollDraws& draws = GameDraws());

// ---- timing clips, each in [0, 1]; one draw unless exactly 1.0 in mode 3

float RollStrikeClip(DbCharacter& character, Atom ability, RollDraws& draws = GameDraws());
float RollDefendClip(DbCharacter& character, RollDraws& draws = GameDraws());
float RollDodgeClip(DbCharacter& character, RollDraws& draws = GameDraws());

// ---- taking a hit

// Soaks the hit (Attack holding the damage fraction, at least
// DamageFractionMin) with the character's armour, two draws, and applies the
// rest times DamageModifier as an instant damage effect. True when Health
// fell.
bool TakeHit(DbCharacter& character, const HitOutcome& hit, RollDraws& draws = GameDraws());

// ---- rank

// (Class: "unique" 7, "boss" 3, "leader" 2; plus Rank: "hero" 3, "expert"
// 2, "grunt" 1) x 0.1.
float GetRankFactor(const DbCharacter& character);
// The rank factor, plus 4 for a player, else plus 2 for the Role "story".
float GetLeaderRank(const DbCharacter& character);
