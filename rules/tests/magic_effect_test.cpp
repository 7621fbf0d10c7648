/*
 * Checks the life of a magic effect, from a list of words to what it does to a character. Parse
 * turns the words into codes and resolves the key word to an entry of the MAGIC table, which
 * supplies duration, branch and spawn. A magnitude is then set by hand or computed from an item's
 * value, and the effect is applied, ticked, merged or cancelled. Rules constants, table and game
 * services are shared by the whole process, so the fixture swaps in defaults and fakes, and what
 * the fakes see lands in one global record.
 */
#include "rules/magic_effect.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "database/db_character.h"
#include "database/db_item.h"
#include "database/script_query.h"
#include "foundation/random.h"
#include "foundation/text_document.h"
#include "rules/game_services.h"
#include "rules/magic_table.h"
#include "rules/rules_constants.h"
#include "testing/atoms.h"
#include "testing/text_lines.h"

namespace {

using test_support::ParseLines;

using test_support::A;

// Takes literal words only; a test whose words sit in a vector builds its array itself.
AtomArray Words(std::initializer_list<const char*> texts) {
    AtomArray out;
    for (const char* text : texts)
        *out.AppendOne() = A(text);
    return out;
}

// An effect with cast kind 0 and the given base. Tests that need a magnitude set it afterwards or
// have it computed.
MagicEffect Parsed(std::initializer_list<const char*> texts, float base = 0.0f) {
    MagicEffect effect;
    effect.Parse(Words(texts), 0, base);
    return effect;
}

// What the fakes of the game services saw.
struct Seen {
    // One entry for each call of drainHealth, in order; a call with 0 is recorded too, which tells
    // it apart from no call.
    std::vector<float> drained;
    // Borrowed from the test that sets it, and null for a character without active effects. It
    // must be set back to null before the test's list goes away.
    MagicEffectArray* active = nullptr;
    // Given as the value of any item, whoever asks.
    float itemValue = 0.0f;
};
// Global because the fakes capture nothing and can reach a test's data in no other way.
Seen seen;

// The rules constants, the MAGIC table and the game services are process-wide:
// each test starts from the defaults, an empty table and fakes, and leaves
// them so.
class MagicEffectTest : public ::testing::Test {
protected:
    // The services are saved before the fakes replace them, or TearDown would put the fakes back.
    // Only two game services are faked; the others keep what they had.
    void SetUp() override {
        TheRulesConstants = RulesConstants();
        MagicTable::Load(nullptr);
        saved_ = GetGameServices();
        savedQueries_ = GetCharacterQueryServices();
        GetCharacterQueryServices().getItemValue = [](DbCharacter*, DbObject*) {
            return seen.itemValue;
        };
        seen = Seen();
        GameServices& services = GetGameServices();
        services.drainHealth = [](DbObject*, float damage) { seen.drained.push_back(damage); };
        services.activeMagicEffects = [](DbObject*) { return seen.active; };
    }
    // Runs after a failed test as well, so a changed constant or a loaded table does not reach the
    // next test.
    void TearDown() override {
        GetGameServices() = saved_;
        GetCharacterQueryServices() = savedQueries_;
        MagicTable::Load(nullptr);
        TheRulesConstants = RulesConstants();
    }

private:
    GameServices saved_;
    CharacterQueryServices savedQueries_;
};

// The words are unit, spread, delivery, effect, then the parameters, and last the key. Strength
// counts the signs ("++" is 2, "--" is -2, "x" is 0), and params counts the words between effect
// and key.
TEST_F(MagicEffectTest, WordsParseIntoCodes) {
    struct Case {
        std::vector<const char*> words;
        // Operation 0 is an invalid effect, 1 modulate, 2 damage, 3 cancel and 4 any other word.
        // For modulate the modes i, p, s, t give 0 to 3, and the unlisted "P" falls back to 0;
        // cancel and other effects give 4 for "p".
        int32_t operation, mode, strength, element, delivery, params;
        // 30 is the rules' default that an invalid effect is left with; 15 comes from the DEFAULT
        // entry, which a valid effect finds in the empty table.
        float duration;
    };
    const Case kCases[] = {
        // Modulate needs three parameters: without the target field the
        // effect is invalid (after the rules' duration was set).
        {{"u", "f", "wear", "modulate", "i", "+", "MAGIC"}, 0, 0, 0, 0, 0, 2, 30.0f},
        {{"u", "f", "wear", "modulate", "i", "+", "Strength", "MAGIC"}, 1, 0, 1, 0, 0, 3, 15.0f},
        {{"u", "f", "wear", "modulate", "p", "++", "Strength", "MAGIC"}, 1, 1, 2, 0, 0, 3, 15.0f},
        {{"u", "f", "wear", "modulate", "s", "+++", "Strength", "MAGIC"}, 1, 2, 3, 0, 0, 3, 15.0f},
        {{"u", "f", "wear", "modulate", "t", "x", "Strength", "MAGIC"}, 1, 3, 0, 0, 0, 3, 15.0f},
        {{"u", "f", "wear", "modulate", "P", "+", "Strength", "MAGIC"}, 1, 0, 1, 0, 0, 3, 15.0f},
        // Damage: two parameters suffice (element 0); any mode but "i" lasts.
        {{"u", "f", "trap", "damage", "i", "-", "MAGIC"}, 2, 0, -1, 0, 1, 2, 15.0f},
        {{"u", "f", "strike", "damage", "t", "--", "fire", "MAGIC"}, 2, 3, -2, 6, 2, 3, 15.0f},
        {{"u", "f", "wear", "damage", "i", "MAGIC"}, 0, 0, 0, 0, 0, 1, 30.0f},
        // Cancel keeps its strength negated.
        {{"u", "f", "wear", "cancel", "p", "+", "MAGIC"}, 3, 4, -1, 0, 0, 2, 15.0f},
        {{"u", "f", "wear", "cancel", "i", "---", "a", "b", "MAGIC"}, 3, 0, 3, 0, 0, 4, 15.0f},
        // Any other effect word needs nothing.
        {{"u", "f", "bfire", "heal", "MAGIC"}, 4, 0, 0, 0, 3, 0, 15.0f},
        {{"u", "f", "zap", "heal", "p", "++", "x", "MAGIC"}, 4, 4, 2, 0, 4, 3, 15.0f},
        // Fewer than five words: nothing is read, and the duration stays 0.
        {{"u", "f", "wear", "damage"}, 0, 0, 0, 0, 0, 0, 0.0f},
        {{}, 0, 0, 0, 0, 0, 0, 0.0f},
    };
    for (const Case& c : kCases) {
        AtomArray words;
        for (const char* word : c.words)
            *words.AppendOne() = A(word);
        MagicEffect effect;
        // A cast kind of 2 rather than 0 shows that it is really stored.
        effect.Parse(words, 2, 7.0f);
        SCOPED_TRACE(c.words.size() > 3 ? c.words[3] : "short");
        SCOPED_TRACE(c.words.size());
        EXPECT_EQ(effect.operation, c.operation);
        EXPECT_EQ(effect.mode, c.mode);
        EXPECT_EQ(effect.strength, c.strength);
        EXPECT_EQ(effect.element, c.element);
        EXPECT_EQ(effect.delivery, c.delivery);
        EXPECT_EQ(effect.params.Count(), c.params);
        EXPECT_FLOAT_EQ(effect.duration, c.duration);
        // The effect shares the caller's list instead of copying it; an empty list has nothing to
        // share and is let off.
        EXPECT_TRUE(effect.words.SharesWith(words) || words.Count() == 0);
        // Only a valid effect resolves to an entry.
        EXPECT_EQ(effect.entry != nullptr, c.operation != 0);
        if (c.operation != 0) {
            EXPECT_EQ(effect.entryName, A("DEFAULT"));
            EXPECT_EQ(effect.castKind, 2);
        }
    }

    // Only the first letter of the unit and spread words is kept, so longer words work like their
    // initials.
    MagicEffect effect = Parsed({"up", "rand", "wear", "modulate", "i", "+", "Strength", "MAGIC"});
    EXPECT_EQ(effect.unitLetter, 'u');
    EXPECT_EQ(effect.spreadLetter, 'r');
    EXPECT_EQ(effect.GetTargetField(), A("Strength"));
    EXPECT_EQ(effect.GetEffectWord(), A("modulate"));
    EXPECT_EQ(effect.GetDelivery(), A("wear"));
    // An effect parsed again keeps nothing of its earlier words.
    effect.Parse(Words({"u", "f"}), 0, 1.0f);
    EXPECT_EQ(effect.operation, 0);
    EXPECT_EQ(effect.strength, 0);
    EXPECT_EQ(effect.params.Count(), 0);
    EXPECT_EQ(effect.entry, nullptr);
    EXPECT_EQ(effect.GetTargetField(), Atom());
    EXPECT_EQ(effect.GetEffectWord(), A("invalid"));
    // An effect too short to have words answers with stand-by names, "invalid" for the effect and
    // "wear" for the delivery, so callers always get a name to compare.
    EXPECT_EQ(effect.GetDelivery(), A("wear"));
}

// The element word must match exactly, case included; an unknown one gives no element but leaves a
// valid effect.
TEST_F(MagicEffectTest, DamageWordsNameTheirElements) {
    const std::pair<const char*, int32_t> kElements[] = {
        {"fire", kElementFire}, {"electricity", kElementElectricity},
        {"cold", kElementCold}, {"water", kElementWater},
        {"wind", kElementWind}, {"poison", kElementPoison},
        {"Fire", kElementNone}, {"ice", kElementNone},
    };
    for (const auto& [word, element] : kElements) {
        EXPECT_EQ(Parsed({"u", "f", "wear", "damage", "t", "+", word, "MAGIC"}).element, element)
            << word;
    }
}

// A cancel holds its strength negated and reaches from 0 to the strength of its own sign: "+" is
// stored as -1 and matches worn strengths 0 and 1, "---" is stored as 3 and matches 0 down to -3.
TEST_F(MagicEffectTest, ACancelWeakensWornEffectsWithinItsStrength) {
    const MagicEffect plus = Parsed({"u", "f", "wear", "cancel", "p", "+", "MAGIC"});
    const MagicEffect minus3 = Parsed({"u", "f", "wear", "cancel", "p", "---", "MAGIC"});
    ASSERT_EQ(plus.strength, -1);
    ASSERT_EQ(minus3.strength, 3);
    struct Case {
        const char* strength;
        bool byPlus, byMinus3;
    };
    // "++" lies beyond the reach of "+", and "+++" is on the wrong side of "---"; only "x", with
    // strength 0, is matched by both.
    const Case kCases[] = {
        {"x", true, true},   {"+", true, false},   {"++", false, false},  {"-", false, true},
        {"--", false, true}, {"---", false, true}, {"+++", false, false},
    };
    for (const Case& c : kCases) {
        const MagicEffect worn =
            Parsed({"u", "f", "wear", "modulate", "p", c.strength, "Strength", "MAGIC"});
        EXPECT_EQ(plus.CancelMatches(worn), c.byPlus) << c.strength;
        EXPECT_EQ(minus3.CancelMatches(worn), c.byMinus3) << c.strength;
    }
    // Only worn effects; only by a cancel effect.
    EXPECT_FALSE(plus.CancelMatches(Parsed({"u", "f", "trap", "damage", "t", "x", "MAGIC"})));
    // The right side is worn and has strength 0, so only the left side's not being a cancel can
    // refuse it.
    EXPECT_FALSE(Parsed({"u", "f", "wear", "damage", "t", "x", "MAGIC"})
                     .CancelMatches(Parsed({"u", "f", "wear", "damage", "t", "x", "MAGIC"})));
    // The canceller's words from its fourth parameter on must all be there.
    const MagicEffect fire = Parsed({"u", "f", "wear", "cancel", "p", "+", "any", "fire", "MAGIC"});
    // The third parameter, "any", is not compared, or the worn effect would not match: it has no
    // such word. Only "fire" is looked for.
    EXPECT_TRUE(
        fire.CancelMatches(Parsed({"u", "f", "wear", "damage", "t", "+", "fire", "MAGIC"})));
    EXPECT_FALSE(
        fire.CancelMatches(Parsed({"u", "f", "wear", "damage", "t", "+", "cold", "MAGIC"})));
}

TEST_F(MagicEffectTest, CancellingTakesAwayMagnitudeAndEndsWhatFallsToZero) {
    MagicEffect canceller = Parsed({"u", "f", "wear", "cancel", "p", "+", "MAGIC"});
    canceller.magnitude = 20.0f;
    // A lasting damage effect loses the canceller's magnitude spread over its
    // seconds left.
    MagicEffect burn = Parsed({"u", "f", "wear", "damage", "t", "x", "MAGIC"});
    // Over 10 seconds the canceller's 20 is 2 per second, so 5 becomes 3 and the duration stays.
    burn.magnitude = 5.0f;
    burn.duration = 10.0f;
    canceller.CancelFrom(burn);
    EXPECT_FLOAT_EQ(burn.magnitude, 3.0f);
    EXPECT_FLOAT_EQ(burn.duration, 10.0f);
    // With no time left it loses the whole magnitude, and ends.
    burn.duration = 0.0f;
    // 3 - 20 is held at 0, and there is no division by the missing time.
    canceller.CancelFrom(burn);
    EXPECT_FLOAT_EQ(burn.magnitude, 0.0f);
    EXPECT_FLOAT_EQ(burn.duration, 0.0f);
    // An effect the canceller does not match is left alone.
    MagicEffect strong = Parsed({"u", "f", "wear", "modulate", "p", "++", "Strength", "MAGIC"});
    // Strength 2 is more than a "+" cancel can reach.
    strong.magnitude = 5.0f;
    canceller.CancelFrom(strong);
    EXPECT_FLOAT_EQ(strong.magnitude, 5.0f);

    // Applied to a character, a cancel weakens its active effects.
    MagicEffectArray active;
    *active.AppendOne() = Parsed({"u", "f", "wear", "modulate", "p", "+", "Agility", "MAGIC"});
    // An effect of mode "p" is no damage per second, so it loses the whole 20: 30 becomes 10.
    active[0].magnitude = 30.0f;
    *active.AppendOne() = strong;
    seen.active = &active;
    DbCharacter character;
    canceller.ApplyTo(&character);
    EXPECT_FLOAT_EQ(active[0].magnitude, 10.0f);
    EXPECT_FLOAT_EQ(active[1].magnitude, 5.0f);
    // Cleared before the call so that the same character now counts as having no active effects;
    // the fake would otherwise still hand out the local list.
    seen.active = nullptr;
    canceller.ApplyTo(&character);  // a character without active effects
}

// Merging adds the newcomer's magnitude to the effect and returns true; a refusal returns false
// and changes nothing. Which words must agree depends on the operation.
TEST_F(MagicEffectTest, AlikeEffectsMerge) {
    auto make = [](std::initializer_list<const char*> words, float magnitude) {
        MagicEffect effect = Parsed(words);
        effect.magnitude = magnitude;
        return effect;
    };
    // "+" and "++" merge because only the sign has to agree, not the number of signs: 2 + 3 = 5.
    MagicEffect strength = make({"u", "f", "wear", "modulate", "p", "+", "Strength", "MAGIC"}, 2);
    EXPECT_TRUE(strength.MergeWith(
        make({"u", "f", "wear", "modulate", "p", "++", "Strength", "MAGIC"}, 3)));
    EXPECT_FLOAT_EQ(strength.magnitude, 5.0f);
    // Each of these differs from the first effect in one thing: target field, sign, mode, unit, or
    // delivery.
    for (const MagicEffect& other : {
             make({"u", "f", "wear", "modulate", "p", "+", "Agility", "MAGIC"}, 1),
             make({"u", "f", "wear", "modulate", "p", "-", "Strength", "MAGIC"}, 1),
             make({"u", "f", "wear", "modulate", "s", "+", "Strength", "MAGIC"}, 1),
             make({"p", "f", "wear", "modulate", "p", "+", "Strength", "MAGIC"}, 1),
             make({"u", "f", "trap", "modulate", "p", "+", "Strength", "MAGIC"}, 1),
         }) {
        EXPECT_FALSE(strength.MergeWith(other));
    }
    EXPECT_FLOAT_EQ(strength.magnitude, 5.0f);

    MagicEffect fire = make({"u", "f", "wear", "damage", "t", "+", "fire", "MAGIC"}, 1);
    EXPECT_FALSE(fire.MergeWith(make({"u", "f", "wear", "damage", "t", "+", "cold", "MAGIC"}, 1)));
    // The key word may differ; the element may not.
    EXPECT_TRUE(fire.MergeWith(make({"u", "f", "wear", "damage", "t", "+", "fire", "X"}, 2)));
    EXPECT_FLOAT_EQ(fire.magnitude, 3.0f);

    MagicEffect cancel = make({"u", "f", "wear", "cancel", "p", "+", "a", "MAGIC"}, 1);
    // For cancels the words after the sign must agree in number and content, since they decide
    // what is cancelled.
    EXPECT_FALSE(cancel.MergeWith(make({"u", "f", "wear", "cancel", "p", "+", "b", "MAGIC"}, 1)));
    EXPECT_FALSE(cancel.MergeWith(make({"u", "f", "wear", "cancel", "p", "+", "MAGIC"}, 1)));
    EXPECT_TRUE(cancel.MergeWith(make({"u", "f", "wear", "cancel", "p", "+", "a", "MAGIC"}, 4)));
    EXPECT_FLOAT_EQ(cancel.magnitude, 5.0f);

    // Other and invalid effects absorb alike newcomers without adding.
    MagicEffect other = make({"u", "f", "wear", "heal", "MAGIC"}, 1);
    EXPECT_TRUE(other.MergeWith(make({"u", "f", "wear", "glow", "MAGIC"}, 9)));
    EXPECT_FLOAT_EQ(other.magnitude, 1.0f);
    // Both lack a parameter and so have operation 0; their effect words no longer count.
    MagicEffect invalid = make({"u", "f", "wear", "modulate", "i", "+", "MAGIC"}, 1);
    EXPECT_TRUE(invalid.MergeWith(make({"u", "f", "wear", "damage", "i", "MAGIC"}, 9)));
    EXPECT_FLOAT_EQ(invalid.magnitude, 1.0f);
}

// The unit decides how the magnitude is used: "u" adds it as it is, while "p" and "P" take it as a
// percentage of the present value. The sign gives the direction, and the result is held at 0 from
// below.
TEST_F(MagicEffectTest, ModulationChangesAFloatFieldOfTheCharacter) {
    struct Case {
        const char* unit;
        const char* strength;
        float magnitude, expected;
    };
    const Case kCases[] = {
        {"u", "+", 5.0f, 15.0f},   // added
        {"p", "+", 5.0f, 10.5f},   // 5 percent of 10
        {"P", "+", 50.0f, 15.0f},  // 50 percent of 10
        {"u", "-", 4.0f, 6.0f},    // taken away
        {"u", "--", 15.0f, 0.0f},  // never below 0
    };
    for (const Case& c : kCases) {
        DbCharacter character;
        character.Strength = 10.0f;
        MagicEffect effect =
            Parsed({c.unit, "f", "wear", "modulate", "i", c.strength, "Strength", "X"});
        effect.magnitude = c.magnitude;
        effect.ApplyTo(&character);
        EXPECT_FLOAT_EQ(character.Strength, c.expected) << c.unit << c.strength;
    }

    // A field the character lacks, or one that is not a FLOAT, is left alone.
    DbCharacter character;
    character.Rank = A("grunt");
    // The first is a field of another type, the second does not exist. Writing a float through
    // either would damage the record, so both must be passed over.
    for (const char* field : {"Rank", "NoSuchField"}) {
        MagicEffect effect = Parsed({"u", "f", "wear", "modulate", "i", "+", field, "X"});
        effect.magnitude = 5.0f;
        effect.ApplyTo(&character);
    }
    EXPECT_EQ(character.Rank, A("grunt"));
    Parsed({"u", "f", "wear", "modulate", "i", "+", "Strength", "X"}).ApplyTo(nullptr);

    // Each stage of the statistics applies its own mode only.
    const char* const kModes[] = {"i", "p", "s", "t"};
    // The three stages run on the same character, so a value once added stays in the later checks:
    // "p" shows from the first stage on, "s" from the second, "t" in the last. "i" belongs to none
    // of them and leaves 0.
    for (int m = 0; m < 4; ++m) {
        DbCharacter c;
        MagicEffect effect =
            Parsed({"u", "f", "wear", "modulate", kModes[m], "+", "Strength", "X"});
        effect.magnitude = 1.0f;
        effect.ApplyModeP(&c);
        EXPECT_FLOAT_EQ(c.Strength, m == 1 ? 1.0f : 0.0f) << kModes[m];
        effect.ApplyModeS(&c);
        EXPECT_FLOAT_EQ(c.Strength, m == 1 || m == 2 ? 1.0f : 0.0f) << kModes[m];
        effect.ApplyModeT(&c);
        EXPECT_FLOAT_EQ(c.Strength, m == 0 ? 0.0f : 1.0f) << kModes[m];
    }
}

// An element weighs one sphere twice and another once; the resistance is half of what that sum has
// above 90, so cold with 110 gives (110 - 90) / 2 = 10. No element, or an unknown number such as
// 9, has no resistance.
TEST_F(MagicEffectTest, ResistanceOfTheElementsSpheresSoftensDamage) {
    // With terran 30, lunar 40, solar 50.
    const std::pair<int32_t, float> kSums[] = {
        {kElementCold, 10.0f},         // 2 * 40 + 30 = 110
        {kElementWind, 25.0f},         // 2 * 50 + 40 = 140
        {kElementWater, 20.0f},        // 2 * 40 + 50 = 130
        {kElementElectricity, 10.0f},  // 2 * 30 + 50 = 110
        {kElementPoison, 5.0f},        // 2 * 30 + 40 = 100
        {kElementFire, 20.0f},         // 2 * 50 + 30 = 130
        {kElementNone, 0.0f},         {9, 0.0f},
    };
    for (const auto& [element, resistance] : kSums) {
        EXPECT_FLOAT_EQ(ElementalResistance(30, 40, 50, element, false), resistance) << element;
    }
    // A sum of exactly 90 gives nothing; 100 gives 5, or 1 per step.
    EXPECT_FLOAT_EQ(ElementalResistance(0, 45, 0, kElementCold, false), 0.0f);
    EXPECT_FLOAT_EQ(ElementalResistance(0, 50, 0, kElementCold, false), 5.0f);
    EXPECT_FLOAT_EQ(ElementalResistance(0, 50, 0, kElementCold, true), 1.0f);

    DbCharacter character;
    // Only lunar is set, so cold sums to 2 x 50 = 100 and the resistance is 5, or 1 per step.
    character.RLunar = 50.0f;
    ApplyElementalDamage(&character, 25.0f, kElementCold, false);
    ApplyElementalDamage(&character, 25.0f, kElementCold, true);  // (25 - 1) / 10
    // 4 is less than the resistance of 5, so the service is not called at all; the next line's 5 -
    // 5 = 0 still calls it.
    ApplyElementalDamage(&character, 4.0f, kElementCold, false);  // all resisted
    ApplyElementalDamage(&character, 5.0f, kElementCold, false);  // drains 0
    ApplyElementalDamage(&character, 7.0f, kElementNone, false);  // no element resists
    ApplyElementalDamage(nullptr, 7.0f, kElementNone, false);
    // Six calls leave four entries: the fully resisted damage and the null target add none. ASSERT
    // stops here on a wrong count, because the lines below index the vector.
    ASSERT_EQ(seen.drained.size(), 4u);
    EXPECT_FLOAT_EQ(seen.drained[0], 20.0f);
    EXPECT_FLOAT_EQ(seen.drained[1], 2.4f);
    EXPECT_FLOAT_EQ(seen.drained[2], 0.0f);
    EXPECT_FLOAT_EQ(seen.drained[3], 7.0f);

    // A damage effect's instant action and its per-step part.
    MagicEffect instant = Parsed({"u", "f", "wear", "damage", "i", "+", "cold", "X"});
    instant.magnitude = 25.0f;
    // 25 - 5 = 20 at once, in full; the next call adds nothing since the effect's mode is "i".
    instant.ApplyTo(&character);
    instant.ApplyModeT(&character);  // not a lasting effect
    MagicEffect lasting = Parsed({"u", "f", "wear", "damage", "t", "+", "cold", "X"});
    lasting.magnitude = 25.0f;
    // One step of a lasting effect takes a tenth: (25 - 1) / 10 = 2.4.
    lasting.ApplyModeT(&character);
    ASSERT_EQ(seen.drained.size(), 6u);
    EXPECT_FLOAT_EQ(seen.drained[4], 20.0f);
    EXPECT_FLOAT_EQ(seen.drained[5], 2.4f);
}

// The count is cut down to whole steps, is at least 1 even for a zero or negative duration, and
// stops at INT32_MAX where the conversion would overflow. An instant effect has one step whatever
// its duration.
TEST_F(MagicEffectTest, StepsCountWholeTenthsOfASecond) {
    struct Case {
        const char* mode;
        float duration;
        int32_t steps;
    };
    const Case kCases[] = {
        // 30 / 0.1f is just below 300.
        {"t", 30.0f, 299}, {"t", 15.0f, 149},       {"t", 0.05f, 1}, {"t", 0.0f, 1},
        {"t", -4.0f, 1},   {"t", 1e30f, INT32_MAX}, {"i", 30.0f, 1},
    };
    for (const Case& c : kCases) {
        MagicEffect effect = Parsed({"u", "f", "wear", "damage", c.mode, "+", "X"});
        effect.duration = c.duration;
        EXPECT_EQ(effect.GetStepCount(), c.steps) << c.mode << " " << c.duration;
    }
    MagicEffect effect = Parsed({"u", "f", "wear", "damage", "t", "+", "X"});
    // Each tick takes a tenth of a second: 0.15 and 0.05 remain, then the third goes below 0. The
    // duration need not land on 0 exactly, so the end is tested with <= 0.
    effect.duration = 0.25f;
    effect.Tick();
    effect.Tick();
    EXPECT_GT(effect.duration, 0.0f);
    effect.Tick();
    EXPECT_LE(effect.duration, 0.0f);
}

// The magnitude is (value / 100 x factor + 0.25) x base, where the factor is 1 for three signs,
// 0.75 for two, and 0.5 for one or for "x". With the units "U" and "P" the part before the base is
// capped at 1.
TEST_F(MagicEffectTest, AnItemsValueSetsTheMagnitude) {
    struct Case {
        const char* unit;
        const char* strength;
        float value, magnitude;
    };
    const Case kCases[] = {
        {"u", "+++", 200.0f, 22.5f},                              // (2.0 + 0.25) * 10
        {"U", "+++", 200.0f, 10.0f},                              // capped at 1 before the base
        {"P", "---", 200.0f, 10.0f}, {"u", "++", 200.0f, 17.5f},  // 2.0 * 0.75
        {"u", "+", 200.0f, 12.5f},                                // 2.0 * 0.5
        {"u", "x", 200.0f, 12.5f},   {"u", "+++", -50.0f, 2.5f},  // a negative value counts as 0
    };
    DbCharacter character;
    DbWeapon sword;
    for (const Case& c : kCases) {
        MagicEffect effect =
            Parsed({c.unit, "f", "wear", "modulate", "i", c.strength, "Strength", "X"}, 10.0f);
        seen.itemValue = c.value;
        // A false alignment is planted so that the check below can tell whether it was computed
        // again.
        sword.UserAlignment = 5.0f;
        effect.ComputeMagnitude(&sword, &character);
        EXPECT_FLOAT_EQ(effect.magnitude, c.magnitude) << c.unit << c.strength;
        // The item's alignment is computed anew for its user (one without spheres: 0).
        EXPECT_EQ(sword.UserAlignment, 0.0f);
    }

    // A potion's effect works at its base.
    DbPotion potion;
    // Neither the value nor the strength counts for a potion, and its alignment is left alone, so
    // the planted 5 is still there afterwards.
    MagicEffect drink = Parsed({"u", "f", "wear", "modulate", "i", "+", "Strength", "X"}, 6.0f);
    potion.UserAlignment = 5.0f;
    drink.ComputeMagnitude(&potion, &character);
    EXPECT_FLOAT_EQ(drink.magnitude, 6.0f);
    EXPECT_EQ(potion.UserAlignment, 5.0f);

    // A spread word beginning with 'r' draws between half and the whole.
    SeedRandom(7);
    // Without a spread the result would be (2.0 + 0.25) x 10 = 22.5, so the draws must lie between
    // 11.25 and 22.5. The fixed seed makes a failure repeatable.
    MagicEffect spread = Parsed({"u", "r", "wear", "modulate", "i", "+++", "Strength", "X"}, 10.0f);
    for (int i = 0; i < 50; ++i) {
        spread.ComputeMagnitudeFromPercent(200.0f);
        EXPECT_GE(spread.magnitude, 11.25f);
        EXPECT_LE(spread.magnitude, 22.5f);
    }
}

// The table of the tests below.
TextDocument MagicDocument() {
    // The order of the blocks matters: FIRST and SECOND have the same filter, and the earlier one
    // must win. SIGNLESS names an effect but no sign letter, and so can match no signed modulate.
    // STRIKE and WORN differ by delivery, which lets a strike effect spawn a worn one.
    return ParseLines({
        "BEGIN magic FIRST",
        "  ATOMS FilterEffect = damage n",
        "  FLOAT Duration = 4",
        "END",
        "BEGIN magic SECOND",
        "  ATOMS FilterEffect = damage n",
        "END",
        "BEGIN magic SIGNLESS",
        "  ATOMS FilterEffect = modulate",
        "END",
        "BEGIN magic STRIKE",
        "  ATOMS FilterTarget = strike",
        "  ATOM Branch = sparks",
        "END",
        "BEGIN magic WORN",
        "  ATOMS FilterTarget = wear",
        "  ATOMS FilterEffect = damage p",
        "  ATOM Branch = burning",
        "  FLOAT Duration = 2.5",
        "END",
        "BEGIN magic TARGETS",
        "  ATOMS Filter = Strength Agility",
        "END",
    });
}

TEST_F(MagicEffectTest, KeyWordsResolveThroughTheMagicTable) {
    // A value other than the DEFAULT entry's 15, so that a duration shows which of the two it came
    // from.
    DefaultMagicDuration = 12.0f;
    TextDocument magic = MagicDocument();
    MagicTable::Load(&magic);

    // "MAGIC" takes the first entry whose filters pass.
    const MagicEffect fire = Parsed({"u", "f", "wear", "damage", "t", "-", "fire", "MAGIC"});
    EXPECT_EQ(fire.entryName, A("FIRST"));
    // An entry without a Branch of its own gives its name as the branch.
    EXPECT_EQ(fire.branch, A("FIRST"));
    EXPECT_FLOAT_EQ(fire.duration, 4.0f);
    EXPECT_EQ(fire.spawnName, Atom());  // worn: it spawns nothing
    // An effect word alone does not pass FilterEffect: the sign letter must
    // be listed too. Filter needs every target word.
    const MagicEffect strength =
        Parsed({"u", "f", "wear", "modulate", "i", "+", "Strength", "MAGIC"});
    EXPECT_EQ(strength.entryName, A("TARGETS"));
    const MagicEffect wisdom = Parsed({"u", "f", "wear", "modulate", "i", "+", "Wisdom", "MAGIC"});
    EXPECT_EQ(wisdom.entryName, A("DEFAULT"));
    EXPECT_FLOAT_EQ(wisdom.duration, 15.0f);
    EXPECT_EQ(wisdom.branch, A("DEFAULT"));
    // A named key finds its entry; an unknown one the DEFAULT entry. A block
    // without a Duration takes the rules' default, the DEFAULT entry 15.
    const MagicEffect named = Parsed({"u", "f", "wear", "damage", "t", "+", "SECOND"});
    EXPECT_EQ(named.entryName, A("SECOND"));
    EXPECT_FLOAT_EQ(named.duration, 12.0f);
    EXPECT_EQ(Parsed({"u", "f", "wear", "damage", "t", "+", "NOPE"}).entryName, A("DEFAULT"));
    EXPECT_FLOAT_EQ(MagicTable::DefaultEntry().Duration, 15.0f);

    // The key of an effect.
    const MagicEffectKey key(fire);
    EXPECT_EQ(key.effect, A("damage"));
    EXPECT_EQ(key.delivery, A("wear"));
    EXPECT_EQ(key.target, A("fire"));
    EXPECT_EQ(key.branch, A("FIRST"));
    EXPECT_EQ(key.negative, 1);
    EXPECT_TRUE(key.Matches(fire));
    EXPECT_FALSE(key.Matches(Parsed({"u", "f", "wear", "damage", "t", "+", "fire", "FIRST"})));
    EXPECT_FALSE(key.Matches(Parsed({"u", "f", "wear", "damage", "t", "-", "cold", "FIRST"})));
    // Unit, spread, mode and the number of minus signs are not part of the key, so this quite
    // different effect matches. Naming FIRST gives it the same branch.
    EXPECT_TRUE(key.Matches(Parsed({"v", "g", "wear", "damage", "i", "--", "fire", "FIRST"})));
    // Too few words give the same stand-by names as the effect itself, and no target.
    const MagicEffectKey shortKey(Parsed({"u", "f"}));
    EXPECT_EQ(shortKey.effect, A("invalid"));
    EXPECT_EQ(shortKey.delivery, A("wear"));
    EXPECT_EQ(shortKey.target, Atom());
}

// Follows a strike effect from parsing, where its own entry and the one it will spawn are both
// found, to CopyAsWorn, which makes the effect that stays on the target.
TEST_F(MagicEffectTest, AStrikeEffectLandsOnItsTargetAsTheEntryItSpawns) {
    TextDocument magic = MagicDocument();
    MagicTable::Load(&magic);
    const AtomArray words = Words({"u", "f", "strike", "damage", "t", "+", "fire", "MAGIC"});
    MagicEffect strike;
    strike.Parse(words, 1, 3.0f);
    strike.magnitude = 8.0f;
    // FIRST and SECOND want a minus sign and this effect has a plus, so STRIKE is the first entry
    // that passes.
    EXPECT_EQ(strike.entryName, A("STRIKE"));
    EXPECT_EQ(strike.branch, A("sparks"));
    // STRIKE has no BranchSpawn ("MAGIC"): the spawn is matched with the
    // delivery word "wear".
    EXPECT_EQ(strike.spawnName, A("WORN"));
    // The word "wear" was used for matching only; the list, which is shared with the record, must
    // still say "strike".
    EXPECT_EQ(strike.words[2], A("strike"));

    // The copy takes delivery, entry, branch and duration from the spawned entry, but keeps the
    // magnitude already computed for the strike.
    const MagicEffect worn = strike.CopyAsWorn();
    EXPECT_EQ(worn.delivery, kDeliveryWear);
    EXPECT_EQ(worn.GetDelivery(), A("wear"));
    EXPECT_EQ(worn.entryName, A("WORN"));
    EXPECT_EQ(worn.spawnName, A("WORN"));
    EXPECT_EQ(worn.branch, A("burning"));
    EXPECT_FLOAT_EQ(worn.duration, 2.5f);
    EXPECT_FLOAT_EQ(worn.magnitude, 8.0f);
    // The record's words and the delivered effect stay as they were.
    EXPECT_EQ(words[2], A("strike"));
    EXPECT_EQ(strike.GetDelivery(), A("strike"));
    // A worn copy can be cancelled.
    EXPECT_TRUE(Parsed({"u", "f", "wear", "cancel", "p", "+", "MAGIC"}).CancelMatches(worn));

    // Without a spawn the copy lands under the DEFAULT entry.
    MagicEffect plain = Parsed({"u", "f", "wear", "damage", "t", "+", "fire", "SECOND"});
    const MagicEffect copy = plain.CopyAsWorn();
    // The copy keeps the empty spawn name as its entry name, while its entry pointer still leads
    // to DEFAULT, so the entry can be read without a null check.
    EXPECT_EQ(copy.entryName, Atom());
    EXPECT_EQ(copy.entry->name, A("DEFAULT"));
    EXPECT_FLOAT_EQ(copy.duration, 15.0f);
}

// An effect holds on to the entry it was resolved to, so a reload swaps the table without leaving
// running effects with a dangling pointer.
TEST_F(MagicEffectTest, EntriesOutliveAReloadWhileEffectsHoldThem) {
    TextDocument magic = MagicDocument();
    MagicTable::Load(&magic);
    MagicEffect fire = Parsed({"u", "f", "wear", "damage", "t", "-", "fire", "MAGIC"});
    const MagicEffect strike = Parsed({"u", "f", "strike", "damage", "t", "+", "fire", "MAGIC"});
    MagicEffectArray list;
    *list.AppendOne() = fire;

    // Has an entry of the same name with another duration, to show that a reload makes new entries
    // and does not write into those in use: fire must still read 4, not 9.
    TextDocument other = ParseLines({"BEGIN magic FIRST", "  FLOAT Duration = 9", "END"});
    MagicTable::Load(&other);
    MagicTable::Load(&magic);
    MagicTable::Load(nullptr);
    // The built-in DEFAULT entry is not counted.
    EXPECT_EQ(MagicTable::EntryCount(), 0);
    // The effects still read the entries they were resolved to.
    EXPECT_EQ(fire.entry->name, A("FIRST"));
    EXPECT_FLOAT_EQ(fire.entry->Duration, 4.0f);
    // Copying an effect into an array holds the entry as well; its two filter words are "damage"
    // and "n".
    EXPECT_EQ(list[0].entry->FilterEffect.Count(), 2);
    EXPECT_EQ(strike.entry->Branch, A("sparks"));
    // A copy made after the reload resolves against the table as it is now.
    const MagicEffect worn = strike.CopyAsWorn();
    EXPECT_EQ(worn.entry->name, A("DEFAULT"));
    // The effect and the array give up the old FIRST entry here, after the table itself has let it
    // go, so the release must work without the table.
    fire = MagicEffect();
    list.Release();
}

}  // namespace
