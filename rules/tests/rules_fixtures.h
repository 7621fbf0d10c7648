#pragma once
// The fresh databases the rules' tests start from, with the record hooks and
// services they replace put back at the end.

#include <gtest/gtest.h>

#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/db_world.h"
#include "database/routine_scheduler.h"
#include "rules/game_episode.h"
#include "rules/game_services.h"
#include "rules/location_rules.h"
#include "rules/rules_table.h"

namespace rules_test {

// The game's rules over a fresh database with the default level curve. At the
// end the routines and the records go, the game's hooks and services are put
// back and no episode is asked for or linked.
class GameRulesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        savedHooks_ = GetGameRecordHooks();
        savedServices_ = GetGameServices();
        DbInit();
        DbRegistry::ClearClassList();
        InstallGameRules();
        RulesTable::Load(nullptr);  // the default level curve
    }
    void TearDown() override {
        GetRoutineScheduler().Clear();
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
        GetGameRecordHooks() = savedHooks_;
        GetGameServices() = savedServices_;
        RequestedEpisode = Atom();
        LinkedEpisodeName = Atom();
    }

private:
    GameRecordHooks savedHooks_;
    GameServices savedServices_;
};

// The game's and the locations' rules over a fresh database. At the end the
// records go, and the game's, the places' and the world objects' record hooks are
// put back.
class LocationRulesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        savedGameHooks_ = GetGameRecordHooks();
        savedPlaceHooks_ = GetPlaceRecordHooks();
        savedWorldHooks_ = GetWorldRecordHooks();
        DbInit();
        DbRegistry::ClearClassList();
        InstallGameRules();
        InstallLocationRules();
    }
    void TearDown() override {
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
        GetGameRecordHooks() = savedGameHooks_;
        GetPlaceRecordHooks() = savedPlaceHooks_;
        GetWorldRecordHooks() = savedWorldHooks_;
    }

private:
    GameRecordHooks savedGameHooks_;
    PlaceRecordHooks savedPlaceHooks_;
    WorldRecordHooks savedWorldHooks_;
};

}  // namespace rules_test
