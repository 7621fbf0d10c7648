// The demo hero's statistics once it has entered the world: computed from the
// spheres, aspects and resistances of its record, read back through the
// record's properties as scripts and panels read them.

#include <gtest/gtest.h>

#include "database/db_character.h"
#include "database/record_body.h"
#include "shell/game/tests/demo_game.h"

namespace {

class DemoHeroStats : public GameTest {};

TEST_F(DemoHeroStats, TheHerosStatisticsComeFromItsSpheresWhenItEntersTheWorld) {
    StartRunning();
    DbPlayer* hero = Player();
    ASSERT_NE(hero, nullptr);
    // Spheres 15 / 20 / 15 (terran, lunar, solar), aspects 20 corporeal and 10
    // spiritual, over the affinity 10.
    const struct {
        const char* name;
        float value;
    } rows[] = {
        {"Strength", 30.0f},
        {"Agility", 40.0f},
        {"HealthMax", 30.0f},
        {"Willpower", 15.0f},
        {"Intelligence", 20.0f},
        {"ConcentrationMax", 15.0f},
        {"SLunar", 20.0f},
        {"Perception", 100.0f},
        {"SpeedMove", 1.04f},
        // ((50 x 30) x 0.01 + 15 x 0.1) x 0.01 x 6
        {"Level", 0.99f},
    };
    for (const auto& row : rows) {
        EXPECT_NEAR(GetFloatProperty(hero, AtomTable::Intern(row.name)), row.value, 1e-4f)
            << row.name;
    }
}

TEST_F(DemoHeroStats, TheHeroLivesThroughItsFramesWithItsPoolsFull) {
    StartRunning();
    Frames(20);
    DbPlayer* hero = Player();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->IsDead, 0);
    EXPECT_FLOAT_EQ(hero->Health, 100.0f);
    EXPECT_FLOAT_EQ(hero->StaminaLimit, 100.0f);
}

}  // namespace
