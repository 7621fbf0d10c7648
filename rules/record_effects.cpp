/*
 * Parses the effect macros of items, spells and locations into the effect list that each record
 * owns through runTimeMagic. A rebuild makes a new list and fills it from the macro and power
 * pairs; the record's kind decides how. Readers get the list back through FindRecordEffects.
 */
#include "rules/record_effects.h"

#include <memory>

#include "database/db_action.h"
#include "database/db_item.h"
#include "database/db_world.h"
#include "database/record_services.h"

namespace {

// Items, spells and locations keep a plain effect list in runTimeMagic.
bool HoldsEffectList(ObjectPtr record) {
    // Guards the cast in FindRecordEffects: runTimeMagic is untyped, and just these records are
    // known to hold a MagicEffectArray there.
    return record.IsFamily(AtomOf<"item">()) || record.IsKind(AtomOf<"spell">()) ||
           record.IsKind(AtomOf<"location">());
}

// A fresh, empty list owned by the record (an old one goes, unless an effect
// copy still shares it).
MagicEffectArray& FreshList(DbObject& record) {
    // From the array pool: a world's items and locations each hold one, made
    // and dropped with the world.
    auto list = std::allocate_shared<MagicEffectArray>(PoolAllocator<MagicEffectArray>());
    // The move passes on ownership without relocating the list, so this reference stays good.
    MagicEffectArray& out = *list;
    record.runTimeMagic = std::move(list);
    return out;
}

// Skipped macros leave no gap, so a position need not equal the macro number: with EffectMacro_0
// empty, EffectMacro_1 lands at index 0.
void AppendParsed(MagicEffectArray& list, const AtomArray& words, int32_t castKind, float base,
                  bool keepInvalid) {
    if (!keepInvalid && words.Count() == 0) return;
    MagicEffect effect;
    effect.Parse(words, castKind, base);
    if (!keepInvalid && effect.operation == kEffectInvalid) return;
    *list.AppendOne() = std::move(effect);
}

}  // namespace

void RebuildItemEffects(DbItem& item) {
    MagicEffectArray& list = FreshList(item);
    AppendParsed(list, item.EffectMacro_0, 0, item.EffectPower_0, false);
    AppendParsed(list, item.EffectMacro_1, 0, item.EffectPower_1, false);
    AppendParsed(list, item.EffectMacro_2, 0, item.EffectPower_2, false);
}

// Unlike items, a spell keeps all six slots, so index i is always EffectMacro_i. With only
// EffectMacro_3 filled, the list still counts 6 and the other slots hold invalid effects.
void RebuildSpellEffects(DbSpell& spell) {
    MagicEffectArray& list = FreshList(spell);
    const int32_t castKind = spell.IsAggressive != 0 ? 1 : 2;
    const AtomArray* macros[] = {&spell.EffectMacro_0, &spell.EffectMacro_1, &spell.EffectMacro_2,
                                 &spell.EffectMacro_3, &spell.EffectMacro_4, &spell.EffectMacro_5};
    const float powers[] = {spell.EffectPower_0, spell.EffectPower_1, spell.EffectPower_2,
                            spell.EffectPower_3, spell.EffectPower_4, spell.EffectPower_5};
    list.ResetSize(6);
    for (int32_t i = 0; i < 6; ++i)
        list[i].Parse(*macros[i], castKind, powers[i]);
}

// Locations parse with the same creator kind as items, 0.
void RebuildLocationEffects(DbLocation& location) {
    MagicEffectArray& list = FreshList(location);
    AppendParsed(list, location.EffectMacro_0, 0, location.EffectPower_0, false);
    AppendParsed(list, location.EffectMacro_1, 0, location.EffectPower_1, false);
    AppendParsed(list, location.EffectMacro_2, 0, location.EffectPower_2, false);
}

// Records of other kinds pass through untouched.
void RebuildRecordEffects(DbObject* record) {
    const ObjectPtr ptr(record);
    if (ptr.IsFamily(AtomOf<"item">())) {
        RebuildItemEffects(*static_cast<DbItem*>(record));
    } else if (ptr.IsKind(AtomOf<"spell">())) {
        RebuildSpellEffects(*static_cast<DbSpell*>(record));
    } else if (ptr.IsKind(AtomOf<"location">())) {
        RebuildLocationEffects(*static_cast<DbLocation*>(record));
    }
}

// Null for other records and for one whose list was not built yet. The pointer is borrowed: a
// rebuild replaces the list, so fetch it again afterwards.
MagicEffectArray* FindRecordEffects(DbObject* record) {
    if (!HoldsEffectList(ObjectPtr(record))) return nullptr;
    return static_cast<MagicEffectArray*>(record->runTimeMagic.get());
}

void InstallRecordEffects() {
    GetRecordServices().rebuildMagicEffects = &RebuildRecordEffects;
}
