#pragma once
// Shared by the tests that work on live records: every test starts from an empty
// registry with the database's record services in place, and definitions are
// registered the way the game reads a base file.

#include <gtest/gtest.h>

#include <vector>

#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/db_root.h"
#include "database/record_services.h"
#include "database/tests/base_definitions.h"

// No live record and no definition at the start and at the end of each test; the
// record services are the database's during the test and put back afterwards.
class RegistryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = GetRecordServices();
        DbInstallRecordServices();
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
    }
    void TearDown() override {
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
        GetRecordServices() = saved_;
    }

private:
    RecordServices saved_;
};
