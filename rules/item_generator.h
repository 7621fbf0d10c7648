#pragma once
// Random items. GenerateItem turns a name (normally that of an "F_item"
// template) into a new item instance: the template rolls the item's numbers
// between its minimum and maximum values by a quality and the rules'
// item-level factors, picks a material group, and sets class, modifiers,
// description lines and magic effects; clothing then gains the bonuses of its
// materials.
//
// The quality travels as the two creation words of the instance: the kind of
// the argument (kTypeFloat, or any other kind for none) and, for a float, the
// bits of its value (ItemQualityWord). Only a FLOAT argument sets the quality
// (0 .. 1); any other leaves the rules' default, scaled by the world level.

#include <cstdint>

#include "foundation/atom.h"

class DbItemGenerator;
class DbObject;

// The second creation word of a FLOAT quality.
int32_t ItemQualityWord(float quality);

// A new item made from the name with the creation words (kind, value); null
// when the name's live definition is a unique item (never copied) or when no
// instance can be made.
DbObject* GenerateItem(Atom name, int32_t kind, int32_t value);
// The same with a FLOAT quality.
DbObject* GenerateItem(Atom name, float quality);
// GenerateItem for a caller that keeps items only: a record of another family
// that the name makes is destroyed at once and null answered, since no list
// would hold it and it would otherwise stay in the database (and the save)
// for good.
DbObject* GenerateItemOnly(Atom name, int32_t kind, int32_t value);
DbObject* GenerateItemOnly(Atom name, float quality);

// An item template's Generate: fills the new record from the template with
// the creation words. Nothing for a null record.
void GenerateItemProperties(const DbItemGenerator& generator, DbObject* record, int32_t kind,
                            int32_t value);

// The level factor of the draws: the rules' ItemLevelFactorLevel times the
// world level, at most 2.5.
float ItemLevelFactor();
// The quality floor of the creation words: a FLOAT quality times 100 (0 for
// one that is not a finite number), for any other kind the rules'
// ItemLevelFactorQuality times the world level; at most 90.
float ItemQualityFloor(int32_t kind, int32_t value);

// The eight properties rolled as combat values ("Grip", "Balance",
// "DamageBashing", "DamagePiercing", "ArmorClass", "RangeAmplifier",
// "FocusAmplifier", "PowerAmplifier").
bool IsCombatProperty(Atom name);

// Fills the item templates' hook (ItemGeneratorHooks) with
// GenerateItemProperties.
void InstallItemGenerator();
