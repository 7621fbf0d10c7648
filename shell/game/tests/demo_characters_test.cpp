// The demo yard's characters: the hero and Hobb stand in the yard with their
// world objects; Hobb's model plays "idle" on its channels and, sent by his
// script, walks a few steps that his walk animation carries him, over frames,
// then stands again.

// The engine's socket handles are read as EngineSocketHandle here, apart from
// the model definitions' sockets.
#define ModelSocket EngineSocketHandle
#include "shell/game/tests/demo_game.h"
#undef ModelSocket

#include <cmath>

#include "database/db_ops.h"
#include "world/character_proxy.h"

namespace {

class DemoCharacters : public GameTest {
protected:
    static CharacterProxy* Character(const char* id) {
        DbObject* record = DbFindObject(AtomTable::Intern(id), 0);
        return record != nullptr ? dynamic_cast<CharacterProxy*>(record->GetProxy()) : nullptr;
    }
    static float Distance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }
};

TEST_F(DemoCharacters, HobbIdlesAndWalksAFewStepsOverFrames) {
    StartRunning();
    CharacterProxy* hero = Character("CHA_00_Edrith");
    ASSERT_NE(hero, nullptr) << "the hero has a world object";
    EXPECT_FALSE(hero->IsHidden());

    CharacterProxy* hobb = Character("CHA_01_Hobb");
    ASSERT_NE(hobb, nullptr);
    ASSERT_FALSE(hobb->IsHidden());
    ASSERT_NE(hobb->Model().Instance(), nullptr) << "the instance of Models/Cha/hobb.ltb";
    ASSERT_NE(hobb->Model().Channels(), nullptr);
    EXPECT_EQ(hobb->Model().Channels()->Count(), 3) << "ALL, upper and lower";
    EXPECT_STREQ(hobb->Model().Channels()->BaseDescription().animation.Text(), "idle");
    EXPECT_EQ(hobb->Actor().GroupCount(), 3);

    const Vec3 home(-80.0f, 0.0f, 40.0f);
    std::vector<float> walked;
    for (int i = 0; i < 40; ++i) {
        Frames(1);
        walked.push_back(Distance(hobb->Model().GetPosition(), home));
    }
    // He leaves his place, keeps going for a while and stops again.
    EXPECT_GT(walked[5], 0.0f);
    EXPECT_GT(walked[12], walked[5]);
    EXPECT_EQ(walked[39], walked[30]);
    EXPECT_GT(walked[39], 40.0f);
    EXPECT_LT(walked[39], 120.0f);
    EXPECT_EQ(hobb->Count(), 0) << "the walk has ended";
    EXPECT_FLOAT_EQ(hobb->position.x, hobb->Model().GetPosition().x);
}

}  // namespace
