/*
 * Turns a character's abilities, properties and attributes into a percentage and uses it to place
 * a cost or reward in its range. ComputePercent adds up the terms, EffectiveFraction caps and
 * scales the result, and CostValue and RewardValue apply it from opposite ends of the range.
 */
#include "rules/logic_modifiers.h"

#include "database/db_character.h"
#include "database/db_logic.h"
#include "database/record_body.h"
#include "database/script_query.h"
#include "foundation/float_to_int.h"
#include "foundation/random.h"

namespace {

// One term of the sum: a divisor below 1.0 switches the term off, and a value
// below its divisor counts nothing, so every term that counts is at least 1.
float Term(float value, float divisor) {
    // With divisor 10, a value of 25 gives 2.5 and a value of 9 gives 0. The first check also
    // keeps a zero divisor from being divided by.
    return divisor >= 1.0f && value >= divisor ? value / divisor : 0.0f;
}

// a + (b - a) x r / 32767 with r the next random value.
float DrawBetween(float a, float b) {
    return a + (b - a) * static_cast<float>(Random()) * (1.0f / static_cast<float>(kRandomMax));
}

}  // namespace

DbModifier* AsModifier(DbObject* record) {
    return ObjectPtr(record).IsKind(AtomOf<"modifier">()) ? static_cast<DbModifier*>(record)
                                                          : nullptr;
}

float ModifierRules::ComputePercent(const DbModifier& m, DbCharacter& ch) {
    CharacterQueryServices& queries = GetCharacterQueryServices();
    float sum = 0.0f;
    const struct {
        Atom name;
        float divisor;
        int32_t level;
    } abilities[] = {{m.AbilityName_0, m.AbilityProf_0, m.AbilityLevl_0},
                     {m.AbilityName_1, m.AbilityProf_1, m.AbilityLevl_1}};
    for (const auto& a : abilities) {
        if (a.name.IsValid()) {
            sum += Term(queries.getProficiencyOverLevel(&ch, a.name, a.level), a.divisor);
        }
    }
    const struct {
        Atom name;
        float unit;
    } stats[] = {{m.StatName_0, m.StatUnit_0}, {m.StatName_1, m.StatUnit_1}};
    for (const auto& s : stats) {
        if (s.name.IsValid()) sum += Term(GetFloatProperty(&ch, s.name), s.unit);
    }
    // Attributes have no name that could be left empty, so a divisor below 1.0 is what switches
    // one off.
    sum += Term(ch.Strength, m.ContribST) + Term(ch.Agility, m.ContribAG) +
           Term(ch.HealthMax, m.ContribHE) + Term(ch.Willpower, m.ContribWP) +
           Term(ch.Intelligence, m.ContribIN) + Term(ch.ConcentrationMax, m.ContribCO);
    // The total is truncated, not each term: 2.5 + 1.75 = 4.25 gives 4 points, and at 5 percent a
    // point the result is 20.
    return static_cast<float>(FloatToInt(sum)) * m.PointPercents;
}

float ModifierRules::EffectiveFraction(const DbModifier& m, Atom operation, DbCharacter& ch) {
    float pct = ComputePercent(m, ch);
    if (!operation.IsText("noclip") && pct > 100.0f) pct = 100.0f;
    return pct * 0.01f;
}

int32_t ModifierRules::CostValue(float min, float max, Atom operation, DbObject* modifier,
                                 DbCharacter* character) {
    float top = max;
    if (DbModifier* m = AsModifier(modifier); m && character) {
        // With min 10, max 50 and 25 % the top is 40. Under "noclip" 150 % gives -10, which the
        // next line raises to 0.
        top = max - (max - min) * EffectiveFraction(*m, operation, *character);
        if (top < 0.0f) top = 0.0f;
    }
    const float value = operation.IsText("rnd") ? DrawBetween(min, top) : top;
    return FloatToInt(value);
}

float ModifierRules::RewardValue(float min, float max, Atom operation, DbObject* modifier,
                                 DbCharacter* character) {
    const bool draw = operation.IsText("rnd");
    DbModifier* m = AsModifier(modifier);
    // "neg" has no effect on this path, since there is no percentage to invert.
    if (!m || !character) return draw ? DrawBetween(min, max) : min;
    const float fraction = EffectiveFraction(*m, operation, *character);
    if (operation.IsText("neg")) return max - (max - min) * fraction;
    // With min 10, max 50 and 25 % this gives 20, where "neg" gives 40. Under "noclip" 150 % gives
    // 70, above the maximum.
    const float top = min + (max - min) * fraction;
    return draw ? DrawBetween(min, top) : top;
}
