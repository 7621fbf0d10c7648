#pragma once
// What the world tests compare read values by: an atom list as its texts, and a
// vector against its three components.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/atom.h"
#include "foundation/vec3.h"

namespace world_test {

inline std::vector<std::string> Texts(const AtomArray& atoms) {
    std::vector<std::string> texts;
    for (const Atom atom : atoms)
        texts.emplace_back(atom.Text());
    return texts;
}

inline void ExpectVec3(const Vec3& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

}  // namespace world_test
