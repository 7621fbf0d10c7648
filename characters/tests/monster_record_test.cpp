/*
 * Checks what sets monsters apart from other characters: whom they side with, what they can reach,
 * when they count as the player's, and what their death and resurrection cost. These answers hang
 * on two pointers that the tests rewire, Controller for whom the monster serves and Home for the
 * gem that holds it. The fixture makes one set of records per test, so tests that loop over rows
 * reset the fields a previous row has changed.
 */
#include "characters/monster_record.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <string>

#include "characters/character_attitude.h"
#include "characters/character_belongings.h"
#include "characters/character_death.h"
#include "characters/tests/character_fixture.h"
#include "rules/rules_constants.h"
#include "rules/skill_formulas.h"

namespace {

class MonsterTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        ASSERT_TRUE(test_support::DefineTemplates({{"CHA_BEAR", "monster"}}));
        hero_ = Record<DbPlayer>("CHA_HERO");
        guard_ = Record<DbCharacter>("CHA_GUARD");
        wolf_ = Record<DbMonster>("CHA_WOLF");
        bear_ = Record<DbMonster>("CHA_BEAR");
        gem_ = Record("ITM_Gem");
        // An assertion, because the tests use these pointers without checking them.
        ASSERT_TRUE(hero_ && guard_ && wolf_ && bear_ && gem_);
    }

    // The map is built on each call, since the pointers are only filled in by SetUp. An unknown
    // name makes at() throw, so a misspelt row fails instead of yielding null.
    DbCharacter* ByName(const std::string& name) {
        const std::map<std::string, DbCharacter*> all = {
            {"hero", hero_}, {"guard", guard_}, {"wolf", wolf_}, {"bear", bear_}};
        return all.at(name);
    }

    DbPlayer* hero_ = nullptr;
    DbCharacter* guard_ = nullptr;
    DbMonster* wolf_ = nullptr;
    DbMonster* bear_ = nullptr;
    DbObject* gem_ = nullptr;
};

// An attitude runs from -1, friendly, through 0 to 1, hostile. An empty guardRole leaves the guard
// without a role.
struct AttitudeRow {
    const char* self;
    const char* other;
    bool bearServesHero;
    const char* guardRole;
    float attitude;
};

TEST_F(MonsterTest, AMonsterSidesWithItsControllerOrWithFreeMonstersOnly) {
    const AttitudeRow rows[] = {
        // A free monster: hostile to the player, to plain characters and to
        // controlled monsters, friendly to other free monsters.
        {"wolf", "hero", false, "", 1.0f},
        {"wolf", "guard", false, "", 1.0f},
        {"wolf", "bear", false, "", -1.0f},
        {"wolf", "bear", true, "", 1.0f},
        // Controlled by the player: friendly to it; the player's hostility
        // toward a third when positive, else the third's toward the player.
        {"bear", "hero", true, "", -1.0f},
        {"bear", "guard", true, "enemy", 1.0f},
        {"bear", "guard", true, "ally", -1.0f},
        {"bear", "guard", true, "", 0.0f},
        {"bear", "wolf", true, "", 1.0f},
        // The player takes the monster's hostility toward it.
        {"hero", "wolf", false, "", 1.0f},
        {"hero", "bear", true, "", -1.0f},
    };
    for (const AttitudeRow& row : rows) {
        SCOPED_TRACE(std::string(row.self) + " toward " + row.other + " role " + row.guardRole);
        // Both fields are written for every row, also to clear them, because the bear and the
        // guard carry over from the row before.
        bear_->Controller = row.bearServesHero ? hero_ : nullptr;
        guard_->Role = *row.guardRole ? A(row.guardRole) : Atom();
        EXPECT_FLOAT_EQ(GetAttitude(*ByName(row.self), *ByName(row.other)), row.attitude);
    }
}

// Each monster's attitude leads to its controller's, so this loop would never end without a limit.
// The test fixes only the range of the answer, as the value at the cut-off has no meaning of its
// own.
TEST_F(MonsterTest, ControllersInALoopStopAtTheDepthLimit) {
    wolf_->Controller = bear_;
    bear_->Controller = wolf_;
    for (DbCharacter* other : {static_cast<DbCharacter*>(hero_), guard_}) {
        const float attitude = GetAttitude(*wolf_, *other);
        EXPECT_GE(attitude, -1.0f);
        EXPECT_LE(attitude, 1.0f);
    }
    // The cut-off ends with the question: the next one is answered in full.
    wolf_->Controller = nullptr;
    EXPECT_FLOAT_EQ(GetAttitude(*wolf_, *hero_), 1.0f);
}

TEST_F(MonsterTest, AMonsterReachesItsControllerAndGemAnywhere) {
    // Before the pointers are set neither is reachable, so the later successes come from
    // Controller and Home alone.
    EXPECT_FALSE(CharacterBelongings::CanTake(*wolf_, hero_));
    EXPECT_FALSE(CharacterBelongings::CanTake(*wolf_, gem_));
    wolf_->Controller = hero_;
    wolf_->Home = gem_;
    // Neither stands in the wolf's location (it has none).
    EXPECT_TRUE(CharacterBelongings::CanTake(*wolf_, hero_));
    EXPECT_TRUE(CharacterBelongings::CanTake(*wolf_, gem_));
    EXPECT_FALSE(CharacterBelongings::CanTake(*wolf_, guard_));
    EXPECT_FALSE(CharacterBelongings::CanTake(*wolf_, nullptr));
    // Only a monster: a plain character with the same pointers reaches neither.
    EXPECT_FALSE(MonsterRecord::ReachesOwnHolder(*guard_, hero_));
}

TEST_F(MonsterTest, AMonsterHeldInAGemIsOnThePlayersSide) {
    EXPECT_FALSE(CharacterBelongings::IsPlayerSide(*wolf_));
    // Home counts only when it is a gem; a character there does not put the wolf on the player's
    // side.
    wolf_->Home = guard_;  // not a gem
    EXPECT_FALSE(CharacterBelongings::IsPlayerSide(*wolf_));
    wolf_->Home = gem_;
    EXPECT_TRUE(CharacterBelongings::IsPlayerSide(*wolf_));
    wolf_->Home = nullptr;
    // With Home empty again, IsBuilding is enough by itself.
    wolf_->IsBuilding = 1;
    EXPECT_TRUE(CharacterBelongings::IsPlayerSide(*wolf_));
    EXPECT_TRUE(CharacterBelongings::IsPlayerSide(*hero_));
    EXPECT_FALSE(CharacterBelongings::IsPlayerSide(*guard_));
}

// The count is set only when Controller is a character and Home is a gem; either one alone leaves
// it at 0. At level 3 and a cost of 25 per level it is 3 x 25 = 75.
TEST_F(MonsterTest, AGemHeldMonsterThatDiesGetsAResurrectionCount) {
    struct Row {
        const char* what;
        DbObject* controller;
        DbObject* home;
        int32_t resurrection;
    };
    const Row rows[] = {
        {"held in a gem for the hero", hero_, gem_, 75},
        {"free", nullptr, nullptr, 0},
        {"controlled, no gem", hero_, nullptr, 0},
        {"in a gem, no controller", nullptr, gem_, 0},
        {"controller that is no character", gem_, gem_, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        wolf_->Controller = row.controller;
        wolf_->Home = row.home;
        wolf_->Level = 3.0f;
        // Count and death flag are cleared so that each row sees a fresh death and not the 75 of
        // the first row.
        wolf_->Resurrection = 0;
        wolf_->IsDead = 0;
        Die(*wolf_, Atom());
        EXPECT_EQ(wolf_->IsDead, 1);
        EXPECT_EQ(wolf_->Resurrection, row.resurrection);
    }
}

TEST_F(MonsterTest, TheResurrectionCostIsTheLevelTimesTheRulesCost) {
    wolf_->Level = 2.9f;
    EXPECT_EQ(GetResurrectionCost(*wolf_), 72);  // 72.5 truncated
    // The cost per level is read at the time of the call, so the new value applies at once: -1.5 x
    // 10 = -15. A product too large for the integer is held at its maximum, and a level that is
    // not a number costs 0.
    LevelCostResurrection = 10.0f;
    wolf_->Level = -1.5f;
    EXPECT_EQ(GetResurrectionCost(*wolf_), -15);
    wolf_->Level = 1e30f;
    EXPECT_EQ(GetResurrectionCost(*wolf_), INT32_MAX);
    wolf_->Level = std::nanf("");
    EXPECT_EQ(GetResurrectionCost(*wolf_), 0);
}

}  // namespace
