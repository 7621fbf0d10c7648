/*
 * Turns an item template into a finished item by random rolls. GenerateItem creates the record,
 * and the template's hook leads to GenerateItemProperties, which draws three quality and three
 * level numbers, picks the materials, then sets class, effects, numbers and text. The same draws
 * feed several steps, so good materials and strong combat values tend to come together. Clothing
 * bonuses come last, because they read the materials the template step has just chosen. Both the
 * quality and the level draws depend on WorldLevel unless a float quality is given.
 */
#include "rules/item_generator.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "database/db_generator.h"
#include "database/db_ops.h"
#include "database/db_root.h"
#include "database/object_handle.h"
#include "database/record_body.h"
#include "foundation/float_to_int.h"
#include "foundation/random.h"
#include "foundation/random_int.h"
#include "rules/game_episode.h"
#include "rules/rules_constants.h"
#include "script/script_object.h"
#include "world/world_hooks.h"

namespace {

// A random real lo + (hi - lo) * r / 32767 in single precision.
float Draw(float lo, float hi) {
    return lo + static_cast<float>(Random()) * (hi - lo) / static_cast<float>(kRandomMax);
}

// The record's list field of that name shares the template's list (nothing
// when the record has no such list).
void ShareAtoms(DbObject* record, Atom name, const AtomArray& list) {
    if (AtomArray* field = GetProperty(record, name).AsAtoms()) *field = list;
}

void ShareFloats(DbObject* record, Atom name, const FloatArray& list) {
    if (FloatArray* field = GetProperty(record, name).AsFloats()) *field = list;
}

// An index other than 1 or 2 means list 0. EffectField follows the same rule, so a list and the
// field it is written to stay paired.
const AtomArray& EffectList(const DbItemGenerator& generator, int32_t index) {
    switch (index) {
        case 1:
            return generator.EffectMacro_1;
        case 2:
            return generator.EffectMacro_2;
        default:
            return generator.EffectMacro_0;
    }
}

Atom EffectField(int32_t index) {
    switch (index) {
        case 1:
            return AtomOf<"EffectMacro_1">();
        case 2:
            return AtomOf<"EffectMacro_2">();
        default:
            return AtomOf<"EffectMacro_0">();
    }
}

// Materials: the template's list split into groups at the word ","; the
// record's "Materials" become the words of one group, drawn with a bias
// towards the later groups by the level draw. Answers the material step
// (0.1 per drawn index; 0 without materials).
float ChooseMaterials(const DbItemGenerator& generator, DbObject* record, int32_t level) {
    const AtomArray materials = generator.Materials;
    const int32_t n = materials.Count();
    // Without materials no random number is used and the record keeps the "Materials" it already
    // has.
    if (n == 0) return 0.0f;
    const Atom comma = AtomOf<",">();
    int32_t groups = 1;
    for (Atom word : materials) {
        if (word == comma) ++groups;
    }
    // A level draw below 0 (a negative world level) draws from the first
    // group only; the index never leaves the groups.
    const int32_t hi = groups + level > 0 ? groups + level : 0;
    // The range reaches past the last group, and the surplus draws are cut back to it. With 3
    // groups and level 2 the upper bound is 5, so a k of 2 or more picks group 2.
    const int32_t k = RandomInt(0, hi);
    const int32_t chosen = k < groups - 1 ? k : groups - 1;
    if (AtomArray* field = GetProperty(record, AtomOf<"Materials">()).AsAtoms()) {
        int32_t first = 0;
        int32_t group = 0;
        // There are groups - 1 commas and chosen is at most that, so this walk finds its comma
        // before the list ends. For iron "," steel and chosen 1, first stops at 2 and end at 3,
        // giving the single word steel. Two adjacent commas make an empty group and so an empty
        // list.
        while (group < chosen) {
            if (materials[first++] == comma) ++group;
        }
        int32_t end = first;
        while (end < n && materials[end] != comma)
            ++end;
        AtomArray words;
        words.ResetSize(end - first);
        for (int32_t i = first; i < end; ++i)
            words[i - first] = materials[i];
        *field = words;
    }
    // Uses the draw before it was cut back, so a high level still pays off when the template has
    // few groups: k = 5 with 3 groups answers 0.5.
    return 0.1f * static_cast<float>(k);
}

// The float properties of any class but "unique" (see GenerateItemProperties).
void RollFloatProperties(const DbItemGenerator& generator, DbObject* record, const float a[3],
                         const int32_t b[3], float materialStep) {
    const AtomArray names = generator.FloatPropertyName;
    const FloatArray mins = generator.FloatPropertyMin;
    const FloatArray maxs = generator.FloatPropertyMax;
    // The three lists run in parallel; entries beyond the shortest are ignored.
    const int32_t n = std::min({names.Count(), mins.Count(), maxs.Count()});

    float f[3];
    float q[3];
    for (int i = 0; i < 3; ++i) {
        // f is the top of a roll's range and q its bottom, both as shares of the way from minimum
        // to maximum. A level draw of 1 gives f = 0.5, and a quality draw of 80 then gives q =
        // 0.4; level 3 opens the full range with f = 1.
        f[i] = 0.25f * static_cast<float>(b[i] + 1);
        q[i] = a[i] * 0.01f * f[i];
    }

    const Atom craftName = AtomOf<"Craft">();
    const int32_t c = names.IndexOf(craftName);
    float craft;
    // Craft counts as listed when it also has a minimum and a maximum. With q = 0.4, f = 0.5 and
    // limits 20 and 100 it lands between 52 and 60. A template without it gets any value from 0 to
    // 100.
    if (c >= 0 && c < n) {
        const float t = Draw(q[1], f[1]);
        craft = std::clamp(mins[c] + (maxs[c] - mins[c]) * t, 0.0f, 150.0f);
    } else {
        craft = Draw(0.0f, 100.0f);
    }

    // Better materials raise the combat values alone. With f = 0.5, q = 0.4 and a material step of
    // 0.2 the factor is 0.9 * 0.2 + 1 = 1.18.
    const float factor = (f[1] + q[1]) * materialStep + 1.0f;
    const float p = craft * 0.01f;
    // Craft above 60 widens the top of the other rolls: craft 100 adds 40 * 0.025 = 1.0, while
    // craft 60 or less adds nothing.
    const float excess = (craft > 60.0f ? craft - 60.0f : 0.0f) * 0.025f;
    for (int32_t i = 0; i < n; ++i) {
        float t;
        if (IsCombatProperty(names[i])) {
            const float lo = p * q[0];
            t = Draw(lo, excess + f[0]) * factor;
        } else {
            const float lo = p * q[2];
            t = Draw(lo, excess + f[2]);
        }
        // The craft excess and the material factor can push t past 1; the clamp keeps the result
        // between the template's minimum and maximum.
        t = std::clamp(t, 0.0f, 1.0f);
        SetFloatProperty(record, names[i], mins[i] + (maxs[i] - mins[i]) * t);
    }
    // Must follow the loop, which also rolls a listed "Craft" like an ordinary property. This puts
    // back the value the other rolls were based on, and sets it when the template lists none.
    SetFloatProperty(record, craftName, craft);
}

void GenerateHook(DbItemGenerator& generator, DbObject* record, int32_t kind, int32_t value) {
    GenerateItemProperties(generator, record, kind, value);
}

}  // namespace

int32_t ItemQualityWord(float quality) {
    // Keeps the bits, not the number: 0.5 becomes 1056964608, and ItemQualityFloor turns it back
    // into 0.5. A plain conversion would lose the fraction.
    return std::bit_cast<int32_t>(quality);
}

bool IsCombatProperty(Atom name) {
    // Interned once, at the first call. The array size and the loop bound must both match the
    // number of names.
    static const AtomArray names = [] {
        static const char* const kNames[] = {
            "Grip",       "Balance",        "DamageBashing",  "DamagePiercing",
            "ArmorClass", "RangeAmplifier", "FocusAmplifier", "PowerAmplifier",
        };
        AtomArray list(8);
        for (int i = 0; i < 8; ++i)
            list[i] = AtomTable::Intern(kNames[i]);
        return list;
    }();
    return names.IndexOf(name) >= 0;
}

float ItemLevelFactor() {
    const float level = ItemLevelFactorLevel * WorldLevel;
    // The cap keeps the lower bound of the level draws below their upper bound of 3. There is no
    // lower limit, so a negative world level passes through.
    return level > 2.5f ? 2.5f : level;
}

float ItemQualityFloor(int32_t kind, int32_t value) {
    float quality;
    if (kind == kTypeFloat) {
        const float q = std::bit_cast<float>(value);
        // A NaN has to be caught here, since it compares false with 90 and would slip past the cap
        // below. A quality of 0.5 gives a floor of 50.
        quality = std::isfinite(q) ? q * 100.0f : 0.0f;
    } else {
        quality = ItemLevelFactorQuality * WorldLevel;
    }
    return quality > 90.0f ? 90.0f : quality;
}

void GenerateItemProperties(const DbItemGenerator& generator, DbObject* record, int32_t kind,
                            int32_t value) {
    if (!record) return;

    const float level = ItemLevelFactor();
    const float quality = ItemQualityFloor(kind, value);

    // The floor narrows the draws from below: quality 0.5 gives three numbers between 50 and 100,
    // and the cap of 90 leaves some spread even for the best items.
    float a[3];
    for (float& draw : a)
        draw = Draw(quality, 100.0f);
    int32_t b[3];
    for (int32_t& draw : b)
        draw = FloatToInt(Draw(level, 3.0f));

    // Shares b[0] with the combat rolls, so a high draw favours later material groups and stronger
    // combat values at once.
    const float materialStep = ChooseMaterials(generator, record, b[0]);

    const Atom itemClass = generator.Class;
    const bool unique = itemClass == AtomOf<"unique">();
    const bool rare = itemClass == AtomOf<"rare">();
    SetAtomProperty(record, AtomOf<"Class">(), itemClass);
    // A rare item is held back here, because it receives at most one of the three lists further
    // down.
    if (!rare) {
        for (int32_t i = 0; i < 3; ++i)
            ShareAtoms(record, EffectField(i), EffectList(generator, i));
    }

    // Unique items are not rolled: each number is exactly the template's minimum, and the maximum
    // list is not read.
    if (unique) {
        const AtomArray names = generator.FloatPropertyName;
        const FloatArray mins = generator.FloatPropertyMin;
        for (int32_t i = 0, n = std::min(names.Count(), mins.Count()); i < n; ++i)
            SetFloatProperty(record, names[i], mins[i]);
    } else {
        RollFloatProperties(generator, record, a, b, materialStep);
    }

    {
        // Written after the numbers, so a name that appears in both places ends with the value set
        // here.
        const AtomArray names = generator.AtomPropertyName;
        const AtomArray values = generator.AtomPropertyValue;
        for (int32_t i = 0, n = std::min(names.Count(), values.Count()); i < n; ++i)
            SetAtomProperty(record, names[i], values[i]);
    }
    {
        // Unlike the generic template, an id that resolves to nothing clears
        // the reference.
        const AtomArray names = generator.ReferencePropertyName;
        const AtomArray values = generator.ReferencePropertyValue;
        for (int32_t i = 0, n = std::min(names.Count(), values.Count()); i < n; ++i)
            SetReferenceProperty(record, names[i], DbFindOrCreate(ObjectHandle(values[i], 0)));
    }

    ShareAtoms(record, AtomOf<"ModNames">(), generator.ModNames);
    ShareFloats(record, AtomOf<"ModFactors">(), generator.ModFactors);
    ShareAtoms(record, AtomOf<"STR_Desc">(), generator.STR_Desc);

    // One bit for each effect list; 7 sets all three. It changes for a unique item and for a rare
    // one with several filled lists.
    int32_t known = 7;
    if (rare) {
        int32_t filled = 0;
        int32_t last = 0;
        for (int32_t i = 0; i < 3; ++i) {
            if (EffectList(generator, i).Count() > 0) {
                ++filled;
                last = i;
            }
        }
        if (filled > 1) {
            // The draw is bounded by the last filled list. With lists 0 and 1 filled, last is 1;
            // choosing 1 copies that list and sets the flags to 1 << 1 = 2.
            const int32_t k = RandomInt(0, last);
            const int32_t chosen = k == 1 || k == 2 ? k : 0;
            ShareAtoms(record, EffectField(chosen), EffectList(generator, chosen));
            known = 1 << chosen;
        } else if (filled == 1) {
            ShareAtoms(record, EffectField(last), EffectList(generator, last));
        }
    } else if (unique) {
        known = 1;
    }
    SetIntProperty(record, AtomOf<"KnownDescFlags">(), known);
}

DbObject* GenerateItem(Atom name, int32_t kind, int32_t value) {
    // Tests the live instance 0 under this name. A template is not of family "item", so it passes
    // even when the items it makes are unique.
    if (DbObject* definition = DbFindObject(name, 0)) {
        if (definition->GetFamily() == AtomOf<"item">()) {
            const Atom* itemClass = GetProperty(definition, AtomOf<"Class">()).AsAtom();
            if (itemClass && *itemClass == AtomOf<"unique">()) return nullptr;
        }
    }
    DbObject* record = DbCreateInstance(name, kind, value);
    if (record && record->GetKind() == AtomOf<"clothing">()) {
        const AtomArray* materials = GetProperty(record, AtomOf<"Materials">()).AsAtoms();
        float* bashing = GetProperty(record, AtomOf<"ACBashing">()).AsFloat();
        float* piercing = GetProperty(record, AtomOf<"ACPiercing">()).AsFloat();
        // All three fields are needed; clothing that lacks one gets no bonus. The factors multiply
        // in place, so this must run once per item, right after creation.
        if (materials && bashing && piercing) {
            auto has = [materials](Atom word) { return materials->IndexOf(word) >= 0; };
            if (has(AtomOf<"leather">())) {
                *bashing *= 1.5f;
            } else if (has(AtomOf<"alloy">())) {
                *bashing *= 1.6f;
            }
            // Independent of the leather and alloy choice above, so a group with both leather and
            // iron gets 1.5 times the bashing and 1.5 times the piercing value.
            if (has(AtomOf<"iron">())) {
                *piercing *= 1.5f;
            } else if (has(AtomOf<"steel">())) {
                *bashing *= 1.6f;
            }
        }
    }
    return record;
}

DbObject* GenerateItem(Atom name, float quality) {
    return GenerateItem(name, kTypeFloat, ItemQualityWord(quality));
}

DbObject* GenerateItemOnly(Atom name, int32_t kind, int32_t value) {
    DbObject* made = GenerateItem(name, kind, value);
    if (made && !ObjectPtr(made).IsFamily(AtomOf<"item">())) {
        ObjectPtr(made).Destroy();
        return nullptr;
    }
    return made;
}

DbObject* GenerateItemOnly(Atom name, float quality) {
    return GenerateItemOnly(name, kTypeFloat, ItemQualityWord(quality));
}

// The template hook fills a record that is already being created, while the other two entries
// start a creation through GenerateItem and so apply the unique check and the clothing bonuses as
// well.
void InstallItemGenerator() {
    GetItemGeneratorHooks().generate = &GenerateHook;
    // The items that locations create on their "ITEMS" spots, and those the
    // scripts' object commands make: the generator reads only a FLOAT quality,
    // which the scripts' parameter never is.
    GetWorldHooks().generateItem = [](Atom name) { return GenerateItem(name, 0, 0); };
    GetObjectCommandServices().generateItem = [](Atom name, const TypedValue&) {
        return GenerateItem(name, 0, 0);
    };
}
