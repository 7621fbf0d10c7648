/*
 * Reads world files from the test data folder and compares the objects and typed properties that
 * come back with known values, then exercises the string decoding and property conversions on
 * values built in memory. Bad input is expected to cost one property, not the object: the reader
 * drops the value, adds a line to the caller's problem list and goes on. The tests share no state,
 * since each fills its own vectors.
 */
#include "platform/engine/world_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace platform::engine {
namespace {

TEST(WorldFile, ReadsEveryObjectWithTypedProperties) {
    std::vector<std::string> problems;
    std::vector<WorldObjectSpec> world =
        ReadWorldFile(TESTDATA_DIR "/worlds/example.dat", &problems);
    // Asserts, because the indexing below would run past the end of a shorter vector.
    ASSERT_EQ(world.size(), 3u);

    const WorldObjectSpec& lamp = world[0];
    EXPECT_EQ(lamp.className, "GenericObject");
    EXPECT_EQ(lamp.Find("name")->text, "lamp_01");
    EXPECT_EQ(lamp.Find("Pos")->type, kPropVector);
    EXPECT_FLOAT_EQ(lamp.Find("Pos")->vector.z, -5.5f);
    EXPECT_FLOAT_EQ(lamp.Find("LightRadius")->real, 250.0f);
    EXPECT_EQ(lamp.Find("Flags")->longValue, 1);
    EXPECT_TRUE(lamp.Find("Visible")->boolValue);
    EXPECT_EQ(lamp.Find("Skin")->text, "ModelTextures/lamp.dtx;ModelTextures/glass.dtx");
    const EngineRotation& yaw = lamp.Find("Rotation")->rotation;
    // A quarter turn about y: a quaternion holds the half angle, so y is sin 45° and w is cos 45°,
    // both about 0.7071.
    EXPECT_NEAR(yaw.y, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(yaw.w, std::sqrt(0.5f), 1e-6f);

    const WorldObjectSpec& fountain = world[1];
    EXPECT_EQ(fountain.Find("Name")->text, "fountain in the yard");
    EXPECT_FALSE(fountain.Find("Ambient")->boolValue);
    EXPECT_EQ(fountain.Find("Tint")->type, kPropColor);

    // Both entries are dropped from the object, yet the object itself stays in the world; the two
    // problem lines follow the same order.
    EXPECT_EQ(world[2].Find("Odd"), nullptr);
    EXPECT_EQ(world[2].Find("Solid"), nullptr);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("'Odd' has the unknown type 'FLAGS'"), std::string::npos);
    EXPECT_NE(problems[1].find("'Solid' has no usable BOOL value"), std::string::npos);
}

TEST(WorldFile, UnreadableValuesAreSkippedEachWithALine) {
    struct Case {
        const char* entry;
        const char* type;
    };
    const Case kCases[] = {
        {"BadVectorWords", "VECTOR"},
        {"BadVectorNan", "VECTOR"},
        {"BadVectorHuge", "VECTOR"},
        {"BadVectorEmpty", "VECTOR"},
        {"BadVectorFour", "VECTOR"},
        {"BadColorInf", "COLOR"},
        {"BadRotationWords", "ROTATION"},
        {"BadRotationHuge", "ROTATION"},
        {"BadRealHuge", "REAL"},
        {"BadRealInf", "REAL"},
        {"BadRealWord", "REAL"},
        {"BadLongHuge", "LONG"},
        {"BadLongAbove", "LONG"},
        {"BadLongBelow", "LONG"},
        {"Speed", "REAL"},
    };
    std::vector<std::string> problems;
    std::vector<WorldObjectSpec> world =
        ReadWorldFile(TESTDATA_DIR "/worlds/bad_values.dat", &problems);
    ASSERT_EQ(world.size(), 1u);
    const WorldObjectSpec& object = world[0];
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(object.Find(c.entry), nullptr);
        const std::string line = std::string("object 'unreadable': property '") + c.entry +
                                 "' has no usable " + c.type + " value; skipped";
        // Exactly one line must name the property, its type and the file, so a silent skip fails
        // as much as a doubled report.
        EXPECT_EQ(std::count_if(problems.begin(), problems.end(),
                                [&](const std::string& p) {
                                    return p.find(line) != std::string::npos &&
                                           p.find("bad_values.dat") != std::string::npos;
                                }),
                  1);
    }
    // With one line found per case, an equal total means that the properties kept below caused no
    // line.
    EXPECT_EQ(problems.size(), std::size(kCases));

    EXPECT_FLOAT_EQ(object.Find("KeptReal")->real, 2.5f);
    // The LONG range includes both of its ends.
    EXPECT_EQ(object.Find("KeptLongMax")->longValue, INT32_MAX);
    EXPECT_EQ(object.Find("KeptLongMin")->longValue, INT32_MIN);
    EXPECT_FLOAT_EQ(object.Find("KeptVectorShort")->vector.x, 7.0f);
    EXPECT_FLOAT_EQ(object.Find("KeptVectorShort")->vector.z, 0.0f);
}

TEST(WorldFile, DecodesPercentEscapesOnly) {
    EXPECT_EQ(DecodeWorldString("a%3Bb%3bc"), "a;b;c");
    EXPECT_EQ(DecodeWorldString("100%"), "100%");
    // Neither escape is complete: z is no hex digit, and %4 ends after one digit, so both pass
    // through unchanged.
    EXPECT_EQ(DecodeWorldString("%zz%4"), "%zz%4");
    EXPECT_EQ(DecodeWorldString("%25"), "%");
}

TEST(WorldFile, MissingFileHasNoObjects) {
    EXPECT_TRUE(ReadWorldFile(TESTDATA_DIR "/worlds/none.dat", nullptr).empty());
}

TEST(WorldProperty, GenericFormsFollowTheStoredType) {
    WorldProperty real;
    real.type = kPropReal;
    real.real = 2.75f;
    GenericProp generic;
    ToGeneric(real, &generic);
    // Truncated toward zero: 2.75 gives 2, where rounding would give 3.
    EXPECT_EQ(generic.longValue, 2);
    EXPECT_TRUE(generic.boolValue);
    EXPECT_STREQ(generic.string, "2.75");

    WorldProperty text;
    text.text = std::string(400, 'x');
    ToGeneric(text, &generic);
    // Text that is too long is cut, with the last byte of the buffer left for the terminator.
    EXPECT_EQ(std::string(generic.string).size(), GenericProp::kStringSize - 1u);
}

TEST(WorldProperty, DefaultsBeyondTheIntRangeSaturate) {
    // 1e10 lies far above INT32_MAX (2147483647). Casting such a float or a NaN straight to int is
    // undefined in C++, so the conversion has to clamp first and turn NaN into 0.
    PropDef props[] = {
        {"Huge", kPropLong, {}, 1e10f, "", 0, {0, 0}},
        {"Low", kPropLong, {}, -1e10f, "", 0, {0, 0}},
        {"Odd", kPropReal, {}, std::nanf(""), "", 0, {0, 0}},
    };
    ClassDef engineClass = {"Defaults", nullptr, 0, nullptr, nullptr, nullptr, 3, props, 0, {0, 0}};
    // Asked for in lower case though the table says Huge: the lookup ignores case.
    EXPECT_EQ(DefaultProperty(&engineClass, "huge")->longValue, INT32_MAX);
    EXPECT_EQ(DefaultProperty(&engineClass, "Low")->longValue, INT32_MIN);
    EXPECT_EQ(DefaultProperty(&engineClass, "Odd")->longValue, 0);
}

}  // namespace
}  // namespace platform::engine
