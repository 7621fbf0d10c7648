/*
 * Maps the members of the item records to named database fields and gives the kinds their answers
 * about what they are. Matching flows through one virtual word: MatchesAnyKind and MatchesKind
 * both end by asking GetTypeWord, so a kind that overrides it takes part in both. Work that
 * reaches past the record's own fields (creation rules, world object, change of holder) is handed
 * to the table from GetRecordServices. The rest works on the fields directly: ComputeUserAlignment
 * stores its result in the record, and ImproveProperty looks up the field to change by name.
 */
#include "database/db_item.h"

#include <algorithm>
#include <cmath>

#include "database/db_character.h"
#include "database/record_body.h"
#include "database/record_services.h"

// Row order fixes the field index: the 11 definition rows take 0 to 10 and the 15 state rows 11 to
// 25. A row added here shifts the indexes that the derived kinds continue from 26.
const FieldRow DbItem::kFields[] = {
    DB_FIELD(DbItem, Atom, STR_Name, "STR_Name", kDefinitionField),
    DB_FIELD(DbItem, Atoms, STR_Desc, "STR_Desc", kDefinitionField),
    DB_FIELD(DbItem, Atom, PRE_Model, "PRE_Model", kDefinitionField),
    DB_FIELD(DbItem, Atom, PRE_Image, "PRE_Image", kDefinitionField),
    DB_FIELD(DbItem, Atom, Class, "Class", kDefinitionField),
    DB_FIELD(DbItem, Reference, Interaction, "Interaction", kDefinitionField),
    DB_FIELD(DbItem, Reference, PickupEvent, "PickupEvent", kDefinitionField),
    DB_FIELD(DbItem, Reference, ExistanceCondition, "ExistanceCondition", kDefinitionField),
    DB_FIELD(DbItem, Atoms, ModNames, "ModNames", kDefinitionField),
    DB_FIELD(DbItem, Floats, ModFactors, "ModFactors", kDefinitionField),
    DB_FIELD(DbItem, Float, UserAlignment, "UserAlignment", kDefinitionField),
    DB_FIELD(DbItem, Reference, Location, "Location", kStateField),
    DB_FIELD(DbItem, Float, Weight, "Weight", kStateField),
    DB_FIELD(DbItem, Float, Craft, "Craft", kStateField),
    DB_FIELD(DbItem, Atoms, EffectMacro_0, "EffectMacro_0", kStateField),
    DB_FIELD(DbItem, Float, EffectPower_0, "EffectPower_0", kStateField),
    DB_FIELD(DbItem, Atoms, EffectMacro_1, "EffectMacro_1", kStateField),
    DB_FIELD(DbItem, Float, EffectPower_1, "EffectPower_1", kStateField),
    DB_FIELD(DbItem, Atoms, EffectMacro_2, "EffectMacro_2", kStateField),
    DB_FIELD(DbItem, Float, EffectPower_2, "EffectPower_2", kStateField),
    DB_FIELD(DbItem, Float, SphereTerran, "SphereTerran", kStateField),
    DB_FIELD(DbItem, Float, SphereLunar, "SphereLunar", kStateField),
    DB_FIELD(DbItem, Float, SphereSolar, "SphereSolar", kStateField),
    DB_FIELD(DbItem, Atoms, Materials, "Materials", kStateField),
    DB_FIELD(DbItem, Integer, KnownDescFlags, "KnownDescFlags", kStateField),
    DB_FIELD(DbItem, Integer, Quantity, "Quantity", kStateField),
};
DB_SCHEMA_DEFINE(DbItem, DbObject)

const FieldRow DbWeapon::kFields[] = {
    DB_FIELD(DbWeapon, Atom, WeaponType, "WeaponType", kDefinitionField),
    DB_FIELD(DbWeapon, Atom, WeaponRange, "WeaponRange", kDefinitionField),
    DB_FIELD(DbWeapon, Atom, CastRange, "CastRange", kDefinitionField),
    DB_FIELD(DbWeapon, Float, Balance, "Balance", kStateField),
    DB_FIELD(DbWeapon, Float, Grip, "Grip", kStateField),
    DB_FIELD(DbWeapon, Float, DamagePiercing, "DamagePiercing", kStateField),
    DB_FIELD(DbWeapon, Float, DamageBashing, "DamageBashing", kStateField),
};
DB_SCHEMA_DEFINE(DbWeapon, DbItem)

const FieldRow DbRosetteWeapon::kFields[] = {
    DB_FIELD(DbRosetteWeapon, References, RosetteGems, "RosetteGems", kStateField),
    DB_FIELD(DbRosetteWeapon, Float, RosettePower_Terran, "RosettePower_Terran", kStateField),
    DB_FIELD(DbRosetteWeapon, Float, RosettePower_Lunar, "RosettePower_Lunar", kStateField),
    DB_FIELD(DbRosetteWeapon, Float, RosettePower_Solar, "RosettePower_Solar", kStateField),
};
// The parent named here is DbWeapon, not DbItem, so the gem rows follow the seven weapon rows: 26
// + 7 puts RosetteGems at index 33.
DB_SCHEMA_DEFINE(DbRosetteWeapon, DbWeapon)

const FieldRow DbPotion::kFields[] = {
    DB_FIELD(DbPotion, Atom, PotionSize, "PotionSize", kDefinitionField),
    DB_FIELD(DbPotion, Atom, EffectLevel, "EffectLevel", kDefinitionField),
    DB_FIELD(DbPotion, Integer, IsFull, "IsFull", kStateField),
};
DB_SCHEMA_DEFINE(DbPotion, DbItem)

const FieldRow DbClothing::kFields[] = {
    DB_FIELD(DbClothing, Atom, BodyPart, "BodyPart", kDefinitionField),
    DB_FIELD(DbClothing, Float, ACBashing, "ACBashing", kStateField),
    DB_FIELD(DbClothing, Float, ACPiercing, "ACPiercing", kStateField),
};
DB_SCHEMA_DEFINE(DbClothing, DbItem)

const FieldRow DbUtility::kFields[] = {
    DB_FIELD(DbUtility, Atom, UtilityType, "UtilityType", kDefinitionField),
    DB_FIELD(DbUtility, Float, RechargingDuration, "RechargingDuration", kDefinitionField),
    DB_FIELD(DbUtility, Integer, Recharging, "Recharging", kStateField),
};
DB_SCHEMA_DEFINE(DbUtility, DbItem)

const FieldRow DbTrinket::kFields[] = {
    DB_FIELD(DbTrinket, Atom, TrinketType, "TrinketType", kDefinitionField),
    DB_FIELD(DbTrinket, Atom, Sphere, "Sphere", kDefinitionField),
    DB_FIELD(DbTrinket, Atom, Bonus, "Bonus", kDefinitionField),
    DB_FIELD(DbTrinket, Float, Power, "Power", kStateField),
};
DB_SCHEMA_DEFINE(DbTrinket, DbItem)

const FieldRow DbReagent::kFields[] = {
    DB_FIELD(DbReagent, Atom, SphereBig, "SphereBig", kDefinitionField),
    DB_FIELD(DbReagent, Atom, SphereSmall, "SphereSmall", kDefinitionField),
    DB_FIELD(DbReagent, Atom, CartridgeSize, "CartridgeSize", kDefinitionField),
    DB_FIELD(DbReagent, Float, Power, "Power", kStateField),
};
DB_SCHEMA_DEFINE(DbReagent, DbItem)

const FieldRow DbFocus::kFields[] = {
    DB_FIELD(DbFocus, Float, RangeAmplifier, "RangeAmplifier", kStateField),
    DB_FIELD(DbFocus, Float, PowerAmplifier, "PowerAmplifier", kStateField),
    DB_FIELD(DbFocus, Float, FocusAmplifier, "FocusAmplifier", kStateField),
};
DB_SCHEMA_DEFINE(DbFocus, DbItem)

const FieldRow DbNote::kFields[] = {
    DB_FIELD(DbNote, Atom, NoteType, "NoteType", kDefinitionField),
    DB_FIELD(DbNote, Atom, STR_Note, "STR_Note", kDefinitionField),
};
DB_SCHEMA_DEFINE(DbNote, DbItem)

const FieldRow DbGem::kFields[] = {
    DB_FIELD(DbGem, Float, Purity, "Purity", kStateField),
    DB_FIELD(DbGem, Float, Brilliance, "Brilliance", kStateField),
    DB_FIELD(DbGem, Reference, Monster, "Monster", kStateField),
};
DB_SCHEMA_DEFINE(DbGem, DbItem)

Atom DbItem::GetFamily() const {
    return AtomOf<"item">();
}

// With three lines and KnownDescFlags 5 (binary 101), indexes 0 and 2 give their text and index 1
// gives an invalid atom. The range test must stay ahead of the shift, which is undefined for 32 or
// more.
Atom DbItem::GetDescriptionKey(int32_t index) {
    // KnownDescFlags has one bit per line; lines beyond its 32 bits are never known.
    if (index < 0 || index >= STR_Desc.Count() || index >= 32) return Atom();
    // The unsigned cast lets bit 31, the sign bit of the stored integer, be tested like the
    // others.
    if ((static_cast<uint32_t>(KnownDescFlags) & (1u << index)) == 0) return Atom();
    return STR_Desc[index];
}

Atom DbItem::GetNameKey() {
    return STR_Name.IsValid() ? STR_Name : Id();
}

void DbItem::OnCreated() {
    // The base hook goes first, so the item rules receive a record on which it has already run.
    DbObject::OnCreated();
    GetRecordServices().itemCreated(this);
}

void DbItem::RebuildProxy() {
    GetRecordServices().rebuildItemProxy(this);
}

// Location is not written here, so with moveItem empty the item stays with its present holder.
void DbItem::Use(DbObject* holder) {
    GetRecordServices().moveItem(this, holder);
}

// Tests run from the general to the particular and stop at the first hit. The IsValid checks keep
// an unset Class or type word from matching an unset entry in the list.
bool DbItem::MatchesAnyKind(const AtomArray& kinds) {
    if (DbObject::MatchesAnyKind(kinds)) return true;
    if (Class.IsValid() && kinds.IndexOf(Class) >= 0) return true;
    const Atom type = GetTypeWord();
    return type.IsValid() && kinds.IndexOf(type) >= 0;
}

// Each side's spheres are divided by their own largest, so only proportions are compared and the
// user's strength does not count. Item 60/30/0 and user 50/25/0 both give 1/0.5/0, so d is 0 and
// the result 0.5 + 90/600 = 0.65. Item 60/0/0 against user 0/0/50 gives d = 2, a = -0.5 + 0.1,
// held to 0.
void DbItem::ComputeUserAlignment(DbCharacter* user) {
    // Cleared before the early returns, so a null user or a side without spheres does not leave
    // the value of an earlier user behind.
    UserAlignment = 0.0f;
    if (!user) return;
    const float mi = std::max({SphereTerran, SphereLunar, SphereSolar});
    const float mc = std::max({user->SphereTerran, user->SphereLunar, user->SphereSolar});
    // A largest value of 0 means no sphere at all; so does one below 0 (every
    // sphere negative), where the profile quotients would only measure noise
    // and a value near 0 would carry them beyond the float range.
    if (!(mi > 0.0f) || !(mc > 0.0f)) return;
    const float d = std::abs(SphereTerran / mi - user->SphereTerran / mc) +
                    std::abs(SphereLunar / mi - user->SphereLunar / mc) +
                    std::abs(SphereSolar / mi - user->SphereSolar / mc);
    // Equal profiles give 0.5 from the first term; the item's sphere sum supplies the rest and
    // reaches the full 1 at 300.
    const float a = (1.0f - d) * 0.5f + (SphereTerran + SphereLunar + SphereSolar) * 0.0016666667f;
    // Held to 0..1; a value that is not a number (spheres loaded as NaN) is 0.
    UserAlignment = a > 0.0f ? std::min(a, 1.0f) : 0.0f;
}

// The step is added in points and shrinks once the divisor passes 1, which is above a value of 50
// for ordinary fields. With percent 10, a value of 30 becomes 40, while 100 has divisor 2 and
// becomes 105. Grip and Balance use a tenth of the step and the value itself as divisor: 5 becomes
// 5 + 1/5 = 5.2.
void DbItem::ImproveProperty(Atom name, float percent) {
    // "Ease" is handled before the field lookup because it acts on Weight: 20 percent takes a
    // weight of 10 down to 8.
    if (name == AtomOf<"Ease">()) {
        Weight = Weight - percent * Weight * 0.01f;
        return;
    }
    float* field = GetProperty(this, name).AsFloat();
    if (!field) return;
    const float value = *field;
    float step = percent;
    float divisor = value * 0.02f;
    // These two start slowing at a value of 1 instead of 50.
    if (name == AtomOf<"Grip">() || name == AtomOf<"Balance">()) {
        step = percent * 0.1f;
        divisor = value;
    }
    *field = value + (divisor > 1.0f ? step / divisor : step);
}

bool DbItem::IsBeltItem(DbCharacter*) {
    return false;
}

bool DbItem::IsWearable(DbCharacter*) {
    return false;
}

// Quantity is returned as stored, so a cumulative item with Quantity 0 counts as 0; for other
// classes Quantity is ignored.
int32_t DbItem::GetStackCount() const {
    return Class == AtomOf<"cumulative">() ? Quantity : 1;
}

// Unlike MatchesAnyKind this counts Materials but not the record's id or family. Without the first
// test an invalid word would equal an unset Class or the invalid type word of kinds that have
// none.
bool DbItem::MatchesKind(Atom word) const {
    if (!word.IsValid()) return false;
    if (word == GetKind() || word == Class) return true;
    if (Materials.IndexOf(word) >= 0) return true;
    return word == GetTypeWord();
}

// Kinds that keep this default, such as DbUtility with its UtilityType, are not matched by their
// own type field.
Atom DbItem::GetTypeWord() const {
    return Atom();
}

Atom DbWeapon::GetKind() const {
    return AtomOf<"weapon">();
}
bool DbWeapon::IsWearable(DbCharacter*) {
    return true;
}
Atom DbWeapon::GetTypeWord() const {
    return WeaponType;
}
Atom DbPotion::GetKind() const {
    return AtomOf<"potion">();
}
bool DbPotion::IsBeltItem(DbCharacter*) {
    return true;
}
Atom DbClothing::GetKind() const {
    return AtomOf<"clothing">();
}
bool DbClothing::IsWearable(DbCharacter*) {
    return true;
}
Atom DbClothing::GetTypeWord() const {
    return BodyPart;
}
Atom DbUtility::GetKind() const {
    return AtomOf<"utility">();
}
// A utility with another or an unset UtilityType stays off the belt.
bool DbUtility::IsBeltItem(DbCharacter*) {
    return UtilityType == AtomOf<"belt">() || UtilityType == AtomOf<"offensive">() ||
           UtilityType == AtomOf<"defensive">();
}
// Counts calls, not seconds: a Recharging of 3 reaches 0 after three calls and then stays there.
void DbUtility::OnFrame() {
    if (Recharging > 0) --Recharging;
}
Atom DbTrinket::GetKind() const {
    return AtomOf<"trinket">();
}
bool DbTrinket::IsWearable(DbCharacter*) {
    return true;
}
Atom DbTrinket::GetTypeWord() const {
    return TrinketType;
}
// The arrow has no field table of its own and works with the one inherited from DbItem.
Atom DbArrow::GetKind() const {
    return AtomOf<"arrow">();
}
Atom DbReagent::GetKind() const {
    return AtomOf<"reagent">();
}
Atom DbFocus::GetKind() const {
    return AtomOf<"focus">();
}
// A focus answers true here and in IsWearable, so the two tests do not exclude each other.
bool DbFocus::IsBeltItem(DbCharacter*) {
    return true;
}
bool DbFocus::IsWearable(DbCharacter*) {
    return true;
}
Atom DbNote::GetKind() const {
    return AtomOf<"note">();
}
Atom DbGem::GetKind() const {
    return AtomOf<"gem">();
}
