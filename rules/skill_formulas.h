#pragma once
// The rules' formulas for skills, harvesting, lock breaking and picking, item
// values, spell costs and effects, and the monsters held in the scythe's
// gems. They are operations of the records they concern (shop, spell, prop,
// character, gem) written as free functions over them; each reads the rules
// constants (rules/rules_constants.h) by name.
//
// What they need of a character's abilities comes through
// CharacterQueryServices (unknown abilities with those entries empty), and the
// spell effects reach their recipient through WorldHooks::applyMagic (nothing
// lands with that entry empty). The spell range test needs the combat brain
// and lives with the spells (characters/spells.h).
//
// None of these leaves NaN or infinity behind where a rules or record value of
// 0 would be divided by, and no float converts to an integer without a bound
// (see each).

#include <cstdint>

#include "foundation/atom.h"
#include "rules/combat_rolls.h"

class DbCharacter;
class DbGem;
class DbItem;
class DbObject;
class DbProp;
class DbShop;
class DbSpell;

// ---- item values in a shop

// The literary magic of the item: m = 0 for the Class "common", else the sum
// of its ModFactors; a trinket (m + Power), a focus (FocusAmplifier x
// PowerAmplifier x RangeAmplifier x 0.01 + m), any other item m; times the
// shop's ValueMagicLit.
float GetMagicValueLit(const DbShop& shop, const DbItem& item);
// The alchemical magic: a reagent Power, a gem Brilliance x Purity x 0.1,
// times ValueMagicAlc; any other item 0.
float GetMagicValueAlc(const DbShop& shop, const DbItem& item);
// The make: a weapon DamageBashing x Grip + DamagePiercing x Balance, clothing
// ACPiercing + ACBashing, a trinket 20, a utility or an arrow 10, else 0.
float GetBaseValue(const DbShop& shop, const DbItem& item);
// The mean of the shop's ValueMaterials of the item's Materials that the shop
// trades in (first equal TradeMaterials entry), times the item's Weight; 0
// when it trades in none. A traded material without a value entry counts 0.
float GetMaterialValue(const DbShop& shop, const DbItem& item);
// The lore: S the item's sphere sum, b the known description bits 0-2. A
// "unique" 25 S + 500 Craft + 50 b, a "rare" 3 S + 50 (Craft - 25) + 10 b,
// any other S + Craft - 30.
float GetLoreValue(const DbShop& shop, const DbItem& item);

// ---- spells

// The StaminaLimit a cast takes: StaminaLimitBurn / the caster's Consistence
// held within [ConsistencyMin, ConsistencyMax]. A lower bound that is not a
// positive number (a broken rules value) is replaced by the built-in default,
// so the divisor is always positive and the cost finite.
float GetStaminaLimitCost(const DbSpell& spell, const DbCharacter& caster);
// The spell cast on the caster itself: each effect of the spell's list whose
// threshold the caster's craft reaches lands on the caster with a magnitude
// from the caster's focus, weapon focus, proficiency and alignment, and a
// duration times its Persistence. Always true.
bool ApplyEffects(DbSpell& spell, DbCharacter& caster);
// The spell cast on the target: as ApplyEffects, with the craft lessened by
// the target's resistance of the spell's sphere and the alignment negated.
// Nothing for a target that is not a character. Always true.
bool ApplyEffectsTo(DbSpell& spell, DbCharacter& caster, DbObject* target);
// The craft c and the power P of a cast: what ApplyEffects (aimed false) and
// ApplyEffectsTo (aimed true, at the target) compare with the thresholds and
// turn into magnitudes.
struct SpellPower {
    float craft = 0.0f;
    float power = 0.0f;
};
SpellPower GetSpellPower(const DbSpell& spell, DbCharacter& caster, DbCharacter* target);

// ---- lock breaking and picking

// The turns the character needs for the verb on the prop: "Shatter" /
// "SKL_Shatter" from the prop's Toughness against the character's blow and
// proficiency, "Disable" / "SKL_Disable" from its LockLevel against
// Intelligence, Agility and proficiency, both harder with the world level.
// Within [1, ClipBurglary] (held in float before the conversion, so any
// value converts; 1 when ClipBurglary is below 1); -1 for another verb or
// when the character does not know the skill.
int32_t GetBurglaryTurns(const DbProp& prop, DbCharacter& character, Atom verb);

// How hard a prop's lock is to break ("Shatter") or pick ("Disable"); both
// grow with the world level. The burglary turns and the skill gain of a
// success measure against the same values.
class PropDifficulty {
public:
    // Toughness + ShatterLevelProgression x the world level.
    static float GetShatterDifficulty(const DbProp& prop);
    // LockLevel + DisableLevelProgression x the world level.
    static float GetDisableDifficulty(const DbProp& prop);
};

// ---- harvesting and the gems

// Whether the harvester may harvest the victim: never a dead one; a victim
// above the harvester's level (raised by its harvesting proficiency) only
// once its Health is below the level ratio (at least HealthMin, at most 100
// percent); both in the world, only within RangeMin + RangePerSkillLevel per
// level of "SKL_Harvesting". Levels that make the ratio's divisor 0 give
// HealthMin.
bool CanBeHarvestedBy(DbCharacter& victim, DbCharacter& harvester);
// Whether the monster fits into the gem: any monster into a Brilliance of 95
// or more; below 90 only one whose world object's "mass" x TrapSizeFactor is
// at most the Brilliance; never a "unique" monster otherwise. The harvester
// is not consulted.
bool FitsInGem(DbCharacter& monster, DbCharacter& harvester, const DbGem& gem);
// How well a harvest works, 0.5 to 1.0: 1.0 with a harvesting proficiency of
// 100 or more above level 3, else one draw scaled by it, plus 0.5.
float RollHarvestSuccess(DbCharacter& harvester, RollDraws& draws = GameDraws());
// The game ticks a dead monster held in a gem waits before it comes back:
// trunc(LevelCostResurrection x the monster's Level), held within the int32
// range (0 for a NaN product).
int32_t GetResurrectionCost(const DbCharacter& monster);
// The healing of a monster held in the gem: PurityHealingFactor x Purity.
float GetGemHealing(const DbGem& gem);
