// The console's pages as the client sees them: each screen is taken from the
// blob sent (data kind 1), decoded to its 52 text rows and colours, and
// compared with a golden file under testdata/. The pages are shown in a fixed
// order after the game page, since the grid keeps what earlier pages drew.
//
// To write the golden files anew, run the test with DUSKWOLD_UPDATE_GOLDEN=1
// and read every changed screen before committing it.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "database/db_character.h"
#include "database/db_generator.h"
#include "database/db_item.h"
#include "database/db_logic.h"
#include "database/db_world.h"
#include "database/tests/registry_support.h"
#include "interface/db_interface.h"
#include "interface/location_editor.h"
#include "interface/text_grid.h"
#include "platform/client/screen_decoder.h"
#include "shell/channel/client_channel.h"
#include "testing/at_scope_end.h"
#include "testing/game/fake_engine.h"
#include "testing/game/records.h"

namespace {

using test_support::A;
using test_support::Record;

const ClientChannel* theLink = nullptr;

class ConsolePages : public RegistryFixture {
protected:
    void SetUp() override {
        RegistryFixture::SetUp();
        TextGrid::Resize(120, 53);
        savedPlaceHooks_ = GetPlaceRecordHooks();
        GetPlaceRecordHooks().isBlocked = [](DbExit& exit) { return exit.Id().IsText("EXT_Gate"); };
        savedTable_ = GetClientTableAccess();
        theLink = &link_;
        GetClientTableAccess().count = [] { return 1; };
        GetClientTableAccess().linkAt = [](int) { return theLink; };

        ASSERT_TRUE(test_support::DefineTemplates({
            {"LOC_Yard", "location"},
            {"LOC_Vale", "location"},
            {"CHA_Hero", "player"},
            {"CHA_Wolf", "character"},
            {"CHA_Hobb", "character"},
            {"ITM_Sword", "weapon"},
            {"ITM_Cap", "clothing"},
            {"PRP_Barrel", "prop"},
            {"PRP_Door", "prop"},
            {"EXT_Gate", "exit"},
            {"EXT_Path", "exit"},
            {"QST_Wolf", "quest"},
            {"QST_Well", "quest"},
            {"QLG_Hero", "quest_log"},
            {"TRG_Open", "trigger"},
        }));
        game_ = std::make_unique<DbGame>();
        game_->Year = 1012;
        game_->Month = 2;
        game_->Day = 4;
        game_->Time = 1;
        game_->Weekday = 0;
        game_->Turn = 3;

        yard_ = Record<DbLocation>("LOC_Yard");
        *game_->ActiveLocations.AppendOne() = yard_;
        yard_->STR_Desc = A("A muddy yard behind the mill.");
        yard_->Location = Record("LOC_Vale");
        hero_ = Record<DbPlayer>("CHA_Hero");
        wolf_ = Record<DbCharacter>("CHA_Wolf");
        hobb_ = Record<DbCharacter>("CHA_Hobb");
        wolf_->Role = A("enemy");
        wolf_->Rank = A("fodder");
        wolf_->Class = A("member");
        hobb_->Role = A("villager");
        hobb_->Rank = A("elder");
        hobb_->Class = A("smith");
        for (DbObject* who : {static_cast<DbObject*>(wolf_), static_cast<DbObject*>(hobb_),
                              static_cast<DbObject*>(hero_)})
            *yard_->Characters.AppendOne() = who;
        sword_ = Record<DbWeapon>("ITM_Sword");
        sword_->Class = A("blade");
        sword_->Balance = 3.0f;
        sword_->DamageBashing = 2.0f;
        sword_->DamagePiercing = 7.0f;
        DbClothing* cap = Record<DbClothing>("ITM_Cap");
        cap->ACBashing = 1.0f;
        cap->ACPiercing = 2.0f;
        *yard_->Items.AppendOne() = Record("ITM_Cap");
        *yard_->Props.AppendOne() = Record("PRP_Barrel");
        exitGate_ = Record<DbExit>("EXT_Gate");
        DbExit* path = Record<DbExit>("EXT_Path");
        path->Prop = Record("PRP_Door");
        *yard_->Exits.AppendOne() = exitGate_;
        *yard_->Exits.AppendOne() = path;

        hero_->Location = yard_;
        hero_->Health = 100.0f;
        hero_->StaminaLimit = 80.0f;
        hero_->Stamina = 50.0f;
        hero_->Concentration = 25.0f;
        hero_->Focus = sword_;
        hero_->Weapon = sword_;
        hero_->Helmet = cap;
        *hero_->Inventory.AppendOne() = sword_;
        *hero_->Inventory.AppendOne() = Record("ITM_Cap");
        hero_->InventoryCash = 42;
        hero_->Sex = A("male");
        hero_->Race = A("human");
        hero_->Title = A("squire");
        hero_->WeaponOfChoice = A("blade");
        hero_->State = A("calm");
        hero_->SphereTerran = 12.0f;
        hero_->Strength = 30.0f;
        *hero_->Strikes.AppendOne() = A("STR_Thrust");
        *hero_->Skills.AppendOne() = A("SKL_Climb");
        *hero_->QuestsActive.AppendOne() = Record("QST_Wolf");
        *hero_->QuestsDone.AppendOne() = Record("QST_Well");
        Record<DbQuest>("QST_Wolf")->STR_QuestLog =
            A("Hunt the wolf in the vale before it takes another sheep from the pens.");
        DbQuestLog* log = Record<DbQuestLog>("QLG_Hero");
        for (const char* entry : {"I came to the yard.", "Hobb speaks of a wolf.",
                                  "The wolf was seen at the gate at dusk, by the well."})
            *log->STR_Journal.AppendOne() = A(entry);
        hero_->QuestLog = log;

        ASSERT_TRUE(test_support::DefineTemplates({{"INT_Hero", "interface"}}));
        interface_ = Record<DbInterface>("INT_Hero");
        ASSERT_NE(interface_, nullptr);
        interface_->Player = hero_;
        interface_->SetClientLink(&link_);
    }

    void TearDown() override {
        if (LocationEditor::IsActive()) LocationEditor::SetActive(false, nullptr);
        LocationEditor::SetLocation(nullptr);
        GetClientTableAccess() = savedTable_;
        GetPlaceRecordHooks() = savedPlaceHooks_;
        game_.reset();
        RegistryFixture::TearDown();
    }

    // "sendblit" and the screen it sent, decoded.
    platform::client::Screen SendScreen() {
        engine_.ClearSent();
        interface_->HandleCommand("sendblit", "", "");
        platform::client::Screen screen;
        int screens = 0;
        for (const test_support::DataChunk& blob : engine_.Blobs()) {
            if (blob.kind != kDataConsoleScreen) continue;
            std::string error;
            EXPECT_TRUE(platform::client::DecodeScreen(blob.bytes, &screen, &error)) << error;
            ++screens;
        }
        EXPECT_EQ(screens, 1);
        return screen;
    }

    // The screen's text and colours compared with testdata/<name>.txt (or
    // written there when the golden files are being renewed).
    void ExpectGolden(const platform::client::Screen& screen, const std::string& name) {
        const std::string actual =
            platform::client::ScreenText(screen) + "--\n" + platform::client::ScreenColours(screen);
        const std::string path = std::string(TESTDATA_DIR) + "/console_" + name + ".txt";
        if (std::getenv("DUSKWOLD_UPDATE_GOLDEN")) {
            std::ofstream(path, std::ios::binary) << actual;
            return;
        }
        std::ifstream file(path, std::ios::binary);
        ASSERT_TRUE(file) << path;
        std::stringstream expected;
        expected << file.rdbuf();
        EXPECT_EQ(actual, expected.str()) << "screen " << name;
    }

    std::string Row(const platform::client::Screen& screen, int row) {
        std::string text;
        for (const platform::client::ScreenCell& cell : screen.cells[row])
            text.push_back(static_cast<char>(cell.character));
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }

    void View(const char* page) { interface_->RunConsoleCommand(A("view"), A(page), 0); }

    test_support::FakeEngine engine_;
    ClientChannel link_{9};
    ClientTableAccess savedTable_;
    PlaceRecordHooks savedPlaceHooks_;
    std::unique_ptr<DbGame> game_;
    DbLocation* yard_ = nullptr;
    DbPlayer* hero_ = nullptr;
    DbCharacter* wolf_ = nullptr;
    DbCharacter* hobb_ = nullptr;
    DbWeapon* sword_ = nullptr;
    DbExit* exitGate_ = nullptr;
    // A record of the registry, so that destroyed records are forgotten by it.
    DbInterface* interface_ = nullptr;
};

TEST_F(ConsolePages, EveryPageAsTheClientDecodesIt) {
    interface_->HandleCommand("vizzart_on", "", "");
    const platform::client::Screen game = SendScreen();
    // The header's first row (grid row 1) and where the game page's colours go.
    EXPECT_EQ(Row(game, 1), "LOC_Yard, in the year 1012, 5.3. MON - noon,   [TURN:  3]");
    EXPECT_EQ(game.cells[4][0].foreground, 11);  // the enemy's name
    EXPECT_EQ(Row(game, 4).substr(0, 40), "CHA_Wolf,                               ");
    EXPECT_EQ(Row(game, 5), "CHA_Hobb, elder smith");
    EXPECT_EQ(game.cells[5][10].foreground, 8);  // rank and class
    EXPECT_EQ(game.cells[34][0].foreground, 1);  // the enclosing location
    EXPECT_EQ(game.cells[35][0].foreground, 7);  // the blocked exit
    EXPECT_EQ(game.cells[36][0].foreground, 5);  // the open one
    EXPECT_EQ(Row(game, 36).substr(0, 18), "EXT_Path: PRP_Door");
    ExpectGolden(game, "game");

    View("inventory");
    ExpectGolden(SendScreen(), "inventory");
    View("sheet");
    ExpectGolden(SendScreen(), "sheet");
    View("journal");
    ExpectGolden(SendScreen(), "journal");
    interface_->RunConsoleCommand(A("quelog"), A("QST_Wolf"), 0);
    ExpectGolden(SendScreen(), "journal_quest");
    View("exam");
    ExpectGolden(SendScreen(), "item");

    // The database page on the gate with the list of its id; the figure of its
    // memory estimate differs between builds and is masked.
    interface_->RunConsoleCommand(A("debfoc"), A("EXT_Gate"), 0);
    interface_->RunConsoleCommand(A("debfocn"), A("EXT_Gate"), 0);
    View("browse");
    platform::client::Screen database = SendScreen();
    for (int column = 46; column < 74; ++column)
        database.cells[1][column] = platform::client::ScreenCell{'#', 0, 0};
    ExpectGolden(database, "database");

    View("edit");
    ExpectGolden(SendScreen(), "editor");
}

// The pages' edges: an inventory name longer than its field of 30 is printed
// whole with its description right after it, a shorter one's description
// stands at column 30; a shield slot holding a weapon
// shows no armour row; the journal scrolled by two shows its third entry only;
// two active quests beside five done leave the active column empty below.
TEST_F(ConsolePages, LongNamesOtherKindsScrollingAndUnevenQuestLists) {
    ASSERT_TRUE(test_support::DefineTemplates({
        {"ITM_LanternOfTheOldMillersGuildHall", "utility"},
        {"ITM_Buckler", "weapon"},
        {"QST_Fox", "quest"},
        {"QST_Rope", "quest"},
        {"QST_Bell", "quest"},
        {"QST_Mill", "quest"},
        {"QST_Ford", "quest"},
    }));
    auto* lantern = Record<DbItem>("ITM_LanternOfTheOldMillersGuildHall");
    lantern->STR_Desc = test_support::Atoms({"A lantern that never goes out."});
    lantern->KnownDescFlags = 1;
    *hero_->Inventory.AppendOne() = lantern;
    auto* cap = Record<DbItem>("ITM_Cap");
    cap->STR_Desc = test_support::Atoms({"A felt cap."});
    cap->KnownDescFlags = 1;
    hero_->Shield = Record("ITM_Buckler");
    *hero_->QuestsActive.AppendOne() = Record("QST_Fox");
    for (const char* done : {"QST_Rope", "QST_Bell", "QST_Mill", "QST_Ford"})
        *hero_->QuestsDone.AppendOne() = Record(done);

    interface_->HandleCommand("vizzart_on", "", "");
    View("inventory");
    ExpectGolden(SendScreen(), "inventory_edges");
    View("journal");
    interface_->RunConsoleCommand(A("jrndn"), Atom(), 0);
    interface_->RunConsoleCommand(A("jrndn"), Atom(), 0);
    ExpectGolden(SendScreen(), "journal_edges");
}

// The lines of a window, trailing blanks cut.
std::vector<std::string> Lines(const TextWindow& window) {
    std::vector<std::string> lines;
    for (int row = 0; row < window.height; ++row) {
        std::string text;
        for (int x = 0; x < window.width; ++x)
            text.push_back(static_cast<char>(window.CellAt(x, row)->character));
        lines.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
    }
    return lines;
}

bool AnyLineHolds(const TextWindow& window, const std::string& text) {
    for (const std::string& line : Lines(window)) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

TEST_F(ConsolePages, TheDatabaseListFiltersAndFollowsReferences) {
    ObjectPtr(A("EXT_Gate"), 2);  // two more instances of the gate
    ObjectPtr(A("EXT_Gate"), 1);
    interface_->SetConsoleOn(true);
    View("browse");
    interface_->RunConsoleCommand(A("debfocn"), A("EXT_Gate"), 0);
    interface_->BuildConsolePage();
    const TextWindow& list = interface_->Window(kWinDatabaseList);
    std::vector<std::string> rows = Lines(list);
    EXPECT_EQ(rows[0], "<<<                []                >>>");
    EXPECT_EQ(
        std::vector<std::string>(rows.begin() + 2, rows.begin() + 6),
        (std::vector<std::string>{"exit EXT_Gate:0", "exit EXT_Gate:2", "exit EXT_Gate:1", ""}));
    EXPECT_EQ(list.CellAt(5, 2)->command, A("debfoc"));
    EXPECT_EQ(list.CellAt(0, 2)->command, A("debfoct"));

    // "[]" clears every filter: the whole registry, dead records too.
    DbObject* dead = Record("PRP_Barrel");
    dead->SetDead(true);
    interface_->RunConsoleCommand(list.CellAt(19, 0)->command, list.CellAt(19, 0)->object,
                                  list.CellAt(19, 0)->number);
    EXPECT_EQ(interface_->GetIdFilter(), Atom());
    interface_->BuildConsolePage();
    EXPECT_EQ(static_cast<int32_t>(Lines(list).size()), 51);
    EXPECT_TRUE(AnyLineHolds(list, "prop PRP_Barrel:0"));
    dead->SetDead(false);

    // The records that refer to the door: the path that carries it.
    interface_->RunConsoleCommand(A("debfoc"), A("PRP_Door"), 0);
    interface_->RunConsoleCommand(A("debref"), Atom(), 0);
    interface_->BuildConsolePage();
    rows = Lines(list);
    EXPECT_EQ(rows[2], "exit EXT_Path:0");
    EXPECT_EQ(rows[3], "");
    EXPECT_EQ(list.CellAt(0, 2)->attribute, 3);
    const TextWindow& view = interface_->Window(kWinDatabaseRecord);
    EXPECT_EQ(Lines(view)[0].substr(0, 11), "prop prop  ");

    // Destroyed, the focus and the listed record are forgotten: the record
    // window shows the summary and no row names either.
    ObjectPtr(A("PRP_Door"), 0).Destroy();
    ObjectPtr(A("EXT_Path"), 0).Destroy();
    DbFlushDestroyQueue();
    EXPECT_EQ(interface_->GetDatabaseFocus(), nullptr);
    interface_->BuildConsolePage();
    EXPECT_EQ(Lines(view)[0], "Database name: duskwold");
    EXPECT_FALSE(AnyLineHolds(list, "EXT_Path"));
    EXPECT_FALSE(AnyLineHolds(list, "PRP_Door"));

    // "references" still on the screen sent before the focus went: nothing
    // refers to no record, so the id filter's list stays.
    interface_->RunConsoleCommand(A("debfocn"), A("EXT_Gate"), 0);
    interface_->RunConsoleCommand(A("debref"), Atom(), 0);
    interface_->BuildConsolePage();
    rows = Lines(list);
    EXPECT_EQ(
        std::vector<std::string>(rows.begin() + 2, rows.begin() + 6),
        (std::vector<std::string>{"exit EXT_Gate:0", "exit EXT_Gate:2", "exit EXT_Gate:1", ""}));
}

TEST_F(ConsolePages, ACalendarOutsideItsCyclesStillPrintsItsHeader) {
    // As a script may leave it: no weekday, no part of the day, and the day
    // and month printed one past their values, with no overflow.
    game_->Day = INT32_MAX;
    game_->Month = INT32_MAX;
    game_->Weekday = 9;
    game_->Time = -1;
    interface_->SetConsoleOn(true);
    interface_->BuildConsolePage();
    EXPECT_EQ(Lines(interface_->Window(kWinHeader))[0],
              "LOC_Yard, in the year 1012, 2147483648.2147483648.  - [TURN:  3]");
}

TEST_F(ConsolePages, FocusCommandsFocusAndGotosubEntersOnlyALocation) {
    // A character can focus what stands in its location.
    hobb_->Location = yard_;
    for (auto [command, id] :
         {std::pair{"focus", "CHA_Hobb"}, {"click", "PRP_Barrel"}, {"goto", "EXT_Gate"}}) {
        interface_->SetConsoleDirty(false);
        interface_->RunConsoleCommand(A(command), A(id), 0);
        EXPECT_EQ(ObjectPtr(hero_->Focus).Id(), A(id)) << command;
        EXPECT_TRUE(interface_->IsConsoleDirty());
    }
    interface_->RunConsoleCommand(A("focus"), A("CHA_Nobody"), 0);  // no such record
    EXPECT_EQ(ObjectPtr(hero_->Focus).Id(), A("EXT_Gate"));

    interface_->RunConsoleCommand(A("gotosub"), A("PRP_Barrel"), 0);
    EXPECT_EQ(hero_->Location, yard_);
    interface_->RunConsoleCommand(A("gotosub"), A("LOC_Vale"), 0);
    EXPECT_EQ(hero_->Location, Record("LOC_Vale"));
}

TEST_F(ConsolePages, ATrueTriggerOffersItsEvaluation) {
    DbTrigger* trigger = Record<DbTrigger>("TRG_Open");
    interface_->SetConsoleOn(true);
    View("browse");
    interface_->RunConsoleCommand(A("debfoc"), A("TRG_Open"), 0);
    for (int32_t isTrue : {0, 1}) {
        trigger->IsTrue = isTrue;
        interface_->BuildConsolePage();
        const TextWindow& view = interface_->Window(kWinDatabaseRecord);
        EXPECT_EQ(Lines(view)[2], "Evaluate trigger");
        EXPECT_EQ(view.CellAt(0, 2)->attribute, isTrue ? 4 : 0);
        EXPECT_EQ(view.CellAt(0, 2)->command, A("debtru"));
        EXPECT_EQ(Lines(view)[4].substr(0, 7), "INTEGER");  // IsTrue, the first field
    }
    interface_->RunConsoleCommand(A("debtru"), Atom(), 0);  // a clean record answers as it is
    EXPECT_EQ(trigger->IsTrue, 1);
    // A view scroll beyond the fields still shows the dependents' row.
    for (int i = 0; i < 40; ++i)
        interface_->RunConsoleCommand(A("debvdn"), Atom(), 0);
    interface_->BuildConsolePage();
    EXPECT_EQ(Lines(interface_->Window(kWinDatabaseRecord))[4].substr(0, 21),
              "REFERENCES  Dependers");
}

// The editor page's object list: the class list's prop ids by the number
// filter, in columns of 50 rows 33 cells apart.
class EditorObjectList : public RegistryFixture {
protected:
    void SetUp() override {
        RegistryFixture::SetUp();
        TextGrid::Resize(120, 53);
    }
    void Define(const std::vector<std::string>& ids) {
        std::vector<std::unique_ptr<DbGenericGenerator>> definitions;
        std::vector<DbRoot*> list;
        for (const std::string& id : ids) {
            definitions.push_back(std::make_unique<DbGenericGenerator>());
            definitions.back()->SetId(A(id.c_str()));
            definitions.back()->Type = A("prop");
            list.push_back(definitions.back().get());
        }
        ASSERT_TRUE(ReadBaseDefinitions(list));
        console_.OnCreated();  // the editor's reset takes the class list anew
        console_.SetConsoleOn(true);
        console_.RunConsoleCommand(A("view"), A("edit"), 0);
    }
    void TearDown() override {
        if (LocationEditor::IsActive()) LocationEditor::SetActive(false, nullptr);
        RegistryFixture::TearDown();
    }
    // The ids the list shows, column by column.
    std::vector<std::string> Listed() {
        console_.BuildConsolePage();
        const TextWindow& list = console_.Window(kWinEditorList);
        std::vector<std::string> ids;
        for (int column = 1; column < 100; column += 33) {
            for (int row = 0; row < list.height; ++row) {
                std::string id;
                for (int x = column; x < column + 32 && list.CellAt(x, row)->character != ' '; ++x)
                    id.push_back(static_cast<char>(list.CellAt(x, row)->character));
                if (!id.empty()) ids.push_back(id);
            }
        }
        return ids;
    }
    void Filter(int32_t filter) { console_.RunConsoleCommand(A("filter"), Atom(), filter); }

    DbInterface console_;
};

TEST_F(EditorObjectList, ManyCandidatesFillThreeColumns) {
    std::vector<std::string> ids;
    for (int i = 0; i < 120; ++i) {
        char id[32];
        std::snprintf(id, sizeof id, "PRP_X%03d", i);
        ids.push_back(id);
    }
    Define(ids);
    EXPECT_EQ(Listed(), ids);
    const TextWindow& list = console_.Window(kWinEditorList);
    EXPECT_EQ(list.CellAt(1, 49)->character, 'P');   // row 50 of the first column
    EXPECT_EQ(list.CellAt(34, 0)->character, 'P');   // the second column
    EXPECT_EQ(list.CellAt(67, 19)->character, 'P');  // the third: 20 rows
    EXPECT_EQ(list.CellAt(67, 20)->character, ' ');
    EXPECT_EQ(list.CellAt(1, 0)->command, A("add"));
}

TEST_F(EditorObjectList, TheNumberFilterReadsTheIdFromItsFifthCharacter) {
    Define({"PRP_70x", "PRP_07x", "PRP_7", "PRP_7abc", "PR", "ITM_07x", "PRP_GENa", "PRP_+12",
            "PRP_99999999999999999999"});
    EXPECT_EQ(Listed(),
              (std::vector<std::string>{"PRP_70x", "PRP_07x", "PRP_7", "PRP_7abc", "PR", "PRP_GENa",
                                        "PRP_+12", "PRP_99999999999999999999"}));
    Filter(7);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"PRP_07x", "PRP_7abc"}));
    Filter(0);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"PRP_7", "PR", "PRP_GENa"}));
    Filter(13);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"PRP_GENa"}));
    Filter(12);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"PRP_+12"}));
    Filter(-1);
    EXPECT_EQ(Listed().size(), 8u);
    EXPECT_EQ(LocationEditor::Filter(), -1);
}

}  // namespace
