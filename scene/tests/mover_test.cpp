/*
 * Tests a mover that carries its own node along a path of marker nodes, driving it frame by frame
 * with chosen times and reading back its key index, its fraction t along the current segment and
 * its position. Each test places the markers first, then builds a mover that looks them up by
 * name, and then calls Advance or sends verbs, goto requests and packets. All nodes live in the
 * shared node manager, so a test that runs several cases resets it between them. A frame places
 * the node from the current t before moving t on, so positions read one frame behind t.
 */
#include "scene/mover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/plugin_mng.h"
#include "scene/scene_classes.h"
#include "scene/scene_systems.h"
#include "scene/tests/scene_engine.h"
#include "shell/anode.h"
#include "shell/engine_interfaces.h"
#include "shell/net_message.h"
#include "shell/systems.h"
#include "shell/wmessage.h"

namespace {

struct Marker {
    // Borrowed pointer: the string has to live until Place has returned.
    const char* name;
    float x;
    float time = 1.0f;  // seconds to the next key; NAN leaves "time" out
    float delay = 0.0f;
    int direction = 0;
};

class MoverTest : public SceneSystemsFixture {
protected:
    // Properties are added before Initialize, because that is the call that turns them into the
    // marker's speed, delay and the like. Delay and direction are left out when zero, so such
    // markers also exercise the defaults.
    static AMoverNode* Place(const Marker& marker) {
        ANode* node = ANodeMng::MakeNode(marker.name, nullptr);
        node->SetPositionXYZ(marker.x, 0.0f, 0.0f, nullptr);
        auto* key = dynamic_cast<AMoverNode*>(
            GlobalPluginMng().CreateByPlugin("AMoverNode", "MoverNodePlugin"));
        // NAN never compares equal, not even to itself, so only isnan can recognise the "leave it
        // out" value.
        if (!std::isnan(marker.time)) AddFloatProperty(key, "time", marker.time);
        if (marker.delay != 0.0f) AddFloatProperty(key, "delay", marker.delay);
        if (marker.direction != 0) AddIntProperty(key, "direction", marker.direction);
        node->AttachObject(key);
        key->Initialize();
        return key;
    }
    // A mover on the node "mover" over the "nodes" text, started by its first frame
    // when autostart is set.
    static AMover* Mover(const char* nodes, int autostart, int loop = 0) {
        auto* mover =
            dynamic_cast<AMover*>(GlobalPluginMng().CreateByPlugin("AMover", "MoverPlugin"));
        AddStringProperty(mover, "nodes", nodes);
        AddIntProperty(mover, "autostart", autostart);
        AddIntProperty(mover, "loop", loop);
        ANodeMng::MakeNode("mover", nullptr)->AttachObject(mover);
        mover->Initialize();
        // A frame of zero seconds lets autostart take effect while t stays at 0, so the first
        // timed Advance in a test counts in full from the first key.
        mover->Advance(0.0f);
        return mover;
    }
    static float X(const AMover* mover) { return mover->Node()->GetPosition(nullptr).x; }
    static void Post(AMover* mover, const char* verb) {
        // The message is handed straight to the mover, so the verb has taken effect by the time
        // this returns and no frame is needed in between.
        mover->ReceiveMessage(TheMessageMng->Post(verb, "prop", nullptr, 0));
    }
};

TEST_F(MoverTest, RegistryMakesMoversAndMarkersWithTheirDefaults) {
    auto* key = dynamic_cast<AMoverNode*>(
        GlobalPluginMng().CreateByPlugin("AMoverNode", "MoverNodePlugin"));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetTypeCode(), -1);
    EXPECT_FLOAT_EQ(key->Speed(), 1.0f);
    EXPECT_EQ(key->Stop(), 0);
    EXPECT_FLOAT_EQ(key->Delay(), 0.0f);
    // The capital letter is deliberate: "Time" here and "time" in Place both reach the same
    // setting. Speed is the inverse of the time, so 4 seconds give 1 / 4 = 0.25 segments a second.
    AddFloatProperty(key, "Time", 4.0f);
    AddIntProperty(key, "stop", 1);
    // The text is split at the colon and the tilde: "door" becomes the script file and "Open" the
    // command.
    AddStringProperty(key, "onnodescript", "door:Open~now");
    key->Initialize();
    EXPECT_FLOAT_EQ(key->Speed(), 0.25f);
    EXPECT_EQ(key->Stop(), 1);
    EXPECT_STREQ(key->ScriptFile().Text(), "door");
    EXPECT_STREQ(key->ScriptCommand().Text(), "Open");
    EXPECT_EQ(key->Unique(), 1);
    // Neither this marker nor the mover below is attached to a node, so the test deletes them
    // itself.
    delete key;

    auto* mover = dynamic_cast<AMover*>(GlobalPluginMng().CreateByPlugin("AMover", "MoverPlugin"));
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->GetTypeCode(), -1);
    EXPECT_FALSE(mover->IsRunning());
    EXPECT_EQ(mover->GotoTarget(), -1);
    // The mover is on the update list from its creation, before Initialize, and its destructor
    // must take it off again along with its engine object.
    EXPECT_EQ(TheNodeMng->GetUpdateCount(), 1);
    mover->Initialize();
    const EngineHandle object = mover->EngineObject();
    ASSERT_NE(object, 0u);
    delete mover;
    EXPECT_EQ(TheNodeMng->GetUpdateCount(), 0);
    EXPECT_EQ(FrameworkServer->HandleToObject(object), nullptr);
}

TEST_F(MoverTest, MarkerRotationIsRebuiltAsTheNodesRotation) {
    // The half turn about x is the hard case: its quaternion has w = 0, so a conversion that
    // divides by w would fail. Matrices are compared rather than quaternions, since q and -q stand
    // for the same rotation.
    for (const Vec3 angles : {Vec3(0, 90, 0), Vec3(30, -120, 10), Vec3(180, 0, 0)}) {
        Matrix4 m = IdentityMatrix();
        m.SetEulerDegrees(angles);
        const Matrix4 back = MoverRotationOf(MoverQuaternionOf(m));
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(back.At(r, c), m.At(r, c), 1e-5f) << angles.y << " " << r << c;
        }
    }
}

TEST_F(MoverTest, TwoKeysWithoutLoopStopWhenTFirstReachesOne) {
    Place({"a", 0.0f});
    Place({"b", 10.0f});
    AMover* mover = Mover("a,b", 1);
    ASSERT_TRUE(mover->IsMoving());
    mover->Advance(0.4f);
    mover->Advance(0.4f);
    mover->Advance(0.4f);  // placed at t = 0.8, then t reaches 1.2
    EXPECT_FALSE(mover->IsMoving());
    EXPECT_EQ(mover->Index(), 1);
    // The overshoot is kept on arrival: 1.2 - 1 = 0.2. The node still stands at 0.8 * 10 = 8,
    // since the mover stopped before another frame could place it.
    EXPECT_NEAR(mover->T(), 0.2f, 1e-5f);
    EXPECT_NEAR(X(mover), 8.0f, 1e-4f);
    // At the last key of an open path there is no segment left, so "start" has no effect.
    Post(mover, "start");
    EXPECT_FALSE(mover->IsRunning());
    mover->Advance(1.0f);
    EXPECT_NEAR(X(mover), 8.0f, 1e-4f);
}

TEST_F(MoverTest, LoopWrapsBothWaysAndAnOpenPathStopsAtItsEnds) {
    const struct {
        const char* what;
        int loop;
        // Here 0 runs forward and 2 runs backward.
        int firstDirection;  // the first marker's "direction"
        // The index after each frame of one second, which is exactly one segment at the default
        // time. With three keys a looping path goes from 2 back to 0, or from 0 to 2 when
        // backward; an open path started backward at key 0 never leaves it.
        std::vector<int> indices;
        bool movingAtEnd;
    } cases[] = {
        {"forward, loop", 1, 0, {1, 2, 0, 1}, true},
        {"backward, loop", 1, 2, {2, 1, 0, 2}, true},
        {"forward, open", 0, 0, {1, 2, 2, 2}, false},
        {"backward, open", 0, 2, {0, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Place({"p0", 0.0f, 1.0f, 0.0f, c.firstDirection});
        Place({"p1", 10.0f});
        Place({"p2", 20.0f});
        AMover* mover = Mover("p0,p1,p2", 1, c.loop);
        std::vector<int> indices;
        for (size_t i = 0; i < c.indices.size(); ++i) {
            mover->Advance(1.0f);
            indices.push_back(mover->Index());
        }
        EXPECT_EQ(indices, c.indices);
        EXPECT_EQ(mover->IsMoving(), c.movingAtEnd);
        TheNodeMng->Reset();
    }
}

TEST_F(MoverTest, AutonamedMarkersAreCollectedAcrossGapsOfAtMostFour) {
    const struct {
        // The search starts at 00 and bridges at most four missing numbers. From 00 to 05 four are
        // missing, so it goes on; from 15 to 21 five are missing, so 21 is left out and four keys
        // remain. The same limit holds before the first marker: 04 is still found, a lone 05 is
        // not.
        std::vector<int> suffixes;
        int keys;
    } cases[] = {
        {{0, 1, 2, 3}, 4},
        {{0, 5, 10, 15, 21}, 4},
        {{4, 5}, 2},
        {{5}, 0},
    };
    // A base name far longer than any line buffer is used whole.
    const std::string longBase(1000, 'r');
    for (const std::string& base : {std::string("rail"), longBase}) {
        for (const auto& c : cases) {
            std::vector<std::string> names;
            for (int suffix : c.suffixes) {
                char suffixText[8];
                snprintf(suffixText, sizeof(suffixText), "%02d", suffix);
                names.push_back(base + suffixText);
            }
            for (size_t i = 0; i < names.size(); ++i)
                Place({names[i].c_str(), static_cast<float>(i)});
            AMover* mover = Mover(base.c_str(), 0);
            EXPECT_EQ(mover->KeyCount(), c.keys) << base.size() << " " << names.size();
            EXPECT_EQ(mover->KeysFound(), c.keys > 0);
            TheNodeMng->Reset();
        }
    }
}

TEST_F(MoverTest, KeyDelayHoldsOnArrivalButNotAtTheStart) {
    // The first marker has a delay too, yet t reaches 0.5 in the first half second: only arriving
    // at a key starts its wait.
    Place({"a", 0.0f, 1.0f, 2.0f});
    Place({"b", 10.0f, 1.0f, 2.0f});
    Place({"c", 20.0f});
    AMover* mover = Mover("a,b,c", 1);
    mover->Advance(0.5f);
    EXPECT_NEAR(mover->T(), 0.5f, 1e-5f);
    mover->Advance(0.5f);
    EXPECT_EQ(mover->Index(), 1);
    EXPECT_NEAR(mover->T(), 0.0f, 1e-5f);
    mover->Advance(1.0f);
    mover->Advance(0.5f);
    EXPECT_NEAR(mover->T(), 0.0f, 1e-5f);  // held for 1.5 s
    mover->Advance(0.5f);                  // 2 s: leaves
    EXPECT_NEAR(mover->T(), 0.5f, 1e-5f);
    // The node was placed while t was still 0, so it stays at the second key until the next frame
    // although t is already 0.5.
    EXPECT_NEAR(X(mover), 10.0f, 1e-4f);
}

TEST_F(MoverTest, GotoTheKeyStoodOnDoesNothing) {
    Place({"a", 0.0f});
    Place({"b", 10.0f});
    AMover* mover = Mover("a,b", 0);
    ASSERT_EQ(mover->KeyCount(), 2);
    mover->GotoNode("a");
    EXPECT_FALSE(mover->IsMoving());
    EXPECT_FALSE(mover->DirectionForced());
    EXPECT_EQ(mover->Index(), 0);
    EXPECT_EQ(mover->Direction(), 0);
    // Going to the other key starts it and stops it there.
    mover->GotoNode("b");
    EXPECT_TRUE(mover->IsMoving());
    mover->Advance(1.0f);
    EXPECT_FALSE(mover->IsMoving());
    EXPECT_EQ(mover->Index(), 1);
}

TEST_F(MoverTest, GotoMatchesWholeNames) {
    const struct {
        const char* name;
        // The index of the key, or -1 when no name matches. Part of a name is no match, and the
        // blank after the comma in the node list does not count as part of "node1".
        int target;
    } cases[] = {{"node1", 1}, {"node10", 0}, {"node", -1}, {"ode1", -1}, {"", -1}};
    for (const auto& c : cases) {
        Place({"node10", 0.0f});
        Place({"node1", 10.0f});
        AMover* mover = Mover("node10, node1", 0);
        mover->GotoNode(c.name);
        EXPECT_EQ(mover->GotoTarget(), c.target) << c.name;
        // "node10" is found as target 0, but the mover already stands there and so does not start.
        EXPECT_EQ(mover->IsMoving(), c.target == 1) << c.name;
        TheNodeMng->Reset();
    }
}

TEST_F(MoverTest, NoTimeOrANegativeTimeArrivesAtOnceWithoutNaN) {
    for (const float time : {0.0f, -1.0f, NAN}) {
        SCOPED_TRACE(time);
        Place({"a", 0.0f, time});
        Place({"b", 10.0f});
        Place({"c", 20.0f});
        AMover* mover = Mover("a,b,c", 1);
        mover->Advance(0.1f);
        // A time of zero or below finishes the segment within the first frame. A marker without
        // the property keeps the default speed of 1, so 0.1 seconds only bring t to 0.1 and the
        // index stays 0.
        EXPECT_EQ(mover->Index(), std::isnan(time) ? 0 : 1);
        for (int i = 0; i < 5; ++i) {
            mover->Advance(0.25f);
            const Vec4 at = mover->Node()->GetPosition(nullptr);
            EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(mover->T()));
        }
        TheNodeMng->Reset();
    }
}

TEST_F(MoverTest, ClientPacketsAndVerbs) {
    Place({"a", 0.0f});
    Place({"b", 10.0f});
    Place({"c", 20.0f});
    AMover* mover = Mover("a,b,c", 0);
    Post(mover, "onenter");
    EXPECT_TRUE(mover->IsMoving());
    Post(mover, "stoponnextnode");
    mover->Advance(1.0f);
    EXPECT_FALSE(mover->IsMoving());
    EXPECT_EQ(mover->Index(), 1);
    Post(mover, "start");
    mover->Advance(0.25f);
    // Turning round in mid-segment swaps its ends and mirrors t, so the node does not jump: 0.25
    // of the way from 10 to 20 is 12.5, and so is 0.75 of the way from 20 to 10.
    mover->Reverse(0);
    EXPECT_TRUE(mover->DirectionForced());
    EXPECT_EQ(mover->Index(), 2);
    EXPECT_NEAR(mover->T(), 0.75f, 1e-5f);
    Post(mover, "stop");
    EXPECT_FALSE(mover->IsRunning());
    EXPECT_FALSE(mover->DirectionForced());

    // Client packets: a short one is dropped; 0 goes to a named key, 1 sets the
    // direction.
    ANetMessage empty;
    // Rewinds the message so that reading starts at its beginning; the filled packets below need
    // this after writing.
    empty.ResetRead(0);
    mover->OnReceivePacket(AMover::kPacketGoto, empty);
    mover->OnReceivePacket(AMover::kPacketReverse, empty);
    EXPECT_EQ(mover->GotoTarget(), -1);
    EXPECT_FALSE(mover->DirectionForced());
    ANetMessage gotoA;
    gotoA.WriteString("a");
    gotoA.ResetRead(0);
    mover->OnReceivePacket(AMover::kPacketGoto, gotoA);
    EXPECT_EQ(mover->GotoTarget(), 0);
    EXPECT_TRUE(mover->IsMoving());
    ANetMessage forward;
    forward.WriteInt32(1);
    forward.ResetRead(0);
    mover->OnReceivePacket(AMover::kPacketReverse, forward);
    // The packet's 1 shows up as direction 0, the same value a mover reports before anything has
    // turned it.
    EXPECT_EQ(mover->Direction(), 0);
}

}  // namespace
