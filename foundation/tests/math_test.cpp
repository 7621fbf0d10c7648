/*
 * Checks the vector, matrix, angle and random number helpers against worked values. Angles are in
 * degrees, and a Vec3 of angles holds the turns about x, y and z. The angle wrapping functions are
 * also compared, bit rounding included, with slow loops defined here that add or take off one turn
 * at a time. The random tests set the shared generator state before drawing, so their results
 * repeat.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "foundation/angles.h"
#include "foundation/math_constants.h"
#include "foundation/matrix4.h"
#include "foundation/random.h"
#include "foundation/random_int.h"
#include "foundation/vec3.h"
#include "foundation/vec4.h"

namespace {

// An absolute tolerance, meant for values of about unit size; the Euler checks pass wider ones.
constexpr float kTolerance = 1e-4f;

void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance = kTolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The turn-by-turn rules the wrapping functions must reproduce exactly.
float AngleDeltaByTurns(float a, float b) {
    float d = a - b;
    // Both ends are kept: 0 - 180 stays -180, while 900 - 0 goes 540, 180 and stops there.
    while (d < -180.0f)
        d += 360.0f;
    while (d > 180.0f)
        d -= 360.0f;
    return d;
}
// Keeps both 0 and 360: 720 loses one turn and stops at 360, while -720 climbs to 0.
float NormalizeByTurns(float a) {
    while (a < 0.0f)
        a += 360.0f;
    while (a > 360.0f)
        a -= 360.0f;
    return a;
}
// The result lies in [-180, 180). The order of the loops matters: -180 is first raised to 180 and
// then brought back to -180. The other way round it would end at 180.
float WrapBy180ByTurns(float a) {
    while (a <= -180.0f)
        a += 360.0f;
    while (a >= 180.0f)
        a -= 360.0f;
    return a;
}

TEST(Vec3, SetLengthScalesAndLeavesTinyVectorsAlone) {
    Vec3 v(3.0f, 0.0f, 4.0f);
    v.SetLength(10.0f);
    // The old length is 5, so each component is doubled.
    ExpectNear(v, Vec3(6.0f, 0.0f, 8.0f));

    Vec3 zero;
    zero.SetLength(1.0f);
    ExpectNear(zero, Vec3(), 0.0f);

    // A length of 5e-6 counts as too small to have a direction, so the vector stays as it is
    // instead of being blown up to length 1.
    Vec3 tiny(0.0f, 5e-6f, 0.0f);
    tiny.SetLength(1.0f);
    EXPECT_EQ(tiny.y, 5e-6f);

    Vec3::ConstructZero(nullptr);  // no effect, no crash
}

TEST(Vec4, CrossOfTheFirstThreeComponentsWithWOne) {
    // The w values of 7 must have no influence on the product.
    const Vec4 c = Vec4::Cross(Vec4(1, 0, 0, 7), Vec4(0, 1, 0, 7));
    EXPECT_EQ(c.x, 0.0f);
    EXPECT_EQ(c.y, 0.0f);
    EXPECT_EQ(c.z, 1.0f);
    EXPECT_EQ(c.w, 1.0f);
}

TEST(DirectionToAngles, Table) {
    // Straight up is 270 rather than -90, and the y angle is 0 where the offset has no horizontal
    // part to measure it from.
    const struct {
        Vec3 offset;
        Vec3 angles;
    } rows[] = {
        {{5, 0, 0}, {0, 90, 0}},    // toward +x
        {{0, 0, -2}, {0, 180, 0}},  // toward -z
        {{0, 3, 0}, {270, 0, 0}},   // straight up
        {{0, -3, 0}, {90, 0, 0}},   // straight down
        {{0, 0, 0}, {0, 0, 0}},     // the same point
    };
    // A start away from the origin shows that only the difference of the two points counts.
    const Vec3 from(1, 2, 3);
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << row.offset.x << "," << row.offset.y << "," << row.offset.z);
        ExpectNear(DirectionToAngles(from, from.Add(row.offset)), row.angles);
    }
}

TEST(AnglesToAxis, AxesOfTheRestAndOfATurn) {
    ExpectNear(AnglesToAxis(Vec3(), 0), Vec3(1, 0, 0));
    ExpectNear(AnglesToAxis(Vec3(), 1), Vec3(0, 1, 0));
    ExpectNear(AnglesToAxis(Vec3(), 2), Vec3(0, 0, 1));
    // A quarter turn about y takes the forward axis from +z to +x, and one about x points it
    // straight down, in agreement with the DirectionToAngles table.
    ExpectNear(AnglesToAxis(Vec3(0, 90, 0), 2), Vec3(1, 0, 0));
    ExpectNear(AnglesToAxis(Vec3(90, 0, 0), 2), Vec3(0, -1, 0));
    // An axis number out of range reads the forward axis, never outside the matrix.
    ExpectNear(AnglesToAxis(Vec3(0, 90, 0), 7), Vec3(1, 0, 0));
    ExpectNear(AnglesToAxis(Vec3(0, 90, 0), -1), Vec3(1, 0, 0));
}

TEST(Matrix4, EulerRoundTripAndGimbal) {
    Matrix4 m;
    m.SetEulerDegrees(Vec3(10, 20, 30));
    ExpectNear(m.GetEulerDegrees(), Vec3(10, 20, 30), 1e-3f);

    m.SetEulerDegrees(Vec3(-170, 60, 175));
    ExpectNear(m.GetEulerDegrees(), Vec3(-170, 60, 175), 1e-3f);

    m.SetEulerDegrees(Vec3(25, 90, 40));  // gimbal: only c - a is defined
    const Vec3 gimbal = m.GetEulerDegrees();
    EXPECT_EQ(gimbal.x, 0.0f);
    EXPECT_NEAR(gimbal.y, 90.0f, 1e-3f);
    // With x fixed at 0 the whole remaining turn lands in z: 40 - 25 = 15.
    EXPECT_NEAR(gimbal.z, 15.0f, 1e-2f);
}

// Element (0, 2) holds the negated sine of the y angle. An arcsine of anything beyond 1 is NaN, so
// an overshoot by one rounding step has to be read as 90 degrees.
TEST(Matrix4, EulerOfASineJustBeyondOneIsTheGimbalCaseNotNaN) {
    Matrix4 m;
    m.SetEulerDegrees(Vec3(0, 90, 0));
    m.At(0, 2) = -1.0000001f;  // rounding of a nearly-rotation matrix
    const Vec3 angles = m.GetEulerDegrees();
    EXPECT_EQ(angles.x, 0.0f);
    EXPECT_NEAR(angles.y, 90.0f, 1e-3f);
    EXPECT_FALSE(std::isnan(angles.z));
}

TEST(Matrix4, QuaternionOfIdentityAndOfAHalfTurn) {
    Matrix4 m;
    m.SetScaledIdentity(1.0f);
    const Vec4 q = m.ToQuaternion();
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    // q and -q describe the same rotation; this conversion gives the identity with w = -1.
    EXPECT_EQ(q.w, -1.0f);

    // Half turn about y (trace -1): the largest-diagonal branch.
    m.SetEulerDegrees(Vec3(0, 180, 0));
    const Vec4 h = m.ToQuaternion();
    // Either sign of y is the same half turn, so only its size is checked.
    EXPECT_NEAR(std::fabs(h.y), 1.0f, kTolerance);
    EXPECT_NEAR(h.x, 0.0f, kTolerance);
    EXPECT_NEAR(h.z, 0.0f, kTolerance);
    EXPECT_NEAR(h.w, 0.0f, kTolerance);
}

TEST(Matrix4, PointTransformsUndoEachOther) {
    Matrix4 m;
    // The forward vector has length sqrt(2). The matrix must hold it at unit length, or the last
    // check would read about 1.41 along z instead of 1.
    m.FromForwardUp(Vec3(1, 0, 1), Vec3(0, 1, 0));
    // Row 3 holds the translation.
    m.At(3, 0) = 5.0f;
    m.At(3, 1) = -2.0f;
    m.At(3, 2) = 7.0f;
    const Vec3 p(1.5f, 2.5f, -3.0f);
    const Vec4 world = m.ApplyToPoint(p);
    EXPECT_EQ(world.w, 1.0f);
    const Vec4 back = m.InverseTransformPoint(Vec3(world.x, world.y, world.z));
    ExpectNear(Vec3(back.x, back.y, back.z), p);
    // A direction ignores the translation: the forward axis reads as local +z.
    const float h = std::sqrt(0.5f);
    const Vec4 local = m.ToLocalDirection(Vec3(h, 0, h));
    ExpectNear(Vec3(local.x, local.y, local.z), Vec3(0, 0, 1));
}

TEST(Angles, DeltaNormalizeAndWrapTable) {
    const struct {
        // The delta is a - b taken the short way round: 10 - 350 = -340, plus one turn gives 20.
        float a, b, delta;
    } deltas[] = {{10, 350, 20}, {350, 10, -20}, {180, 0, 180}, {0, 180, -180}, {900, 0, 180}};
    for (const auto& row : deltas)
        EXPECT_EQ(AngleDelta(row.a, row.b), row.delta) << row.a;

    const struct {
        float in, out;
    } normals[] = {{-90, 270}, {720, 360}, {0, 0}, {360, 360}, {-720, 0}, {361, 1}};
    for (const auto& row : normals)
        EXPECT_EQ(NormalizeAngle(row.in), row.out) << row.in;
    // -0.0 equals 0.0, so the table above cannot tell them apart; the sign needs a check of its
    // own.
    EXPECT_FALSE(std::signbit(NormalizeAngle(-720.0f)));

    const struct {
        float in, out;
    } wraps[] = {{-180, -180}, {180, -180}, {540, -180}, {-181, 179}, {179, 179}, {-540, -180}};
    for (const auto& row : wraps) {
        // WrapAngleBy180 changes its argument in place, so the row's value is copied first.
        float angle = row.in;
        WrapAngleBy180(angle);
        EXPECT_EQ(angle, row.out) << row.in;
    }
}

TEST(Angles, WrappingMatchesTurnByTurnRuleExactly) {
    // The values sit on the borders, just beside them and many turns away. Rounding matters here:
    // -1e-6 + 360 is exactly 360 in float, and the rule keeps it, so a result of 0 would fail.
    const float values[] = {-1e5f,   -36000.25f, -1080.0f, -720.5f, -540.0f, -360.0f,  -359.99997f,
                            -180.0f, -179.9f,    -1e-6f,   -0.0f,   0.0f,    1e-6f,    179.99998f,
                            180.0f,  359.99997f, 360.0f,   360.01f, 540.0f,  1234.56f, 1e5f};
    for (float a : values) {
        EXPECT_EQ(NormalizeAngle(a), NormalizeByTurns(a)) << a;
        EXPECT_EQ(AngleDelta(a, 17.25f), AngleDeltaByTurns(a, 17.25f)) << a;
        float wrapped = a;
        WrapAngleBy180(wrapped);
        EXPECT_EQ(wrapped, WrapBy180ByTurns(a)) << a;
    }
}

TEST(Angles, HugeAndInfiniteAnglesEndInsteadOfTurningForever) {
    // 1e30 - 360 == 1e30 in float: turn by turn these would never end.
    const float huge = 1e30f;
    // The loops cannot serve as a reference at this size, so only the ranges are checked.
    EXPECT_GE(NormalizeAngle(huge), 0.0f);
    EXPECT_LE(NormalizeAngle(huge), 360.0f);
    EXPECT_LE(std::fabs(AngleDelta(huge, 0.0f)), 180.0f);
    float wrapped = -huge;
    WrapAngleBy180(wrapped);
    EXPECT_GE(wrapped, -180.0f);
    EXPECT_LT(wrapped, 180.0f);

    const float inf = std::numeric_limits<float>::infinity();
    // An infinite angle has no remainder after whole turns, so the answer is NaN.
    EXPECT_TRUE(std::isnan(NormalizeAngle(inf)));
    EXPECT_TRUE(std::isnan(NormalizeAngle(-inf)));
    EXPECT_TRUE(std::isnan(AngleDelta(0.0f, inf)));
    float infinite = inf;
    WrapAngleBy180(infinite);
    EXPECT_TRUE(std::isnan(infinite));
}

TEST(RandomInt, EndsReachableAndWideRangesSafe) {
    SeedRandom(7);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(RandomInt(5, 5), 5);

    // r = 0 gives lo and r = 32767 gives hi; find seeds that produce both ends.
    bool sawLo = false;
    bool sawHi = false;
    for (uint32_t seed = 0; seed < 200000 && !(sawLo && sawHi); ++seed) {
        SetRandomState(seed);
        const int r = Random();
        // Sets the same state again so that RandomInt uses up the very draw that r has just shown.
        SetRandomState(seed);
        const int32_t v = RandomInt(-3, 4);
        ASSERT_GE(v, -3);
        ASSERT_LE(v, 4);
        // An end counts as seen only when the extreme draw itself produced it.
        if (r == 0) sawLo = sawLo || v == -3;
        if (r == kRandomMax) sawHi = sawHi || v == 4;
    }
    EXPECT_TRUE(sawLo);
    EXPECT_TRUE(sawHi);

    // A range far wider than 32767 steps would overflow a 32-bit product.
    SeedRandom(1);
    for (int i = 0; i < 1000; ++i) {
        const int32_t v = RandomInt(-2000000000, 2000000000);
        EXPECT_GE(v, -2000000000);
        EXPECT_LE(v, 2000000000);
    }
}

// The step from a given draw: the ends, the rounding of the inner values and
// a span beyond 32 bits.
TEST(RandomInt, StepFromAGivenDraw) {
    struct Case {
        int32_t r, lo, hi, expected;
    };
    // The expected values fit r * (hi - lo) / 32767 rounded to the nearest step. For 0 to 4, a
    // draw of 4095 gives 0.4999 and so 0, 4096 gives 0.50001 and so 1, and 16383 gives 1.9999 and
    // so 2. The span of 4000000000 in the last rows does not fit a signed 32-bit integer even
    // before the product.
    const Case cases[] = {
        {0, 0, 4, 0},
        {kRandomMax, 0, 4, 4},
        {16383, 0, 4, 2},
        {4095, 0, 4, 0},
        {4096, 0, 4, 1},
        {kRandomMax, 0, 0, 0},
        {0, -7, -7, -7},
        {kRandomMax, -3, 4, 4},
        {0, -2000000000, 2000000000, -2000000000},
        {kRandomMax, -2000000000, 2000000000, 2000000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        EXPECT_EQ(RandomIntFrom(c.r, c.lo, c.hi), c.expected);
    }
}

TEST(MathConstants, MatchTheStartUpComputations) {
    // Compared exactly, without a tolerance: each constant must have the value the library
    // computes, kPi in float and the others in double.
    EXPECT_EQ(kPi, 4.0f * std::atan2(1.0f, 1.0f));
    EXPECT_EQ(kAsinOne, std::asin(1.0));
    EXPECT_EQ(kAcosMinusOne, std::acos(-1.0));
    EXPECT_EQ(kSqrtTwo, std::sqrt(2.0));
}

}  // namespace
