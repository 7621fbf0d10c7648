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

}  // namespace
