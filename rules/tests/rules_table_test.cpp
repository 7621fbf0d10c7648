#include "rules/rules_table.h"

#include <gtest/gtest.h>

#include "foundation/text_document.h"
#include "rules/magic_table.h"
#include "rules/rules_constants.h"

namespace {

Atom A(const char* text) {
    return AtomTable::Intern(text);
}

TextDocument Parse(std::initializer_list<const char*> lines) {
    SharedStringArray text(static_cast<int>(lines.size()));
    int i = 0;
    for (const char* line : lines)
        text[i++] = SharedString(line);
    TextDocument document;
    document.Parse(text, kCombineAppend);
    return document;
}

// The constants are process-wide: each test starts from their defaults and leaves
// them so.
class RulesTableTest : public ::testing::Test {
protected:
    void SetUp() override { TheRulesConstants = RulesConstants(); }
    void TearDown() override {
        TheRulesConstants = RulesConstants();
        RulesTable::Load(nullptr);
    }
};

TEST_F(RulesTableTest, WithoutTheRulesRecordTheBuiltInDefaultsStand) {
    RulesTable::Load(nullptr);
    EXPECT_FLOAT_EQ(DamageModifier, 0.5f);
    EXPECT_FLOAT_EQ(BashingStrength, 1.0f / 6.0f);
    EXPECT_FLOAT_EQ(DefaultMagicDuration, 30.0f);
    EXPECT_EQ(ClipBurglary, 6);
    EXPECT_FALSE(MayDropItems);
    EXPECT_FLOAT_EQ(PersistenceHealth, 1.0f / 450.0f);
    // The default curve maps a character level to a fifth of it, extended on
    // both ends.
    EXPECT_FLOAT_EQ(RulesTable::GameLevelFromCharacterLevel(7.5f), 1.5f);
    EXPECT_FLOAT_EQ(RulesTable::GameLevelFromCharacterLevel(-5.0f), -1.0f);
    EXPECT_FLOAT_EQ(RulesTable::CharacterLevelFromGameLevel(2.0f), 10.0f);
}

TEST_F(RulesTableTest, SectionsAreReadByNameAndMissingOnesKeepTheirValues) {
    RankSphere = 0.75f;  // a value of an earlier load
    TextDocument rules = Parse({
        "BEGIN rules Combat",
        "  INTEGER DodgeAgility = 1",
        "END",
        "BEGIN rules Character",
        "  FLOAT ClipBurglary = 7.9",
        "  INTEGER MayDropItems = 1",
        "  FLOAT DodgeModifier = 9",  // a key of another section is not seen
        "END",
        "BEGIN rules Level",
        "  FLOATS Game = 0 2 9",
        "  FLOATS Character = 0 10",
        "END",
    });
    RulesTable::Load(&rules);
    EXPECT_FLOAT_EQ(DodgeAgility, 1.0f);
    EXPECT_EQ(ClipBurglary, 7);
    EXPECT_TRUE(MayDropItems);
    EXPECT_FLOAT_EQ(DodgeModifier, 0.85f);
    EXPECT_FLOAT_EQ(RankSphere, 0.75f);  // no "Chargen" section
    EXPECT_EQ(RulesTable::GameLevels().Count(), 2);
    EXPECT_FLOAT_EQ(RulesTable::GameLevelFromCharacterLevel(5.0f), 1.0f);

    // A "Character" section without the flag turns it off again.
    TextDocument reload = Parse({"BEGIN rules Character", "  FLOAT HealthGrow = 1", "END"});
    RulesTable::Load(&reload);
    EXPECT_FALSE(MayDropItems);
    EXPECT_FLOAT_EQ(DodgeAgility, 1.0f);
}

TEST_F(RulesTableTest, ALevelCurveThatCannotBeEvaluatedGivesTheDefaultCurve) {
    for (const char* game : {"  FLOATS Game = 3", "  FLOATS Game = 1 1"}) {
        SCOPED_TRACE(game);
        TextDocument rules = Parse({"BEGIN rules Level", game, "  FLOATS Character = 0 10", "END"});
        RulesTable::Load(&rules);
        EXPECT_FLOAT_EQ(RulesTable::GameLevelFromCharacterLevel(10.0f), 2.0f);
        EXPECT_FLOAT_EQ(RulesTable::CharacterLevelFromGameLevel(1.0f), 5.0f);
    }
}

TEST(MagicTable, EntriesTakeTheirDefaultsAndTheFirstMatchWins) {
    TextDocument magic = Parse({
        "BEGIN magic MAGIC",
        "  ATOMS FilterBranch = MAGIC",
        "END",
        "BEGIN magic FIRE",
        "  ATOMS FilterEffect = damage n",
        "  FLOAT Duration = 4",
        "END",
        "BEGIN magic BURN",
        "  ATOMS FilterEffect = damage n",
        "  ATOM Branch = flames",
        "END",
        "BEGIN magic NAMED",
        "END",
    });
    MagicTable::Load(&magic);
    ASSERT_EQ(MagicTable::EntryCount(), 3);
    const MagicTableEntry& fire = MagicTable::FindByName(A("FIRE"));
    EXPECT_EQ(fire.Branch, A("FIRE"));
    EXPECT_EQ(fire.BranchSpawn, A("MAGIC"));
    EXPECT_FLOAT_EQ(fire.Duration, 4.0f);
    EXPECT_FLOAT_EQ(MagicTable::FindByName(A("BURN")).Duration, DefaultMagicDuration);

    MagicEffectWords words;
    words.delivery = A("wear");
    words.effect = A("damage");
    words.sign = A("n");
    words.key = A("MAGIC");
    EXPECT_EQ(MagicTable::FindMatch(words).name, A("FIRE"));
    words.sign = A("p");  // the sign letter must be listed too
    const MagicTableEntry& none = MagicTable::FindMatch(words);
    EXPECT_EQ(none.name, A("DEFAULT"));
    EXPECT_FLOAT_EQ(none.Duration, 15.0f);
    EXPECT_EQ(none.Icon, A("dam"));
    // An entry without filters is reachable by name only.
    EXPECT_EQ(MagicTable::FindByName(A("NAMED")).name, A("NAMED"));

    MagicTable::Load(nullptr);
    EXPECT_EQ(MagicTable::EntryCount(), 0);
}

}  // namespace
