#include "rules/game_clock.h"

#include <gtest/gtest.h>

#include "database/db_character.h"
#include "database/db_logic.h"
#include "database/db_world.h"
#include "database/routine_entry.h"
#include "database/routine_scheduler.h"
#include "database/routine_thread.h"
#include "rules/game_episode.h"
#include "rules/game_services.h"
#include "rules/rules_table.h"
#include "testing/game/records.h"

namespace {

using test_support::A;
using test_support::Record;

class GameRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedHooks_ = GetGameRecordHooks();
        savedServices_ = GetGameServices();
        DbInit();
        DbRegistry::ClearClassList();
        InstallGameRules();
        RulesTable::Load(nullptr);  // the default level curve
        ASSERT_TRUE(test_support::DefineTemplates({
            {"GAME", "game"},
            {"WEATHER", "weather"},
            {"EPI_ONE", "episode"},
            {"EPI_TWO", "episode"},
            {"LOC_HALL", "location"},
            {"LOC_ROOM", "location"},
            {"LOC_YARD", "location"},
            {"CHA_HERO", "player"},
            {"CHA_MATE", "player"},
            {"CHA_GUARD", "character"},
            {"QLG_HERO", "quest_log"},
            {"SPE_Fire", "spell"},
        }));
        game_ = Record<DbGame>("GAME");
        ASSERT_NE(game_, nullptr);
        ASSERT_EQ(CurrentGame(), game_);
    }
    void TearDown() override {
        GetRoutineScheduler().Clear();
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
        GetGameRecordHooks() = savedHooks_;
        GetGameServices() = savedServices_;
        RequestedEpisode = Atom();
        PendingMovie = -1;
    }

    DbGame* game_ = nullptr;
    GameRecordHooks savedHooks_;
    GameServices savedServices_;
};

// One clock turn from a calendar state, and the state it leads to.
struct ClockRow {
    const char* what;
    int32_t turn, time, weekday, day, month, year;
    int32_t turnAfter, timeAfter, weekdayAfter, dayAfter, monthAfter, yearAfter;
    int32_t daysSpentAdded, timeSpentAdded;
    const char* nameMonth;
    const char* nameDay;
    const char* nameTime;
};

TEST_F(GameRulesTest, ClockTurnsRollOverIntoPartsDaysMonthsAndYears) {
    const ClockRow rows[] = {
        {"a turn inside the part of day", 2, 1, 3, 10, 4, 7, 3, 1, 3, 10, 4, 7, 0, 0, nullptr,
         nullptr, nullptr},
        {"the sixth turn starts the next part", 5, 1, 3, 10, 4, 7, 0, 2, 3, 10, 4, 7, 0, 1, nullptr,
         nullptr, "evening"},
        {"the last part of a day starts the next day", 5, 3, 2, 10, 4, 7, 0, 0, 3, 11, 4, 7, 1, 1,
         nullptr, "Thursday", "morrow"},
        {"February has 28 days", 5, 3, 0, 27, 1, 7, 0, 0, 1, 0, 2, 7, 1, 1, "March", "Tuesday",
         "morrow"},
        {"the last day of the year", 5, 3, 6, 30, 11, 7, 0, 0, 0, 0, 0, 8, 1, 1, "January",
         "Monday", "morrow"},
    };
    for (const ClockRow& row : rows) {
        SCOPED_TRACE(row.what);
        game_->Turn = row.turn;
        game_->Time = row.time;
        game_->Weekday = row.weekday;
        game_->Day = row.day;
        game_->Month = row.month;
        game_->Year = row.year;
        game_->DaysSpent = 5;
        game_->TimeSpent = 20;
        game_->NameMonth = Atom();
        game_->NameDay = Atom();
        game_->NameTime = Atom();
        game_->OnClockTick();
        EXPECT_EQ(game_->Turn, row.turnAfter);
        EXPECT_EQ(game_->Time, row.timeAfter);
        EXPECT_EQ(game_->Weekday, row.weekdayAfter);
        EXPECT_EQ(game_->Day, row.dayAfter);
        EXPECT_EQ(game_->Month, row.monthAfter);
        EXPECT_EQ(game_->Year, row.yearAfter);
        EXPECT_EQ(game_->DaysSpent, 5 + row.daysSpentAdded);
        EXPECT_EQ(game_->TimeSpent, 20 + row.timeSpentAdded);
        EXPECT_STREQ(game_->NameMonth.Text(), row.nameMonth ? row.nameMonth : "");
        EXPECT_STREQ(game_->NameDay.Text(), row.nameDay ? row.nameDay : "");
        EXPECT_STREQ(game_->NameTime.Text(), row.nameTime ? row.nameTime : "");
    }
}

TEST_F(GameRulesTest, TwentyFourTurnsMakeADayAndTheWeekWraps) {
    game_->Weekday = 6;
    for (int i = 0; i < 24; ++i)
        game_->OnClockTick();
    EXPECT_EQ(game_->Turn, 0);
    EXPECT_EQ(game_->Time, 0);
    EXPECT_EQ(game_->Day, 1);
    EXPECT_EQ(game_->Weekday, 0);
    EXPECT_EQ(game_->TimeSpent, 4);
    EXPECT_EQ(game_->DaysSpent, 1);
}

TEST_F(GameRulesTest, WeekdayTextIsTheTextOfTheKeyOrTheKeyItself) {
    EXPECT_STREQ(GetWeekdayText(0).CStr(), "Monday");
    EXPECT_STREQ(GetWeekdayText(6).CStr(), "Sunday");
    EXPECT_STREQ(GetMonthText(11).CStr(), "December");
    EXPECT_STREQ(GetWeekdayText(7).CStr(), "");
    EXPECT_STREQ(GetWeekdayText(-1).CStr(), "");
}

TEST_F(GameRulesTest, PackedDateUnpacksToTheCalendar) {
    game_->Year = 32767;
    game_->Month = 11;
    game_->Day = 30;
    game_->Weekday = 6;
    const int32_t date = GameClock::PackDate(*game_);
    EXPECT_EQ(UnpackYear(date), 32767);
    EXPECT_EQ(UnpackMonth(date), 11);
    EXPECT_EQ(UnpackDay(date), 30);
    EXPECT_EQ(UnpackWeekday(date), 6);
}

TEST_F(GameRulesTest, TheFrameAdvancesTheRoutinesByOneTick) {
    // A routine that waits two ticks: after one frame it waits one more.
    RoutineEntry entry;
    entry.key = A("main");
    RoutineTable table(1);
    table[0] = entry;
    SetRoutineTable(game_, table);
    InstallRoutineServices();
    RoutineThread* thread = GetRoutineScheduler().Start(game_, A("main"));
    ASSERT_NE(thread, nullptr);
    thread->SetWait(2);
    game_->Tick = 41;

    game_->OnFrame();
    ASSERT_EQ(GetRoutineScheduler().Count(), 1);
    EXPECT_EQ(GetRoutineScheduler().At(0)->Wait(), 1);
    EXPECT_EQ(game_->Tick, 42);
}

TEST_F(GameRulesTest, TheFrameRunsOnlyTheCharactersOfActiveLocations) {
    static int magic = 0;
    static int brain = 0;
    magic = brain = 0;
    GetGameServices().updateMagic = [](DbObject*) { ++magic; };
    GetGameServices().updateCombatBrain = [](DbObject*) { ++brain; };
    auto* hall = Record<DbLocation>("LOC_HALL");
    auto* yard = Record<DbLocation>("LOC_YARD");
    *hall->Characters.AppendOne() = Record("CHA_GUARD");
    *yard->Characters.AppendOne() = Record("CHA_MATE");
    *game_->ActiveLocations.AppendOne() = hall;
    game_->OnFrame();
    EXPECT_EQ(magic, 1);
    EXPECT_EQ(brain, 1);
}

TEST_F(GameRulesTest, ActiveLocationsHoldEveryPlayersLocationOnceParentFirst) {
    static RecordArray cancelled;
    cancelled = RecordArray();
    GetGameServices().cancelAllActions = [](DbObject* c) { *cancelled.AppendOne() = c; };
    auto* hall = Record<DbLocation>("LOC_HALL");
    auto* room = Record<DbLocation>("LOC_ROOM");
    auto* yard = Record<DbLocation>("LOC_YARD");
    room->Location = hall;  // the room lies inside the hall
    auto* hero = Record<DbPlayer>("CHA_HERO");
    auto* mate = Record<DbPlayer>("CHA_MATE");
    *game_->Players.AppendOne() = hero;
    *game_->Players.AppendOne() = mate;
    hero->Location = room;
    mate->Location = hall;
    DbObject* guard = Record("CHA_GUARD");
    *yard->Characters.AppendOne() = guard;
    *game_->ActiveLocations.AppendOne() = yard;

    game_->UpdateActiveLocations();

    ASSERT_EQ(game_->ActiveLocations.Count(), 1);
    EXPECT_EQ(game_->ActiveLocations[0], hall);
    // The yard is no longer active: its characters stop what they do.
    ASSERT_EQ(cancelled.Count(), 1);
    EXPECT_EQ(cancelled[0], guard);
    cancelled = RecordArray();
}

TEST_F(GameRulesTest, LinkingSetsUpTheEpisodeAndItsPlayers) {
    auto* episode = Record<DbEpisode>("EPI_ONE");
    episode->TimeLimit = 0;
    episode->TimeRequired = 3;
    auto* hall = Record<DbLocation>("LOC_HALL");
    *episode->Locations.AppendOne() = hall;
    *episode->HomeLocations.AppendOne() = hall;
    auto* hero = Record<DbPlayer>("CHA_HERO");
    auto* mate = Record<DbPlayer>("CHA_MATE");
    hero->Level = 5.0f;
    mate->Level = 10.0f;
    auto* log = Record<DbQuestLog>("QLG_HERO");
    hero->QuestLog = log;
    const Atom one = A("EPI_ONE");
    const Atom other = A("EPI_OLD");
    const Atom journal[] = {one, other, one, other, one};
    for (int i = 0; i < 5; ++i) {
        *log->EPI_Journal.AppendOne() = journal[i];
        *log->STR_Journal.AppendOne() = A(i % 2 ? "old" : "new");
        *log->TimeJournal.AppendOne() = i;
    }
    game_->Time = 2;
    game_->Turn = 4;
    game_->Year = 3;

    game_->LinkWorld(episode);

    EXPECT_EQ(game_->CurrentEpisode, episode);
    EXPECT_EQ(game_->TimeLimit, 30);
    EXPECT_EQ(game_->TimeRequired, 3);
    EXPECT_EQ(game_->Time, 0);
    EXPECT_EQ(game_->Turn, 0);
    EXPECT_EQ(game_->Year, 3);  // the calendar runs on across episodes
    EXPECT_EQ(game_->Players.Count(), 2);
    // The sum of the levels, 15, on the default curve (level / 5).
    EXPECT_FLOAT_EQ(game_->DifficultyLevel, 3.0f);
    EXPECT_EQ(PendingMovie, one.Value());
    EXPECT_STREQ(game_->NameTime.Text(), "morrow");
    // The journal keeps the other episode's entries, the lists still aligned.
    ASSERT_EQ(log->EPI_Journal.Count(), 2);
    ASSERT_EQ(log->STR_Journal.Count(), 2);
    ASSERT_EQ(log->TimeJournal.Count(), 2);
    EXPECT_EQ(log->EPI_Journal[0], other);
    EXPECT_EQ(log->TimeJournal[0], 1);
    EXPECT_EQ(log->TimeJournal[1], 3);
    // The game's start made the spell instances.
    EXPECT_NE(DbFindObject(A("SPE_Fire"), 0), nullptr);
}

TEST_F(GameRulesTest, APendingEpisodeResetsTheWorldToThePlayers) {
    auto* first = Record<DbEpisode>("EPI_ONE");
    auto* hall = Record<DbLocation>("LOC_HALL");
    *first->Locations.AppendOne() = hall;
    auto* hero = Record<DbPlayer>("CHA_HERO");
    hero->Location = hall;
    *hall->Characters.AppendOne() = hero;
    game_->LinkWorld(first);
    ASSERT_EQ(game_->Players.Count(), 1);

    GameEpisodes::RequestEpisode(A("EPI_TW"));  // the beginning of a name
    game_->StartPendingEpisode();

    EXPECT_FALSE(RequestedEpisode.IsValid());
    EXPECT_EQ(game_->CurrentEpisode, DbFindObject(A("EPI_TWO"), 0));
    EXPECT_EQ(DbFindObject(A("LOC_HALL"), 0), nullptr);
    EXPECT_EQ(DbFindObject(A("CHA_HERO"), 0), hero);
    EXPECT_EQ(hero->Location, nullptr);
    ASSERT_EQ(hero->EpisodesDone.Count(), 1);
    EXPECT_EQ(hero->EpisodesDone[0], A("EPI_ONE"));
    EXPECT_EQ(CurrentGame(), game_);
}

TEST_F(GameRulesTest, ARequestNoDefinitionBeginsWithIsDropped) {
    auto* hall = Record<DbLocation>("LOC_HALL");
    GameEpisodes::RequestEpisode(A("EPI_NONE"));
    game_->StartPendingEpisode();
    EXPECT_FALSE(RequestedEpisode.IsValid());
    EXPECT_EQ(DbFindObject(A("LOC_HALL"), 0), hall);
}

}  // namespace
