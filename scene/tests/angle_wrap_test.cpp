#include "scene/angle_wrap.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

TEST(WrapAngleDegrees, BringsAnglesIntoTheHalfOpenRangeByWholeTurns) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float in;
        float out;
    } cases[] = {
        {180.0f, -180.0f},
        {-180.0f, -180.0f},
        {190.0f, -170.0f},
        {-190.0f, 170.0f},
        {540.0f, -180.0f},
        {0.0f, 0.0f},
        {179.5f, 179.5f},
        {-900.0f, -180.0f},
        // Turn by turn these would never end: 1e30 - 360 is 1e30 in float32. The float
        // 1e30 is 120 degrees past a whole number of turns.
        {1e30f, 120.0f},
        {-1e30f, -120.0f},
        {inf, nan},
        {-inf, nan},
        {nan, nan},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        float angle = c.in;
        WrapAngleDegrees(&angle);
        if (std::isnan(c.out)) {
            EXPECT_TRUE(std::isnan(angle)) << angle;
        } else {
            EXPECT_EQ(angle, c.out);
        }
    }
    WrapAngleDegrees(nullptr);
}

}  // namespace
