/*
 * Drives a BranchLink against a model double and compares the command lists that the link sends
 * with the expected ones. Bind prepares and starts the link on the one channel "Legs"; Step then
 * sets that channel's position and running state by hand and updates the link, so the tests decide
 * what the link sees of the animation. Messages depend on positions passed, branch commands on the
 * link's branch and on how the play ends. The last test lets a command call back into the link
 * while it is still sending.
 */
#include "world/actor_branch_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/game/records.h"
#include "world/actor_set.h"
#include "world/tests/actor_test_model.h"

namespace {

using test_support::A;
using Commands = std::vector<std::vector<std::string>>;

AtomArray List(std::initializer_list<const char*> words) {
    AtomArray list;
    for (const char* word : words)
        *list.AppendOne() = A(word);
    return list;
}

// A link bound to the channel "Legs" of the model double, with messages
// ("say", "mT") at the given times.
class BranchLinkTest : public ::testing::Test {
protected:
    // The only channel added, so channels[0] is "Legs" throughout the tests.
    void SetUp() override { model_.AddChannel("Legs"); }

    // Reset comes first and Start last, so messages and branch are in place when the play begins.
    // The second word of each message carries its time cut to a whole number: 50 becomes "m50".
    void Bind(const std::vector<float>& times, float start, Atom branch = Atom()) {
        link_.Reset(&actor_, AnimGroup{A("Legs")});
        FloatArray messageTimes;
        AtomListArray messages;
        for (const float time : times) {
            *messageTimes.AppendOne() = time;
            *messages.AppendOne() =
                List({"say", ("m" + std::to_string(static_cast<int>(time))).c_str()});
        }
        link_.SetMessages(messageTimes, messages, AtomListArray());
        link_.SetBranch(branch);
        // Set before Start, because messages that lie behind the starting position are not to be
        // sent.
        model_.startPosition = start;
        link_.Start(A("strike"), 1.0f, nullptr);
    }

    // Moves the channel and updates the link; the lists sent by this update.
    Commands Step(float position, bool running = true) {
        // Cleared first, so that commands from the start or from earlier steps do not show up in
        // this step's result.
        model_.commands.clear();
        model_.channels[0].position = position;
        model_.channels[0].running = running;
        link_.Update();
        return model_.commands;
    }

    ActorTestModel model_;
    t3dActor actor_{&model_};
    BranchLink link_;
};

TEST_F(BranchLinkTest, MessagesAreSentAsThePositionPassesThem) {
    struct Case {
        const char* what;
        std::vector<float> times;
        float start;
        std::vector<float> positions;
        std::vector<Commands> sent;  // per position
    };
    // In the first case position 45 sends nothing and 50 sends "m50", as reaching a time exactly
    // counts as passing it. In the second, going from 60 to 5 is read as a wrap: the pending "m90"
    // is sent, and "m10" waits until 20.
    const Case cases[] = {
        {"a start at 40 never sends 10",
         {10, 50, 90},
         40,
         {45, 50, 89, 100},
         {{}, {{"say", "m50"}}, {}, {{"say", "m90"}}}},
        {"a loop wrap sends the rest first, then the new ones",
         {10, 50, 90},
         0,
         {60, 5, 20},
         {{{"say", "m10"}, {"say", "m50"}}, {{"say", "m90"}}, {{"say", "m10"}}}},
        {"every message once per loop",
         {10, 50, 90},
         0,
         {95, 5, 95},
         {{{"say", "m10"}, {"say", "m50"}, {"say", "m90"}},
          {},
          {{"say", "m10"}, {"say", "m50"}, {"say", "m90"}}}},
        {"equal times in definition order", {30, 30}, 0, {30}, {{{"say", "m30"}, {"say", "m30"}}}},
    };
    for (const Case& c : cases) {
        Bind(c.times, c.start);
        ASSERT_TRUE(link_.IsActive()) << c.what;
        for (size_t i = 0; i < c.positions.size(); ++i)
            EXPECT_EQ(Step(c.positions[i]), c.sent[i]) << c.what << " at " << c.positions[i];
    }
}

TEST_F(BranchLinkTest, StartNeedsAChannelThatPlays) {
    // No channel has the name "Arms", so Reset answers -1 and the Start that follows must not
    // touch the model.
    EXPECT_EQ(link_.Reset(&actor_, AnimGroup{A("Arms")}), -1);
    link_.Start(A("strike"), 1.0f, nullptr);
    EXPECT_FALSE(link_.IsActive());
    EXPECT_EQ(model_.channels[0].starts, 0);

    model_.startFails = true;
    Bind({10}, 0);
    EXPECT_FALSE(link_.IsActive());
    // The position is well past the message at 10, yet a link whose start failed sends nothing.
    EXPECT_EQ(Step(50), Commands{});

    model_.startFails = false;
    Bind({10}, 0);
    EXPECT_TRUE(link_.IsActive());
    EXPECT_TRUE(link_.Animation().IsText("strike"));
    link_.UpdateParams(2.0f, nullptr);
    EXPECT_FLOAT_EQ(link_.Speed(), 2.0f);
    EXPECT_EQ(model_.channels[0].speedChanges, 1);
}

TEST_F(BranchLinkTest, EndFiresWithTheBranchWhenTheChannelStops) {
    Bind({50}, 0, A("B"));
    // One update both passes 50 and sees the channel stopped: the outstanding message goes out
    // before the END branch. The link is then inactive, so the same step again sends nothing.
    EXPECT_EQ(Step(100, false), (Commands{{"say", "m50"}, {"branch", "END", "B"}}));
    EXPECT_FALSE(link_.IsActive());
    EXPECT_EQ(Step(100, false), Commands{});

    // Without a branch the stop ends the link silently.
    Bind({}, 0);
    EXPECT_EQ(Step(100, false), Commands{});
    EXPECT_FALSE(link_.IsActive());
}

TEST_F(BranchLinkTest, SendRulesForBranchActAndOtherLists) {
    struct Case {
        const char* branch;
        std::vector<const char*> message;
        Commands sent;
    };
    // The link's branch replaces the target in the message, so "branch E T" becomes "branch E B",
    // and a missing event becomes ACTION. Without a link branch the message needs its own target,
    // or nothing is sent. An "act" is never sent as a command, and an empty list is ignored.
    const Case cases[] = {
        {"B", {"branch", "E"}, {{"branch", "E", "B"}}},
        {"B", {"branch", "E", "T"}, {{"branch", "E", "B"}}},
        {"B", {"branch"}, {{"branch", "ACTION", "B"}}},
        {"", {"branch", "E", "T"}, {{"branch", "E", "T"}}},
        {"", {"branch", "E"}, {}},
        {"", {"act", "N"}, {}},
        {"", {"act"}, {}},
        {"", {"say", "hello"}, {{"say", "hello"}}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        link_.Reset(&actor_, AnimGroup{A("Legs")});
        link_.SetBranch(c.branch[0] ? A(c.branch) : Atom());
        AtomArray list;
        for (const char* word : c.message)
            *list.AppendOne() = A(word);
        model_.commands.clear();
        link_.Send(list);
        EXPECT_EQ(model_.commands, c.sent) << c.branch << " " << c.message.size();
    }
    // Reset keeps the acts (Start drops them): the table's one "act N".
    EXPECT_EQ(link_.TakeActs().Count(), 1);
    link_.Send(List({"act", "N"}));
    link_.Send(List({"act", "M", "x"}));
    // Taking the acts hands them over and empties the link's list. Only the word after "act" is
    // kept, so "act M x" adds just "M".
    const AtomArray acts = link_.TakeActs();
    ASSERT_EQ(acts.Count(), 2);
    EXPECT_TRUE(acts[0].IsText("N"));
    EXPECT_TRUE(acts[1].IsText("M"));
    EXPECT_EQ(link_.Acts().Count(), 0);
}

TEST_F(BranchLinkTest, TerminateJumpsToTheEndOfTheWindowFromBeforeIt) {
    struct Case {
        float position;
        const char* name;
        float after;
    };
    // The window is 70 to 90. Position 40 lies before it and jumps to 90; 75 is inside and 95 is
    // past it, so both stay. A name other than "Termination" moves nothing.
    const Case cases[] = {
        {40, "Termination", 90},
        {75, "Termination", 75},
        {95, "Termination", 95},
        {40, "Other", 40},
    };
    for (const Case& c : cases) {
        Bind({}, c.position);
        link_.SetTermination(70, 90);
        link_.Terminate(A(c.name), 0.0f);
        EXPECT_FLOAT_EQ(model_.channels[0].position, c.after) << c.position << " " << c.name;
    }
    // Here the channel has stopped and the update has ended the link, so Terminate leaves the
    // position at 40 although it lies before the window.
    Bind({}, 40);
    link_.SetTermination(70, 90);
    model_.channels[0].running = false;
    link_.Update();
    link_.Terminate(A("Termination"), 0.0f);
    EXPECT_FLOAT_EQ(model_.channels[0].position, 40);
}

TEST_F(BranchLinkTest, CancelSendsCancelMessagesThenStopsAndFiresCancel) {
    link_.Reset(&actor_, AnimGroup{A("Legs")});
    AtomListArray cancel;
    *cancel.AppendOne() = List({"say", "ouch"});
    *cancel.AppendOne() = List({"branch", "HURT"});
    link_.SetMessages(FloatArray(), AtomListArray(), cancel);
    link_.SetBranch(A("B"));
    link_.Start(A("strike"), 1.0f, nullptr);
    model_.commands.clear();
    link_.Cancel();
    // Cancel messages follow the same branch rules as timed ones, so "branch HURT" gains the
    // target B, and the CANCEL branch comes last.
    EXPECT_EQ(model_.commands,
              (Commands{{"say", "ouch"}, {"branch", "HURT", "B"}, {"branch", "CANCEL", "B"}}));
    EXPECT_FALSE(link_.IsActive());
    EXPECT_EQ(model_.channels[0].stops, 1);

    // A second Cancel finds the link inactive: no commands and no further stop of the channel.
    model_.commands.clear();
    link_.Cancel();
    EXPECT_EQ(model_.commands, Commands{});
    EXPECT_EQ(model_.channels[0].stops, 1);
}

// A script run by a message may re-bind the link (its track taken by the next
// animation): the messages of the old animation stop there, and nothing it
// held is read after it was dropped.
TEST_F(BranchLinkTest, AScriptThatRebindsTheLinkEndsTheOldMessages) {
    Bind({10, 20, 30}, 0, A("B"));
    model_.onCommand = [this](const AtomArray& list) {
        if (list[1].IsText("m10")) {
            model_.onCommand = nullptr;
            Bind({50}, 0);
        }
    };
    // Position 40 passes all three old times and the channel has stopped, but only "m10" goes out:
    // neither "m20", "m30" nor the END branch may follow once the link belongs to the new play.
    EXPECT_EQ(Step(40, false), (Commands{{"say", "m10"}}));
    EXPECT_TRUE(link_.IsActive());
    EXPECT_EQ(Step(60), (Commands{{"say", "m50"}}));

    // Cancelling from a cancel message: the outer cancel stops there.
    link_.Reset(&actor_, AnimGroup{A("Legs")});
    AtomListArray cancel;
    *cancel.AppendOne() = List({"say", "first"});
    *cancel.AppendOne() = List({"say", "second"});
    link_.SetMessages(FloatArray(), AtomListArray(), cancel);
    link_.SetBranch(A("B"));
    link_.Start(A("strike"), 1.0f, nullptr);
    model_.onCommand = [this](const AtomArray&) {
        model_.onCommand = nullptr;
        link_.Cancel();
    };
    model_.commands.clear();
    link_.Cancel();
    EXPECT_FALSE(link_.IsActive());
    EXPECT_EQ(model_.channels[0].stops, 1);
    // The outer Cancel sends "first", whose callback cancels again. That inner call sends the
    // whole list and the CANCEL branch and stops the channel; the outer one then adds nothing,
    // which leaves one stop in all.
    EXPECT_EQ(
        model_.commands,
        (Commands{
            {"say", "first"}, {"say", "first"}, {"say", "second"}, {"branch", "CANCEL", "B"}}));
}

}  // namespace
