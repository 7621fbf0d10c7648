// A strike in the demo yard: Hobb's combat brain builds a strike with its
// request builder, his own action queue takes it and his model plays the
// strike animation over frames, holding its tracks until it has ended. The
// same strike run as a request (the strike ability's Perform) keeps the
// animation as its visual and finishes once the animation has stopped.

// The engine's socket handles are read as EngineSocketHandle here, apart from
// the model definitions' sockets.
#define ModelSocket EngineSocketHandle
#include "shell/game/tests/demo_game.h"
#undef ModelSocket

#include <cmath>

#include "characters/brain_world.h"
#include "characters/combat_brain.h"
#include "characters/strike_resolution.h"
#include "database/db_action.h"
#include "database/db_ops.h"
#include "world/character_proxy.h"

namespace {

class DemoStrike : public GameTest {
protected:
    // Hobb in the running yard, his walk over, with one fighting-school move
    // that plays the model's "strike" animation.
    void Begin() {
        StartRunning();
        DbObject* record = DbFindObject(AtomTable::Intern("CHA_01_Hobb"), 0);
        ASSERT_NE(record, nullptr);
        hobb_ = static_cast<DbCharacter*>(record);
        proxy_ = dynamic_cast<CharacterProxy*>(record->GetProxy());
        ASSERT_NE(proxy_, nullptr);
        for (int i = 0; i < 60 && proxy_->Count() > 0; ++i)
            Frames(1);
        ASSERT_EQ(proxy_->Count(), 0) << "his walk has ended";

        brain_ = &GetCombatBrain(*hobb_);
        SchoolMove move;
        move.name = AtomTable::Intern("strike");
        move.enabled = 1;
        move.StaminaBurn = 0.0f;
        SchoolHand& hand = brain_->schools[0].hands[0];
        hand.guard = AtomTable::Intern("idle");
        *hand.moves.AppendOne() = move;
        hand.available = 1;
        brain_->schoolSlot = 0;
        brain_->schoolHand = 0;
        brain_->schoolMove = 0;
    }

    // Whether any of the queue's tracks is held by the node.
    bool HoldsTrack(const PipeAction* node) const {
        for (int32_t i = 0; i < proxy_->Queue().TrackCount(); ++i) {
            if (proxy_->Queue().TrackAt(i).owner == node) return true;
        }
        return false;
    }

    DbCharacter* hobb_ = nullptr;
    CharacterProxy* proxy_ = nullptr;
    CombatBrain* brain_ = nullptr;
};

TEST_F(DemoStrike, ABuiltStrikePlaysOnTheActionQueueAndFreesItsTracks) {
    Begin();
    ASSERT_NE(brain_, nullptr);
    HitOutcome hit;
    hit.Speed = 1.0f;
    PipeAction* strike = brain_->RequestStrike(hit);
    ASSERT_NE(strike, nullptr) << "the empty queue takes the strike";
    strike->AddRef();  // read after the queue lets it go
    EXPECT_EQ(brain_->runningPriority, kPriorityStrike);
    EXPECT_EQ(brain_->strikeCount, 1);
    ASSERT_EQ(proxy_->Count(), 1);
    EXPECT_EQ(proxy_->RootAt(0), strike);
    EXPECT_TRUE(strike->started);
    ASSERT_TRUE(HoldsTrack(strike));
    EXPECT_EQ(proxy_->Queue().TrackAt(0).link.Animation(), AtomTable::Intern("strike"));
    EXPECT_TRUE(proxy_->Queue().TrackAt(0).link.IsActive());

    // A move while the strike runs is refused.
    EXPECT_EQ(brain_->RequestMove(AtomTable::Intern("F")), nullptr);
    EXPECT_EQ(proxy_->Count(), 1);

    // The 0.9 s animation holds its tracks for a few frames, then lets go.
    Frames(3);
    EXPECT_TRUE(HoldsTrack(strike));
    EXPECT_FALSE(strike->done);
    int frames = 3;
    while (frames < 40 && HoldsTrack(strike)) {
        Frames(1);
        ++frames;
    }
    EXPECT_FALSE(HoldsTrack(strike));
    EXPECT_GE(frames, 8);
    EXPECT_LT(frames, 40);
    EXPECT_TRUE(strike->done);
    EXPECT_TRUE(strike->succeeded);
    EXPECT_EQ(proxy_->Count(), 0);
    strike->Release();

    // With the queue empty again, the next submission is taken.
    PipeAction* step = brain_->RequestMove(AtomTable::Intern("F"));
    EXPECT_NE(step, nullptr);
    EXPECT_EQ(brain_->runningPriority, kPriorityMove);
}

TEST_F(DemoStrike, AStrikeRequestFinishesWhenItsAnimationHasStopped) {
    Begin();
    ASSERT_NE(brain_, nullptr);
    DbObject* hero = DbFindObject(AtomTable::Intern("CHA_00_Edrith"), 0);
    ASSERT_NE(hero, nullptr);
    DbStrike blade;
    blade.SetId(AtomTable::Intern("STR_DemoBlade"));
    ActionRequest request;
    request.action = &blade;
    request.target = hero;

    StrikeResolution::Perform(blade, *hobb_, request);
    ASSERT_NE(request.visual, nullptr) << "the strike animation shows the request";
    EXPECT_LT(request.progress, 100.0f);
    EXPECT_EQ(proxy_->RootAt(0), request.visual);
    EXPECT_EQ(brain_->strike.Target, hero);
    EXPECT_GE(request.visual->References(), 2) << "held by the queue and the request";

    int frames = 0;
    while (frames < 40 && request.progress < 100.0f) {
        Frames(1);
        ++frames;
        StrikeResolution::Perform(blade, *hobb_, request);
    }
    EXPECT_GE(frames, 8);
    EXPECT_FLOAT_EQ(request.progress, 100.0f);
    EXPECT_EQ(request.routineRunning, 1) << "the animation ran to its end";
    EXPECT_EQ(request.visual, nullptr);
    EXPECT_EQ(proxy_->Count(), 0);
}

// A blow that meets Hobb's defence cuts short the defend move whose animation
// has reached its "defended" mark; without a running defend nothing is cut.
TEST_F(DemoStrike, ABlowEndsTheDefenceThatReachedItsMark) {
    Begin();
    ASSERT_NE(brain_, nullptr);
    EXPECT_FALSE(brain_->EndDefence()) << "not defending";

    PipeAction* defend = brain_->RequestDefend(AtomTable::Intern("strike"), 1.0f);
    ASSERT_NE(defend, nullptr);
    EXPECT_EQ(brain_->runningPriority, kPriorityDefend);
    EXPECT_FALSE(brain_->EndDefence()) << "its animation has not reached the mark";
    *defend->acts.AppendOne() = AtomTable::Intern("rest");
    *defend->acts.AppendOne() = AtomTable::Intern("defended");
    EXPECT_TRUE(brain_->EndDefence());
    EXPECT_EQ(defend->acts.Count(), 0) << "its marks are dropped";
}

// Places on world objects: a character's world object offers the sockets of
// its model (the hero's sword hand); a location offers none.
TEST_F(DemoStrike, APlaceIsASocketOfACharactersModel) {
    Begin();
    auto* hero = dynamic_cast<CharacterProxy*>(
        DbFindObject(AtomTable::Intern("CHA_00_Edrith"), 0)->GetProxy());
    ASSERT_NE(hero, nullptr);
    const Atom socket = AtomTable::Intern("socket");
    Vec3 position(1.0f, 2.0f, 3.0f);
    Vec3 orientation(4.0f, 5.0f, 6.0f);
    BrainWorld& places = BrainWorld::Game();
    ASSERT_TRUE(
        places.SelectPlace(hero, socket, AtomTable::Intern("weapon"), 0, position, orientation));
    // The right hand, about 150 units up, within an arm's reach of him.
    const Vec3 at = hero->position;
    EXPECT_GT(position.y, at.y + 100.0f);
    EXPECT_LT(std::fabs(position.x - at.x) + std::fabs(position.z - at.z), 120.0f);

    struct Case {
        const char* what;
        PlacedProxy* object;
        const char* kind;
        const char* name;
    } const cases[] = {
        {"a socket the model lacks", hero, "socket", "tail"},
        {"another kind of place", hero, "spot", "weapon"},
        {"a model without sockets", proxy_, "socket", "weapon"},
        {"the location", hero->GetLocation(), "socket", "weapon"},
        {"no object", nullptr, "socket", "weapon"},
    };
    for (const Case& c : cases) {
        position = Vec3(1.0f, 2.0f, 3.0f);
        orientation = Vec3(4.0f, 5.0f, 6.0f);
        EXPECT_FALSE(places.SelectPlace(c.object, AtomTable::Intern(c.kind),
                                        AtomTable::Intern(c.name), 0, position, orientation))
            << c.what;
        EXPECT_EQ(position.x, 0.0f) << c.what;
        EXPECT_EQ(orientation.y, 0.0f) << c.what;
    }
}

}  // namespace
