/*
 * Checks how a VisualInstance fills itself from an "effect" text block and how turning changes its
 * axes. Block entries pass through EffectBlock into a parsed document, which ReadDefinition reads
 * into the instance's public fields for comparison. Rotate is also called directly, on an instance
 * that has read no block.
 */
#include "world/effect_definition.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "foundation/text_document.h"

namespace {

// A document holding one "effect" block with the given entry lines, current.
TextDocument EffectBlock(const std::string& entries) {
    SharedStringArray lines;
    // Each entry must end in its own newline, because END is appended directly; an empty string
    // gives a block with no entries.
    std::istringstream in("BEGIN effect fx\n" + entries + "END\n");
    for (std::string line; std::getline(in, line);)
        *lines.AppendOne() = SharedString(line.c_str());
    TextDocument document;
    document.Parse(lines, kCombineDuplicate);
    document.NextBlock();
    return document;
}

// The tolerance is absolute because a quarter turn in float leaves about 4e-8 where zero is
// expected, which a comparison in units of last place would reject.
void ExpectVec3(const Vec3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

TEST(EffectDefinition, FlagWordsAndDurationMakeTheFlags) {
    // Words on one Flags line combine by OR, and a negative Duration (-1 or -2 here) adds
    // kEffectPermanent to them.
    const struct {
        const char* entries;
        int32_t flags;
    } rows[] = {
        {"", 0},
        {"  FLOAT Duration = -1\n", kEffectPermanent},
        {"  ATOM Flags = permanent\n", kEffectPermanent},
        {"  ATOM Flags = server\n", kEffectServer},
        {"  ATOM Flags = freePos\n", kEffectFreePosition},
        {"  ATOM Flags = freeAxis freeX\n", 224},
        {"  ATOM Flags = freeX freeZ\n", kEffectFreeX | kEffectFreeZ},
        {"  ATOM Flags = freeY\n", kEffectFreeY},
        {"  ATOM Flags = ui\n", kEffectInterface},
        // The model part's own words leave the flags alone.
        {"  ATOM Flags = autorun noScale noScalePos\n", 0},
        {"  ATOM Flags = server ui permanent\n  FLOAT Duration = -2\n",
         kEffectPermanent | kEffectServer | kEffectInterface},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.entries);
        // A new instance for each row keeps one row's flags out of the next.
        VisualInstance instance(7);
        instance.ReadDefinition(EffectBlock(row.entries));
        EXPECT_EQ(instance.flags, row.flags);
    }
}

TEST(EffectDefinition, AbsentKeysTakeTheirDefaults) {
    VisualInstance instance;
    instance.ReadDefinition(EffectBlock(""));
    EXPECT_EQ(instance.name, Atom());
    EXPECT_STREQ(instance.spot.CStr(), "");
    EXPECT_FLOAT_EQ(instance.duration, 0.0f);
    EXPECT_FLOAT_EQ(instance.scale, 1.0f);
    EXPECT_FLOAT_EQ(instance.intensity, 1.0f);
    EXPECT_FLOAT_EQ(instance.density, 1.0f);
    ExpectVec3(instance.position, 0.0f, 0.0f, 0.0f);
    ExpectVec3(instance.axisX, 1.0f, 0.0f, 0.0f);
    ExpectVec3(instance.axisY, 0.0f, 1.0f, 0.0f);
    ExpectVec3(instance.axisZ, 0.0f, 0.0f, 1.0f);
}

TEST(EffectDefinition, KeysAreReadAndOrientationTurnsTheAxesRead) {
    VisualInstance instance;
    instance.ReadDefinition(
        EffectBlock("  ATOM Name = sparks\n  STRING Spot = hand left\n  FLOAT Duration = 3\n"
                    "  FLOATS Position = 1 2 3\n  FLOAT scale = 2\n  FLOAT intensity = 0.5\n"
                    "  FLOAT density = 4\n  FLOATS Orientation = 90 0 0\n"));
    EXPECT_TRUE(instance.name.IsText("sparks"));
    // The STRING value keeps its inner space, so both words arrive as one spot.
    EXPECT_STREQ(instance.spot.CStr(), "hand left");
    EXPECT_FLOAT_EQ(instance.duration, 3.0f);
    EXPECT_FLOAT_EQ(instance.scale, 2.0f);
    EXPECT_FLOAT_EQ(instance.intensity, 0.5f);
    EXPECT_FLOAT_EQ(instance.density, 4.0f);
    ExpectVec3(instance.position, 1.0f, 2.0f, 3.0f);  // not turned
    ExpectVec3(instance.axisX, 1.0f, 0.0f, 0.0f);
    // A 90 degree turn about X carries (0, 1, 0) to (0, 0, 1) and (0, 0, 1) to (0, -1, 0).
    ExpectVec3(instance.axisY, 0.0f, 0.0f, 1.0f);
    ExpectVec3(instance.axisZ, 0.0f, -1.0f, 0.0f);

    // Axes given in the block are the ones turned.
    VisualInstance given;
    // With no Orientation the axes stay as read. Z keeps its default and is not derived from the
    // other two: X cross Y would be (0, 0, -1).
    given.ReadDefinition(EffectBlock("  FLOATS X = 0 1 0\n  FLOATS Y = 1 0 0\n"));
    ExpectVec3(given.axisX, 0.0f, 1.0f, 0.0f);
    ExpectVec3(given.axisY, 1.0f, 0.0f, 0.0f);
    ExpectVec3(given.axisZ, 0.0f, 0.0f, 1.0f);
}

TEST(EffectDefinition, RotateTurnsTheForwardAxisTowardX) {
    VisualInstance instance;
    // A nonzero position shows that Rotate leaves it alone; the same turn would take it to (7, 6,
    // -5).
    instance.position = Vec3(5.0f, 6.0f, 7.0f);
    instance.Rotate(Vec3(0.0f, 90.0f, 0.0f));
    ExpectVec3(instance.axisX, 0.0f, 0.0f, -1.0f);
    ExpectVec3(instance.axisY, 0.0f, 1.0f, 0.0f);
    ExpectVec3(instance.axisZ, 1.0f, 0.0f, 0.0f);
    ExpectVec3(instance.position, 5.0f, 6.0f, 7.0f);
}

}  // namespace
