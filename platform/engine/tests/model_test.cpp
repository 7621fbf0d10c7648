/*
 * Two layers are exercised here: ParseModel, which turns text into a ModelData or a list of
 * errors, and the model service, which answers questions about a server object that was made with
 * a model file. The service tests share a fixture with one engine and one walker object, and check
 * results through Model, TovelInterface and the server's own object entry. Animation time moves
 * through AdvanceAnimations or a whole RunFrame, both given seconds, while trackers report
 * milliseconds. The tests on the size limit and the demo models build their own engines with other
 * resource roots.
 */
#include "platform/engine/model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/model_file.h"
#include "platform/engine/tests/plain_object.h"
#include "testing/heap_peak.h"

namespace platform::engine {
namespace {

// Binary mode keeps line ends and zero bytes as they are on disk. A file that cannot be opened
// gives an empty string, which ParseModel then reports as a missing header.
std::string ReadTestFile(const std::string& name) {
    std::ifstream in(std::string(TESTDATA_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The tolerance absorbs the float rounding of chained rotations. A failure is reported at these
// lines, not at the caller's.
void ExpectNear(const EngineVector& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}

// ---- the file format ----

TEST(ModelFile, AGoodFileGivesItsEntriesInFileOrder) {
    ModelParse parse = ParseModel(ReadTestFile("models/walker.ltb"), "walker.ltb");
    // The message is evaluated only when the assertion fails, so front() is not called on an empty
    // vector.
    ASSERT_TRUE(parse.errors.empty()) << parse.errors.front();
    ASSERT_TRUE(parse.model);
    const ModelData& model = *parse.model;
    ASSERT_EQ(model.nodes.size(), 3u);
    EXPECT_EQ(model.nodes[0].parent, kModelNone);
    EXPECT_EQ(model.nodes[2].name, "head");
    // Parents are indices into the same list, and a parent stands above its children: head (2)
    // hangs on spine (1), which hangs on root (0).
    EXPECT_EQ(model.nodes[2].parent, 1u);
    ASSERT_EQ(model.sockets.size(), 2u);
    EXPECT_EQ(model.sockets[1].node, 2u);
    ASSERT_EQ(model.pieces.size(), 3u);
    EXPECT_FALSE(model.pieces[0].hidden);
    EXPECT_TRUE(model.pieces[1].hidden);
    ASSERT_EQ(model.anims.size(), 3u);
    EXPECT_EQ(model.anims[1].length, 500u);
    ExpectNear(model.anims[2].dims, 30, 5, 30);
    EXPECT_EQ(model.weightSets, (std::vector<std::string>{"upper", "lower"}));
    // Names are found without regard to case.
    EXPECT_EQ(model.FindNode("SPINE"), 1u);
    EXPECT_EQ(model.FindSocket("Hat"), 1u);
    EXPECT_EQ(model.FindAnim("die"), 2u);
    EXPECT_EQ(model.FindPiece("tail"), kModelNone);
}

TEST(ModelFile, EachBadLineGivesOneErrorNamingItsLine) {
    ModelParse parse = ParseModel(ReadTestFile("models/bad.ltb"), "bad.ltb");
    // One bad line is enough to withhold the model, yet parsing goes on to the last line so that
    // the list below is complete.
    EXPECT_FALSE(parse.model);
    const std::vector<std::string> expected = {
        "bad.ltb:3: parent 'nowhere' is not a node above this line",
        "bad.ltb:4: 'zero' is not a number",
        "bad.ltb:5: a second node named 'ROOT'",
        "bad.ltb:6: node 'arm' is not a node above this line",
        "bad.ltb:7: a piece is 'shown' or 'hidden'",
        "bad.ltb:8: the length must be a whole number of milliseconds from 0 to 2147483647",
        "bad.ltb:9: expected 'anim NAME LENGTH_MS DIMX DIMY DIMZ'",
        "bad.ltb:10: expected 'weightset NAME'",
        "bad.ltb:11: unknown keyword 'teapot'",
        "bad.ltb:12: a rotation needs all three of pitch, yaw and roll",
    };
    EXPECT_EQ(parse.errors, expected);
}

TEST(ModelFile, NamesLinesAndTheHeaderAreChecked) {
    const std::string header = "duskwold-model 1\n";
    struct Case {
        std::string text;
        std::string error;  // empty: the text is good
    };
    // The cases sit on both sides of the limits: a name of 127 characters passes and one of 128
    // fails. 4294967296 is 2^32, which would become 0 if it were cut to 32 bits before the range
    // check. The case with \r\n fails at its third line only, so carriage returns are accepted.
    // The last case gives its length, 17, because the string would otherwise end at the zero byte.
    const std::vector<Case> cases = {
        {header + "piece " + std::string(127, 'n') + " shown\n", ""},
        {header + "piece " + std::string(128, 'n') + " shown\n",
         "m:2: piece name longer than 127 characters"},
        {header + "weightset w" + std::string(600, ' ') + "\n",
         "m:2: line longer than 512 characters"},
        {"node root - 0 0 0\n", "m:1: not a model file: the first line must be 'duskwold-model 1'"},
        {"", "m:1: not a model file: the first line must be 'duskwold-model 1'"},
        {header + "anim a 100 1 inf 1\n", "m:2: the dimensions must be numbers of 0 or more"},
        {header + "anim a 4294967296 1 1 1\n",
         "m:2: the length must be a whole number of milliseconds from 0 to 2147483647"},
        {header + "node a - 0 0 0\r\nnode b a 1e40 0 0\r\n", "m:3: '1e40' is not a number"},
        {header + std::string("node a - 0 0 0\0x\n", 17), "m:2: a zero byte in the line"},
    };
    for (const Case& c : cases) {
        // Names the failing case by the start of its text; substr(0, 60) is also valid for the
        // empty text.
        SCOPED_TRACE(c.text.substr(0, 60));
        ModelParse parse = ParseModel(c.text, "m");
        if (c.error.empty()) {
            EXPECT_TRUE(parse.errors.empty());
            EXPECT_TRUE(parse.model);
        } else {
            EXPECT_EQ(parse.errors, std::vector<std::string>{c.error});
            EXPECT_FALSE(parse.model);
        }
    }
}

TEST(ModelFile, AFileOfBadLinesKeepsAFewErrorsAndCountsTheRest) {
    // 4 MB of bad lines: each is counted, the first kModelMaxErrors are kept.
    std::string text = "duskwold-model 1\n";
    while (text.size() < (size_t{4} << 20) - 2)
        text += "x\n";
    // The header takes 17 bytes and each bad line two. The loop stops at 4194303 bytes, the first
    // odd size not below 4194302, which makes (4194303 - 17) / 2 = 2097143 bad lines.
    const size_t bad = (text.size() - 17) / 2;
    const test_support::HeapPeak peak("a model file of 2,000,000 bad lines");
    const ModelParse parse = ParseModel(text, "m");
    // The bound comes to about eight bytes for each bad line, less than a std::string object
    // takes, so a parser that stored every error would exceed it.
    EXPECT_LT(peak.Bytes(), static_cast<int64_t>(4 * text.size()));
    EXPECT_FALSE(parse.model);
    ASSERT_EQ(parse.errors.size(), kModelMaxErrors);
    EXPECT_EQ(parse.errors.front(), "m:2: unknown keyword 'x'");
    EXPECT_EQ(parse.errors.back(), "m:21: unknown keyword 'x'");
    EXPECT_EQ(parse.errorCount, bad);

    // A few errors are all kept, and counted.
    const ModelParse few = ParseModel("duskwold-model 1\nx\ny\n", "m");
    EXPECT_EQ(few.errors.size(), 2u);
    EXPECT_EQ(few.errorCount, 2u);
}

// ---- the model service ----

class ModelServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.Files().AddRoot(TESTDATA_DIR);
        walker_ = test::MakeObject(server_, EngineVector{100, 0, 0}, "Models/walker.ltb");
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on
        // walker_ and its model. The handle is checked first because the next line dereferences
        // the object found by it.
        ASSERT_NE(walker_, 0u);
        ASSERT_NE(server_.FindObject(walker_)->model, nullptr);
    }

    // A failed call gives "?", which no node of the walker is called, so it shows up in a
    // comparison of names.
    std::string NodeName(ModelNode node) {
        char name[64] = {};
        return model_.GetNodeName(walker_, node, name, sizeof(name)) == kEngineOk ? name : "?";
    }
    // A failed lookup is recorded with the name and gives kModelNone, so the calling test goes on.
    ModelAnim Anim(const char* name) {
        ModelAnim anim = kModelNone;
        EXPECT_EQ(model_.GetAnimIndex(walker_, name, &anim), kEngineOk) << name;
        return anim;
    }
    uint32_t Time(ModelTracker tracker) {
        uint32_t time = 0;
        EXPECT_EQ(model_.GetCurAnimTime(walker_, tracker, &time), kEngineOk);
        return time;
    }
    uint32_t State(ModelTracker tracker) {
        // The start value is not 0, so a call that succeeded without writing a state would not
        // pass for one with no flags set.
        uint32_t state = 99;
        EXPECT_EQ(model_.GetPlaybackState(walker_, tracker, &state), kEngineOk);
        return state;
    }

    // Must stay the first member: the references below are initialized from it in order of
    // declaration.
    Engine engine_;
    Server& server_ = engine_.GetServer();
    Model& model_ = engine_.GetModel();
    TovelInterface& tovel_ = engine_.GetTovel();
    EngineHandle walker_ = 0;
};

TEST_F(ModelServiceTest, NodesSocketsAndPiecesByNameAndIndex) {
    // The node walk from kModelNone until the call fails.
    std::vector<std::string> names;
    // One variable is both the start and the result, so each call continues from the node found by
    // the one before.
    for (ModelNode node = kModelNone; model_.GetNextNode(walker_, node, &node) == kEngineOk;)
        names.push_back(NodeName(node));
    EXPECT_EQ(names, (std::vector<std::string>{"root", "spine", "head"}));

    uint32_t found = kModelNone;
    EXPECT_EQ(model_.GetNode(walker_, "Head", &found), kEngineOk);
    EXPECT_EQ(found, 2u);
    EXPECT_EQ(model_.GetSocket(walker_, "hat", &found), kEngineOk);
    EXPECT_EQ(found, 1u);
    EXPECT_EQ(model_.GetPiece(walker_, "helmet", &found), kEngineOk);
    EXPECT_EQ(found, 2u);
    EXPECT_NE(model_.GetPiece(walker_, "hand", &found), kEngineOk);  // a socket, not a piece
    EXPECT_NE(model_.GetNode(walker_, nullptr, &found), kEngineOk);

    uint32_t count = 0;
    char name[64] = {};
    ASSERT_EQ(tovel_.GetSocketCount(walker_, &count), kEngineOk);
    EXPECT_EQ(count, 2u);
    ASSERT_EQ(tovel_.GetSocketName(walker_, 0, name, sizeof(name)), kEngineOk);
    EXPECT_STREQ(name, "hand");
    // Indices run from 0 to count - 1, so 2 is the first one refused with two sockets.
    EXPECT_NE(tovel_.GetSocketName(walker_, 2, name, sizeof(name)), kEngineOk);
    ASSERT_EQ(tovel_.GetPieceCount(walker_, &count), kEngineOk);
    EXPECT_EQ(count, 3u);
    // Names are cut to the buffer.
    ASSERT_EQ(tovel_.GetPieceName(walker_, 2, name, 4), kEngineOk);
    // A buffer of 4 holds three characters and the terminating zero.
    EXPECT_STREQ(name, "hel");
}

TEST_F(ModelServiceTest, WorldTransformsApplyTheObjectToTheNodeChain) {
    EngineTransform head;
    // The last argument chooses the space: false leaves the object's own position, rotation and
    // scale out, so its x of 100 does not appear in the result.
    ASSERT_EQ(model_.GetNodeTransform(walker_, 2, &head, false), kEngineOk);
    ExpectNear(head.position, 5, 10, 0);  // the spine's turn carries the head's z to x

    // The object turned 90 degrees about y and scaled by 2.
    server_.SetObjectRotation(walker_, EulerDegreesToRotation(0, 90, 0));
    server_.SetObjectScale(walker_, EngineVector{2, 2, 2});
    ASSERT_EQ(model_.GetNodeTransform(walker_, 2, &head, true), kEngineOk);
    // From (5, 10, 0), the scale gives (10, 20, 0), the quarter turn takes x to -z and gives (0,
    // 20, -10), and the object's position adds 100 to x. Scaling comes first, then the turn, then
    // the move.
    ExpectNear(head.position, 100, 20, -10);
    // Two quarter turns about y: half a turn.
    EXPECT_NEAR(std::fabs(head.rotation.y), 1.0f, 1e-4f);
    // A quaternion and its negative are the same rotation, hence the absolute value for y above; w
    // is near 0 for a half turn with either sign.
    EXPECT_NEAR(head.rotation.w, 0.0f, 1e-4f);

    EngineTransform hand;
    ASSERT_EQ(model_.GetSocketTransform(walker_, 0, &hand, true), kEngineOk);
    // Relative to the object this is (-4, 20, 0): the point (0, 10, -2) in the model's space,
    // doubled and then turned so that z becomes x.
    ExpectNear(hand.position, 96, 20, 0);
    EXPECT_NE(model_.GetSocketTransform(walker_, 2, &hand, true), kEngineOk);
}

TEST_F(ModelServiceTest, PiecesStartAsTheFileSaysAndKeepWhatIsSet) {
    // The path differs in case from the fixture's, and both must lead to the same loaded model.
    EngineHandle other = test::MakeObject(server_, EngineVector{}, "models/WALKER.ltb");
    bool hidden = false;
    ASSERT_EQ(model_.GetPieceHideStatus(walker_, 1, &hidden), kEngineOk);
    EXPECT_TRUE(hidden);
    // Both flags are set against the file's values, piece 1 shown and piece 0 hidden, so that
    // neither check below can pass on the defaults.
    ASSERT_EQ(model_.SetPieceHideStatus(walker_, 1, false), kEngineOk);
    ASSERT_EQ(model_.SetPieceHideStatus(walker_, 0, true), kEngineOk);
    model_.GetPieceHideStatus(walker_, 1, &hidden);
    EXPECT_FALSE(hidden);
    model_.GetPieceHideStatus(walker_, 0, &hidden);
    EXPECT_TRUE(hidden);
    // Another object of the same model keeps its own flags; the file is read once.
    model_.GetPieceHideStatus(other, 1, &hidden);
    EXPECT_TRUE(hidden);
    // The same pointer means shared model data, so the hide flags must be stored with the object
    // and not in the model.
    EXPECT_EQ(server_.FindObject(other)->model, server_.FindObject(walker_)->model);
    EXPECT_NE(model_.SetPieceHideStatus(walker_, 3, true), kEngineOk);
}

TEST_F(ModelServiceTest, TheMainTrackerStaysAndOthersComeAndGo) {
    // The main tracker exists from the moment the object has its model, and can be neither removed
    // nor added again.
    EXPECT_NE(model_.RemoveTracker(walker_, kMainTracker), kEngineOk);
    EXPECT_NE(model_.AddTracker(walker_, kMainTracker), kEngineOk);  // already there
    // Set before tracker 3 is touched, so the last check can show that its coming and going leaves
    // the main tracker alone.
    EXPECT_EQ(model_.SetCurAnim(walker_, kMainTracker, Anim("walk")), kEngineOk);

    EXPECT_NE(model_.SetCurAnim(walker_, 3, 0), kEngineOk);  // not added
    ASSERT_EQ(model_.AddTracker(walker_, 3), kEngineOk);
    EXPECT_NE(model_.AddTracker(walker_, 3), kEngineOk);
    EXPECT_EQ(model_.SetCurAnim(walker_, 3, Anim("die")), kEngineOk);
    // The walker has three animations, so 3 is one past the last index.
    EXPECT_NE(model_.SetCurAnim(walker_, 3, 3), kEngineOk);  // no fourth animation
    ASSERT_EQ(model_.RemoveTracker(walker_, 3), kEngineOk);
    EXPECT_NE(model_.RemoveTracker(walker_, 3), kEngineOk);
    uint32_t time = 0;
    // A removed tracker has no time to report; the call fails instead of giving 0.
    EXPECT_NE(model_.GetCurAnimTime(walker_, 3, &time), kEngineOk);
    ModelAnim anim = kModelNone;
    ASSERT_EQ(model_.GetCurAnim(walker_, kMainTracker, &anim), kEngineOk);
    EXPECT_EQ(anim, Anim("walk"));
}

TEST_F(ModelServiceTest, TrackersFinishWrapAndFollowTheirRate) {
    ASSERT_EQ(model_.AddTracker(walker_, 1), kEngineOk);
    ASSERT_EQ(model_.SetCurAnim(walker_, 1, Anim("walk")), kEngineOk);  // 500 ms
    uint32_t length = 0;
    ASSERT_EQ(model_.GetCurAnimLength(walker_, 1, &length), kEngineOk);
    EXPECT_EQ(length, 500u);

    // Not looping: it stops at the end and reports finished from there on.
    model_.SetLooping(walker_, 1, false);
    // The step is in seconds: 0.3 at rate 1 gives 300 ms. The second one would reach 600 and is
    // held at the length of 500.
    server_.AdvanceAnimations(0.3f);
    EXPECT_EQ(Time(1), 300u);
    EXPECT_EQ(State(1) & kPlaybackFinished, 0u);
    server_.AdvanceAnimations(0.3f);
    EXPECT_EQ(Time(1), 500u);
    EXPECT_EQ(State(1) & kPlaybackFinished, kPlaybackFinished);
    // At the end but looping: not finished.
    model_.SetLooping(walker_, 1, true);
    // The finished flag follows from the present time and the looping setting and is not
    // remembered: at the same 500 ms, turning looping on clears it.
    EXPECT_EQ(State(1), 0u);

    // Looping wraps at the length.
    ASSERT_EQ(model_.SetCurAnimTime(walker_, 1, 400), kEngineOk);
    server_.AdvanceAnimations(0.25f);
    // 400 + 250 = 650, and 650 - 500 leaves 150. The remainder is kept, so a loop does not lose
    // time at the wrap.
    EXPECT_EQ(Time(1), 150u);

    // The rate scales the step; a stopped tracker keeps its time.
    ASSERT_EQ(model_.SetAnimRate(walker_, 1, 2.0f), kEngineOk);
    float rate = 0.0f;
    model_.GetAnimRate(walker_, 1, &rate);
    EXPECT_EQ(rate, 2.0f);
    // A whole frame steps the animations too: 0.1 s at rate 2 adds 200 ms to 150.
    engine_.RunFrame(0.1f);
    EXPECT_EQ(Time(1), 350u);
    model_.SetPlaying(walker_, 1, false);
    server_.AdvanceAnimations(0.1f);
    EXPECT_EQ(Time(1), 350u);

    // A new animation starts from 0; times beyond the length are the length.
    model_.SetCurAnim(walker_, 1, Anim("idle"));
    EXPECT_EQ(Time(1), 0u);
    model_.SetCurAnimTime(walker_, 1, 5000);
    // idle lasts 1000 ms, so 5000 is cut to that and the call does not wrap it, although the
    // tracker is looping.
    EXPECT_EQ(Time(1), 1000u);
    // A rate that is not a number is refused; it would turn the tracker's time into NaN at the
    // next step.
    EXPECT_NE(model_.SetAnimRate(walker_, 1, NAN), kEngineOk);
}

TEST_F(ModelServiceTest, WeightSetsBlendingAndAnimationDimensions) {
    ModelWeightSet set = kModelNone;
    ASSERT_EQ(model_.FindWeightSet(walker_, "LOWER", &set), kEngineOk);
    EXPECT_EQ(set, 1u);
    EXPECT_NE(model_.FindWeightSet(walker_, "arms", &set), kEngineOk);
    ASSERT_EQ(model_.AddTracker(walker_, 0), kEngineOk);
    // Starts at 0, a valid set, so the check for kModelNone shows that the call wrote the answer
    // for a new tracker.
    ModelWeightSet current = 0;
    model_.GetWeightSet(walker_, 0, &current);
    EXPECT_EQ(current, kModelNone);
    ASSERT_EQ(model_.SetWeightSet(walker_, 0, 1), kEngineOk);
    model_.GetWeightSet(walker_, 0, &current);
    EXPECT_EQ(current, 1u);
    // The model has two weight sets, so 2 is out of range and must be refused.
    EXPECT_NE(model_.SetWeightSet(walker_, 0, 2), kEngineOk);
    EXPECT_EQ(model_.SetTrackerBlending(walker_, 0, true), kEngineOk);
    // The setting is read from the server's own entry for the object, which is where the service
    // keeps tracker state.
    EXPECT_TRUE(server_.FindObject(walker_)->trackers.at(0).blending);
    // Tracker 7 was not added, and setting a value on it must fail and not create it.
    EXPECT_NE(model_.SetTrackerBlending(walker_, 7, true), kEngineOk);

    EngineVector dims;
    ASSERT_EQ(model_.GetAnimDims(walker_, Anim("walk"), &dims), kEngineOk);
    ExpectNear(dims, 12, 20, 12);
    EXPECT_NE(model_.GetAnimDims(walker_, 3, &dims), kEngineOk);
}

TEST(AnimTrackers, KeepOneTrackerPerIdInIdOrder) {
    AnimTrackers trackers;
    EXPECT_EQ(trackers.Find(3), nullptr);
    // Added out of order on purpose, so that the order seen by the loop further down comes from
    // the container and not from the calls.
    const ModelTracker added[] = {7, 2, kMainTracker, 5};
    for (ModelTracker id : added)
        EXPECT_TRUE(trackers.Add(id)) << int(id);
    EXPECT_FALSE(trackers.Add(5));  // one tracker per id; the one there stays
    // The changed rate marks this tracker: if the next Add replaced it with a fresh one, the 2.0
    // would be gone.
    trackers.Find(5)->rate = 2.0f;
    EXPECT_FALSE(trackers.Add(5));
    EXPECT_EQ(trackers.at(5).rate, 2.0f);
    EXPECT_TRUE(trackers.Remove(2));
    EXPECT_FALSE(trackers.Remove(2));
    EXPECT_FALSE(trackers.Remove(4));
    // Indexing creates a missing tracker, while Find gives null and at() throws, so a mere lookup
    // should not use it.
    trackers[1].time = 10.0;  // added on first use
    EXPECT_EQ(trackers.at(1).time, 10.0);
    std::vector<int> ids;
    for (const auto& [id, tracker] : trackers)
        ids.push_back(id);
    // 2 was removed and 1 came in last, yet 1 stands first. kMainTracker sorts behind the small
    // ids, so a walk over the trackers meets it at the end.
    EXPECT_EQ(ids, (std::vector<int>{1, 5, 7, kMainTracker}));
    EXPECT_EQ(trackers.Find(2), nullptr);
    EXPECT_THROW(trackers.at(2), std::out_of_range);
    // The const reference selects the read-only overloads, which must behave like the others and
    // cannot create a tracker.
    const AnimTrackers& seen = trackers;
    EXPECT_EQ(seen.count(5), 1u);
    EXPECT_EQ(seen.count(2), 0u);
    EXPECT_EQ(seen.at(5).rate, 2.0f);
    EXPECT_THROW(seen.at(2), std::out_of_range);
}

TEST_F(ModelServiceTest, EveryModelObjectLeftAfterRemovalsKeepsAnimating) {
    // Model objects among plain ones; removals from the front, the middle and the end
    // of the list of animated objects must leave each survivor stepped exactly once.
    const ModelAnim idle = Anim("idle");
    std::vector<EngineHandle> models{walker_};
    // Five more walkers make six in the list, with the fixture's own at index 0, and a plain
    // object is made before each new one.
    for (int i = 0; i < 5; ++i) {
        test::MakeObject(server_, EngineVector{});
        models.push_back(test::MakeObject(server_, EngineVector{}, "Models/walker.ltb"));
    }
    for (EngineHandle object : models) {
        // The animation is set again for all of them so that each starts from time 0.
        ASSERT_EQ(model_.SetCurAnim(object, kMainTracker, idle), kEngineOk);
    }
    // Index 0 is the front, 3 lies in the middle and 5 is the end.
    for (std::size_t index : {0u, 3u, 5u})
        ASSERT_EQ(server_.RemoveObject(models[index]), kEngineOk);
    engine_.RunFrame(0.1f);  // the removals are carried out at the end of the frame
    server_.AdvanceAnimations(0.2f);
    for (std::size_t index = 0; index < models.size(); ++index) {
        SCOPED_TRACE(index);
        uint32_t time = 0;
        const bool removed = index == 0 || index == 3 || index == 5;
        EXPECT_EQ(server_.FindObject(models[index]) == nullptr, removed);
        // A removed handle is no longer found, but the server still remembers that it once
        // existed.
        EXPECT_EQ(server_.WasRemoved(models[index]), removed);
        if (removed) continue;
        ASSERT_EQ(model_.GetCurAnimTime(models[index], kMainTracker, &time), kEngineOk);
        // 100 ms from the frame and 200 from the direct step. A survivor left out of the second
        // step would stand at 100, and one stepped twice at 500; idle lasts 1000 ms, so no wrap or
        // stop can hide either.
        EXPECT_EQ(time, 300u);
    }
    // A model object made after the removals animates as well.
    EngineHandle late = test::MakeObject(server_, EngineVector{}, "Models/walker.ltb");
    ASSERT_EQ(model_.SetCurAnim(late, kMainTracker, idle), kEngineOk);
    server_.AdvanceAnimations(0.05f);
    uint32_t time = 0;
    ASSERT_EQ(model_.GetCurAnimTime(late, kMainTracker, &time), kEngineOk);
    EXPECT_EQ(time, 50u);
}

TEST_F(ModelServiceTest, ObjectsWithoutAGoodModelFileHaveNoModel) {
    // Three ways to have no model: the file does not exist, it has errors, or no file was named.
    EngineHandle missing = test::MakeObject(server_, EngineVector{}, "Models/none.ltb");
    EngineHandle bad = test::MakeObject(server_, EngineVector{}, "Models/bad.ltb");
    EngineHandle plain = test::MakeObject(server_, EngineVector{});
    for (EngineHandle object : {missing, bad, plain}) {
        ASSERT_NE(object, 0u);  // the object is made all the same
        ModelNode node = 0;
        // The walk fails at its first step, so a caller's loop over the nodes simply does not run.
        EXPECT_NE(model_.GetNextNode(object, kModelNone, &node), kEngineOk);
        uint32_t count = 0;
        EXPECT_NE(tovel_.GetPieceCount(object, &count), kEngineOk);
    }
    // The reason goes to the server's console, where a parse error carries the path and the line
    // number.
    const std::vector<std::string>& console = server_.ConsoleLines();
    EXPECT_NE(std::find(console.begin(), console.end(), "model: no model file 'Models/none.ltb'"),
              console.end());
    EXPECT_NE(std::find(console.begin(), console.end(),
                        "model: Models/bad.ltb:11: unknown keyword 'teapot'"),
              console.end());
}

// A model file is read whole up to the size limit: one of exactly the limit
// loads (its padding lines are comments), one byte more is refused.
TEST(ModelFileSize, AFileAtTheLimitLoadsAndOneByteMoreIsRefused) {
    // The name joins the test seed and a stack address to keep runs that overlap in separate
    // directories. Only the address of root is used inside its own initializer, not its value.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() /
        ("model_size_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
         std::to_string(reinterpret_cast<std::uintptr_t>(&root)));
    std::filesystem::create_directories(root / "Models");
    std::string text = ReadTestFile("models/walker.ltb");
    const std::string pad = "#" + std::string(99, 'x') + "\n";
    // Each padding line has 101 bytes. The loop stops while at least two bytes are free, the least
    // that the closing line needs for its '#' and line end.
    while (text.size() + pad.size() + 2 <= kModelMaxFileSize)
        text += pad;
    // Between 2 and 102 bytes are left here, so 0 to 100 letters fill the gap exactly and no line
    // comes near the limit of 512 characters.
    text += "#" + std::string(kModelMaxFileSize - text.size() - 2, 'y') + "\n";
    ASSERT_EQ(text.size(), kModelMaxFileSize);
    for (const auto& [name, bytes] :
         {std::pair{"at.ltb", text}, std::pair{"over.ltb", text + "#"}}) {
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // disk before the engine looks for them.
        std::ofstream(root / "Models" / name, std::ios::binary) << bytes;
    }
    Engine engine;
    engine.Files().AddRoot(root.string());
    const EngineHandle at = test::MakeObject(engine.GetServer(), EngineVector{}, "Models/at.ltb");
    const EngineHandle over =
        test::MakeObject(engine.GetServer(), EngineVector{}, "Models/over.ltb");
    ASSERT_NE(engine.GetServer().FindObject(at), nullptr);
    ASSERT_NE(engine.GetServer().FindObject(over), nullptr);
    ASSERT_NE(engine.GetServer().FindObject(at)->model, nullptr);
    // Three nodes show that the walker's own lines were read in front of the padding.
    EXPECT_EQ(engine.GetServer().FindObject(at)->model->nodes.size(), 3u);
    // Too large a file costs the object its model, not its existence.
    EXPECT_EQ(engine.GetServer().FindObject(over)->model, nullptr);
    std::filesystem::remove_all(root);
}

TEST(DemoModels, TheHeroAndThePropLoadThroughTheResourceRoots) {
    Engine engine;
    // The root is given relative to the test data directory, so the demo's folders must keep their
    // place in the source tree.
    engine.Files().AddRoot(std::string(TESTDATA_DIR) + "/../../../../demo/game");
    for (const char* file : {"Models/Hero/hero.ltb", "Models/Props/lantern.ltb"}) {
        SCOPED_TRACE(file);
        EngineHandle object = test::MakeObject(engine.GetServer(), EngineVector{}, file);
        const ServerObject* entry = engine.GetServer().FindObject(object);
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(entry->model, nullptr);
        // These are lower bounds, so the demo models can gain entries without a change here.
        EXPECT_GE(entry->model->nodes.size(), 3u);
        EXPECT_GE(entry->model->sockets.size(), 1u);
        EXPECT_GE(entry->model->pieces.size(), 2u);
        EXPECT_GE(entry->model->anims.size(), 2u);
    }
    // Errors in a model file are reported on the console, so an empty one means that both files
    // loaded without complaint.
    EXPECT_TRUE(engine.GetServer().ConsoleLines().empty());
}

TEST(DemoModels, TheHeroCarriesWhatASkeletalCharacterPlays) {
    Engine engine;
    engine.Files().AddRoot(std::string(TESTDATA_DIR) + "/../../../../demo/game");
    EngineHandle object =
        test::MakeObject(engine.GetServer(), EngineVector{}, "Models/Hero/hero.ltb");
    const ServerObject* entry = engine.GetServer().FindObject(object);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->model, nullptr);
    const ModelData& model = *entry->model;
    for (const char* node : {"root", "pelvis", "spine"})
        EXPECT_NE(model.FindNode(node), kModelNone) << node;
    // The lengths are in milliseconds and are compared exactly, so retiming one of these
    // animations in the demo file means changing its number here as well.
    for (const auto& [name, length] : std::vector<std::pair<const char*, uint32_t>>{
             {"default", 2000}, {"idle", 2000}, {"walk", 800}, {"strike", 900}}) {
        const uint32_t anim = model.FindAnim(name);
        // Has to stop the test: kModelNone is no valid index for the line that follows.
        ASSERT_NE(anim, kModelNone) << name;
        EXPECT_EQ(model.anims[anim].length, length) << name;
    }
    for (const char* weightSet : {"upper", "lower"})
        EXPECT_NE(model.FindWeightSet(weightSet), kModelNone) << weightSet;
}

}  // namespace
}  // namespace platform::engine
