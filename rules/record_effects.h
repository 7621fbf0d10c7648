#pragma once
// The run-time magic-effect lists of items, spells and locations: parsed from
// the records' "EffectMacro_..." word lists and "EffectPower_..." bases when a
// record is created or loaded, kept in the record's runTimeMagic and never
// saved, so a load always brings lists that match the loaded fields.

#include "rules/magic_effect.h"

class DbItem;
class DbLocation;
class DbObject;
class DbSpell;

// The item's effects: each non-empty macro parsed with castKind 0 and its
// power as base, in macro order; a macro that does not parse is dropped.
void RebuildItemEffects(DbItem& item);
// The spell's six effects, one per macro in order (empty or invalid macros
// give invalid effects), castKind 1 for an aggressive spell, else 2.
void RebuildSpellEffects(DbSpell& spell);
// The location's effects, built like an item's.
void RebuildLocationEffects(DbLocation& location);
// Rebuilds the list of an item, spell or location; nothing for other records.
void RebuildRecordEffects(DbObject* record);

// The effect list of an item, spell or location; null for any other record
// and for one whose list was never built.
MagicEffectArray* FindRecordEffects(DbObject* record);

// Fills RecordServices::rebuildMagicEffects.
void InstallRecordEffects();
