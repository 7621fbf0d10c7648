#include "database/db_item.h"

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

Atom DbItem::GetDescriptionKey(int32_t index) {
    // KnownDescFlags has one bit per line; lines beyond its 32 bits are never known.
    if (index < 0 || index >= STR_Desc.Count() || index >= 32) return Atom();
    if ((static_cast<uint32_t>(KnownDescFlags) & (1u << index)) == 0) return Atom();
    return STR_Desc[index];
}

Atom DbItem::GetNameKey() {
    return STR_Name.IsValid() ? STR_Name : Id();
}

Atom DbWeapon::GetKind() const {
    return AtomOf<"weapon">();
}
Atom DbPotion::GetKind() const {
    return AtomOf<"potion">();
}
Atom DbClothing::GetKind() const {
    return AtomOf<"clothing">();
}
Atom DbUtility::GetKind() const {
    return AtomOf<"utility">();
}
Atom DbTrinket::GetKind() const {
    return AtomOf<"trinket">();
}
Atom DbArrow::GetKind() const {
    return AtomOf<"arrow">();
}
Atom DbReagent::GetKind() const {
    return AtomOf<"reagent">();
}
Atom DbFocus::GetKind() const {
    return AtomOf<"focus">();
}
Atom DbNote::GetKind() const {
    return AtomOf<"note">();
}
Atom DbGem::GetKind() const {
    return AtomOf<"gem">();
}
