// The grey wolf of the demo yard: twenty seconds after the yard is shown it
// trots in from the fields, notices the hero and goes for him. Both fight with
// their combat brains: the fighting schools of the game's combat document,
// their actors' strike animations on their action queues, the strikes'
// rolls. The client hears it through the characters' scripts.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "characters/brain_tick.h"
#include "characters/combat_brain.h"
#include "characters/interaction_requests.h"
#include "database/db_character.h"
#include "database/db_logic.h"
#include "database/db_ops.h"
#include "foundation/random.h"
#include "platform/client/blob_decoders.h"
#include "shell/game/tests/demo_game.h"
#include "world/placed_proxy.h"

namespace {

using platform::client::Received;

DbCharacter* Character(const char* id) {
    return dynamic_cast<DbCharacter*>(DbFindObject(AtomTable::Intern(id), 0));
}

PlacedProxy* Body(DbCharacter* character) {
    return character ? dynamic_cast<PlacedProxy*>(character->GetProxy()) : nullptr;
}

class DemoWolf : public GameTest {
protected:
    // The running yard with the hero and the wolf, still out in the fields.
    // Hobb keeps out of the way: without his errand the wolf is not sent off
    // into Whisperwood and the hero stays in the yard.
    void Begin() {
        StartRunning();
        hero_ = Character("CHA_00_Edrith");
        wolf_ = Character("CHA_02_Wolf");
        ASSERT_NE(hero_, nullptr);
        ASSERT_NE(wolf_, nullptr);
        ASSERT_NE(Body(wolf_), nullptr) << "the wolf is shown with the yard";
        DbCharacter* hobb = Character("CHA_01_Hobb");
        ASSERT_NE(hobb, nullptr);
        auto* errand =
            dynamic_cast<DbEvent*>(DbFindObject(AtomTable::Intern("EVT_Hobb_Errand"), 0));
        ASSERT_TRUE(errand == nullptr || errand->TriggeredCount == 0) << "no errand given yet";
        hobb->ShowProxy(false);
    }

    // Runs frames until the wolf or the hero is dead (at most n); what the
    // scripts printed on the way.
    std::vector<std::string> FightFor(int n) {
        std::vector<std::string> lines;
        for (int i = 0; i < n && hero_->IsDead == 0 && wolf_->IsDead == 0; ++i) {
            for (const std::string& line : Printed(Frames(1)))
                lines.push_back(line);
        }
        return lines;
    }

    DbCharacter* hero_ = nullptr;
    DbCharacter* wolf_ = nullptr;
};

TEST_F(DemoWolf, ComesInGoesForTheHeroAndFallsUnderHisBlows) {
    Begin();
    SeedRandom(11);
    const std::vector<std::string> early = FightFor(150);
    EXPECT_FALSE(Has(early, "a wolf comes into the yard ")) << "it waits twenty seconds";
    EXPECT_EQ(GetCombatBrain(*wolf_).inCombat, 0);

    const std::vector<std::string> lines = FightFor(600);
    EXPECT_TRUE(Has(lines, "a wolf comes into the yard "));
    EXPECT_TRUE(Has(lines, "the wolf bares its teeth ")) << "it went for the hero";
    EXPECT_TRUE(Has(lines, "Edrith strikes home "));
    EXPECT_TRUE(Has(lines, "the wolf is struck "));
    ASSERT_EQ(wolf_->IsDead, 1);
    EXPECT_EQ(hero_->IsDead, 0);
    EXPECT_TRUE(Has(lines, "the wolf falls dead "));
    EXPECT_TRUE(Has(lines, "Edrith slays his foe ")) << "the killer hears ON Kill";
    // The dead leave combat; the hero's foe is gone.
    Frames(2);
    EXPECT_EQ(GetCombatBrain(*wolf_).inCombat, 0);
    EXPECT_EQ(hero_->Enemy, nullptr);
}

// The hero does not strike by himself here: every blow is a strike request
// built for the hero's fighting-school move and put on his action queue, which
// his brain takes up when it is idle.
TEST_F(DemoWolf, TheHerosQueuedStrikesKillTheWolf) {
    Begin();
    SeedRandom(5);
    hero_->LockAI |= kLockAITryStrike;
    // The wolf is brought to the hero at once.
    PlacedProxy* hero = Body(hero_);
    PlacedProxy* wolf = Body(wolf_);
    ASSERT_NE(hero, nullptr);
    wolf->position = Vec3(hero->position.x, hero->position.y, hero->position.z + 60.0f);
    wolf->ApplyPlacement();

    std::vector<std::string> lines;
    int queued = 0;
    for (int i = 0; i < 600 && wolf_->IsDead == 0 && hero_->IsDead == 0; ++i) {
        CombatBrain& brain = GetCombatBrain(*hero_);
        if (brain.inCombat != 0 && brain.current.IsEmpty() &&
            CharacterActionQueue::Count(*hero_) == 0) {
            const ActionRequest strike = InteractionRequests::MakeStrikeRequest(*hero_, wolf_);
            ASSERT_NE(strike.action, nullptr) << "the hero's brain has a current move";
            EXPECT_EQ(strike.action->GetKind(), AtomTable::Intern("strike"));
            EXPECT_EQ(strike.target, wolf_);
            if (CharacterActionQueue::QueueAction(*hero_, strike)) ++queued;
        }
        for (const std::string& line : Printed(Frames(1)))
            lines.push_back(line);
    }
    EXPECT_GT(queued, 0);
    ASSERT_EQ(wolf_->IsDead, 1) << queued << " strikes queued";
    EXPECT_TRUE(Has(lines, "Edrith strikes home "));
    EXPECT_TRUE(Has(lines, "the wolf falls dead "));
    EXPECT_TRUE(Has(lines, "Edrith slays his foe "));
}

// A duel from a seed: the same seed gives the same fight, line for line and
// tick for tick.
class DemoDuel : public DemoWolf {
protected:
    // One fight of the hero and the wolf, brought face to face, for 2000
    // ticks from the seed; the log of what the client heard and of both
    // fighters' health after every tick.
    std::string Duel(uint32_t seed) {
        // The game is made afresh from the seed: the rolls of the hero's
        // things too.
        TearDown();
        SeedRandom(seed);
        SetUp();
        Begin();
        if (HasFatalFailure()) return "";
        PlacedProxy* hero = Body(hero_);
        PlacedProxy* wolf = Body(wolf_);
        wolf->position = Vec3(hero->position.x, hero->position.y, hero->position.z + 150.0f);
        wolf->ApplyPlacement();

        std::string log;
        char line[96];
        for (int tick = 0; tick < 2000; ++tick) {
            for (const std::string& text : Printed(Frames(1)))
                log += std::to_string(tick) + " " + text + "\n";
            std::snprintf(line, sizeof line, "%d hero %.3f wolf %.3f\n", tick, hero_->Health,
                          wolf_->Health);
            log += line;
        }
        return log;
    }
};

TEST_F(DemoDuel, TheSameSeedGivesTheSameFightAndOneFighterDies) {
    const std::string first = Duel(2026);
    ASSERT_FALSE(HasFatalFailure());
    const int dead = hero_->IsDead + wolf_->IsDead;
    EXPECT_EQ(dead, 1) << "exactly one of them dies";
    const bool heroWon = wolf_->IsDead != 0;
    EXPECT_NE(first.find(heroWon ? "Edrith slays his foe" : "the wolf has killed its prey"),
              std::string::npos)
        << "the killer hears ON Kill";

    const std::string second = Duel(2026);
    // Where the two logs part, when they do.
    const size_t at =
        std::mismatch(first.begin(), first.end(), second.begin(), second.end()).first -
        first.begin();
    EXPECT_TRUE(second == first) << "the logs part at: " << first.substr(at, 80) << " | "
                                 << second.substr(at, 80);
}

}  // namespace
