/*
 * Drives the game record's clock, frame update and episode changes, and checks the state they
 * leave behind. Tests write the record's public fields directly, make one call such as
 * OnClockTick, OnFrame, RunPendingTurns or LinkWorld, and compare the fields, the notifications
 * heard or the records that survive. A turn carries into the part of day, then the day, month and
 * year, and the tables follow that chain. Some tests hang stack objects on the game's lists and
 * must take them off before returning, since the game record outlives them.
 */
#include "rules/game_clock.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "database/db_character.h"
#include "database/db_logic.h"
#include "database/db_world.h"
#include "database/routine_entry.h"
#include "database/routine_scheduler.h"
#include "database/routine_thread.h"
#include "database/save_slots.h"
#include "rules/game_episode.h"
#include "rules/game_services.h"
#include "rules/logic_conditions.h"
#include "rules/logic_events.h"
#include "rules/rules_table.h"
#include "rules/tests/rules_fixtures.h"
#include "testing/at_scope_end.h"
#include "testing/game/records.h"
#include "testing/temp_folder.h"

namespace {

using test_support::A;
using test_support::Record;

class GameRulesTest : public rules_test::GameRulesFixture {
protected:
    void SetUp() override {
        GameRulesFixture::SetUp();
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
            {"EVT_A", "event"},
            {"EVT_B", "event"},
            {"EVT_C", "event"},
        }));
        game_ = Record<DbGame>("GAME");
        ASSERT_NE(game_, nullptr);
        // Code under test and some helpers here go through CurrentGame(), so it has to be the
        // record the tests write to.
        ASSERT_EQ(CurrentGame(), game_);
    }
    // Sets the clock's turn, part of the day, weekday, day and month.
    void SetCalendar(int32_t turn, int32_t time, int32_t weekday, int32_t day, int32_t month) {
        // Written raw, without range checks, because several tests need values outside the
        // calendar. Year is not touched.
        game_->Turn = turn;
        game_->Time = time;
        game_->Weekday = weekday;
        game_->Day = day;
        game_->Month = month;
    }
    void ExpectCalendar(int32_t turn, int32_t time, int32_t weekday, int32_t day, int32_t month) {
        EXPECT_EQ(game_->Turn, turn);
        EXPECT_EQ(game_->Time, time);
        EXPECT_EQ(game_->Weekday, weekday);
        EXPECT_EQ(game_->Day, day);
        EXPECT_EQ(game_->Month, month);
    }

    DbGame* game_ = nullptr;
};

// The notifications the clock gives, in the order given, as "name:what".
std::vector<std::string> heard;

// A record of the base class that notes each notification it hears, as the
// classes built above the rules will react to them.
template <typename Base>
class Listener : public Base {
public:
    explicit Listener(const char* name) : name_(name) {}
    // The base class's own handling is not called, so a delivery leaves a note and has no other
    // effect.
    void OnClockTick() override { heard.push_back(name_ + ":turn"); }
    void OnPartOfDay() override { heard.push_back(name_ + ":part"); }
    void OnNewDay() override { heard.push_back(name_ + ":day"); }

private:
    std::string name_;
};

// A player that works off its pending time one turn per clock tick, as the
// characters do.
class WaitingPlayer : public DbPlayer {
public:
    void OnClockTick() override {
        // Stops at zero and leaves a negative value as it is, which is why a row with -5 expects
        // -5 afterwards.
        if (PenaltyTurns > 0) --PenaltyTurns;
    }
};

// One clock turn from a calendar state, and the state it leads to.
struct ClockRow {
    const char* what;
    int32_t turn, time, weekday, day, month, year;
    int32_t turnAfter, timeAfter, weekdayAfter, dayAfter, monthAfter, yearAfter;
    int32_t daysSpentAdded, timeSpentAdded;
    // Null for a name the tick must leave alone, as when a turn ends inside the part of day.
    const char* nameMonth;
    const char* nameDay;
    const char* nameTime;
};

TEST_F(GameRulesTest, ClockTurnsRollOverIntoPartsDaysMonthsAndYears) {
    // Values count from 0: six turns make a part, four parts a day. In the February row day 27 is
    // the 28th, so turn 5 of part 3 carries to day 0 of month 2, and weekday 0 becomes 1, Tuesday.
    // In the last row each field is at its end, so all wrap and year 7 becomes 8.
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
        SetCalendar(row.turn, row.time, row.weekday, row.day, row.month);
        game_->Year = row.year;
        // Nonzero starts show that the tick adds to the counters instead of setting them.
        game_->DaysSpent = 5;
        game_->TimeSpent = 20;
        // Cleared first, so a name found after the tick was written by that tick.
        game_->NameMonth = Atom();
        game_->NameDay = Atom();
        game_->NameTime = Atom();
        game_->OnClockTick();
        ExpectCalendar(row.turnAfter, row.timeAfter, row.weekdayAfter, row.dayAfter,
                       row.monthAfter);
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
    // Four parts of six turns. TimeSpent counts the parts begun, hence 4, and DaysSpent the days,
    // hence 1.
    for (int i = 0; i < 24; ++i)
        game_->OnClockTick();
    EXPECT_EQ(game_->Turn, 0);
    EXPECT_EQ(game_->Time, 0);
    EXPECT_EQ(game_->Day, 1);
    EXPECT_EQ(game_->Weekday, 0);
    EXPECT_EQ(game_->TimeSpent, 4);
    EXPECT_EQ(game_->DaysSpent, 1);
}

TEST_F(GameRulesTest, TheClockNotifiesByKindInItsOrder) {
    // The list is global and may still hold notes from an earlier test.
    heard.clear();
    Listener<DbTrigger> trigger("trigger");
    Listener<DbCondition> condition("condition");
    Listener<DbEvent> event("event");
    Listener<DbCharacter> guard("guard");
    Listener<DbEpisode> episode("episode");
    Listener<DbPlayer> player("player");
    Listener<DbObject> weather("weather");
    // Added in an order unlike the expected one, so the grouping by kind has to come from the
    // clock and not from the lists.
    for (DbObject* record : {static_cast<DbObject*>(&guard), static_cast<DbObject*>(&condition),
                             static_cast<DbObject*>(&event), static_cast<DbObject*>(&trigger)}) {
        *game_->ObjectsOnTime.AppendOne() = record;
        *game_->ObjectsOnDay.AppendOne() = record;
    }
    *episode.Characters.AppendOne() = &guard;
    *game_->Players.AppendOne() = &player;
    game_->CurrentEpisode = &episode;
    game_->Weather = &weather;
    // Last turn of the last part: a single tick begins a new part and a new day, so all three
    // notifications occur.
    game_->Turn = 5;
    game_->Time = 3;

    game_->OnClockTick();

    // The new day: triggers, then events, then characters, each list walked
    // from its end (the episode's shops would follow). The new part of day:
    // the weather, the same three walks, then every entry of ObjectsOnTime
    // first to last, whatever its kind: a trigger hears two part-of-day
    // notifications, a condition one. Then the turn: the episode's
    // characters, the players, the episode.
    const std::vector<std::string> expected = {
        "trigger:day",  "event:day",  "guard:day",   "weather:part",   "trigger:part",
        "event:part",   "guard:part", "guard:part",  "condition:part", "event:part",
        "trigger:part", "guard:turn", "player:turn", "episode:turn",
    };
    // The two neighbouring "guard:part" notes come from different walks: the first ends the walk
    // by kind, the second opens the plain walk, where the guard is the first entry. The day list
    // gets no plain walk, so the condition hears no day.
    EXPECT_EQ(heard, expected);
    // The listeners live on the stack, so the game must let go of them before they are destroyed.
    game_->CurrentEpisode = nullptr;
    game_->Weather = nullptr;
    game_->Players = RecordArray();
    game_->ObjectsOnTime = RecordArray();
    game_->ObjectsOnDay = RecordArray();
}

// An entry of a notification list that takes itself off the list as it hears.
class LeavingTrigger : public DbTrigger {
public:
    // Leaves on its first call. A trigger that stayed would hear two notifications per part, one
    // from the walk by kind and one from the plain walk; this one is gone before the second.
    void OnPartOfDay() override {
        ++calls;
        CurrentGame()->ObjectsOnTime.MakeUnique();
        CurrentGame()->ObjectsOnTime.RemoveRange(CurrentGame()->ObjectsOnTime.IndexOf(this), 1);
    }
    int calls = 0;
};

TEST_F(GameRulesTest, AnEntryMayLeaveTheListWhileItIsWalked) {
    LeavingTrigger first;
    LeavingTrigger second;
    LeavingTrigger third;
    *game_->ObjectsOnTime.AppendOne() = &first;
    *game_->ObjectsOnTime.AppendOne() = &second;
    *game_->ObjectsOnTime.AppendOne() = &third;
    // Turn 5 of part 0 starts a new part without a new day, so only OnPartOfDay is in play.
    game_->Turn = 5;
    game_->OnClockTick();
    // One call each: no neighbour was skipped or called twice. Walking from the end makes this
    // work, as removing the current entry shifts none of those still to come.
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(third.calls, 1);
    // Also shows that no pointer to the stack triggers is left in the game.
    EXPECT_EQ(game_->ObjectsOnTime.Count(), 0);
}

TEST_F(GameRulesTest, ALoadedCalendarIsBroughtIntoRange) {
    test_support::TempFolder folder("game_clock");
    const std::string save = folder.File("save.hxs");
    game_->Month = 12;
    game_->Weekday = 9;
    game_->Time = 7;
    game_->Turn = 6;
    game_->Day = 40;
    game_->Year = 3;
    ASSERT_TRUE(SaveAllRecords(save.c_str()));
    ASSERT_TRUE(LoadSavedRecords(save.c_str()));

    // Asked for again, because loading may have put another record in the place of game_.
    DbGame* game = CurrentGame();
    ASSERT_NE(game, nullptr);
    // The cycles wrap: Month 12 is January, Weekday 9 Wednesday, Time 7
    // "night", Turn 6 the first turn; Day is held to January's 31 days.
    EXPECT_EQ(game->Month, 0);
    EXPECT_EQ(game->Weekday, 2);
    EXPECT_EQ(game->Time, 3);
    EXPECT_EQ(game->Turn, 0);
    EXPECT_EQ(game->Day, 30);
    // Wrapping on load carries nothing upwards: month 12 becomes January of the same year, whereas
    // a clock tick out of December would add one.
    EXPECT_EQ(game->Year, 3);
    EXPECT_STREQ(game->NameMonth.Text(), "January");
    EXPECT_STREQ(game->NameDay.Text(), "Wednesday");
    EXPECT_STREQ(game->NameTime.Text(), "night");
    EXPECT_STREQ(GetMonthText(game->Month).CStr(), "January");
    EXPECT_EQ(UnpackMonth(GameClock::PackDate(*game)), 0);
}

TEST_F(GameRulesTest, CalendarValuesOutOfRangeNeverLeaveTheirTables) {
    struct Row {
        const char* what;
        int32_t turn, time, weekday, day, month;
        int32_t turnAfter, timeAfter, weekdayAfter, dayAfter, monthAfter;
    } const rows[] = {
        {"in range stays", 3, 2, 4, 27, 1, 3, 2, 4, 27, 1},
        {"negative counts back from the end", -1, -1, -1, -1, -1, 5, 3, 6, 0, 11},
        {"the smallest values", INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, 4, 0, 5, 0, 4},
        {"the largest values", INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, 1, 3, 1, 30, 7},
        {"past February's end", 0, 0, 0, 28, 13, 0, 0, 0, 27, 1},
    };
    // Turn, part, weekday and month wrap to a non-negative remainder: INT_MIN leaves -2 when
    // divided by 6, and -2 + 6 = 4. The day is clamped instead, after the month has wrapped: month
    // 13 becomes 1, February, and day 28 is then held to 27.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SetCalendar(row.turn, row.time, row.weekday, row.day, row.month);
        // OnCreated does the range correction, so these rows need no save file.
        game_->OnCreated();
        ExpectCalendar(row.turnAfter, row.timeAfter, row.weekdayAfter, row.dayAfter,
                       row.monthAfter);
        EXPECT_TRUE(game_->NameMonth.IsValid());
        EXPECT_TRUE(game_->NameDay.IsValid());
        EXPECT_TRUE(game_->NameTime.IsValid());
    }
}

TEST_F(GameRulesTest, ACalendarSetOutOfRangeCarriesAtTheNextTurn) {
    // Set past the ends after the load (a script may): the clock carries at
    // once and the counters at the top of their range stay there.
    game_->Turn = INT_MAX;
    // A tick does not take remainders as a load does: weekday 9 would load as 2, but here anything
    // at or past the end carries to 0.
    game_->Time = 7;
    game_->Weekday = 9;
    game_->Day = 40;
    game_->Month = 12;
    game_->Year = INT_MAX;
    game_->DaysSpent = INT_MAX;
    game_->TimeSpent = INT_MAX;
    // Turn and the counters stand at INT_MAX, where adding one would be signed overflow, so the
    // tick has to compare before it adds.
    game_->OnClockTick();
    EXPECT_EQ(game_->Turn, 0);
    EXPECT_EQ(game_->Time, 0);
    EXPECT_EQ(game_->Weekday, 0);
    EXPECT_EQ(game_->Day, 0);
    EXPECT_EQ(game_->Month, 0);
    EXPECT_EQ(game_->Year, INT_MAX);
    EXPECT_EQ(game_->DaysSpent, INT_MAX);
    EXPECT_EQ(game_->TimeSpent, INT_MAX);
    EXPECT_STREQ(game_->NameMonth.Text(), "January");

    // Below the range they step into it.
    game_->Turn = -4;
    game_->Time = -2;
    game_->OnClockTick();
    EXPECT_EQ(game_->Turn, 0);
    // Turn went from -4 straight to 0 without beginning a new part, so Time keeps its -2 for now.
    EXPECT_EQ(game_->Time, -2);
    game_->Turn = 5;
    game_->OnClockTick();
    // The new part takes -2 to 0 and not to -1, so the name looked up is that of a real part.
    EXPECT_EQ(game_->Time, 0);
    EXPECT_STREQ(game_->NameTime.Text(), "morrow");
}

TEST_F(GameRulesTest, ThePartOfDayBitIsZeroOutsideTheDay) {
    // Inside the day the bit is 1 shifted by the part, so part 2 gives 4. Shifting a 32-bit value
    // by 32 or by a negative count is undefined in C++, so those inputs must be turned away before
    // the shift.
    const struct {
        int32_t time;
        uint32_t bit;
    } rows[] = {{0, 1u}, {1, 2u},  {2, 4u},       {3, 8u},      {-1, 0u},
                {4, 0u}, {32, 0u}, {INT_MAX, 0u}, {INT_MIN, 0u}};
    for (const auto& row : rows)
        EXPECT_EQ(PartOfDayBit(row.time), row.bit) << row.time;
}

TEST_F(GameRulesTest, WeekdayTextIsTheTextOfTheKeyOrTheKeyItself) {
    EXPECT_STREQ(GetWeekdayText(0).CStr(), "Monday");
    EXPECT_STREQ(GetWeekdayText(6).CStr(), "Sunday");
    EXPECT_STREQ(GetMonthText(11).CStr(), "December");
    // One step past either end of the week, where a lookup without a range check would read
    // outside the table.
    EXPECT_STREQ(GetWeekdayText(7).CStr(), "");
    EXPECT_STREQ(GetWeekdayText(-1).CStr(), "");
}

TEST_F(GameRulesTest, PackedDateUnpacksToTheCalendar) {
    // Month, day and weekday stand at their last values together with a large year, so a field
    // spilling into its neighbour would change what is unpacked.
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

TEST_F(GameRulesTest, PendingTurnsComeFromTheLargestPenaltyOfThePlayers) {
    WaitingPlayer hero;
    WaitingPlayer mate;
    *game_->Players.AppendOne() = &hero;
    *game_->Players.AppendOne() = &mate;
    // A character outside Players never drives the clock; an empty entry of
    // the list is passed over.
    DbCharacter guard;
    *game_->Players.AppendOne() = nullptr;
    // The turns run are the largest of the pending count and the players' penalties, cut at
    // kMaxTurnsPerTick: pending 6 with a penalty of 9 runs 9. The guard's 50 never counts, as he
    // is not in Players. Above the limit the penalty is only worked down, leaving the 5 that the
    // last row starts from.
    const struct {
        const char* what;
        int32_t pending, hero, mate, guard;
        int32_t run, heroAfter, mateAfter;
    } rows[] = {
        {"nothing owed", 0, 0, 0, 50, 0, 0, 0},
        {"the largest penalty", 0, 7, 3, 50, 7, 0, 0},
        {"a wait asked for more", 24, 7, 0, 0, 24, 0, 0},
        {"a penalty above the wait", 6, 9, 0, 0, 9, 0, 0},
        {"a negative penalty counts as none", 2, -5, 0, 0, 2, -5, 0},
        {"a year at most in one tick", 0, kMaxTurnsPerTick + 5, 0, 0, kMaxTurnsPerTick, 5, 0},
        {"the rest in the next", 0, 5, 0, 0, 5, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        hero.PenaltyTurns = row.hero;
        mate.PenaltyTurns = row.mate;
        guard.PenaltyTurns = row.guard;
        // Only the position within the day is reset. DaysSpent keeps growing from row to row, so
        // its difference is compared.
        game_->Turn = game_->Time = 0;
        const int32_t daysSpent = game_->DaysSpent;
        EXPECT_EQ(GameClock::RunPendingTurns(*game_, row.pending), row.run);
        // Seven turns leave part 1 and turn 1, and 1 * 6 + 1 = 7; 24 turns come back to 0 and show
        // up as one day instead.
        EXPECT_EQ(game_->Time * kTurnsPerPart + game_->Turn, row.run % 24);
        EXPECT_EQ(game_->DaysSpent - daysSpent, row.run / 24);
        EXPECT_EQ(hero.PenaltyTurns, row.heroAfter);
        EXPECT_EQ(mate.PenaltyTurns, row.mateAfter);
    }
    // Hero and mate are locals, so the list must not keep them.
    game_->Players = RecordArray();
}

TEST_F(GameRulesTest, HasTimeForCountsTheTurnsLeftInTheEpisode) {
    auto* hero = Record<DbPlayer>("CHA_HERO");
    DbObject* guard = Record("CHA_GUARD");
    auto* episode = Record<DbEpisode>("EPI_ONE");  // not a character, with a TimeBonus
    // The limit and the bonus are days of 24 turns, the time spent is parts of 6. With 30 days and
    // 4 parts spent, 720 - 24 = 696 turns are left, so 697 do not fit. A lock refuses any turn at
    // all but still lets 0 through. With the INT_MAX rows the products exceed 32 bits, so the sum
    // needs a wider type.
    const struct {
        const char* what;
        DbObject* character;
        int32_t lockTime, timeLimit, timeSpent, timeBonus, turns;
        bool fits;
    } rows[] = {
        {"no turns fit even under a lock", hero, 1, 30, 0, 0, 0, true},
        {"a lock refuses one turn", hero, 1, 30, 0, 0, 1, false},
        {"30 days are 720 turns", hero, 0, 30, 0, 0, 720, true},
        {"721 turns do not fit", hero, 0, 30, 0, 0, 721, false},
        {"parts of day spent count", hero, 0, 30, 4, 0, 697, false},
        {"a day of bonus", hero, 0, 30, 0, 1, 744, true},
        {"past the day of bonus", hero, 0, 30, 0, 1, 745, false},
        {"a negative bonus counts as 0", hero, 0, 30, 0, -100, 720, true},
        {"nor takes any turn away", hero, 0, 30, 0, -100, 721, false},
        {"a non-player has no bonus", guard, 0, 30, 0, 5, 721, false},
        {"not even with a TimeBonus field", episode, 0, 30, 0, 5, 721, false},
        {"no character at all", nullptr, 0, 30, 0, 0, 720, true},
        {"the largest values do not overflow", hero, 0, INT_MAX, 0, INT_MAX, INT_MAX, true},
        {"the time is spent", hero, 0, 1, INT_MAX, 0, 1, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        game_->LockTime = row.lockTime;
        game_->TimeLimit = row.timeLimit;
        game_->TimeSpent = row.timeSpent;
        // Hero and episode both get the bonus whoever is asked about, so the guard's row also
        // shows that another character's bonus is not borrowed.
        hero->TimeBonus = row.timeBonus;
        episode->TimeBonus = row.timeBonus;
        EXPECT_EQ(GameClock::HasTimeFor(*game_, row.character, row.turns), row.fits);
    }
    game_->LockTime = 0;
    EXPECT_FALSE(GameClock::IsTimeLocked(*game_));
}

TEST_F(GameRulesTest, TheFrameOffersTheLocationsEventsInTurn) {
    // The events fire for the player they are offered to (the logic rules).
    const LogicRecordHooks savedLogic = GetLogicRecordHooks();
    // Restores the hooks when the scope ends, even if an ASSERT returns early. The copy is
    // captured by value, so it does not depend on the table being changed.
    const test_support::AtScopeEnd restore([savedLogic] { GetLogicRecordHooks() = savedLogic; });
    InstallLogicRules();
    auto* hall = Record<DbLocation>("LOC_HALL");
    std::vector<DbEvent*> events;
    for (const char* id : {"EVT_A", "EVT_B", "EVT_C"}) {
        events.push_back(Record<DbEvent>(id));
        *hall->Events.AppendOne() = events.back();
    }
    *game_->ActiveLocations.AppendOne() = hall;
    *game_->Players.AppendOne() = Record("CHA_HERO");
    *game_->Players.AppendOne() = Record("CHA_GUARD");  // not a player: offered nothing
    // The event each frame fires, once.
    const auto offered = [this, &events] {
        std::vector<Atom> fired;
        // Four frames for three events, so the turn has to come round to the first again.
        for (int i = 0; i < 4; ++i) {
            // Comparing the counts before and after a frame shows which event fired and how often.
            // A second firing in one frame would add an extra id and make the list too long.
            std::vector<int32_t> before;
            for (DbEvent* event : events)
                before.push_back(event->TriggeredCount);
            game_->OnFrame();
            for (size_t e = 0; e < events.size(); ++e) {
                for (int32_t n = before[e]; n < events[e]->TriggeredCount; ++n)
                    fired.push_back(events[e]->Id());
            }
        }
        return fired;
    };

    // Tick modulo the number of events picks the one offered, so 0 begins with EVT_A.
    game_->Tick = 0;
    const std::vector<Atom> turn = {A("EVT_A"), A("EVT_B"), A("EVT_C"), A("EVT_A")};
    EXPECT_EQ(offered(), turn);

    // Where Tick wraps, the next frame still offers the next event.
    game_->Tick = INT_MAX - 1;  // 2147483646 mod 3 = 0
    const std::vector<Atom> wrapped = {A("EVT_A"), A("EVT_B"), A("EVT_C"), A("EVT_A")};
    EXPECT_EQ(offered(), wrapped);
    // Four steps from INT_MAX - 1 pass the wrap and end at INT_MIN + 2. The third frame starts at
    // INT_MIN, which read as unsigned is 2147483648, and that modulo 3 is 2: EVT_C, with no event
    // repeated or skipped.
    EXPECT_EQ(game_->Tick, INT_MIN + 2);
}

TEST_F(GameRulesTest, TheFrameAdvancesTheRoutinesByOneTick) {
    // A routine that waits two ticks: after one frame it waits one more.
    RoutineEntry entry;
    entry.key = A("main");
    // The table needs an entry with the key that Start is given; without it there would be no
    // routine to start.
    RoutineTable table(1);
    table[0] = entry;
    SetRoutineTable(game_, table);
    RoutineThread* thread = GetRoutineScheduler().Start(game_, A("main"));
    ASSERT_NE(thread, nullptr);
    thread->SetWait(2);
    game_->Tick = 41;

    game_->OnFrame();
    // Count is asserted before At(0) is read, and the thread is fetched again so that the check
    // does not lean on a pointer held across the frame.
    ASSERT_EQ(GetRoutineScheduler().Count(), 1);
    EXPECT_EQ(GetRoutineScheduler().At(0)->Wait(), 1);
    EXPECT_EQ(game_->Tick, 42);
}

TEST_F(GameRulesTest, TheFrameRunsOnlyTheCharactersOfActiveLocations) {
    // The hooks are lambdas without captures, so they can only count into static variables. Those
    // outlive the test and are therefore zeroed before use.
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
    // One call means the guard in the hall alone. The mate stands in the yard, which is not in
    // ActiveLocations, and would have made it two.
    EXPECT_EQ(magic, 1);
    EXPECT_EQ(brain, 1);
}

TEST_F(GameRulesTest, ActiveLocationsHoldEveryPlayersLocationOnceParentFirst) {
    // Static so that the lambda without captures can reach it. It is emptied at both ends of the
    // test, so it does not hold on to records from another one.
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

    // The list is worked out anew from where the players are, so the yard put there by hand does
    // not survive.
    game_->UpdateActiveLocations();

    // The hero's room is represented by its parent, the hall, where the mate already is. One entry
    // therefore covers both, and the room itself does not appear.
    ASSERT_EQ(game_->ActiveLocations.Count(), 1);
    EXPECT_EQ(game_->ActiveLocations[0], hall);
    // The yard is no longer active: its characters stop what they do.
    ASSERT_EQ(cancelled.Count(), 1);
    EXPECT_EQ(cancelled[0], guard);
    cancelled = RecordArray();
}

TEST_F(GameRulesTest, ActiveLocationsTableOfPlayers) {
    static int cancelled = 0;
    GetGameServices().cancelAllActions = [](DbObject*) { ++cancelled; };
    auto* hall = Record<DbLocation>("LOC_HALL");
    auto* room = Record<DbLocation>("LOC_ROOM");
    auto* yard = Record<DbLocation>("LOC_YARD");
    auto* hero = Record<DbPlayer>("CHA_HERO");
    auto* mate = Record<DbPlayer>("CHA_MATE");
    *hall->Characters.AppendOne() = Record("CHA_GUARD");
    *game_->Players.AppendOne() = hero;
    *game_->Players.AppendOne() = mate;
    // A record of another family used as a player's place; it must add nothing to the list.
    DbObject* notALocation = Record("WEATHER");
    const struct {
        const char* what;
        DbObject* roomParent;
        DbObject* hallParent;
        DbObject* heroAt;
        DbObject* mateAt;
        std::vector<DbObject*> active;
        int cancelled;
    } rows[] = {
        {"two players in one place add it once", nullptr, nullptr, yard, yard, {yard}, 0},
        {"a place inside another adds its parent", hall, nullptr, room, yard, {hall, yard}, 0},
        {"the hall stays active: nobody in it stops", hall, nullptr, room, room, {hall}, 0},
        {"one level of parent only", hall, yard, room, nullptr, {hall}, 0},
        {"the hall is left: its guard stops", nullptr, nullptr, yard, notALocation, {yard}, 1},
        {"no player anywhere", nullptr, nullptr, nullptr, nullptr, {}, 0},
    };
    // The order of the rows matters, since each starts from the active list the previous one left.
    // The row in which the hall is left expects one cancel only because the row before it ended
    // with the hall active. The last row drops the yard, which is empty, so nobody is cancelled.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        cancelled = 0;
        room->Location = row.roomParent;
        hall->Location = row.hallParent;
        hero->Location = row.heroAt;
        mate->Location = row.mateAt;
        game_->UpdateActiveLocations();
        // Fatal on a wrong count, because the loop below indexes the list by the expected size.
        ASSERT_EQ(game_->ActiveLocations.Count(), static_cast<int>(row.active.size()));
        for (size_t i = 0; i < row.active.size(); ++i)
            EXPECT_EQ(game_->ActiveLocations[static_cast<int>(i)], row.active[i]);
        EXPECT_EQ(cancelled, row.cancelled);
    }
}

TEST_F(GameRulesTest, LinkingSetsUpTheEpisodeAndItsPlayers) {
    auto* episode = Record<DbEpisode>("EPI_ONE");
    // An episode without a limit: the game is expected to fall back to 30 days, while the
    // TimeRequired of 3 is taken over as given.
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
    // The linked episode's entries are at 0, 2 and 4, the other's at 1 and 3. Removing neighbours
    // from the front without adjusting the index would miss some.
    const Atom journal[] = {one, other, one, other, one};
    // Entry i of the three lists belongs together. TimeJournal holds the index itself, so the
    // survivors 1 and 3 tell which rows were kept.
    for (int i = 0; i < 5; ++i) {
        *log->EPI_Journal.AppendOne() = journal[i];
        *log->STR_Journal.AppendOne() = A(i % 2 ? "old" : "new");
        *log->TimeJournal.AppendOne() = i;
    }
    // Set away from 0 so that the reset to the first turn of the day can be seen.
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
    // The test never adds to Players, so linking must have gathered both player records itself.
    EXPECT_EQ(game_->Players.Count(), 2);
    // The sum of the levels, 15, on the default curve (level / 5).
    EXPECT_FLOAT_EQ(game_->DifficultyLevel, 3.0f);
    EXPECT_EQ(LinkedEpisodeName, one);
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
    // Makes EPI_ONE the running episode first, so that the change has something to finish and a
    // world to clear.
    game_->LinkWorld(first);
    ASSERT_EQ(game_->Players.Count(), 1);

    GameEpisodes::RequestEpisode(A("EPI_TW"));  // the beginning of a name
    // The change is made here, and it uses up the request, so a later call does not start the
    // episode again.
    game_->StartPendingEpisode();

    EXPECT_FALSE(RequestedEpisode.IsValid());
    EXPECT_EQ(game_->CurrentEpisode, DbFindObject(A("EPI_TWO"), 0));
    // The old episode's location is destroyed, so the local pointer to it must not be used from
    // here on.
    EXPECT_EQ(DbFindObject(A("LOC_HALL"), 0), nullptr);
    // The player is the same record and not a new one, so pointers to him stay valid across
    // episodes.
    EXPECT_EQ(DbFindObject(A("CHA_HERO"), 0), hero);
    // He stood in the hall, which is gone; a location left in place would point at a destroyed
    // record.
    EXPECT_EQ(hero->Location, nullptr);
    ASSERT_EQ(hero->EpisodesDone.Count(), 1);
    // The episode just left is noted with the player, not the one being started.
    EXPECT_EQ(hero->EpisodesDone[0], A("EPI_ONE"));
    EXPECT_EQ(CurrentGame(), game_);
}

TEST_F(GameRulesTest, ARequestNoDefinitionBeginsWithIsDropped) {
    auto* hall = Record<DbLocation>("LOC_HALL");
    GameEpisodes::RequestEpisode(A("EPI_NONE"));
    game_->StartPendingEpisode();
    // Cleared although nothing matched, so a bad name is not tried again on each call.
    EXPECT_FALSE(RequestedEpisode.IsValid());
    // The same hall is still there: the name is matched before anything is cleared, so a failed
    // request costs the world nothing.
    EXPECT_EQ(DbFindObject(A("LOC_HALL"), 0), hall);
}

}  // namespace
