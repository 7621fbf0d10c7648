#include "rules/game_clock.h"

#include <algorithm>
#include <cstdint>

#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/db_world.h"
#include "database/record_body.h"
#include "database/routine_scheduler.h"
#include "database/text_table.h"
#include "foundation/log.h"
#include "rules/game_services.h"
#include "rules/logic_events.h"

const int32_t kMonthLengths[kMonthsPerYear] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const char* const kMonthNames[kMonthsPerYear] = {"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};
const char* const kWeekdayNames[kDaysPerWeek] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                 "Friday", "Saturday", "Sunday"};
const char* const kPartOfDayNames[kPartsPerDay] = {"morrow", "noon", "evening", "night"};

GameServices& GetGameServices() {
    static GameServices services;
    return services;
}

namespace {

// The name atom of a calendar table entry; -1 for an index outside it.
Atom TableName(const char* const* names, int32_t count, int32_t index) {
    return index >= 0 && index < count ? AtomTable::Intern(names[index]) : Atom();
}

bool IsKind(DbObject* record, Atom kind) {
    return ObjectPtr(record).IsKind(kind);
}

bool IsFamily(DbObject* record, Atom family) {
    return ObjectPtr(record).IsFamily(family);
}

// The list of a REFERENCES field of a record; null when it has none.
RecordArray* ListOf(DbObject* record, Atom field) {
    return record ? GetProperty(record, field).AsReferences() : nullptr;
}

// Walks the list from its last entry to the first, so that an entry may take
// itself off the list; the entries of the kind (or family) are notified.
template <typename Notify>
void WalkBackwards(RecordArray& list, Atom kind, bool family, Notify notify) {
    for (int i = list.Count() - 1; i >= 0; --i) {
        if (i >= list.Count()) continue;
        DbObject* record = list[i];
        if (family ? IsFamily(record, kind) : IsKind(record, kind)) notify(record);
    }
}

// Every entry of a list first to last, the count read anew at each step.
template <typename Notify>
void WalkForwards(RecordArray& list, Notify notify) {
    for (int i = 0; i < list.Count(); ++i) {
        if (list[i]) notify(list[i]);
    }
}

void SetNames(DbGame& game) {
    game.NameMonth = TableName(kMonthNames, kMonthsPerYear, game.Month);
    game.NameDay = TableName(kWeekdayNames, kDaysPerWeek, game.Weekday);
    game.NameTime = TableName(kPartOfDayNames, kPartsPerDay, game.Time);
}

// One more, held at the top of the int32 range: counters read from a save may
// stand anywhere, and a count that cannot grow stays where it is.
int32_t Grown(int32_t value) {
    return value < INT32_MAX ? value + 1 : value;
}

// The value reduced into 0 .. count - 1, negative values counted back from the
// end (a cycle of the calendar: -1 is its last entry).
int32_t Wrapped(int32_t value, int32_t count) {
    const int32_t rest = value % count;
    return rest < 0 ? rest + count : rest;
}

// Brings one calendar counter into 0 .. count - 1 and logs what was changed.
void WrapCounter(int32_t& value, int32_t count, const char* field) {
    const int32_t wrapped = Wrapped(value, count);
    if (wrapped == value) return;
    MainLog.Printf("DbGame::OnCreated warning: %s %d is outside 0-%d, taken as %d", field, value,
                   count - 1, wrapped);
    value = wrapped;
}

// The calendar as saved or written in the data may hold values outside its
// cycles. The cyclic counters (Turn, Time, Weekday, Month) are reduced modulo
// their cycle, so Weekday 9 is Wednesday (2) and Month 12 is January; Day is
// then held to the days of its month (below 0 the first day, past the end the
// last one). Everything that indexes by these counters (the name tables, the
// month lengths, the part-of-day bit) can rely on them afterwards.
void NormaliseCalendar(DbGame& game) {
    WrapCounter(game.Turn, kTurnsPerPart, "Turn");
    WrapCounter(game.Time, kPartsPerDay, "Time");
    WrapCounter(game.Weekday, kDaysPerWeek, "Weekday");
    WrapCounter(game.Month, kMonthsPerYear, "Month");
    const int32_t last = kMonthLengths[game.Month] - 1;
    const int32_t day = std::clamp(game.Day, 0, last);
    if (day != game.Day) {
        MainLog.Printf("DbGame::OnCreated warning: Day %d is outside 0-%d of month %d, taken as %d",
                       game.Day, last, game.Month, day);
        game.Day = day;
    }
}

// The month's length; a month outside the table (set by a script since the
// last load) counts as January.
int32_t MonthLength(int32_t month) {
    return kMonthLengths[month >= 0 && month < kMonthsPerYear ? month : 0];
}

// Each counter carries when it reaches the end of its cycle; the tests are
// "at or past the last value", so a counter that was set out of range carries
// at once instead of counting on, and none is ever incremented past its cycle.
void NewDay(DbGame& game) {
    game.Time = 0;
    game.Weekday = game.Weekday >= kDaysPerWeek - 1 ? 0 : std::max(game.Weekday + 1, 0);
    if (game.Day >= MonthLength(game.Month) - 1) {
        game.Day = 0;
        if (game.Month >= kMonthsPerYear - 1) {
            game.Month = 0;
            game.Year = Grown(game.Year);
        } else {
            game.Month = std::max(game.Month + 1, 0);
        }
        game.NameMonth = TableName(kMonthNames, kMonthsPerYear, game.Month);
    } else {
        game.Day = std::max(game.Day + 1, 0);
    }
    game.NameDay = TableName(kWeekdayNames, kDaysPerWeek, game.Weekday);
    game.DaysSpent = Grown(game.DaysSpent);
    auto newDay = [](DbObject* record) { record->OnNewDay(); };
    WalkBackwards(game.ObjectsOnDay, AtomOf<"trigger">(), false, newDay);
    WalkBackwards(game.ObjectsOnDay, AtomOf<"event">(), false, newDay);
    WalkBackwards(game.ObjectsOnDay, AtomOf<"character">(), true, newDay);
    GameClock::OnNewDay(game);
}

void NewPartOfDay(DbGame& game) {
    game.Turn = 0;
    if (game.Time >= kPartsPerDay - 1) {
        NewDay(game);
    } else {
        game.Time = std::max(game.Time + 1, 0);
    }
    game.NameTime = TableName(kPartOfDayNames, kPartsPerDay, game.Time);
    game.TimeSpent = Grown(game.TimeSpent);
    if (game.Weather) game.Weather->OnPartOfDay();
    auto partOfDay = [](DbObject* record) { record->OnPartOfDay(); };
    WalkBackwards(game.ObjectsOnTime, AtomOf<"trigger">(), false, partOfDay);
    WalkBackwards(game.ObjectsOnTime, AtomOf<"event">(), false, partOfDay);
    WalkBackwards(game.ObjectsOnTime, AtomOf<"character">(), true, partOfDay);
    GameClock::OnPartOfDay(game);
}

}  // namespace

void GameClock::OnCreated(DbGame& game) {
    NormaliseCalendar(game);
    SetNames(game);
    if (!game.CurrentEpisode) return;
    for (const char* prefix : {"SPE_", "HIT_", "SKL_"}) {
        const AtomArray names = DbRegistry::ListClassNamesWithPrefix(prefix);
        for (Atom name : names)
            DbFindOrCreate(ObjectHandle(name, 0));
    }
    game.Tick = 0;
    UpdateActiveLocations(game);
}

void GameClock::OnClockTick(DbGame& game) {
    if (game.ActiveLocations.Count() == 0) UpdateActiveLocations(game);
    if (game.Turn >= kTurnsPerPart - 1) {
        NewPartOfDay(game);
    } else {
        game.Turn = std::max(game.Turn + 1, 0);
    }

    auto clockTick = [](DbObject* record) { record->OnClockTick(); };
    DbObject* episode = game.CurrentEpisode;
    if (RecordArray* characters = ListOf(episode, AtomOf<"Characters">())) {
        WalkForwards(*characters, clockTick);
    }
    WalkForwards(game.Players, clockTick);
    if (episode) episode->OnClockTick();
}

int32_t GameClock::RunPendingTurns(DbGame& game, int32_t pending) {
    const Atom penaltyTurns = AtomOf<"PenaltyTurns">();
    const RecordArray players = game.Players;
    for (DbObject* player : players) {
        if (const int32_t* turns = GetProperty(player, penaltyTurns).AsInteger()) {
            pending = std::max(pending, *turns);
        }
    }
    // A count beyond a year of turns comes only from a faulty save or script;
    // one tick runs at most a year, so the game stays responsive, and what the
    // players still owe drives the ticks after it.
    pending = std::min(pending, kMaxTurnsPerTick);
    int32_t run = 0;
    for (; pending > 0; --pending) {
        OnClockTick(game);
        ++run;
    }
    return run;
}

uint32_t PartOfDayBit(int32_t time) {
    return time >= 0 && time < kPartsPerDay ? 1u << time : 0u;
}

void GameClock::OnPartOfDay(DbGame& game) {
    WalkForwards(game.ObjectsOnTime, [](DbObject* record) { record->OnPartOfDay(); });
}

void GameClock::OnNewDay(DbGame& game) {
    if (RecordArray* shops = ListOf(game.CurrentEpisode, AtomOf<"Shops">())) {
        WalkForwards(*shops, [](DbObject* record) { record->OnNewDay(); });
    }
}

void GameClock::OnFrame(DbGame& game) {
    WalkForwards(game.ObjectsOnTick, [](DbObject* record) { record->OnFrame(); });

    GameServices& services = GetGameServices();
    RecordArray characters;
    const RecordArray active = game.ActiveLocations;
    for (DbObject* location : active) {
        if (!IsFamily(location, AtomOf<"location">())) continue;
        if (RecordArray* list = ListOf(location, AtomOf<"Characters">())) {
            for (DbObject* character : *list) {
                // Grown by doubling: one granule more at a time, gathering
                // thousands of characters copied the list once every eight.
                if (IsFamily(character, AtomOf<"character">()))
                    *characters.AppendGrowing() = character;
            }
        }
        RecordArray* events = ListOf(location, AtomOf<"Events">());
        if (!events || events->Count() == 0) continue;
        // Tick mod n in unsigned arithmetic: inside the list for every Tick
        // value, and frame after frame the next event, also where Tick wraps.
        const uint32_t tick = static_cast<uint32_t>(game.Tick);
        DbObject* event =
            (*events)[static_cast<int>(tick % static_cast<uint32_t>(events->Count()))];
        if (!IsKind(event, AtomOf<"event">()) || event->GetProxy()) continue;
        const RecordArray players = game.Players;
        for (DbObject* player : players) {
            if (IsKind(player, AtomOf<"player">())) OfferLocationEvent(event, player);
        }
    }

    for (DbObject* character : characters) {
        if (services.updateMagic) services.updateMagic(character);
    }
    for (DbObject* character : characters)
        character->OnFrame();
    for (DbObject* character : characters) {
        if (services.updateCombatBrain) services.updateCombatBrain(character);
    }
    GetRoutineScheduler().Advance(1, 1);
    // Wraps past the top of the range instead of overflowing (a world that
    // stays linked for seven years of frames).
    game.Tick = static_cast<int32_t>(static_cast<uint32_t>(game.Tick) + 1u);
}

void GameClock::UpdateActiveLocations(DbGame& game) {
    const RecordArray old = game.ActiveLocations;
    game.ActiveLocations = RecordArray();
    const Atom locationField = AtomOf<"Location">();
    const RecordArray players = game.Players;
    for (DbObject* player : players) {
        DbObject* location = GetReferenceProperty(player, locationField);
        if (!IsFamily(location, AtomOf<"location">())) continue;
        DbObject* parent = GetReferenceProperty(location, locationField);
        game.ActiveLocations.AddUnique(parent ? parent : location);
    }
    GameServices& services = GetGameServices();
    for (DbObject* location : old) {
        if (!IsFamily(location, AtomOf<"location">()) ||
            game.ActiveLocations.IndexOf(location) >= 0) {
            continue;
        }
        if (RecordArray* list = ListOf(location, AtomOf<"Characters">())) {
            const RecordArray copy = *list;
            for (DbObject* character : copy) {
                if (character && services.cancelAllActions) services.cancelAllActions(character);
            }
        }
    }
}

bool GameClock::HasTimeFor(DbGame& game, DbObject* character, int32_t turns) {
    if (turns == 0) return true;
    if (game.LockTime != 0) return false;
    int64_t bonus = 0;
    if (IsKind(character, AtomOf<"player">())) {
        bonus = GetIntProperty(character, AtomOf<"TimeBonus">());
        if (bonus < 0) bonus = 0;
    }
    // In 64 bits: the product must not overflow for large limits.
    const int64_t left = ((game.TimeLimit + bonus) * kPartsPerDay - game.TimeSpent) * kTurnsPerPart;
    return left >= turns;
}

bool GameClock::IsTimeLocked(const DbGame& game) {
    return game.LockTime != 0;
}

bool GameClock::IsOutsideLockSpace(DbGame& game, DbObject* location) {
    if (game.LockSpace.Count() == 0) return false;
    return game.LockSpace.IndexOf(location) < 0;
}

DbObject* GameClock::FindShopAt(DbGame& game, DbObject* location) {
    if (!IsKind(game.CurrentEpisode, AtomOf<"episode">())) return nullptr;
    RecordArray* shops = ListOf(game.CurrentEpisode, AtomOf<"Shops">());
    if (!shops) return nullptr;
    for (DbObject* shop : *shops) {
        if (IsKind(shop, AtomOf<"shop">()) &&
            GetReferenceProperty(shop, AtomOf<"Location">()) == location) {
            return shop;
        }
    }
    return nullptr;
}

bool GameClock::IsNotStoryItem(DbGame& game, DbObject* item) {
    if (!game.CurrentEpisode) return true;
    const AtomArray* story = GetProperty(game.CurrentEpisode, AtomOf<"StoryItems">()).AsAtoms();
    if (!story || !item) return true;
    return story->IndexOf(item->Id()) < 0;
}

DbObject* GameClock::GetPlayer(const DbGame& game, int32_t i) {
    return i >= 0 && i < game.Players.Count() ? game.Players[i] : nullptr;
}

DbObject* GameClock::GetCurrentEpisode(const DbGame& game) {
    return game.CurrentEpisode;
}

int32_t GameClock::PackDate(const DbGame& game) {
    const uint32_t packed =
        static_cast<uint32_t>(game.Year) << 16 | static_cast<uint32_t>(game.Day) << 8 |
        static_cast<uint32_t>(game.Month) << 4 | static_cast<uint32_t>(game.Weekday);
    return static_cast<int32_t>(packed);
}

int32_t UnpackYear(int32_t date) {
    return date >> 16;
}

int32_t UnpackMonth(int32_t date) {
    return (date >> 4) & 15;
}

int32_t UnpackDay(int32_t date) {
    return (date >> 8) & 255;
}

int32_t UnpackWeekday(int32_t date) {
    return date & 15;
}

namespace {

SharedString CalendarText(const char* const* names, int32_t count, int32_t index) {
    if (index < 0 || index >= count) return SharedString("");
    const char* text = TextTable::Global().Lookup(AtomTable::Intern(names[index]), 0);
    return SharedString(text ? text : "");
}

}  // namespace

SharedString GetMonthText(int32_t index) {
    return CalendarText(kMonthNames, kMonthsPerYear, index);
}

SharedString GetWeekdayText(int32_t index) {
    return CalendarText(kWeekdayNames, kDaysPerWeek, index);
}
