// DbInterface: the console's game page (mode 0): the header with the
// location's name, the date and the turn, and the lists of what the location
// holds, every name hot.

#include <cstdio>

#include "database/db_character.h"
#include "database/db_world.h"
#include "interface/console_print.h"
#include "interface/db_interface.h"

using console::NextRow;
using console::PrintNameHot;

namespace {

const char* const kWeekdays[] = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};
const char* const kPartsOfDay[] = {"morrow, ", "noon,   ", "eve,    ", "night,  "};

// The entry of a table of n names, null for an index outside it.
const char* NameAt(const char* const* names, int32_t n, int32_t index) {
    return index >= 0 && index < n ? names[index] : nullptr;
}

void PrintHeaderDate(TextWindow& header) {
    const DbGame* game = CurrentGame();
    if (!game) return;
    char text[96];
    // Day and Month count from 0 (a script may have set any value: the sums
    // are taken in 64 bits).
    std::snprintf(text, sizeof text, ", in the year %4i, %lld.%lld. ", game->Year,
                  static_cast<long long>(game->Day) + 1, static_cast<long long>(game->Month) + 1);
    header.Print(text, 0);
    if (const char* day = NameAt(kWeekdays, 7, game->Weekday)) header.Print(day, 0);
    header.Print(" - ", 0);
    if (const char* part = NameAt(kPartsOfDay, 4, game->Time)) header.Print(part, 0);
    std::snprintf(text, sizeof text, "[TURN: %2i]", game->Turn);
    header.Print(text, 0);
}

// One character row: the name (in colour 11 for an enemy), ", ", then the
// rank and class unless they are the plain ones.
void PrintCharacterRow(TextWindow& window, DbObject* entry) {
    const bool isCharacter = ObjectPtr(entry).IsFamily(AtomOf<"character">());
    DbCharacter* character = isCharacter ? static_cast<DbCharacter*>(entry) : nullptr;
    const bool enemy = character && character->Role.IsText("enemy");
    PrintNameHot(window, entry, enemy ? 11 : window.defaultAttribute, "focus");
    if (!entry) return;
    window.Print(", ", 0);
    if (!character) return;
    if (!character->Rank.IsText("fodder")) {
        window.templateCell.attribute = 8;
        window.PrintKey(character->Rank, 0);
        window.Print(" ", 0);
    }
    if (!character->Class.IsText("member")) {
        window.templateCell.attribute = 8;
        window.PrintKey(character->Class, 0);
    }
}

void PrintHotList(TextWindow& window, const RecordArray& list) {
    for (DbObject* entry : list) {
        PrintNameHot(window, entry, window.defaultAttribute, "focus");
        NextRow(window);
    }
}

}  // namespace

void DbInterface::BuildGamePage() {
    for (ConsoleWindow which : {kWinHeader, kWinProps, kWinItems, kWinCharacters, kWinWays})
        windows_[which].Clear();
    DbCharacter* player = Character();
    DbObject* where = player ? player->Location : nullptr;
    if (!ObjectPtr(where).IsFamily(AtomOf<"location">())) return;
    DbLocation& location = *static_cast<DbLocation*>(where);

    TextWindow& header = windows_[kWinHeader];
    header.PrintRecordName(&location, 0);
    PrintHeaderDate(header);
    NextRow(header);
    header.PrintKey(location.STR_Desc, 0);

    TextWindow& characters = windows_[kWinCharacters];
    for (DbObject* entry : location.Characters) {
        PrintCharacterRow(characters, entry);
        NextRow(characters);
    }
    PrintHotList(windows_[kWinItems], location.Items);
    PrintHotList(windows_[kWinProps], location.Props);

    TextWindow& ways = windows_[kWinWays];
    if (location.Location) {
        PrintNameHot(ways, location.Location, 1, "gotosub");
        NextRow(ways);
    }
    for (DbObject* entry : location.Exits) {
        const bool isExit = ObjectPtr(entry).IsKind(AtomOf<"exit">());
        DbExit* exit = isExit ? static_cast<DbExit*>(entry) : nullptr;
        PrintNameHot(ways, entry, exit && exit->IsBlocked() ? 7 : 5, "goto");
        if (exit && exit->Prop) {
            ways.Print(": ", 0);
            PrintNameHot(ways, exit->Prop, ways.defaultAttribute, "focus");
        }
        NextRow(ways);
    }
}
