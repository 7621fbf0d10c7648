#include "rules/rules_table.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/text_document.h"
#include "rules/magic_table.h"
#include "rules/rules_constants.h"
#include "testing/text_lines.h"

namespace {

using test_support::ParseLines;

Atom A(const char* text) {
    return AtomTable::Intern(text);
}

// A rules document of the fixtures, each block kept as a block of its own
// (a second block of the same name stays behind the first).
TextDocument Fixture(const char* name) {
    const std::string path = std::string(TESTDATA_DIR) + "/rules/" + name;
    TextDocument document;
    EXPECT_TRUE(document.LoadFile(path.c_str(), kCombineDuplicate)) << path;
    EXPECT_GT(document.GetBlockCount(), 0) << path;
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
    TextDocument rules = ParseLines({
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
    TextDocument reload = ParseLines({"BEGIN rules Character", "  FLOAT HealthGrow = 1", "END"});
    RulesTable::Load(&reload);
    EXPECT_FALSE(MayDropItems);
    EXPECT_FLOAT_EQ(DodgeAgility, 1.0f);
}

TEST_F(RulesTableTest, ALevelCurveThatCannotBeEvaluatedGivesTheDefaultCurve) {
    for (const char* game : {"  FLOATS Game = 3", "  FLOATS Game = 1 1"}) {
        SCOPED_TRACE(game);
        TextDocument rules =
            ParseLines({"BEGIN rules Level", game, "  FLOATS Character = 0 10", "END"});
        RulesTable::Load(&rules);
        EXPECT_FLOAT_EQ(RulesTable::GameLevelFromCharacterLevel(10.0f), 2.0f);
        EXPECT_FLOAT_EQ(RulesTable::CharacterLevelFromGameLevel(1.0f), 5.0f);
    }
}

TEST_F(RulesTableTest, AGameStartAndTwoReloadsFromDocuments) {
    TextDocument start = Fixture("start.hxm");
    RulesTable::Load(&start);
    // "Game" holds three points against two of "Character": both keep two.
    ASSERT_EQ(RulesTable::GameLevels().Count(), 2);
    ASSERT_EQ(RulesTable::CharacterLevels().Count(), 2);
    EXPECT_FLOAT_EQ(RulesTable::GameLevelFromCharacterLevel(5.0f), 1.0f);
    EXPECT_FLOAT_EQ(RulesTable::CharacterLevelFromGameLevel(3.0f), 15.0f);
    EXPECT_FLOAT_EQ(DodgeAgility, 1.0f);  // an integer entry
    EXPECT_EQ(ClipBurglary, 7);           // a float entry, truncated
    EXPECT_TRUE(MayDropItems);
    EXPECT_FLOAT_EQ(DodgeModifier, 0.85f);  // stands in "Character", not its own section
    EXPECT_FLOAT_EQ(SoakLimit, 7.0f);       // the first "Combat" block only
    EXPECT_FLOAT_EQ(ClipDodge, 0.01f);
    EXPECT_FLOAT_EQ(RankSphere, 0.75f);
    EXPECT_FLOAT_EQ(FluidityAgility, 0.4f);

    // No "Character" and no "Chargen" block: their constants stay as loaded,
    // the flag included. "Game" alone gives the default curve.
    TextDocument noCharacter = Fixture("reload_no_character.hxm");
    RulesTable::Load(&noCharacter);
    EXPECT_TRUE(MayDropItems);
    EXPECT_EQ(ClipBurglary, 7);
    EXPECT_FLOAT_EQ(RankSphere, 0.75f);
    EXPECT_FLOAT_EQ(FluidityAgility, 0.6f);
    EXPECT_FLOAT_EQ(DodgeAgility, 1.0f);
    EXPECT_FLOAT_EQ(RulesTable::GameLevelFromCharacterLevel(7.5f), 1.5f);
    EXPECT_FLOAT_EQ(RulesTable::GameLevelFromCharacterLevel(-5.0f), -1.0f);

    // A "Character" block without the flag turns it off; its other keys stay.
    TextDocument withoutFlag = Fixture("reload_character_without_flag.hxm");
    RulesTable::Load(&withoutFlag);
    EXPECT_FALSE(MayDropItems);
    EXPECT_EQ(ClipBurglary, 7);
    EXPECT_FLOAT_EQ(HealthGrow, 0.1f);
    // The one-point curve was refused.
    EXPECT_EQ(RulesTable::CharacterLevels().Count(), 2);
    EXPECT_FLOAT_EQ(RulesTable::GameLevelFromCharacterLevel(10.0f), 2.0f);
}

TEST_F(RulesTableTest, LevelCurvesWithoutASlopeOrWithInfinitePointsAreRefused) {
    for (const char* name : {"level_equal_x.hxm", "level_infinite.hxm"}) {
        SCOPED_TRACE(name);
        TextDocument rules = Fixture(name);
        RulesTable::Load(&rules);
        ASSERT_EQ(RulesTable::CharacterLevels().Count(), 2);
        EXPECT_FLOAT_EQ(RulesTable::CharacterLevels()[1], 5.0f);
        EXPECT_FLOAT_EQ(RulesTable::GameLevels()[1], 1.0f);
        // Every level maps to a finite level on the default curve.
        for (float level : {-5.0f, 0.0f, 5.0f, 7.5f, 1000.0f}) {
            EXPECT_FLOAT_EQ(RulesTable::GameLevelFromCharacterLevel(level), level / 5.0f);
            EXPECT_FLOAT_EQ(RulesTable::CharacterLevelFromGameLevel(level), level * 5.0f);
        }
    }
}

TEST(InterpolateCurve, EndsExtendTheirSegmentsAndFlatSegmentsDoNotDivide) {
    auto list = [](std::initializer_list<float> values) {
        FloatArray points(static_cast<int>(values.size()));
        int i = 0;
        for (float value : values)
            points[i++] = value;
        return points;
    };
    const struct {
        const char* what;
        FloatArray xs, ys;
        float x, y;
    } rows[] = {
        {"inside the second segment", list({0, 1, 3}), list({0, 10, 30}), 2.0f, 20.0f},
        {"at a point", list({0, 1, 3}), list({0, 10, 40}), 1.0f, 10.0f},
        {"left of the first", list({0, 1, 3}), list({0, 10, 30}), -1.0f, -10.0f},
        {"right of the last", list({0, 1, 3}), list({0, 10, 40}), 4.0f, 55.0f},
        {"a segment without width", list({2, 2}), list({7, 9}), 5.0f, 7.0f},
        {"one point", list({2}), list({7}), 5.0f, 7.0f},
        {"no points", list({}), list({}), 5.0f, 0.0f},
    };
    for (const auto& row : rows)
        EXPECT_FLOAT_EQ(InterpolateCurve(row.xs, row.ys, row.x), row.y) << row.what;
}

TEST(MagicTable, EntriesTakeTheirDefaultsAndTheFirstMatchWins) {
    TextDocument magic = ParseLines({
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
