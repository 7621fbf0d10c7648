#pragma once
// The game record's calendar clock and frame, and the questions the rules ask
// of time and space.
//
// Units: 6 turns make a part of the day ("morrow", "noon", "evening",
// "night"), 4 parts a day, 7 days a week; months of fixed lengths (February
// 28 days), no leap years. Names are text-table keys; the record stores the
// key atoms (NameMonth, NameDay, NameTime).

#include <cstdint>

#include "foundation/shared_string.h"

class DbGame;
class DbObject;

// The calendar's tables.
inline constexpr int32_t kMonthsPerYear = 12;
inline constexpr int32_t kDaysPerWeek = 7;
inline constexpr int32_t kPartsPerDay = 4;
inline constexpr int32_t kTurnsPerPart = 6;
// The most clock turns one game tick runs: a year of 365 days.
inline constexpr int32_t kMaxTurnsPerTick = kTurnsPerPart * kPartsPerDay * 365;
extern const int32_t kMonthLengths[kMonthsPerYear];
extern const char* const kMonthNames[kMonthsPerYear];
extern const char* const kWeekdayNames[kDaysPerWeek];
extern const char* const kPartOfDayNames[kPartsPerDay];

class GameClock {
public:
    // After creation, after a load and as the last step of world linking: the
    // calendar's counters brought into their ranges (see NormaliseCalendar in
    // the source; each change is logged to the main log), the names from the
    // calendar; with a current episode, the instances 0 of every
    // definition beginning "SPE_", then "HIT_", then "SKL_", Tick 0 and the
    // active locations recomputed.
    static void OnCreated(DbGame& game);
    // One turn: the calendar advances (a new part of the day, a new day, a new
    // month and year as they come, with their notifications), then the episode's
    // characters, the players and the episode get their clock tick.
    static void OnClockTick(DbGame& game);
    // The calendar's share of one game tick: the pending count (the turns the
    // console's wait commands asked for) is raised to the largest PenaltyTurns
    // of the players, and the clock runs that many turns. Each turn lowers
    // the players' PenaltyTurns by one (their own clock tick), so a player's
    // pending time is worked off within the one tick (up to a year of turns,
    // kMaxTurnsPerTick; the rest the following ticks). Answers the number of
    // turns run; the caller's count is spent (0) afterwards.
    static int32_t RunPendingTurns(DbGame& game, int32_t pending);
    // Every record of ObjectsOnTime, first to last, gets OnPartOfDay.
    static void OnPartOfDay(DbGame& game);
    // Every record of the current episode's Shops gets OnNewDay.
    static void OnNewDay(DbGame& game);
    // One frame: ObjectsOnTick, one event of each active location offered to
    // the players, the characters of the active locations (magic, frame,
    // combat brain), the record routines by one tick; Tick + 1.
    static void OnFrame(DbGame& game);
    // ActiveLocations: the location of every player (its parent when it has
    // one), each once; the locations no longer active have every character's
    // actions cancelled.
    static void UpdateActiveLocations(DbGame& game);

    // Whether `turns` still fit in the episode for the character.
    static bool HasTimeFor(DbGame& game, DbObject* character, int32_t turns);
    static bool IsTimeLocked(const DbGame& game);
    static bool IsOutsideLockSpace(DbGame& game, DbObject* location);
    // The episode's first shop standing in the location; null when none.
    static DbObject* FindShopAt(DbGame& game, DbObject* location);
    // False when the item's name is one of the episode's story items.
    static bool IsNotStoryItem(DbGame& game, DbObject* item);
    static bool IsNotStoryItemForPanel(DbGame& game, DbObject* item) {
        return IsNotStoryItem(game, item);
    }

    // Entry i of Players; null outside the list.
    static DbObject* GetPlayer(const DbGame& game, int32_t i);
    static DbObject* GetCurrentEpisode(const DbGame& game);

    // Year << 16 | Day << 8 | Month << 4 | Weekday.
    static int32_t PackDate(const DbGame& game);
};

// The bit of the part of day in a mask of parts (1, 2, 4, 8 for "morrow" to
// "night", as exits' and conditions' TimeFlags hold them); 0 for a value outside
// 0-3, so that no mask test shifts by the width of the word or more.
uint32_t PartOfDayBit(int32_t time);

int32_t UnpackYear(int32_t date);
int32_t UnpackMonth(int32_t date);
int32_t UnpackDay(int32_t date);
int32_t UnpackWeekday(int32_t date);

// The display text of month 0-11 / weekday 0-6 (text number 0 of its key; an
// untranslated key shows its own name); empty for an index outside the table.
SharedString GetMonthText(int32_t index);
SharedString GetWeekdayText(int32_t index);
