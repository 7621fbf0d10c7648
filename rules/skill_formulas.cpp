#include "rules/skill_formulas.h"

#include <cmath>

#include "database/db_action.h"
#include "database/db_character.h"
#include "database/db_item.h"
#include "database/db_world.h"
#include "database/script_query.h"
#include "foundation/float_to_int.h"
#include "foundation/random.h"
#include "rules/game_episode.h"
#include "rules/record_effects.h"
#include "rules/rules_constants.h"
#include "world/placed_proxy.h"
#include "world/world_hooks.h"
#include "world/world_proxy.h"

namespace {

// v held within [lo, hi], lo winning over hi; NaN gives lo.
float Clamp(float v, float lo, float hi) {
    if (v > hi) v = hi;
    if (!(v >= lo)) v = lo;
    return v;
}

float Proficiency(DbCharacter& character, Atom ability) {
    return GetCharacterQueryServices().getProficiency(&character, ability);
}

int32_t AbilityLevel(DbCharacter& character, Atom ability) {
    return GetCharacterQueryServices().getAbilityLevel(&character, ability);
}

// The position of the record's world object ("THBVisual"); the origin when it
// has none.
Vec3 PositionOf(WorldProxy* proxy) {
    PlacedProxy* visual = FindVisualComponent(proxy);
    return visual ? visual->position : Vec3();
}

float Distance(WorldProxy* a, WorldProxy* b) {
    Vec3 gap = PositionOf(a);
    gap -= PositionOf(b);
    return gap.Length();
}

// The focus and weapon focus of the spell's sphere ("lunar", "solar", any
// other word terran), and the target's resistance of it.
struct SphereValues {
    float focus;
    float weaponFocus;
};
SphereValues SphereOf(const DbSpell& spell, const DbCharacter& caster) {
    if (spell.Sphere == AtomOf<"lunar">()) return {caster.FLunar, caster.WFLunar};
    if (spell.Sphere == AtomOf<"solar">()) return {caster.FSolar, caster.WFSolar};
    return {caster.FTerran, caster.WFTerran};
}
float ResistanceOf(const DbSpell& spell, const DbCharacter& target) {
    if (spell.Sphere == AtomOf<"lunar">()) return target.RLunar;
    if (spell.Sphere == AtomOf<"solar">()) return target.RSolar;
    return target.RTerran;
}

// The threshold of effect slot 0 .. 5: Threshold_1 .. _3 for slots 1 .. 3,
// 0 for the others.
float ThresholdOf(const DbSpell& spell, int32_t slot) {
    switch (slot) {
        case 1:
            return spell.Threshold_1;
        case 2:
            return spell.Threshold_2;
        case 3:
            return spell.Threshold_3;
        default:
            return 0.0f;
    }
}

// Each effect of the spell whose threshold the craft reaches lands on the
// recipient as a copy with its magnitude from the power above the threshold
// and its duration times the caster's Persistence.
void LandEffects(DbSpell& spell, const DbCharacter& caster, DbCharacter& recipient,
                 const SpellPower& cast) {
    const MagicEffectArray* list = FindRecordEffects(&spell);
    if (!list) return;
    const MagicEffectArray held = *list;  // the effects stay while they land
    const int32_t count = held.Count() < 6 ? held.Count() : 6;
    for (int32_t slot = 0; slot < count; ++slot) {
        MagicEffect copy = held[slot];
        if (copy.operation == kEffectInvalid) continue;
        const float threshold = ThresholdOf(spell, slot);
        if (cast.craft < threshold) continue;
        const float percent = cast.power - threshold;
        copy.ComputeMagnitudeFromPercent(percent > 0.0f ? percent : 0.0f);
        copy.duration *= caster.Persistence;
        GetWorldHooks().applyMagic(&recipient, &copy);
    }
}

// The divisor of the stamina limit cost: the rules' lower bound when it is a
// positive number, else the built-in one.
float ConsistencyFloor() {
    if (ConsistencyMin > 0.0f && std::isfinite(ConsistencyMin)) return ConsistencyMin;
    return RulesConstants().ConsistencyMin;
}

}  // namespace

// ---- item values

float GetMagicValueLit(const DbShop& shop, const DbItem& item) {
    float m = 0.0f;
    if (item.Class != AtomOf<"common">()) {
        for (float factor : item.ModFactors)
            m += factor;
    }
    const Atom kind = item.GetKind();
    if (kind == AtomOf<"trinket">()) {
        return (m + static_cast<const DbTrinket&>(item).Power) * shop.ValueMagicLit;
    }
    if (kind == AtomOf<"focus">()) {
        const auto& focus = static_cast<const DbFocus&>(item);
        return (focus.FocusAmplifier * focus.PowerAmplifier * focus.RangeAmplifier * 0.01f + m) *
               shop.ValueMagicLit;
    }
    return m * shop.ValueMagicLit;
}

float GetMagicValueAlc(const DbShop& shop, const DbItem& item) {
    const Atom kind = item.GetKind();
    if (kind == AtomOf<"reagent">()) {
        return static_cast<const DbReagent&>(item).Power * shop.ValueMagicAlc;
    }
    if (kind == AtomOf<"gem">()) {
        const auto& gem = static_cast<const DbGem&>(item);
        return gem.Brilliance * gem.Purity * 0.1f * shop.ValueMagicAlc;
    }
    return 0.0f;
}

float GetBaseValue(const DbShop&, const DbItem& item) {
    const Atom kind = item.GetKind();
    if (kind == AtomOf<"weapon">()) {
        const auto& weapon = static_cast<const DbWeapon&>(item);
        return weapon.DamageBashing * weapon.Grip + weapon.DamagePiercing * weapon.Balance;
    }
    if (kind == AtomOf<"clothing">()) {
        const auto& clothing = static_cast<const DbClothing&>(item);
        return clothing.ACPiercing + clothing.ACBashing;
    }
    if (kind == AtomOf<"trinket">()) return 20.0f;
    if (kind == AtomOf<"utility">() || kind == AtomOf<"arrow">()) return 10.0f;
    return 0.0f;
}

float GetMaterialValue(const DbShop& shop, const DbItem& item) {
    float sum = 0.0f;
    int32_t found = 0;
    const int32_t traded = shop.TradeMaterials.Count();
    const int32_t valued = shop.ValueMaterials.Count();
    for (Atom material : item.Materials) {
        for (int32_t i = 0; i < traded; ++i) {
            if (shop.TradeMaterials[i] != material) continue;
            // A shop whose value list is shorter than its trade list values
            // the rest at 0 rather than reading past the list.
            if (i < valued) sum += shop.ValueMaterials[i];
            ++found;
            break;
        }
    }
    if (found == 0) return 0.0f;
    return sum / static_cast<float>(found) * item.Weight;
}

float GetLoreValue(const DbShop&, const DbItem& item) {
    const float s = item.SphereSolar + item.SphereLunar + item.SphereTerran;
    const int32_t bits = item.KnownDescFlags;
    const float b = static_cast<float>((bits & 1) + ((bits >> 1) & 1) + ((bits >> 2) & 1));
    if (item.Class == AtomOf<"unique">()) return 25.0f * s + item.Craft * 500.0f + b * 50.0f;
    if (item.Class == AtomOf<"rare">()) return 3.0f * s + (item.Craft - 25.0f) * 50.0f + b * 10.0f;
    return s + (item.Craft - 30.0f);
}

// ---- spells

float GetStaminaLimitCost(const DbSpell& spell, const DbCharacter& caster) {
    const float floor = ConsistencyFloor();
    float consistence = caster.Consistence;
    if (consistence > ConsistencyMax) consistence = ConsistencyMax;
    // Below the floor, NaN, or held under it by a broken upper bound.
    if (!(consistence >= floor)) consistence = floor;
    return spell.StaminaLimitBurn / consistence;
}

SpellPower GetSpellPower(const DbSpell& spell, DbCharacter& caster, DbCharacter* target) {
    const SphereValues sphere = SphereOf(spell, caster);
    const float prof = Proficiency(caster, spell.Id());
    const float alignment = target ? -caster.Alignment : caster.Alignment;
    const float a = 1.0f + Clamp(alignment, 0.0f, 100.0f) * 0.01f * AlignmentBonus;
    SpellPower out;
    out.craft = sphere.weaponFocus + prof;
    if (target) {
        out.craft -= ResistanceOf(spell, *target);
        if (!(out.craft > 0.0f)) out.craft = 0.0f;
    }
    out.power = (sphere.focus + out.craft) * a;
    return out;
}

bool ApplyEffects(DbSpell& spell, DbCharacter& caster) {
    LandEffects(spell, caster, caster, GetSpellPower(spell, caster, nullptr));
    return true;
}

bool ApplyEffectsTo(DbSpell& spell, DbCharacter& caster, DbObject* target) {
    if (!IsCharacter(target)) return true;
    auto& recipient = *static_cast<DbCharacter*>(target);
    LandEffects(spell, caster, recipient, GetSpellPower(spell, caster, &recipient));
    return true;
}

// ---- lock breaking and picking

float PropDifficulty::GetShatterDifficulty(const DbProp& prop) {
    return prop.Toughness + ShatterLevelProgression * WorldLevel;
}

float PropDifficulty::GetDisableDifficulty(const DbProp& prop) {
    return prop.LockLevel + DisableLevelProgression * WorldLevel;
}

int32_t GetBurglaryTurns(const DbProp& prop, DbCharacter& character, Atom verb) {
    bool shatter;
    if (verb == AtomOf<"Shatter">() || verb == AtomOf<"SKL_Shatter">()) {
        shatter = true;
    } else if (verb == AtomOf<"Disable">() || verb == AtomOf<"SKL_Disable">()) {
        shatter = false;
    } else {
        return -1;
    }
    const Atom skill = shatter ? AtomOf<"SKL_Shatter">() : AtomOf<"SKL_Disable">();
    if (AbilityLevel(character, skill) == 0) return -1;
    float turns;
    if (shatter) {
        const HitOutcome blow = GetStrikeDamage(character, 1.0f);
        const float bonus = (blow.Piercing * 0.5f + blow.Bashing) * ShatterBonusDamage +
                            Proficiency(character, skill);
        const float difficulty = PropDifficulty::GetShatterDifficulty(prop);
        turns = (difficulty - bonus) * ShatterDifficulty;
    } else {
        const float bonus =
            (character.Intelligence + character.Agility) * DisableBonusAgilityIntelligence +
            Proficiency(character, skill);
        const float difficulty = PropDifficulty::GetDisableDifficulty(prop);
        turns = (difficulty - bonus) * DisableDifficulty;
    }
    // Held in float before the conversion: any value, infinite or NaN (the
    // hardest, ClipBurglary), converts; truncating first and clamping after
    // gives the same for every finite value. At least 1 even when the rules
    // clip below it, as -1 means the verb cannot be used.
    const float clip = static_cast<float>(ClipBurglary);
    if (!(turns < clip)) turns = clip;
    if (!(turns >= 1.0f)) turns = 1.0f;
    return FloatToInt(turns);
}

// ---- harvesting and the gems

bool CanBeHarvestedBy(DbCharacter& victim, DbCharacter& harvester) {
    if (victim.IsDead != 0) return false;
    const Atom skill = AtomOf<"SKL_Harvesting">();
    const float level = harvester.Level + Proficiency(harvester, skill) * SkillBonusLevel;
    if (level < victim.Level) {
        // A divisor of 0 (a victim level of -0.1) would make the ratio
        // infinite or NaN; its limit below the victim's level is the floor.
        const float divisor = victim.Level + 0.1f;
        float threshold = HealthMin;
        if (divisor != 0.0f) threshold = (level + 0.1f) / divisor * 100.0f;
        if (threshold > 100.0f) threshold = 100.0f;
        if (!(threshold >= HealthMin)) threshold = HealthMin;
        if (victim.Health >= threshold) return false;
    }
    WorldProxy* victimProxy = ProxyOfRecord(&victim);
    WorldProxy* harvesterProxy = ProxyOfRecord(&harvester);
    if (victimProxy && harvesterProxy) {
        const float range =
            RangeMin + static_cast<float>(AbilityLevel(harvester, skill)) * RangePerSkillLevel;
        if (Distance(victimProxy, harvesterProxy) > range) return false;
    }
    return true;
}

bool FitsInGem(DbCharacter& monster, DbCharacter&, const DbGem& gem) {
    if (gem.Brilliance >= 95.0f) return true;
    if (gem.Brilliance < 90.0f) {
        if (WorldProxy* proxy = ProxyOfRecord(&monster)) {
            if (proxy->GetShapeValue(AtomOf<"mass">()) * TrapSizeFactor > gem.Brilliance)
                return false;
        }
    }
    return monster.Class != AtomOf<"unique">();
}

float RollHarvestSuccess(DbCharacter& harvester, RollDraws& draws) {
    const float p = GetCharacterQueryServices().getProficiencyOverLevel(
                        &harvester, AtomOf<"SKL_Harvesting">(), 3) *
                    0.01f;
    if (p >= 1.0f) return 1.0f;
    const float r = static_cast<float>(draws.Next());
    return Clamp(r * p / static_cast<float>(kRandomMax) + 0.5f, 0.5f, 1.0f);
}

int32_t GetResurrectionCost(const DbCharacter& monster) {
    return FloatToInt(LevelCostResurrection * monster.Level);
}

float GetGemHealing(const DbGem& gem) {
    return PurityHealingFactor * gem.Purity;
}
