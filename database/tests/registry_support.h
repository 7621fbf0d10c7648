#pragma once
// Shared by the tests that work on live records: every test starts from an empty
// registry, and definitions are registered the way the game reads a base file.

#include <gtest/gtest.h>

#include <vector>

#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/db_root.h"
#include "database/tests/base_definitions.h"

// No live record and no definition at the start and at the end of each test.
class RegistryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
    }
    void TearDown() override {
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
    }
};
