// Motion channels driven by "PLAY" lines of Script nodes, the host's two
// update passes, and the placement, shape and vector values the host answers.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "database/record_services.h"
#include "foundation/random.h"
#include "script/script_host.h"
#include "script/script_model_part.h"
#include "script/script_switches.h"
#include "script/script_table.h"
#include "script/tests/script_test_support.h"
#include "shell/wnode.h"
#include "testing/atoms.h"

namespace {

using test_support::A;

// A world object with a model part and a stored placement of its own, which
// the host reads and writes through the placement seams.
struct Placed : RecordProxy {
    TLTOModel model;
    ScriptHost host;
    Vec3 position;
    Vec3 orientation;

    Placed() : host(&model, A("Object"), A("PRP_Cart"), "Props", SharedString("PRP_Cart")) {
        model.SetOwner(this, nullptr);
    }
    bool RunCommand(Atom word, Atom subWord, TypedValueArray arguments, int32_t table) override {
        return host.RunCommand(word, subWord, arguments, table);
    }
};

// Reports false when the host has no proxy, leaving both outputs untouched. The cast is unchecked,
// so a host whose proxy is set has to belong to a Placed.
bool GetPlacement(ScriptHost& host, Vec3& position, Vec3& orientation) {
    auto* object = static_cast<Placed*>(host.GetProxy());
    if (!object) return false;
    position = object->position;
    orientation = object->orientation;
    return true;
}

void SetPlacement(ScriptHost& host, const Vec3& position, const Vec3& orientation) {
    auto* object = static_cast<Placed*>(host.GetProxy());
    object->position = position;
    object->orientation = orientation;
}

class MotionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScriptingOff = 0;
        // Ten frames to a second: the frame counts in the tests are built on this step, so 20
        // frames cover "IN 2".
        FrameTime = 0.1f;
        GetScriptHostServices().getOwnerPlacement = &GetPlacement;
        GetScriptHostServices().setOwnerPlacement = &SetPlacement;
    }
    void TearDown() override {
        GetScriptHostServices().getOwnerPlacement = nullptr;
        GetScriptHostServices().setOwnerPlacement = nullptr;
        GetScriptHostServices().readDefinitionShape = nullptr;
        GetScriptHostServices().playerFocusPosition = nullptr;
        ScriptTableCache::Clear();
        FrameTime = 0.0f;
    }

    // Runs the lines as the handler (ON run) of a Script node of their own.
    void Run(Placed& object, std::initializer_list<const char*> lines) {
        std::vector<const char*> node = {"BEGIN ON run"};
        node.insert(node.end(), lines.begin(), lines.end());
        node.push_back("END");
        // A fresh number gives a new node name on each call, so a cached table from an earlier Run
        // is not picked up. The count restarts with each test, which works because TearDown
        // empties the cache.
        const std::string id = "SCR_MOTION_" + std::to_string(++nodes_);
        AddScriptNode(id.c_str(), node);
        AtomArray ids(1);
        ids[0] = A(id.c_str());
        object.host.BuildTables(ids);
        // With a delay of 0 the lines have been carried out when Run returns. Tests that expect a
        // PLAY without IN to take effect with no frame at all depend on this.
        object.host.FireEvent(A("ON"), A("run"), 0.0f, -1);
    }
    // Update(1) is the engine pass, which moves the channels. Waiting events and collision reports
    // belong to Update(0) and are not served here.
    static void Frames(Placed& object, int count) {
        for (int i = 0; i < count; ++i)
            object.host.Update(1);
    }

    int nodes_ = 0;
};

TEST_F(MotionTest, ChannelsRunToTheirTargetsAndStopThere) {
    using Read = std::function<float(Placed&)>;
    const Read posX = [](Placed& o) { return o.model.GetPosition().x; };
    const Read posY = [](Placed& o) { return o.model.GetPosition().y; };
    const Read posZ = [](Placed& o) { return o.model.GetPosition().z; };
    const Read oriY = [](Placed& o) { return o.model.GetRotation().y; };
    const Read scale = [](Placed& o) { return o.model.GetScale().y; };
    const struct {
        const char* name;
        const char* line;
        // Steps of 0.1 s after the handler has run; 0 checks that the command works at once. For
        // "TO 100 IN 2", 19 frames are 1.9 s and give 100 * 1.9 / 2 = 95, and the twentieth ends
        // on 100.
        int frames;
        Read model;
        // SPEED after IN sets the target to 5 * 2 = 10. "TO 1 IN 0.05" moves at 20 a second, so
        // one frame would give 2 and is held at 1. "TO 2 IN 0.5" adds (2 - 1) * 0.1 / 0.5 = 0.2 to
        // the scale in a frame, hence 1.2.
        float expected;
        bool running;
    } rows[] = {
        {"two seconds in", "PLAY PositionY = TO 100 IN 2", 19, posY, 95.0f, true},
        {"after two seconds", "PLAY PositionY = TO 100 IN 2", 20, posY, 100.0f, false},
        {"FOR without IN jumps", "PLAY PositionX = FOR 10", 0, posX, 10.0f, false},
        {"overshoot stops on the target", "PLAY PositionZ = TO 1 IN 0.05", 1, posZ, 1.0f, false},
        {"SPEED after IN", "PLAY PositionX = IN 2 SPEED 5", 20, posX, 10.0f, false},
        // SPEED before IN uses time 0: the target is the current value.
        {"SPEED before IN", "PLAY PositionX = SPEED 5 IN 2", 1, posX, 0.0f, false},
        {"no target word", "PLAY PositionX = IN 2", 20, posX, 0.0f, false},
        {"unknown words are skipped", "PLAY PositionX = FAST TO 4", 0, posX, 4.0f, false},
        // The scale grows from the channel's value, not from the model's.
        {"scale one frame in", "PLAY Scale = TO 2 IN 0.5", 1, scale, 1.2f, true},
        {"scale at its target", "PLAY Scale = TO 2 IN 0.5", 5, scale, 2.0f, false},
        {"a turn past a whole circle", "PLAY OrientationY = FOR 370", 0, oriY, 10.0f, false},
        {"a slow turn past a circle", "PLAY OrientationY = FOR 370 IN 1", 10, oriY, 10.0f, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Placed object;
        object.host.Show(true);
        // Puts the model's scale away from the channel's starting value of 1. Growth from the
        // model would give 3 - 0.2 = 2.8 after one frame rather than 1.2.
        object.model.SetUniformScale(3.0f);
        Run(object, {row.line});
        Frames(object, row.frames);
        EXPECT_FLOAT_EQ(row.model(object), row.expected);
        const bool running = object.host.ScaleChannel().IsRunning() ||
                             object.host.PositionChannel(0).IsRunning() ||
                             object.host.PositionChannel(1).IsRunning() ||
                             object.host.PositionChannel(2).IsRunning() ||
                             object.host.OrientationChannel(1).IsRunning();
        EXPECT_EQ(running, row.running);
        // The world object keeps the model's placement.
        EXPECT_EQ(object.position.x, object.model.GetPosition().x);
        EXPECT_EQ(object.position.y, object.model.GetPosition().y);
        EXPECT_EQ(object.orientation.y, object.model.GetRotation().y);
    }
}

TEST_F(MotionTest, ExactlyOnTheTargetAfterTwentyFrames) {
    Placed object;
    object.host.Show(true);
    Run(object, {"PLAY PositionY = TO 100 IN 2", "PLAY OrientationY = FOR 370 IN 2"});
    Frames(object, 20);
    // Compared exactly: 0.1f added up twenty times need not give 2, so the channel has to be set
    // to its target at the end instead of keeping the sum.
    EXPECT_EQ(object.model.GetPosition().y, 100.0f);
    EXPECT_EQ(object.host.PositionChannel(1).value, 100.0f);
    EXPECT_FALSE(object.host.PositionChannel(1).IsRunning());
    // The channel counts on past the circle; the model keeps the angle.
    EXPECT_FLOAT_EQ(object.host.OrientationChannel(1).value, 370.0f);
    EXPECT_FLOAT_EQ(object.model.GetRotation().y, 10.0f);
    Frames(object, 5);
    EXPECT_EQ(object.model.GetPosition().y, 100.0f);
}

TEST_F(MotionTest, InvokeEndStopsEveryChannelWhereItIs) {
    Placed object;
    object.host.Show(true);
    object.host.SetBaseScale(2.0f);
    Run(object, {"PLAY PositionY = TO 100 IN 2", "PLAY Scale = TO 3 IN 2"});
    Frames(object, 5);
    EXPECT_FLOAT_EQ(object.model.GetScale().x, 2.0f * 1.5f);  // base scale x channel
    Run(object, {"PLAY Invoke = now END"});
    Frames(object, 5);
    EXPECT_FLOAT_EQ(object.model.GetPosition().y, 25.0f);
    EXPECT_FALSE(object.host.PositionChannel(1).IsRunning());
    EXPECT_FALSE(object.host.ScaleChannel().IsRunning());
    // END leaves the position at 25, which is 100 * 0.5 / 2, but the scale channel goes back to 1
    // instead of staying at the 1.5 it had reached.
    EXPECT_EQ(object.host.ScaleChannel().value, 1.0f);
    // "Invoke" without "END" leaves the channels alone.
    Run(object, {"PLAY PositionY = TO 100 IN 1", "PLAY Invoke = now"});
    EXPECT_TRUE(object.host.PositionChannel(1).IsRunning());
}

TEST_F(MotionTest, EveryPlaySetsTheMovedFlag) {
    Placed object;
    object.host.Show(true);
    for (const char* line :
         {"PLAY PositionY = TO 1 IN 1", "PLAY Unknown = 3", "PLAY Invoke = now"}) {
        SCOPED_TRACE(line);
        Run(object, {line});
        // Reading the flag clears it, so the second call has to be false. An unknown channel name
        // and Invoke set it as well, so it tells that a PLAY was run, not that something moved.
        EXPECT_TRUE(object.host.TakeMovedFlag());
        EXPECT_FALSE(object.host.TakeMovedFlag());
    }
    object.model.changed = 1;
    EXPECT_TRUE(object.host.TakeSecondChangeFlag());
    EXPECT_FALSE(object.host.TakeSecondChangeFlag());
}

TEST_F(MotionTest, AHiddenObjectNeitherMovesNorCountsDown) {
    Placed object;
    object.host.Show(true);
    Run(object, {"PLAY PositionY = TO 100 IN 2", "PLAY OrientationY = TO 90 IN 2"});
    Frames(object, 2);
    object.host.Show(false);
    // Hiding keeps the position channels and idles the orientation ones.
    EXPECT_TRUE(object.host.PositionChannel(1).IsRunning());
    EXPECT_FALSE(object.host.OrientationChannel(1).IsRunning());
    // Queued while hidden, with a delay of 0.1 s. The ten rounds below would add up to a second,
    // so finding the event still waiting shows that time stands still for a hidden object.
    object.host.FireEvent(A("ON"), A("later"), 0.1f, -1);
    for (int i = 0; i < 10; ++i) {
        object.host.Update(0);
        object.host.Update(1);
    }
    EXPECT_FLOAT_EQ(object.model.GetPosition().y, 10.0f);
    EXPECT_TRUE(object.host.IsEventPending(A("ON"), A("later")));

    object.host.Show(true);  // keeps the waiting event
    // Given after the object is shown, since hiding empties the host's tables. It has to be there
    // before Update(0), because that pass fires the waiting event.
    GiveTable(object.host, "SCR_LATER", {"BEGIN ON later", "  LIST Append = fired", "END"});
    object.host.Update(0);
    EXPECT_FALSE(object.host.IsEventPending(A("ON"), A("later")));
    EXPECT_EQ(object.host.DefaultList().Count(), 1);
    Frames(object, 1);
    // One frame goes on from 10 at the old speed of 50 a second: 10 + 5 = 15. The time spent
    // hidden has no effect.
    EXPECT_FLOAT_EQ(object.model.GetPosition().y, 15.0f);
}

TEST_F(MotionTest, TheNextLogicPassReportsAWorldCollision) {
    const struct {
        const char* name;
        const char* callback;  // null: the variable is not set
        bool shown;
        bool fired;
    } rows[] = {
        {"callback set", "bump", true, true},
        {"no callback variable", nullptr, true, false},
        {"callback -1", "", true, false},
        {"hidden", "bump", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Placed object;
        object.host.Show(true);
        GiveTable(object.host, "SCR_BUMP", {"BEGIN ON bump", "  LIST Append = VAR BRANCH", "END"});
        if (row.callback) {
            object.host.SetVarAtom(A("cbCollisionWorld"),
                                   row.callback[0] ? A(row.callback) : Atom());
        }
        object.host.SetVarAtom(A("$"), A("before"));
        if (!row.shown) object.host.Show(false);
        // The flag is raised by hand in place of a real collision. The logic pass fires the
        // handler named by cbCollisionWorld and clears the flag. A hidden object keeps it, so the
        // report is still there after both passes.
        object.model.worldCollision = true;
        object.host.Update(1);  // the engine pass does not report it
        EXPECT_TRUE(object.model.worldCollision);
        object.host.Update(0);
        EXPECT_EQ(object.host.DefaultList().Count(), row.fired ? 1 : 0);
        // Shown objects take the report even when nothing fires.
        EXPECT_EQ(object.model.worldCollision, !row.shown);
        EXPECT_EQ(object.host.GetVarAtom(A("$")), A("before"));
        ScriptTableCache::Clear();
    }
}

// Angles from scripts that lie beyond any number of turns end at once (no
// angle at all for an infinite one); finite ones keep their results.
TEST_F(MotionTest, AnglesBeyondAnyTurnEndAtOnce) {
    Placed object;
    object.host.Show(true);
    Run(object, {"PLAY OrientationX = TO 1e30"});
    EXPECT_FALSE(object.host.OrientationChannel(0).IsRunning());
    EXPECT_GE(object.model.GetRotation().x, 0.0f);
    EXPECT_LE(object.model.GetRotation().x, 360.0f);

    // Eleven frames are one more than the second needs, since ten steps of 0.1f may not add up to
    // exactly 1.
    Run(object, {"PLAY OrientationX = TO 1e30 IN 1"});
    Frames(object, 11);
    EXPECT_FALSE(object.host.OrientationChannel(0).IsRunning());

    // Division by zero does not stop the script: 1 / 0 gives infinity and 0 / 0 gives NaN, and
    // both are passed on to PLAY. The infinite target starts a channel that stops after one frame
    // and leaves the angle NaN; the channel with the NaN target is not running after that frame
    // either.
    Run(object, {"VAR big = 1 / 0", "PLAY OrientationX = TO VAR big IN 1", "VAR none = 0 / 0",
                 "PLAY OrientationZ = TO VAR none IN 1"});
    EXPECT_TRUE(object.host.OrientationChannel(0).IsRunning());
    Frames(object, 1);
    EXPECT_FALSE(object.host.OrientationChannel(0).IsRunning());
    EXPECT_FALSE(object.host.OrientationChannel(2).IsRunning());
    EXPECT_TRUE(std::isnan(object.model.GetRotation().x));

    // The stored orientation written by a script reaches the model part.
    object.host.BindVariable(A("OriY"), TypedValue::BindFloat(&object.orientation.y), false);
    // OriY is bound to the object's stored orientation, so the assignment writes straight through
    // to it. ApplyModelPlacement then carries the value over to the model, where the infinity
    // turns into NaN.
    Run(object, {"VAR OriY = 1 / 0"});
    EXPECT_TRUE(std::isinf(object.orientation.y));
    object.host.ApplyModelPlacement();
    EXPECT_TRUE(std::isnan(object.model.GetRotation().y));
    Frames(object, 1);

    const struct {
        const char* line;
        // Both ends of the circle occur: positive whole turns come out as 360, negative ones as 0,
        // and -90 as 270. Code that reads the angle cannot count on it being below 360.
        float angle;
    } finite[] = {{"PLAY OrientationY = TO 720", 360.0f},
                  {"PLAY OrientationY = TO 360", 360.0f},
                  {"PLAY OrientationY = TO -360", 0.0f},
                  {"PLAY OrientationY = TO -90", 270.0f}};
    for (const auto& row : finite) {
        SCOPED_TRACE(row.line);
        Run(object, {row.line});
        EXPECT_EQ(object.model.GetRotation().y, row.angle);
        EXPECT_EQ(object.orientation.y, row.angle);
    }
}

TEST_F(MotionTest, TheEngineStepIsCappedAtATenthOfASecond) {
    Placed object;
    object.host.Show(true);
    Run(object, {"PLAY PositionY = TO 100 IN 2"});
    // The speed is 50 a second, so the capped first step of 0.1 s gives 5, where 0.5 s would give
    // 25. The negative and the NaN step add nothing; used as they are, they would pull the
    // position back or turn it into NaN.
    for (float dt : {0.5f, -1.0f, NAN}) {
        FrameTime = dt;
        object.host.Update(1);
    }
    EXPECT_FLOAT_EQ(object.model.GetPosition().y, 5.0f);
}

// ---------------------------------------------------------------------------
// Placement and shape values

int definitionStandIn = 0;

// Seven different numbers, so that a mix-up of two fields shows. The definition pointer is not
// read, which lets the test pass the address of a plain int.
bool ReadShape(const ModelDefinition*, ScriptHost::DefinitionShape& shape) {
    shape.mass = 10.0f;
    shape.inner = 1.0f;
    shape.outer = 2.0f;
    shape.range = 3.0f;
    shape.sense = 4.0f;
    shape.below = 5.0f;
    shape.above = 6.0f;
    return true;
}

TEST_F(MotionTest, ShapeValuesComeFromTheDefinitionAndTheScale) {
    Placed object;
    object.model.SetScale(Vec3(2.0f, 3.0f, 4.0f));
    ScriptHost& host = object.host;
    // Without a definition only the mass (1.0) and the scales count.
    const float light = host.GetShapeValue(A("mass"));
    // Mass is not a fixed number: up to a tenth is added at random, so the test checks a range.
    // 1.0 * 3 gives 3 to 3.3 here, and a mass of 10 gives 30 to 33 below.
    EXPECT_GE(light, 3.0f);
    EXPECT_LE(light, 3.0f * 1.1f);
    EXPECT_EQ(host.GetShapeValue(A("inner")), 0.0f);

    GetScriptHostServices().readDefinitionShape = &ReadShape;
    object.model.SetDefinition(
        nullptr, reinterpret_cast<const ModelDefinition*>(&definitionStandIn), nullptr);
    const struct {
        const char* name;
        // With the scale (2, 3, 4), inner, outer and range are multiplied by 4: 1, 2 and 3 become
        // 4, 8 and 12. sense, below and above come back unscaled. Names are case-sensitive, so
        // "Mass" gives 0 like an unknown name.
        float value;
    } rows[] = {{"inner", 4.0f}, {"outer", 8.0f}, {"range", 12.0f}, {"sense", 4.0f},
                {"below", 5.0f}, {"above", 6.0f}, {"scaleV", 3.0f}, {"scaleH", 3.0f},
                {"Mass", 0.0f},  {"other", 0.0f}};
    for (const auto& row : rows)
        EXPECT_FLOAT_EQ(host.GetShapeValue(A(row.name)), row.value) << row.name;
    // Fixes the random sequence, so that the two draws are the same in each run and the comparison
    // at the end cannot fail by chance.
    SeedRandom(7);
    const float first = host.GetShapeValue(A("mass"));
    const float second = host.GetShapeValue(A("mass"));
    for (float mass : {first, second}) {
        EXPECT_GE(mass, 30.0f);
        EXPECT_LE(mass, 33.0f);
    }
    EXPECT_NE(first, second);

    EXPECT_EQ(host.GetIcon(A("icon")), Atom());
    host.IconRef() = A("ICO_Cart");
    EXPECT_EQ(host.GetIcon(A("icon")), A("ICO_Cart"));
    EXPECT_EQ(host.GetIcon(A("other")), Atom());
}

TEST_F(MotionTest, VectorValuesBaseScaleAnchorAndAccess) {
    Placed object;
    ScriptHost& host = object.host;
    object.model.SetScale(Vec3(2.0f, 3.0f, 4.0f));
    const Vec3 scale = host.GetVectorValue(A("scale"));
    EXPECT_EQ(scale.z, 4.0f);
    for (const char* name : {"speedMove", "speedTurn", "size", "dim", "FOCUS", "other"}) {
        const Vec3 v = host.GetVectorValue(A(name));
        EXPECT_EQ(v.x + v.y + v.z, 0.0f) << name;
    }
    GetScriptHostServices().playerFocusPosition = [](ScriptHost&) { return Vec3(1, 2, 3); };
    EXPECT_EQ(host.GetVectorValue(A("FOCUS")).y, 2.0f);

    host.SetBaseScale(2.0f);
    EXPECT_EQ(object.model.GetScale().x, 2.0f);
    object.host.Show(true);
    Run(object, {"PLAY Scale = TO 1.5"});
    EXPECT_EQ(object.model.GetScale().y, 3.0f);
    // The model's scale is base times channel: 2 * 1.5 = 3 before this call and 4 * 1.5 = 6 after
    // it. A new base applies at once and keeps what PLAY has set, but it overwrites the uneven
    // scale given at the start.
    host.SetBaseScale(4.0f);
    EXPECT_EQ(object.model.GetScale().z, 6.0f);

    host.SetAnchor(A("seat"));
    EXPECT_EQ(host.Anchor(), A("seat"));
    EXPECT_TRUE(host.SetAccess(A("access")));
    EXPECT_FALSE(host.SetAccess(A("socket")));

    object.position = Vec3(1, 2, 3);
    object.orientation = Vec3(-90, 0, 0);
    host.ApplyModelPlacement();
    EXPECT_EQ(object.model.GetPosition().z, 3.0f);
    EXPECT_EQ(object.model.GetRotation().x, 270.0f);
}

// A socket node placed in the world by hand, and a model part that has it.
struct SocketNode : WNode {
    void SetNameOrAuto(const char*) override {}
    void PlaceAt(const Vec3& position, const Vec3& angles) {
        Matrix4& world = WorldField();
        world.SetEulerDegrees(angles);
        world.At(3, 0) = position.x;
        world.At(3, 1) = position.y;
        world.At(3, 2) = position.z;
        world.At(3, 3) = 1.0f;
    }
};

struct SocketModel : TLTOModel {
    mutable SocketNode hand;
    WNode* FindNode(Atom socket) const override {
        return socket == AtomTable::Intern("hand") ? &hand : nullptr;
    }
};

TEST_F(MotionTest, SocketBindingsFollowTheirNodeWhileShown) {
    SocketModel model;
    model.hand.PlaceAt(Vec3(1, 2, 3), Vec3(0, 90, 0));
    ScriptHost host(&model, A("Object"), A("PRP_Lamp"), "Props", SharedString("PRP_Lamp"));
    // Hidden: no node, the binding words are kept.
    EXPECT_FALSE(host.AttachToSocket(A("socket"), A("hand"), 4));
    EXPECT_EQ(host.BoundNode(), nullptr);
    EXPECT_EQ(host.GetPosition().z, -50.0f);  // the access point

    host.Show(true);
    const struct {
        const char* kind;
        const char* node;
        bool bound;
    } rows[] = {{"socket", "hand", true},
                {"socket", "foot", false},
                {"access", "hand", false},
                {"Socket", "hand", false}};
    // Row order matters: the first row binds hand and the others fail on the same host, so their 0
    // and -50 show that a failed attach also lets go of the earlier node. The kind has to read
    // "socket" exactly, and "access" binds no node even though the model has a hand.
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.kind) + " " + row.node);
        EXPECT_EQ(host.AttachToSocket(A(row.kind), A(row.node), 0), row.bound);
        const ScriptHost::SocketBinding binding = host.GetSocketBinding(A(row.kind), A(row.node));
        EXPECT_EQ(binding.node, row.bound ? A(row.node) : Atom());
        EXPECT_EQ(binding.extra, 0);
        const Vec3 position = host.GetPosition();
        EXPECT_EQ(position.x, row.bound ? 1.0f : 0.0f);
        EXPECT_EQ(position.z, row.bound ? 3.0f : -50.0f);
        EXPECT_NEAR(host.GetSocketRotation().y, row.bound ? 90.0f : 0.0f, 0.01f);
    }
    // Hiding lets the node go with the engine side it belongs to.
    EXPECT_TRUE(host.AttachToSocket(A("socket"), A("hand"), 0));
    host.Show(false);
    EXPECT_EQ(host.BoundNode(), nullptr);
    EXPECT_EQ(host.GetPosition().z, -50.0f);
    EXPECT_EQ(host.GetSocketRotation().y, 0.0f);
    EXPECT_TRUE(host.SetAccess(A("access")));
    EXPECT_STREQ(host.GetSocketTransform(A("socket"), A("hand"), 0).CStr(), "");
}

}  // namespace
