// The vector functions of the LIST command, run through parsed Script nodes on
// a host of its own.

#include "script/script_vectors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "script/script_host.h"
#include "script/script_model_part.h"
#include "script/script_switches.h"
#include "script/script_table.h"
#include "script/tests/script_test_support.h"
#include "testing/atoms.h"

namespace {

using test_support::A;

// Keeps process-wide state from leaking between tests: the scripting switch is cleared before each
// test, and the script table cache and the vector services, which a test may replace, are reset
// after it.
class VectorTest : public ::testing::Test {
protected:
    void SetUp() override { ScriptingOff = 0; }
    void TearDown() override {
        ScriptTableCache::Clear();
        GetVectorServices() = VectorServices();
    }

    // Runs the lines as the handler of ("ON", "go") and answers the default
    // list afterwards.
    ScriptValueList Run(const std::vector<const char*>& commands) {
        // The first line opens the handler for the pair ON and go, the commands become its body in
        // the given order, and END closes it. FireEvent below names the same pair, so it reaches
        // this handler.
        std::vector<const char*> lines = {"BEGIN ON go"};
        lines.insert(lines.end(), commands.begin(), commands.end());
        lines.push_back("END");
        // Every run reuses the node name SCR_VECTOR with other lines, so tables cached from an
        // earlier run must not survive into this one.
        ScriptTableCache::Clear();
        AddScriptNode("SCR_VECTOR", lines);
        AtomArray nodes(1);
        nodes[0] = A("SCR_VECTOR");
        host_.BuildTables(nodes);
        host_.FireEvent(A("ON"), A("go"), 0.0f, -1);
        return host_.DefaultList();
    }

    ScriptModelPart model_;
    // Takes the address of model_, which is declared first so that it is constructed before the
    // host and destroyed after it.
    ScriptHost host_{&model_, A("Object"), A("PRP_VECTOR"), "Props", SharedString("PRP_VECTOR")};
};

// Rows with two operands set the second one first, save it as B and then set the first, so "minus"
// computes 1 2 3 less 4 5 6 and expects -3 -3 -3. Functions with a single number as answer, Length
// and Dot, put it in the first component and leave zeros behind it. Bad input, such as an unknown
// function or a missing list, must still give three floats.
TEST_F(VectorTest, FunctionsGiveThreeFloats) {
    const struct {
        const char* name;
        std::vector<const char*> commands;
        Vec3 expected;
    } rows[] = {
        {"Rotate forward by a quarter turn of yaw",
         {"  LIST Set = 0 90 0", "  LIST Save = B", "  LIST Set = 0 0 1",
          "  LIST Vector = Rotate B"},
         {1, 0, 0}},
        {"Rotate by no angles keeps A",
         {"  LIST Set = 0 0 0", "  LIST Save = B", "  LIST Set = 1 2 3",
          "  LIST Vector = Rotate B"},
         {1, 2, 3}},
        {"ZOri of forward", {"  LIST Set = 0 0 1", "  LIST Vector = ZOri"}, {0, 0, 0}},
        {"ZOri of right", {"  LIST Set = 1 0 0", "  LIST Vector = ZOri"}, {0, 90, 0}},
        {"ZOri of backward", {"  LIST Set = 0 0 -1", "  LIST Vector = ZOri"}, {0, 180, 0}},
        {"OriX of no angles", {"  LIST Set = 0 0 0", "  LIST Vector = OriX"}, {1, 0, 0}},
        {"OriY of no angles", {"  LIST Set = 0 0 0", "  LIST Vector = OriY"}, {0, 1, 0}},
        {"OriZ of a quarter turn", {"  LIST Set = 0 90 0", "  LIST Vector = OriZ"}, {1, 0, 0}},
        {"Normalize", {"  LIST Set = 3 0 4", "  LIST Vector = Normalize"}, {0.6f, 0, 0.8f}},
        {"Normalize of zero", {"  LIST Set = 0 0 0", "  LIST Vector = Normalize"}, {0, 0, 0}},
        {"Length of one value", {"  LIST Set = 2", "  LIST Vector = Length"}, {2, 0, 0}},
        {"Length of an empty list", {"  LIST Set =", "  LIST Vector = Length"}, {0, 0, 0}},
        {"Length ignores a fourth value",
         {"  LIST Set = 3 4 0 100", "  LIST Vector = Length"},
         {5, 0, 0}},
        {"Cross",
         {"  LIST Set = 0 1 0", "  LIST Save = B", "  LIST Set = 1 0 0", "  LIST Vector = Cross B"},
         {0, 0, 1}},
        {"Dot",
         {"  LIST Set = 4 5 6", "  LIST Save = B", "  LIST Set = 1 2 3", "  LIST Vector = Dot B"},
         {32, 0, 0}},
        {"plus",
         {"  LIST Set = 4 5 6", "  LIST Save = B", "  LIST Set = 1 2 3", "  LIST Vector = + B"},
         {5, 7, 9}},
        {"minus",
         {"  LIST Set = 4 5 6", "  LIST Save = B", "  LIST Set = 1 2 3", "  LIST Vector = - B"},
         {-3, -3, -3}},
        {"times",
         {"  LIST Set = 4 5 6", "  LIST Save = B", "  LIST Set = 1 2 3", "  LIST Vector = * B"},
         {4, 10, 18}},
        {"integers and missing values of B",
         {"  LIST Set = 2", "  LIST Save = B", "  LIST Set = 1 2 3", "  LIST Vector = + B"},
         {3, 2, 3}},
        {"plus with a missing list", {"  LIST Set = 1 2 3", "  LIST Vector = + NOLIST"}, {0, 0, 0}},
        {"plus without a second argument", {"  LIST Set = 1 2 3", "  LIST Vector = +"}, {0, 0, 0}},
        {"an unknown function", {"  LIST Set = 1 2 3", "  LIST Vector = Turn"}, {0, 0, 0}},
        {"no function at all", {"  LIST Set = 1 2 3", "  LIST Vector ="}, {0, 0, 0}},
        {"Illumination without a location",
         {"  LIST Set =", "  LIST Vector = Illumination"},
         {1, 1, 1}},
        {"Spot without a location", {"  LIST Set = 4 0 2", "  LIST Vector = Spot"}, {4, 0, 2}},
    };
    for (const auto& row : rows) {
        // Adds the row's name to failure messages, since all rows share the same assertions.
        SCOPED_TRACE(row.name);
        ScriptValueList result = Run(row.commands);
        // The loop below reads three elements, so a wrong count has to stop here; this ends the
        // whole test, and later rows do not run.
        ASSERT_EQ(result.Count(), 3);
        const float expected[3] = {row.expected.x, row.expected.y, row.expected.z};
        for (int i = 0; i < 3; ++i) {
            // The commands write whole numbers such as 1 2 3, so the type is checked besides the
            // value.
            EXPECT_EQ(result[i].type, kTypeFloat);
            // Within float precision: 1e-5 of the value's size, at least 1e-5
            // (an angle of 90 degrees comes out as 90.00002).
            const float tolerance = 1e-5f * std::max(1.0f, std::fabs(expected[i]));
            // For an expected 90 the tolerance is 9e-4, which admits 90.00002; for 0.6 or 0 the
            // floor of 1e-5 applies.
            EXPECT_NEAR(result[i].real, expected[i], tolerance) << "component " << i;
        }
    }
}

// Without a location the world objects are not asked, even once they have
// filled their entries.
TEST_F(VectorTest, IlluminationAsksOnlyTheHostsLocation) {
    // Static, so that the lambda can count without a capture. It is set to 0 again because a
    // static keeps its value when the test is repeated in one process.
    static int asked = 0;
    asked = 0;
    // The answer 0.5 differs from the 1 expected without a location, so a call would show in the
    // result as well as in the counter.
    GetVectorServices().illumination = [](RecordProxy*, const Vec3&) {
        ++asked;
        return Vec3(0.5f, 0.5f, 0.5f);
    };
    ScriptValueList result = Run({"  LIST Set = 1 2 3", "  LIST Vector = Illumination"});
    EXPECT_EQ(asked, 0);
    EXPECT_FLOAT_EQ(result[0].real, 1.0f);
}

}  // namespace
