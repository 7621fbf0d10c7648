/*
 * Computes a character's derived numbers from its definition values and applies them to meters,
 * perception, gains and attitude. Several steps add onto fields that ResetStatistics restarts, so
 * running ComputeDerivedStatistics or ApplySkillBonuses twice without it would count their bonuses
 * twice. ComputeAttributes assigns the six attributes that ComputeDerivedStatistics spreads over
 * speeds, resistances and growth rates, and UpdateStamina spends those growth rates tick by tick.
 * The running priority steers both the stamina refill and the effective stealth that CanSee and
 * CanHear test. Stat and ability gains are not written here but handed to the query services.
 */
#include "rules/character_stats.h"

#include <algorithm>
#include <cmath>

#include "database/db_character.h"
#include "database/db_world.h"
#include "database/record_body.h"
#include "database/script_query.h"
#include "foundation/float_to_int.h"
#include "foundation/random.h"
#include "rules/game_services.h"
#include "rules/rules_constants.h"

namespace {

// The kind test compares atoms: the kinds' atoms are made once (AtomOf), where
// comparing the kind's text ran for every worn slot of every character each frame.
bool IsKind(DbObject* record, Atom kind) {
    return ObjectPtr(record).Kind().Equals(kind);
}

// The proficiency of a known ability; 0 when the character does not know it.
float ProficiencyOf(DbCharacter& character, Atom ability) {
    const int index = character.AbilityNames.IndexOf(ability);
    // Names and proficiencies are parallel arrays; the second test covers a name without a
    // proficiency entry, which would otherwise be read past the end.
    if (index < 0 || index >= character.AbilityProfs.Count()) return 0.0f;
    return character.AbilityProfs[index];
}

// The proficiency above an ability level (0 below it), from the character's
// ability code; 0 while none answers.
float ProficiencyOverLevel(DbCharacter& character, Atom ability, int32_t level) {
    return GetCharacterQueryServices().getProficiencyOverLevel(&character, ability, level);
}

// The aspect affinity the attributes are divided by: the rules value when it
// is positive, else the built-in default.
float AspectAffinityDivisor() {
    // NaN already fails the comparison, but infinity passes it and would divide every attribute
    // down to 0, hence the isfinite test.
    if (AspectAffinity > 0.0f && std::isfinite(AspectAffinity)) return AspectAffinity;
    return RulesConstants().AspectAffinity;
}

// The worn clothing's armour: the slots in their order.
void AddClothingArmour(DbCharacter& character) {
    DbObject* const slots[] = {character.Armour, character.Shield, character.Gloves,
                               character.Helmet, character.Boots};
    for (DbObject* item : slots) {
        if (!IsKind(item, AtomOf<"clothing">())) continue;
        // TakeHit subtracts the Min field in full and the Max field scaled by a draw, so alignment
        // sets the sure part only. With k at 0.5, a piece of 20 piercing adds 10 to Min and 20 to
        // Max.
        const float k = ArmorItemBonus * GetFloatProperty(item, AtomOf<"UserAlignment">());
        const float piercing = GetFloatProperty(item, AtomOf<"ACPiercing">());
        const float bashing = GetFloatProperty(item, AtomOf<"ACBashing">());
        character.ACPiercingMin += k * piercing;
        character.ACPiercingMax += piercing;
        character.ACBashingMin += k * bashing;
        character.ACBashingMax += bashing;
    }
}

// The perception of the observer at a band, before the sense's factor.
float PerceptionAtBand(DbCharacter& observer, int32_t band) {
    // The loss is linear in the band, with a floor: a Perception of 100 and a unit of 15 give 70
    // at band 2.
    return std::max(observer.Perception - static_cast<float>(band) * PerceptionDropRangeUnit,
                    PerceptionMin);
}

void ImproveStat(DbCharacter& character, const char* field, float amount) {
    GetCharacterQueryServices().improveStat(&character, AtomTable::Intern(field), amount);
}

}  // namespace

int32_t RunningPriorityOf(DbCharacter& character) {
    return GetGameServices().runningPriority(&character);
}

// Strength, Agility and the other attributes are left alone here because ComputeAttributes
// overwrites them outright.
void ResetStatistics(DbCharacter& c) {
    c.Perception = 100.0f;
    c.STerran = c.SphereTerran;
    c.SLunar = c.SphereLunar;
    c.SSolar = c.SphereSolar;
    c.RTerran = c.ResistTerran;
    c.RLunar = c.ResistLunar;
    c.RSolar = c.ResistSolar;
    c.FTerran = c.FocusTerran;
    c.FLunar = c.FocusLunar;
    c.FSolar = c.FocusSolar;
    // Natural armour goes into the Max fields alone, so by itself it gives no sure protection in
    // TakeHit, only a share that depends on the draw.
    c.ACPiercingMax = c.NaturalACPiercing * c.Level;
    c.ACBashingMax = c.NaturalACBashing * c.Level;
    c.ACPiercingMin = 0.0f;
    c.ACBashingMin = 0.0f;
    c.SpeedMove = 1.0f;
    c.SpeedStrike = 1.0f;
    c.SpeedCast = 1.0f;
    c.Fluidity = 0.0f;
    c.Recovery = 0.0f;
    c.Stealth = 0.0f;
    c.Manipulation = 0.0f;
    c.Persistence = 1.0f;
    c.Consistence = 1.0f;
    c.Transistence = 1.0f;
    c.StaminaGrow = 1.0f;
    c.StaminaLimitGrow = 0.0f;
    c.HealthGrow = HealthGrow;
    c.ConcentrationGrow = HealthGrow;
    c.Shadewalk = 0.0f;
    c.Glow = 0.0f;
    c.Transparency = 0.0f;
}

// Reads the working spheres (STerran, SLunar, SSolar), so changes made to them after
// ResetStatistics count. With an affinity of 100, a sphere of 50 and an aspect of 40 give 20.
void ComputeAttributes(DbCharacter& c) {
    const float a = AspectAffinityDivisor();
    c.Strength = c.STerran * c.AspectCorporeal / a;
    c.Agility = c.SLunar * c.AspectCorporeal / a;
    c.HealthMax = c.SSolar * c.AspectCorporeal / a;
    c.Willpower = c.STerran * c.AspectSpiritual / a;
    c.Intelligence = c.SLunar * c.AspectSpiritual / a;
    c.ConcentrationMax = c.SSolar * c.AspectSpiritual / a;
}

void ComputeDerivedStatistics(DbCharacter& c) {
    c.Fluidity += FluidityAgility * c.Agility;
    c.Recovery += RecoveryHealth * c.HealthMax + RecoveryConcentration * c.ConcentrationMax;
    // Strength and Willpower form one sum that raises all three working resistances equally; the
    // definition resistances stay untouched.
    const float resistance = ResistanceStrength * c.Strength + ResistanceWillpower * c.Willpower;
    c.RSolar += resistance;
    c.RLunar += resistance;
    c.RTerran += resistance;
    c.StaminaGrow += StaminaGrowHealth * c.HealthMax + StaminaGrowStrength * c.Strength;
    c.StaminaLimitGrow +=
        StaminaLimitGrowHealth * c.HealthMax + StaminaLimitGrowStrength * c.Strength;
    // The natural cap is applied before ApplySkillBonuses adds the Acrobatics share, so that share
    // can still lift the speed above it, up to MaxSpeedMove in FinishStatistics.
    c.SpeedMove = std::min(c.SpeedMove + SpeedMoveAgility * c.Agility, MaxSpeedMoveNatural);
    c.SpeedCast +=
        SpeedCastIntelligence * c.Intelligence + SpeedCastConcentration * c.ConcentrationMax;
    // The willpower constant weighs Intelligence: the tuned tables count on it.
    c.Persistence += PersistenceWillpower * c.Intelligence + PersistenceHealth * c.HealthMax;
    AddClothingArmour(c);
}

// A skill listed twice is counted twice. Observation and Stealth add the plain proficiency, while
// Acrobatics and Ranger feed a different statistic from each ability level.
void ApplySkillBonuses(DbCharacter& c, const AtomArray& skills) {
    for (const Atom skill : skills) {
        if (skill.Equals(AtomOf<"SKL_Observation">())) {
            c.Perception += ProficiencyOf(c, skill);
        } else if (skill.Equals(AtomOf<"SKL_Stealth">())) {
            c.Stealth += ProficiencyOf(c, skill);
        } else if (skill.Equals(AtomOf<"SKL_Acrobatics">())) {
            // The bonus has a cap of its own, apart from the natural one and the final one.
            c.SpeedMove += std::min(ProficiencyOverLevel(c, skill, 1) * Acrobatics1SpeedMove,
                                    MaxSpeedMoveSkill);
            c.Fluidity += ProficiencyOverLevel(c, skill, 2) * Acrobatics2Fluidity;
            c.SpeedStrike += ProficiencyOverLevel(c, skill, 3) * Acrobatics3SpeedStrike;
        } else if (skill.Equals(AtomOf<"SKL_Ranger">())) {
            c.StaminaGrow += ProficiencyOverLevel(c, skill, 1) * Ranger1StaminaGrow;
            c.Recovery += ProficiencyOverLevel(c, skill, 2) * Ranger2Recovery;
            c.StaminaLimitGrow += ProficiencyOverLevel(c, skill, 3) * Ranger3StaminaLimitGrow;
        }
    }
}

void FinishStatistics(DbCharacter& c) {
    c.SpeedMove = std::min(c.SpeedMove, MaxSpeedMove);
    c.SpeedStrike = std::min(c.SpeedStrike, MaxSpeedMove);
    c.SpeedCast = std::min(c.SpeedCast, MaxSpeedMove);
    // The level reads the definition values, not the working spheres.
    const float spheres = c.SphereSolar + c.SphereLunar + c.SphereTerran;
    const float aspects = c.AspectSpiritual + c.AspectCorporeal;
    const float resists = c.ResistSolar + c.ResistLunar + c.ResistTerran;
    const float focuses = c.FocusSolar + c.FocusLunar + c.FocusTerran;
    // Spheres and aspects multiply, resistances and focuses only add. Sums of 100, 100, 50 and 50
    // give (100 + 5 + 5) * 0.01 * 6 = 6.6. The next ResetStatistics scales natural armour by this
    // result.
    c.Level = (spheres * aspects * 0.01f + resists * 0.1f + focuses * 0.1f) * 0.01f * 6.0f;
}

void UpdateStamina(DbCharacter& c) {
    // Priorities without a case, such as idle, keep the normal rate; 4 to 6 stop the refill
    // altogether.
    float fill = StaminaFillNormal;
    switch (RunningPriorityOf(c)) {
        case 2:
            fill = StaminaFillMove;
            break;
        case 4:
        case 5:
        case 6:
            fill = 0.0f;
            break;
        case 7:
        case 8:
            fill = StaminaFillDefend;
            break;
        case 9:
            fill = StaminaFillRecover;
            break;
        default:
            break;
    }
    // The refill may overshoot the limit by part of a step; the next call then takes the other
    // branch and pulls Stamina back to the limit.
    if (c.Stamina < c.StaminaLimit) {
        c.Stamina += fill * c.StaminaGrow;
    } else {
        c.Stamina = c.StaminaLimit;
    }
    // Chosen after the refill, so a character that has just reached its limit already gets the
    // rate for a full meter.
    const float limitFill = c.Stamina < c.StaminaLimit ? StaminaLimitFillLow : StaminaLimitFill;
    // Without a game record the limit does not grow, while the other meters still do.
    const DbGame* game = CurrentGame();
    if (c.StaminaLimit < 100.0f && game && game->Tick % 100 == 0) {
        c.StaminaLimit += limitFill * c.StaminaLimitGrow;
    }
    c.StaminaLimit = std::min(c.StaminaLimit, 100.0f);
    c.Stamina = std::min(c.Stamina, 100.0f);
    if (c.Health < 100.0f) c.Health += c.HealthGrow * 0.1f;
    if (c.Concentration < 100.0f) c.Concentration += c.ConcentrationGrow * 0.1f;
    c.Health = std::min(c.Health, 100.0f);
    c.Concentration = std::min(c.Concentration, 100.0f);
}

void DrainHealth(DbCharacter& c, float amount) {
    if (c.IsDead != 0 || std::isnan(amount)) return;
    // This comes before the amount is looked at, so even a drain of 0 empties Health when the
    // limit is below 1.
    if (c.StaminaLimit < 1.0f) {
        c.Health = 0.0f;
        return;
    }
    DbObject* location = c.Location;
    const bool arena = !IsKind(&c, AtomOf<"monster">()) && location &&
                       GetIntProperty(location, AtomOf<"IsArena">()) != 0;
    const float maximum = arena ? c.ConcentrationMax : c.HealthMax;
    // Written as a negated comparison so that a NaN maximum lands here too instead of reaching the
    // division.
    if (!(maximum > 0.0f)) {
        // Dividing by no maximum at all: a real drain empties the meter, none
        // changes nothing (0 / 0 would leave NaN behind).
        if (amount > 0.0f) c.Health = std::min(c.Health, 0.0f);
        return;
    }
    // A drain of 5 against a maximum of 50 costs 10 points. A negative amount raises Health with
    // no cap here; UpdateStamina brings it back to 100.
    c.Health -= amount * 100.0f / maximum;
}

// A Stealth of 150 counts as 50 while moving and as 0 while striking.
float GetEffectiveStealth(DbCharacter& c) {
    switch (RunningPriorityOf(c)) {
        case 4:
        case 6:
        case 7:
        case 8:
            return std::max(c.Stealth - 200.0f, 0.0f);
        case 2:
        case 10:
            return std::max(c.Stealth - 100.0f, 0.0f);
        default:
            return c.Stealth;
    }
}

bool CanSee(DbCharacter& observer, DbCharacter& target, int32_t band) {
    if (target.Transparency >= 1.0f) return false;
    const float light = target.Glow + target.Illumination;
    // Stealth takes away the target's own visibility, but light is added back separately, so a lit
    // target can be seen even at full stealth.
    const float visible = std::max(100.0f - GetEffectiveStealth(target), 0.0f) * 0.01f;
    const float shade = std::min(target.Shadewalk, 1.0f);
    // Shadewalk works only on the darkness left over: once light reaches 1, dark is 0 and
    // Shadewalk has no effect.
    const float dark = std::max(1.0f - light, 0.0f);
    // With stealth 40, light 0.3, Shadewalk 0.5 and no transparency: 0.6 + 0.3 - 0.7 * 0.5 = 0.55,
    // so the observer needs a q of at least 0.45.
    const float v = std::max(visible + light - dark * shade, 0.0f) * (1.0f - target.Transparency);
    // Without this, a q of 1 or more would pass the last test even for a target with no visibility
    // left.
    if (!(v > 0.000001f)) return false;
    const float q = PerceptionAtBand(observer, band) * PerceptionModSee;
    return q >= 1.0f - v;
}

// Light, Shadewalk and Transparency play no part here: an unseen target can still be heard.
bool CanHear(DbCharacter& observer, DbCharacter& target, int32_t band) {
    const float q = PerceptionAtBand(observer, band) * PerceptionModHear;
    return q >= GetEffectiveStealth(target);
}

float GainCurve(float curve, float value, float gain) {
    if (value < curve) return gain;
    if (!(curve > 0.0f)) return 0.0f;
    // With a curve of 10, a value of 20 and a gain of 4, the first half gives 2 / 2 = 1 and the
    // second 2 / 2.1, about 0.95, so roughly 1.95 of the 4 arrives.
    const float half = 0.5f * gain;
    const float first = half / (value / curve);
    return first + half / ((value + first) / curve);
}

float AbilityGainCurve(float value, float gain) {
    return GainCurve(GainCurveAbility, value, gain);
}
float StatGainCurve(float value, float gain) {
    return GainCurve(GainCurveStat, value, gain);
}
float AspectGainCurve(float value, float gain) {
    return GainCurve(GainCurveAspect, value, gain);
}

float GetManipulationBonus(DbCharacter& actor, float otherAlignment) {
    const float gap = std::fabs(actor.Alignment - otherAlignment);
    // The wider the gap in alignment, the higher the ability level that counts. The bounds are
    // exclusive: a gap of exactly 100 still uses level 1, and exactly 150 uses level 2.
    const int32_t level = gap > 150.0f ? 3 : (gap > 100.0f ? 2 : 1);
    const float bonus =
        ProficiencyOverLevel(actor, AtomOf<"SKL_Manipulation">(), level) + actor.Manipulation;
    return std::clamp(bonus, 0.0f, 100.0f);
}

void ChangeAttitude(DbCharacter& c, DbCharacter& actor, float delta) {
    // With a bonus of 40, a delta of 10 becomes 14 and a delta of -10 becomes -6; at a bonus of
    // 100 a fall has no effect.
    const float k = GetManipulationBonus(actor, c.Alignment) * 0.01f;
    c.AttitudeTowardPlayers += (delta >= 0.0f ? 1.0f + k : 1.0f - k) * delta;
}

void DistributeCombatGain(DbCharacter& c, Atom ability, float gain) {
    if (IsKind(&c, AtomOf<"monster">())) {
        // A monster's gain goes into its aspects and spheres; the ability is
        // not its own to train.
        ImproveStat(c, "AspectCorporeal", DistributeMonsterCorporeal * gain);
        ImproveStat(c, "AspectSpiritual", DistributeMonsterSpiritual * gain);
        const float share = DistributeMonsterSphere * gain;
        float solar = share, lunar = share, terran = share;
        DbObject* home = GetReferenceProperty(&c, AtomOf<"Home">());
        if (IsKind(home, AtomOf<"gem">())) {
            // A gem sphere of 50 passes the share on whole, 100 doubles it and 0 drops it. Without
            // a gem as home, the three spheres get equal shares.
            solar = share * GetFloatProperty(home, AtomOf<"SphereSolar">()) * 0.02f;
            lunar = share * GetFloatProperty(home, AtomOf<"SphereLunar">()) * 0.02f;
            terran = share * GetFloatProperty(home, AtomOf<"SphereTerran">()) * 0.02f;
        }
        ImproveStat(c, "SphereSolar", solar);
        ImproveStat(c, "SphereLunar", lunar);
        ImproveStat(c, "SphereTerran", terran);
        return;
    }
    const bool arena = c.Location && GetIntProperty(c.Location, AtomOf<"IsArena">()) != 0;
    // In an arena the two aspects' shares change places.
    ImproveStat(c, "AspectCorporeal",
                (arena ? DistributeCombatSpiritual : DistributeCombatCorporeal) * gain);
    ImproveStat(c, "AspectSpiritual",
                (arena ? DistributeCombatCorporeal : DistributeCombatSpiritual) * gain);
    GetCharacterQueryServices().improveAbility(&c, ability, DistributeCombatSchool * gain);
}

int32_t RollLuckyIndex(float luck, int32_t n) {
    // Held in 64 bits, as the product with the draw below can exceed 32. With n at 10 and luck *
    // RewardLuckFactor at 0.5, widened is 15, and results of 10 or more fall back to index 9.
    const int64_t widened =
        static_cast<int64_t>(n) + FloatToInt(static_cast<float>(n) * (luck * RewardLuckFactor));
    const int64_t index = (static_cast<int64_t>(Random()) * widened + 16383) / kRandomMax;
    // A strongly negative luck can make widened negative; those draws take the first entry. The
    // cap at n - 1 comes after this test, which is how n of 0 yields -1 rather than 0.
    if (index < 0) return 0;
    return static_cast<int32_t>(std::min<int64_t>(index, static_cast<int64_t>(n) - 1));
}
