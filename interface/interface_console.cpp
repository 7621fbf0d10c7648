// DbInterface: the text console's refresh (build the page, draw it onto the
// grid, encode and send it) and its clicks. Every page shows the header, the
// status bars and the focus line, and every page but the editor's the menu
// bar.

#include <climits>
#include <cmath>
#include <cstdint>

#include "characters/character_record.h"
#include "characters/character_travel.h"
#include "database/db_character.h"
#include "database/db_logic.h"
#include "database/db_ops.h"
#include "database/record_body.h"
#include "foundation/memory_stream.h"
#include "interface/console_screen.h"
#include "interface/db_interface.h"
#include "interface/interface_hooks.h"
#include "interface/location_editor.h"
#include "shell/channel/client_channel.h"
#include "world/world_proxy.h"

namespace {

// The console's wait commands: the next running tick advances the clock by at
// least this many turns (the game session's, through its hook).
void WaitClockTurns(int32_t turns) {
    if (auto wait = GetInterfaceHooks().setPendingClockTicks) wait(turns);
}

// a + b without running past the int32 range (the scroll values have no
// upper bound of their own).
int32_t AddSaturated(int32_t a, int32_t b) {
    const int64_t sum = static_cast<int64_t>(a) + b;
    if (sum > INT32_MAX) return INT32_MAX;
    if (sum < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(sum);
}

// The length of a status bar: value x 0.01 x 20 cells, truncated toward zero.
int32_t BarLength(float value) {
    const double n = std::trunc(static_cast<double>(value) * 0.01 * 20.0);
    if (std::isnan(n) || n <= 0.0) return 0;
    return n > 1000.0 ? 1000 : static_cast<int32_t>(n);
}

// One entry of the menu bar: its text and hot command, the colour, the
// blank cells after it and, when not -1, the column it starts at.
struct MenuEntry {
    const char* text;
    const char* command;
    const char* object;
    int32_t colour;
    int32_t blanksAfter;
    int32_t column;
    bool onlyWithEditor;
};

const MenuEntry kMenu[] = {
    {"examine", "view", "exam", 3, 2, -1, false},
    {"inventory", "view", "inventory", 3, 2, -1, false},
    {"sheet", "view", "sheet", 3, 2, -1, false},
    {"journal", "view", "journal", 3, 2, -1, false},
    {"game", "view", "game", 3, 2, -1, false},
    {"edit", "view", "edit", 4, 0, -1, true},
    {"wait...", "wait", nullptr, 4, 2, 60, false},
    {"time...", "waitt", nullptr, 4, 2, -1, false},
    {"day...", "waitd", nullptr, 4, 8, -1, false},
    {"browse", "view", "browse", 5, 2, -1, false},
    {"message", "message", nullptr, 5, 2, -1, false},
};

// The windows each page draws after the header, status bars and focus line.
struct PageWindows {
    int32_t mode;
    ConsoleWindow windows[4];
    int count;
};

const PageWindows kPages[] = {
    {kModeInventory, {kWinInventory, kWinEquipment}, 2},
    {kModeSheet, {kWinSheet, kWinAbilities}, 2},
    {kModeJournal, {kWinJournal, kWinQuestLog}, 2},
    {kModeItem, {kWinItemText, kWinItemClass}, 2},
    {kModeDatabase, {kWinDatabaseList, kWinDatabaseRecord}, 2},
    {kModeEditor, {kWinEditorHeader, kWinEditorList, kWinEditorGroups, kWinEditorBar}, 4},
};

// The console mode of a "view" object.
struct ViewRow {
    const char* page;
    int32_t mode;
};

const ViewRow kViews[] = {
    {"game", kModeGame},       {"inventory", kModeInventory}, {"sheet", kModeSheet},
    {"journal", kModeJournal}, {"exam", kModeItem},           {"browse", kModeDatabase},
    {"edit", kModeEditor},
};

// The height of the database list window, the step of its scrolling.
constexpr int32_t kDatabaseListHeight = 51;

}  // namespace

void DbInterface::SetDatabaseFilters(Atom family, Atom kind, Atom id) {
    familyFilter_ = family;
    kindFilter_ = kind;
    idFilter_ = id;
    databaseList_.Release();
    listScroll_ = 0;
}

void DbInterface::BuildStatusBars() {
    TextWindow& bars = windows_[kWinStatusBars];
    bars.Clear();
    DbCharacter* player = Character();
    if (!player) return;
    struct Bar {
        float value;
        int32_t start;
        char character;
        int32_t colour;
    };
    const Bar rows[] = {
        {player->Health, 0, '*', 11},
        {player->StaminaLimit, 20, '-', 9},
        {player->Stamina, 20, '*', 9},
        {player->Concentration, 40, '*', 12},
    };
    for (const Bar& bar : rows) {
        bars.templateCell.attribute = bar.colour;
        bars.Fill(bar.start, 0, bar.start + BarLength(bar.value), 1, bar.character);
    }
}

void DbInterface::BuildMenuBar() {
    TextWindow& menu = windows_[kWinMenuBar];
    menu.Clear();
    for (const MenuEntry& entry : kMenu) {
        if (entry.onlyWithEditor && !editorReady_) continue;
        if (entry.column >= 0) menu.cursorX = entry.column;
        menu.SetHot(AtomTable::Intern(entry.command),
                    entry.object ? AtomTable::Intern(entry.object) : Atom(), 0);
        menu.templateCell.attribute = entry.colour;
        menu.Print(entry.text, 0);
        menu.cursorX = AddSaturated(menu.cursorX, entry.blanksAfter);
    }
}

void DbInterface::BuildFocusLine() {
    TextWindow& line = windows_[kWinFocusLine];
    line.Clear();
    DbCharacter* player = Character();
    DbObject* focus = player ? player->Focus : nullptr;
    if (!focus) return;
    line.PrintRecordName(focus, 0);
    line.Print(": ", 0);
    line.templateCell.attribute = 9;
    line.PrintKey(focus->GetDescriptionKey(0), 0);
}

void DbInterface::BuildConsolePage() {
    if (!consoleOn_) return;
    BuildStatusBars();
    BuildMenuBar();
    BuildFocusLine();
    switch (consoleMode_) {
        case kModeInventory:
            BuildInventoryPage();
            break;
        case kModeSheet:
            BuildSheetPage();
            break;
        case kModeJournal:
            BuildJournalPage();
            break;
        case kModeItem:
            BuildItemPage();
            break;
        case kModeDatabase:
            BuildDatabasePage();
            break;
        case kModeEditor:
            LocationEditor::BuildPage(*this);
            break;
        default:
            BuildGamePage();
            break;
    }
}

void DbInterface::DrawConsole() {
    if (!consoleOn_) return;
    windows_[kWinHeader].Blit();
    windows_[kWinStatusBars].Blit();
    windows_[kWinFocusLine].Blit();
    bool drawn = false;
    for (const PageWindows& page : kPages) {
        if (page.mode != consoleMode_) continue;
        for (int i = 0; i < page.count; ++i)
            windows_[page.windows[i]].Blit();
        drawn = true;
    }
    if (!drawn) {
        windows_[kWinCharacters].Blit();
        windows_[kWinProps].Blit();
        windows_[kWinItems].Blit();
        windows_[kWinWays].Blit();
        windows_[messageWindow_ != 0 ? kWinNotifications : kWinActionLog].Blit();
    }
    if (consoleMode_ != kModeEditor) windows_[kWinMenuBar].Blit();
    EncodeScreenGrid();
}

void DbInterface::SendConsoleScreen() {
    if (!clientLink_ || !consoleOn_) return;
    MemoryStream blob;
    const int32_t length = EncodedScreenLength();
    const uint8_t header[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                               static_cast<uint8_t>(length >> 16),
                               static_cast<uint8_t>(length >> 24)};
    blob.Write(header, 4);
    blob.Write(EncodedScreenBytes(), length);
    clientLink_->SendData(kDataConsoleScreen, blob);
}

void DbInterface::OnConsoleClick(uint32_t x, uint32_t y) {
    // The client's values are unsigned: a huge one is no negative column, and
    // before the game starts the grid has no cells at all.
    if (x >= static_cast<uint32_t>(TextGrid::Width()) ||
        y >= static_cast<uint32_t>(TextGrid::Height()))
        return;
    const TextCellHot cell = TextGrid::GetCell(static_cast<int32_t>(x), static_cast<int32_t>(y));
    if (cell.command.Value() == Atom::kNone) return;
    RunConsoleCommand(cell.command, cell.object, cell.number);
}

void DbInterface::FocusRecord(DbInterface& self, Atom object, int32_t number) {
    DbObject* record = ObjectPtr(object, number).Get();
    DbCharacter* player = self.Character();
    if (!player || !record) return;
    if (record == player->Focus) {
        // A second click on the focus acts on it as a second pick of its world
        // object does: the enemy attacked, the focus's first action done.
        WorldProxy* proxy = ProxyOfRecord(record);
        if (proxy && proxy->GetRecord() == record) self.PickTarget(proxy);
        return;
    }
    CharacterRecord::SetFocus(*player, record);
    // The action bar shows the new focus's actions at once, for a second
    // click that comes before the HUD's next refill.
    self.UpdateActionBar();
}

void DbInterface::RunConsoleCommand(Atom command, Atom object, int32_t number) {
    if (consoleMode_ == kModeEditor) {
        if (command.IsText("cancel")) {
            consoleMode_ = kModeGame;
            LocationEditor::SetActive(false, this);
        } else {
            LocationEditor::OnClick(*this, command, object, number);
        }
        return;
    }

    // The commands of pages 0 to 5; a word the table lacks only refreshes.
    using Action = void (*)(DbInterface & self, Atom object, int32_t number);
    struct Row {
        const char* word;
        Action action;
    };
    static const Row kRows[] = {
        {"focus", &FocusRecord},
        {"click", &FocusRecord},
        {"goto", &FocusRecord},
        {"gotosub",
         [](DbInterface& self, Atom object, int32_t number) {
             DbObject* location = ObjectPtr(object, number).Get();
             DbCharacter* player = self.Character();
             if (player && ObjectPtr(location).IsFamily(AtomOf<"location">()))
                 CharacterTravel::EnterLocation(*player, location);
         }},
        {"view",
         [](DbInterface& self, Atom object, int32_t) {
             int32_t mode = kModeGame;
             for (const ViewRow& view : kViews) {
                 if (object.IsText(view.page)) mode = view.mode;
             }
             self.consoleMode_ = mode;
             if (mode == kModeJournal) self.journalScroll_ = 0;
             if (mode == kModeEditor) LocationEditor::SetActive(true, &self);
         }},
        {"wait", [](DbInterface&, Atom, int32_t) { WaitClockTurns(1); }},
        {"waitt", [](DbInterface&, Atom, int32_t) { WaitClockTurns(6); }},
        {"waitd", [](DbInterface&, Atom, int32_t) { WaitClockTurns(24); }},
        {"quelog", [](DbInterface& self, Atom object, int32_t) { self.selectedQuest_ = object; }},
        {"message",
         [](DbInterface& self, Atom, int32_t) {
             self.messageWindow_ = self.messageWindow_ + 1 > 1 ? 0 : self.messageWindow_ + 1;
         }},
        {"debtru",
         [](DbInterface& self, Atom, int32_t) {
             if (ObjectPtr(self.databaseFocus_).IsFamily(AtomOf<"trigger">()))
                 static_cast<DbLogic*>(self.databaseFocus_)->Refresh();
         }},
        {"debfoc",
         [](DbInterface& self, Atom object, int32_t number) {
             self.databaseFocus_ = ObjectPtr(object, number).Get();
             self.viewScroll_ = 0;
         }},
        {"debfoco",
         [](DbInterface& self, Atom, int32_t) {
             self.databaseFocus_ = nullptr;
             self.viewScroll_ = 0;
         }},
        {"debfoci",
         [](DbInterface& self, Atom object, int32_t) { self.SetDatabaseFilters(object, {}, {}); }},
        {"debfoct",
         [](DbInterface& self, Atom object, int32_t) { self.SetDatabaseFilters({}, object, {}); }},
        {"debfocn",
         [](DbInterface& self, Atom object, int32_t) { self.SetDatabaseFilters({}, {}, object); }},
        {"debup",
         [](DbInterface& self, Atom, int32_t) {
             self.listScroll_ = AddSaturated(self.listScroll_, 3 - kDatabaseListHeight);
             if (self.listScroll_ < 1) self.listScroll_ = 0;
         }},
        {"debdn",
         [](DbInterface& self, Atom, int32_t) {
             self.listScroll_ = AddSaturated(self.listScroll_, kDatabaseListHeight - 3);
         }},
        {"debvup",
         [](DbInterface& self, Atom, int32_t) {
             self.viewScroll_ = AddSaturated(self.viewScroll_, -5);
             if (self.viewScroll_ < 1) self.viewScroll_ = 0;
         }},
        {"debvdn", [](DbInterface& self, Atom,
                      int32_t) { self.viewScroll_ = AddSaturated(self.viewScroll_, 5); }},
        {"debref",
         [](DbInterface& self, Atom, int32_t) {
             // Without a focus nothing refers to it (a null target would
             // match every empty reference and every unset atom).
             RecordArray list;
             if (!self.databaseFocus_) {
                 self.databaseList_ = list;
                 return;
             }
             for (DbObject* record : DbAllObjects(false)) {
                 if (RefersTo(record, self.databaseFocus_, true)) *list.AppendOne() = record;
             }
             self.databaseList_ = list;
         }},
        {"jrndn", [](DbInterface& self, Atom,
                     int32_t) { self.journalScroll_ = AddSaturated(self.journalScroll_, 1); }},
        {"jrnup",
         [](DbInterface& self, Atom, int32_t) {
             if (self.journalScroll_ > 0) self.journalScroll_ -= 1;
         }},
        {"jrnres", [](DbInterface& self, Atom, int32_t) { self.journalScroll_ = 0; }},
    };
    for (const Row& row : kRows) {
        if (!command.IsText(row.word)) continue;
        row.action(*this, object, number);
        break;
    }
    consoleDirty_ = 1;
}
