/*
 * Checks conversions between quaternions and 4x4 matrices by element values, first on bare
 * matrices and then through an object living in the engine. The engine tests call TestEngine()
 * before anything else, since the object functions and FrameworkServer need a running engine. They
 * follow one object from its creation record to a matrix, back into the engine and out again as
 * position and rotation.
 */
#include "shell/engine_transform.h"

#include <gtest/gtest.h>

#include <cmath>

#include "shell/engine_interfaces.h"
#include "shell/tests/test_engine.h"
#include "shell/world_loader.h"

namespace {

void ExpectIdentity(const Matrix4& m) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(m.At(r, c), r == c ? 1.0f : 0.0f) << r << c;
    }
}

TEST(EngineTransform, IdentityRotationRoundTrips) {
    Matrix4 m;
    QuaternionToMatrix(Vec4(0, 0, 0, 1), &m);
    ExpectIdentity(m);
    Vec4 q;
    MatrixToQuaternion(&q, m);
    EXPECT_FLOAT_EQ(q.x, 0.0f);
    EXPECT_FLOAT_EQ(q.y, 0.0f);
    EXPECT_FLOAT_EQ(q.z, 0.0f);
    EXPECT_FLOAT_EQ(q.w, 1.0f);
}

// The diagonal sums to -1, so 0.5 * sqrt(trace + 1) would give w = 0 and nothing to divide by. The
// result is built from the largest element instead, m[1][1] = 1, which belongs to y.
TEST(EngineTransform, HalfTurnAboutYTakesTheLargestDiagonalBranch) {
    Matrix4 m;
    QuaternionToMatrix(Vec4(0, 1, 0, 0), &m);
    EXPECT_FLOAT_EQ(m.At(0, 0), -1.0f);
    EXPECT_FLOAT_EQ(m.At(1, 1), 1.0f);
    EXPECT_FLOAT_EQ(m.At(2, 2), -1.0f);
    Vec4 q;
    MatrixToQuaternion(&q, m);
    EXPECT_FLOAT_EQ(q.x, 0.0f);
    EXPECT_FLOAT_EQ(q.y, 1.0f);
    EXPECT_FLOAT_EQ(q.z, 0.0f);
    EXPECT_FLOAT_EQ(q.w, 0.0f);
}

// Sits exactly on the limit between the branches; the matrix is no rotation. w comes to 0.5 *
// sqrt(0.001), about 0.0158.
TEST(EngineTransform, ATraceOfExactlyMinusPoint999TakesTheTraceBranch) {
    Matrix4 m;
    m.SetScaledIdentity(1.0f);
    m.At(0, 0) = -0.999f;
    m.At(1, 1) = 0.0f;
    m.At(2, 2) = 0.0f;
    Vec4 q;
    MatrixToQuaternion(&q, m);
    EXPECT_FLOAT_EQ(q.w, 0.5f * std::sqrt(-0.999f + 1.0f));
}

// A zero quaternion has no length to divide by, so this pins the fallback.
TEST(EngineTransform, AZeroQuaternionGivesTheIdentity) {
    Matrix4 m;
    QuaternionToMatrix(Vec4(0, 0, 0, 0), &m);
    ExpectIdentity(m);
}

TEST(EngineTransform, ObjectTransformReadsAndWritesBack) {
    TestEngine();
    EngineCreateRecord record;
    record.position = EngineVector{1, 2, 3};
    const float s = std::sqrt(0.5f);
    record.rotation = EngineRotation{0, s, 0, s};  // a quarter turn about y
    EngineHandle object = CreateEngineObject(&record);
    ASSERT_NE(object, 0u);

    Matrix4 m;
    GetEngineObjectTransform(object, &m);
    EXPECT_FLOAT_EQ(m.At(3, 0), 1.0f);
    EXPECT_FLOAT_EQ(m.At(3, 2), 3.0f);
    for (int r = 0; r < 4; ++r)
        EXPECT_FLOAT_EQ(m.At(r, 3), 1.0f);
    // Rows are the rotation matrix's columns: R[2][0] = xz - wy = -1 lands in row 0.
    EXPECT_NEAR(m.At(0, 2), -1.0f, 1e-6f);
    EXPECT_NEAR(m.At(2, 0), 1.0f, 1e-6f);

    SetEngineObjectTransform(object, m);
    EngineVector p;
    EngineRotation q;
    FrameworkServer->GetObjectPos(object, &p);
    FrameworkServer->GetObjectRotation(object, &q);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    // q and -q describe one rotation, so the dot product with the original may be 1 or -1.
    EXPECT_NEAR(std::fabs(q.y * s + q.w * s), 1.0f, 1e-6f);  // the same rotation
    EXPECT_EQ(FrameworkServer->RemoveObject(object), kEngineOk);
}

TEST(WorldLoader, AWorldTheEngineCannotLoadAnswersOneAndKeepsTheName) {
    TestEngine();
    WorldLoader loader;
    EXPECT_EQ(loader.Load("worlds/nowhere"), WorldLoader::kLoadRefused);
    EXPECT_STREQ(loader.Name().Text(), "worlds/nowhere");
    EXPECT_EQ(loader.Load("worlds/classes"), WorldLoader::kLoaded);
    EXPECT_STREQ(loader.Name().Text(), "worlds/classes");
    Vec4 rotation = loader.GetObjectRotation(0);  // unknown object: no rotation
    EXPECT_EQ(rotation.w, 1.0f);
}

}  // namespace
