/*
 * Checks how sequence players turn elapsed time into frames and how the manager shares sequences
 * among them. Most tests get a player from the fixture, set direction, play mode and frame, then
 * call Update and read back the frame, the time left over and the playing state. At the default
 * rate of 10 a frame lasts 0.1 seconds, which is what the expected numbers rest on. The last test
 * works through the manager alone and follows what happens to players when a sequence or another
 * player goes away.
 */
#include "scene/sequence.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// A manager with one sequence of the given frame count; the players are its own.
class SequenceTest : public ::testing::Test {
protected:
    // Asks for the name "anim" on every call, so a later call with another frame count also
    // changes the sequence that earlier players of the same test use. Finish checking one player
    // before making the next with a different count.
    WSequencePlayer* Player(int32_t frames, float rate = 10.0f) {
        WSequence* sequence = manager_.FindOrCreate("anim");
        sequence->SetFrameCount(frames);
        WSequencePlayer* player = manager_.CreatePlayer(sequence);
        player->SetRate(rate);
        return player;
    }

    ASequenceMng manager_;
};

TEST_F(SequenceTest, FramesAdvanceOnlyWhenTheTimeExceedsTheFrameTime) {
    WSequencePlayer* player = Player(8);
    player->Play(false);
    player->Update(0.1f);
    EXPECT_EQ(player->GetFrame(), 0);
    player->Update(0.05f);
    EXPECT_EQ(player->GetFrame(), 1);
    EXPECT_NEAR(player->Time(), 0.05f, 1e-5f);
    EXPECT_TRUE(player->IsPlaying());
}

TEST_F(SequenceTest, PlayersStepLoopAndStopAtTheEnds) {
    struct Case {
        const char* name;
        int32_t direction;
        bool loop;
        int32_t startFrame;
        float seconds;
        int32_t frame;
        bool playing;
        float timeLeft;
    };
    // With four frames, 0.25 seconds pays for two steps: forwards 3, 0, 1 and backwards 0, 3, 2,
    // each with 0.05 left. In the long case 4.15 seconds is 41 steps, and 41 modulo 4 is frame 1.
    // A player that stops ends one place outside the range, at 4 or -1, and drops its remaining
    // time.
    const Case cases[] = {
        {"loop forwards past the end", 1, true, 3, 0.25f, 1, true, 0.05f},
        {"loop backwards past the start", -1, true, 0, 0.25f, 2, true, 0.05f},
        {"forwards stops beyond the last", 1, false, 3, 0.15f, 4, false, 0.0f},
        {"backwards stops at -1", -1, false, 0, 0.15f, -1, false, 0.0f},
        {"forwards within the frames", 1, false, 0, 0.35f, 3, true, 0.05f},
        {"many loops in one step", 1, true, 0, 4.15f, 1, true, 0.05f},
    };
    for (const Case& c : cases) {
        WSequencePlayer* player = Player(4);
        player->SetDirection(c.direction);
        player->Play(c.loop);
        // Has to follow Play, which picks a start frame of its own: backwards it begins at the
        // last one.
        player->SetFrame(c.startFrame);
        player->Update(c.seconds);
        EXPECT_EQ(player->GetFrame(), c.frame) << c.name;
        EXPECT_EQ(player->IsPlaying(), c.playing) << c.name;
        EXPECT_NEAR(player->Time(), c.timeLeft, 1e-4f) << c.name;
        manager_.RemovePlayer(player, true);
    }
}

TEST_F(SequenceTest, DirectionRateAndFrameSettersKeepTheirRanges) {
    WSequencePlayer* player = Player(4);
    // Only -1 is shown to mean backwards; 5, 0 and even -7 all give 1.
    for (int32_t direction : {5, 0, -7, 1}) {
        player->SetDirection(direction);
        EXPECT_EQ(player->GetDirection(), 1) << direction;
    }
    player->SetDirection(-1);
    EXPECT_EQ(player->GetDirection(), -1);
    player->Play(false);
    EXPECT_EQ(player->GetFrame(), 3);  // backwards starts at the last frame

    struct RateCase {
        float given;
        float rate;
    };
    // A negative rate loses its sign, while zero, infinity and NaN fall back to 1. The frame time
    // therefore stays a positive finite number, its reciprocal.
    const RateCase rates[] = {
        {25.0f, 25.0f},
        {0.0f, 1.0f},
        {-10.0f, 10.0f},
        {std::numeric_limits<float>::infinity(), 1.0f},
        {std::numeric_limits<float>::quiet_NaN(), 1.0f},
    };
    for (const RateCase& r : rates) {
        player->SetRate(r.given);
        EXPECT_FLOAT_EQ(player->GetRate(), r.rate) << r.given;
        EXPECT_FLOAT_EQ(player->FrameTime(), 1.0f / r.rate) << r.given;
    }
    // With four frames the valid range is 0 to 3, so 9 is clamped to 3 and -2 to 0.
    player->SetFrame(9);
    EXPECT_EQ(player->GetFrame(), 3);
    player->SetFrame(-2);
    EXPECT_EQ(player->GetFrame(), 0);
}

// Rates that would give a negative or vanishing frame time, and times that are no
// finite number, still let every step end.
TEST_F(SequenceTest, EveryStepEnds) {
    WSequencePlayer* negative = Player(4, -10.0f);
    negative->Play(true);
    negative->Update(0.25f);
    EXPECT_EQ(negative->GetFrame(), 2);
    EXPECT_NEAR(negative->Time(), 0.05f, 1e-4f);

    // A frame time near 3.3e-39 seconds would need about 3e44 steps for this update, more than a
    // loop could count through. Only the range of the result is checked, because float precision
    // cannot settle which frame it should be.
    WSequencePlayer* fast = Player(7, 3.0e38f);
    fast->Play(true);
    fast->Update(1.0e6f);
    EXPECT_GE(fast->GetFrame(), 0);
    EXPECT_LT(fast->GetFrame(), 7);
    EXPECT_LE(fast->Time(), fast->FrameTime());

    WSequencePlayer* once = Player(7, 3.0e38f);
    once->Play(false);
    once->Update(1.0e30f);
    EXPECT_FALSE(once->IsPlaying());
    EXPECT_EQ(once->GetFrame(), 7);

    WSequencePlayer* odd = Player(4);
    odd->Play(true);
    // Neither value may leave anything in the stored time: the ordinary 0.15 seconds that follow
    // must still give exactly one step.
    odd->Update(std::numeric_limits<float>::infinity());
    odd->Update(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(odd->GetFrame(), 0);
    odd->Update(0.15f);
    EXPECT_EQ(odd->GetFrame(), 1);
}

TEST_F(SequenceTest, PlayersOfOneNameShareTheSequence) {
    WSequencePlayer* first = manager_.CreatePlayerByName("water");
    WSequencePlayer* second = manager_.CreatePlayerByName("water");
    WSequencePlayer* other = manager_.CreatePlayerByName("fire");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->Sequence(), second->Sequence());
    EXPECT_NE(first->Sequence(), other->Sequence());
    EXPECT_EQ(manager_.GetSequenceCount(), 2);
    EXPECT_EQ(manager_.GetPlayerCount(), 3);
    EXPECT_EQ(manager_.FindSequence("water"), first->Sequence());
    EXPECT_EQ(manager_.FindSequence("ice"), nullptr);
    // A made sequence has no frames: its players do not play or advance.
    EXPECT_EQ(first->GetFrameCount(), 0);
    EXPECT_FLOAT_EQ(first->GetRate(), 10.0f);
    first->Play(true);
    EXPECT_FALSE(first->IsPlaying());
    manager_.UpdateAll(1.0f);
    EXPECT_EQ(first->GetFrame(), 0);

    // A sequence that goes leaves its players without one.
    manager_.RemoveSequence(first->Sequence(), true);
    EXPECT_EQ(first->Sequence(), nullptr);
    EXPECT_EQ(second->Sequence(), nullptr);
    // A player without a sequence must still accept calls; the requested frame 2 becomes 0 because
    // there are no frames to choose from.
    second->SetFrame(2);
    second->Apply();
    EXPECT_EQ(second->GetFrame(), 0);

    manager_.RemovePlayer(other, true);
    EXPECT_EQ(manager_.GetPlayerCount(), 2);
    delete first;  // leaves the list itself
    EXPECT_EQ(manager_.GetPlayerCount(), 1);
    // Takes the remaining player, second, with it, so that pointer must not be used from here on.
    manager_.DeleteAll();
    EXPECT_EQ(manager_.GetSequenceCount(), 0);
    EXPECT_EQ(manager_.GetPlayerCount(), 0);
}

}  // namespace
