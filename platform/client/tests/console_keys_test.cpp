#include "platform/client/console_keys.h"

#include <gtest/gtest.h>

#include "launcher/files.h"
#include "launcher/settings_form.h"
#include "testing/temp_folder.h"

namespace platform::client {
namespace {

using K = ConsoleKey::Type;
using A = ConsoleKeyAction::Type;

// Moves this long reach the edges of the game's 120 x 52 cells from any cell.
constexpr int kScreenColumnsForTests = 120;
constexpr int kScreenRowsForTests = 52;

// The demo's key table, as its settings form writes it for a profile.
const std::vector<std::string> kDemoActions = {"Forward", "Backward",  "StrafeLeft", "StrafeRight",
                                               "Defend",  "Stop",      "Use",        "Console",
                                               "Journal", "Inventory", "QuickSave",  "QuickLoad"};
const std::vector<std::string> kDemoCodes = {"17", "31", "30", "32", "18", "45",
                                             "19", "64", "36", "23", "63", "67"};

ConsoleKeys DemoKeys() {
    ConsoleKeys keys;
    keys.Bind(kDemoActions, kDemoCodes, "keyboard.cfg");
    return keys;
}

TEST(ConsoleKeys, ScanCodesBecomeTheKeysATerminalSends) {
    const struct {
        int code;
        std::optional<ConsoleKey> key;
    } cases[] = {
        {17, ConsoleKey{K::kCharacter, 'w'}},
        {2, ConsoleKey{K::kCharacter, '1'}},
        {11, ConsoleKey{K::kCharacter, '0'}},
        {43, ConsoleKey{K::kCharacter, '\\'}},
        {53, ConsoleKey{K::kCharacter, '/'}},
        {57, ConsoleKey{K::kCharacter, ' '}},
        {1, ConsoleKey{K::kEscape, 0}},
        {14, ConsoleKey{K::kBackspace, 0}},
        {28, ConsoleKey{K::kEnter, 0}},
        {59, ConsoleKey{K::kFunction, 1}},
        {68, ConsoleKey{K::kFunction, 10}},
        {88, ConsoleKey{K::kFunction, 12}},
        {200, ConsoleKey{K::kUp, 0}},
        {211, ConsoleKey{K::kDelete, 0}},
        // The modifiers, Caps Lock and the keypad send nothing of their own.
        {29, std::nullopt},
        {42, std::nullopt},
        {58, std::nullopt},
        {71, std::nullopt},
        {157, std::nullopt},
        {0, std::nullopt},
        {255, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TerminalKeyOfScanCode(c.code), c.key) << c.code;
    EXPECT_EQ(KeyLabel({K::kFunction, 5}), "F5");
    EXPECT_EQ(KeyLabel({K::kCharacter, ' '}), "Space");
    EXPECT_EQ(KeyLabel({K::kControl, 'g'}), "^G");
}

// Each action of the demo's list does what the module's inputs give it; the fixed
// keys go on where no binding stands.
TEST(ConsoleKeys, TheDemosKeysAndTheFixedOnes) {
    ConsoleKeys keys = DemoKeys();
    EXPECT_EQ(keys.Warning(), "");
    const struct {
        ConsoleKey key;
        bool editor;
        A type;
        int32_t code;
        std::string argument;
    } cases[] = {
        {{K::kCharacter, 'w'}, false, A::kActionKey, 152, ""},
        {{K::kCharacter, 'W'}, false, A::kActionKey, 152, ""},  // Caps Lock
        {{K::kCharacter, 's'}, false, A::kActionKey, 153, ""},
        {{K::kCharacter, 'a'}, false, A::kActionKey, 150, ""},
        {{K::kCharacter, 'd'}, false, A::kActionKey, 151, ""},
        {{K::kCharacter, 'e'}, false, A::kActionKey, 156, ""},
        {{K::kCharacter, 'x'}, false, A::kActionKey, 157, ""},
        {{K::kCharacter, 'r'}, false, A::kActionKey, 10, ""},
        {{K::kFunction, 6}, false, A::kConsoleSwitch, 0, ""},
        {{K::kCharacter, 'j'}, false, A::kTome, 0, "J"},
        {{K::kCharacter, 'i'}, false, A::kMenuClick, 0, "inventory"},
        {{K::kFunction, 5}, false, A::kSave, 0, "quick"},
        {{K::kFunction, 9}, false, A::kLoad, 0, "quick"},
        // On the location editor's page its keys go first.
        {{K::kCharacter, 'r'}, true, A::kEditorKey, 'r', ""},
        {{K::kCharacter, 'd'}, true, A::kEditorKey, 'd', ""},
        {{K::kCharacter, ' '}, true, A::kEditorKey, ' ', ""},
        {{K::kCharacter, 'x'}, true, A::kActionKey, 157, ""},
        // The fixed keys.
        {{K::kCharacter, '1'}, false, A::kActionKey, 10, ""},
        {{K::kCharacter, '4'}, true, A::kActionKey, 13, ""},
        {{K::kEscape, 0}, false, A::kActionKey, 9, ""},
        {{K::kTab, 0}, false, A::kActionKey, 33, ""},
        {{K::kEnter, 0}, false, A::kClickCursor, 0, ""},
        {{K::kCharacter, 'b'}, false, A::kBelt, 0, ""},
        {{K::kCharacter, 'l'}, false, A::kTome, 0, "Q"},
        {{K::kCharacter, 'l'}, true, A::kEditorKey, 'l', ""},
        {{K::kCharacter, '?'}, false, A::kHelp, 0, ""},
        {{K::kFunction, 1}, false, A::kHelp, 0, ""},
        {{K::kCharacter, 'q'}, true, A::kQuit, 0, ""},
        {{K::kCharacter, 'z'}, false, A::kNone, 0, ""},
        {{K::kFunction, 7}, false, A::kNone, 0, ""},
    };
    for (const auto& c : cases) {
        const ConsoleKeyAction action = keys.Action(c.key, c.editor);
        const std::string what = KeyLabel(c.key) + (c.editor ? " (editor)" : "");
        EXPECT_EQ(action.type, c.type) << what;
        EXPECT_EQ(action.code, c.code) << what;
        EXPECT_EQ(action.argument, c.argument) << what;
    }
    EXPECT_EQ(keys.Action({K::kControl, 'l'}, false).type, A::kRedraw);
    EXPECT_EQ(keys.Action({K::kUp, 0}, false).dy, -1);
    EXPECT_EQ(keys.Action({K::kPageDown, 0}, false).dy, kPageRows);
    EXPECT_EQ(keys.Action({K::kPageUp, 0}, true).dy, -kPageRows);
    EXPECT_LE(keys.Action({K::kEnd, 0}, false).dx, -kScreenColumnsForTests);
    EXPECT_GE(keys.Action({K::kEnd, 0}, false).dy, kScreenRowsForTests);
    EXPECT_LE(keys.Action({K::kHome, 0}, false).dy, -kScreenRowsForTests);
    EXPECT_EQ(keys.KeyOf("Stop"), "x");
    EXPECT_EQ(keys.KeyOf("quicksave"), "F5");
    EXPECT_EQ(keys.KeyOf("Jump"), "");
}

// A binding takes a fixed key over; Ctrl-G then the key reaches the fixed meaning,
// and the help says so.
TEST(ConsoleKeys, AFixedKeyTakenOverKeepsCtrlG) {
    ConsoleKeys keys;
    keys.Bind({"StrafeLeft", "QuickSave", "Attack"}, {"16", "28", "17"}, "keyboard.cfg");
    EXPECT_EQ(keys.Warning(), "");
    EXPECT_EQ(keys.Action({K::kCharacter, 'q'}, false).code, 150);
    EXPECT_EQ(keys.Action({K::kEnter, 0}, false).type, A::kSave);
    EXPECT_EQ(keys.Action({K::kCharacter, 'w'}, false).code, 152);  // the alias of Forward
    EXPECT_EQ(keys.Action({K::kControl, 'g'}, false).type, A::kNotice);
    EXPECT_EQ(keys.Action({K::kCharacter, 'q'}, false).type, A::kQuit);
    // Only the next key.
    EXPECT_EQ(keys.Action({K::kCharacter, 'q'}, false).code, 150);
    EXPECT_EQ(keys.Action({K::kControl, 'g'}, false).type, A::kNotice);
    EXPECT_EQ(keys.Action({K::kEnter, 0}, false).type, A::kClickCursor);
    const std::array<std::string, 2> rows = keys.HelpRows(1000);
    EXPECT_NE(rows[0].find("^G q quit"), std::string::npos) << rows[0];
    EXPECT_NE(rows[0].find("arrows+^G Enter click"), std::string::npos) << rows[0];
    EXPECT_NE(rows[0].find("Enter save"), std::string::npos) << rows[0];
}

// Bad lines are skipped, all named in one warning; the others bind.
TEST(ConsoleKeys, BadLinesAreSkippedWithOneWarning) {
    ConsoleKeys keys;
    keys.Bind(
        {"Forward", "Run", "Backward", "Use", "StrafeLeft", "Defend", "", "Stop", "QuickLoad"},
        {"17", "42", "abc", "29", "17", "300", "30", " 45 ", ""}, "Users/anna/keyboard.cfg");
    EXPECT_EQ(keys.Warning(),
              "keys of Users/anna/keyboard.cfg skipped: line 2 Run (not an action here)  line 3 "
              "Backward (the code 'abc' is no key)  line 4 Use (a terminal cannot send the key "
              "29)  line 5 StrafeLeft (w is bound already)  line 6 Defend (the code '300' is no "
              "key)");
    const std::vector<std::pair<std::string, ConsoleKey>> bound = keys.Bindings();
    ASSERT_EQ(bound.size(), 2u);
    EXPECT_EQ(bound[0], (std::pair<std::string, ConsoleKey>{"Forward", {K::kCharacter, 'w'}}));
    EXPECT_EQ(bound[1], (std::pair<std::string, ConsoleKey>{"Stop", {K::kCharacter, 'x'}}));
    // A second table replaces the first.
    keys.Bind({"Stop"}, {"30"}, "keyboard.cfg");
    EXPECT_EQ(keys.Warning(), "");
    EXPECT_EQ(keys.Bindings().size(), 1u);
}

// The help: the two rows of a terminal of 120 cells, broken between entries, and the
// box's text, which tells how to walk, attack, drink, save, load and quit.
TEST(ConsoleKeys, TheHelpNamesTheKeysBoundNow) {
    const ConsoleKeys keys = DemoKeys();
    const std::array<std::string, 2> rows = keys.HelpRows(120);
    EXPECT_EQ(rows[0].rfind("arrows+Enter click  1-4 action bar  b belt  w s a d e x stances", 0),
              0u)
        << rows[0];
    EXPECT_NE(rows[0].find("Esc menu  j journal  l quests  t wear"), std::string::npos) << rows[0];
    EXPECT_TRUE(rows[1].starts_with("h log  ")) << rows[1];
    EXPECT_NE(rows[1].find("F5 save  F9 load"), std::string::npos) << rows[1];
    EXPECT_TRUE(rows[1].ends_with("? keys  q quit  " + EditorKeyHelp())) << rows[1];
    // The whole list on one row.
    const std::string whole = keys.HelpRows(1000)[0];
    EXPECT_TRUE(whole.ends_with("q quit  " + EditorKeyHelp())) << whole;
    EXPECT_EQ(keys.HelpRows(1000)[1], "");
    // However wide the terminal, the status line's row holds its width, the hint
    // line's one fewer, and the two are the list's first entries, whole.
    for (int width : {0, 10, 40, 80, 119, 120, 121, 200, 1000}) {
        const std::array<std::string, 2> cut = keys.HelpRows(width);
        EXPECT_LE(static_cast<int>(cut[0].size()), width) << width;
        EXPECT_LE(static_cast<int>(cut[1].size()), std::max(width - 1, 0)) << width;
        const std::string both = cut[0] + (cut[1].empty() ? "" : "  " + cut[1]);
        EXPECT_TRUE(whole.starts_with(both)) << width << ": " << both;
        EXPECT_TRUE(both.empty() || both.size() == whole.size() ||
                    whole.substr(both.size(), 2) == "  ")
            << width << ": " << both;
    }

    std::string text;
    for (const std::string& paragraph : keys.HelpText())
        text += paragraph + "\n";
    for (const char* said :
         {"click a name twice", "the arrows and Enter", "PgUp and PgDn move the cursor 10 rows",
          "Home to the top, End to the menu bar", "w walks forward", "A stance holds until x",
          "Attack: w", "click the enemy twice", "b, then the slot's digit drinks",
          "F5 saves into the slot \"quick\", F9 loads it", "Quit: q, then y: the game saves first",
          "j the journal", "the same key again goes back to the game page",
          "Esc does from the menu bar's other pages", "^G, then a key",
          "On the location editor's page: l r u d f b move", "then t puts it on or takes it off",
          "Nothing is put on or taken off in a fight", "The last lines: h shows"}) {
        EXPECT_NE(text.find(said), std::string::npos) << said << "\n" << text;
    }
}

// When the save of a slot was written: the time of its sums file, none without it.
TEST(ConsoleKeys, TheTimeASlotsSaveWasWritten) {
    test_support::TempFolder game("console_keys");
    const std::string slot = game.File("Users/demo/Save/quick");
    EXPECT_EQ(SlotSaveTime(slot), std::nullopt);
    game.Write("Users/demo/Save/quick/save.hxs", "records");
    EXPECT_EQ(SlotSaveTime(slot), std::nullopt);
    game.Write("Users/demo/Save/quick/save.sum", "sums");
    const std::optional<std::filesystem::file_time_type> first = SlotSaveTime(slot);
    ASSERT_TRUE(first);
    std::filesystem::last_write_time(slot + "/save.sum", *first + std::chrono::seconds(3));
    EXPECT_EQ(SlotSaveTime(slot), *first + std::chrono::seconds(3));
}

// The profile's keys as the Login pairs them: the profile "user.txt" names, its own
// keyboard.cfg or else the template's, with "settings\actions.set"; names match
// without regard to case.
TEST(ConsoleKeys, TheProfilesFilesOrTheTemplates) {
    test_support::TempFolder game("console_keys");
    game.Write("user.txt", " anna \r\n");
    game.Write("Settings/Actions.set", "Forward\r\nQuickSave\r\nJump\r\n");
    game.Write("Users/_default/keyboard.cfg", "17\r\n63\r\n57\r\n");
    std::string profile;
    ConsoleKeys keys = ReadProfileKeys(game.Path().string(), &profile);
    EXPECT_EQ(profile, "anna");
    EXPECT_EQ(keys.KeyOf("Forward"), "w");
    EXPECT_NE(keys.Warning().find("Users/_default/keyboard.cfg skipped: line 3 Jump"),
              std::string::npos)
        << keys.Warning();

    game.Write("Users/Anna/KEYBOARD.CFG", "18\r\n65\r\n");
    keys = ReadProfileKeys(game.Path().string());
    EXPECT_EQ(keys.KeyOf("Forward"), "e");
    EXPECT_EQ(keys.KeyOf("QuickSave"), "F7");
    EXPECT_EQ(keys.Warning(), "");
    EXPECT_EQ(SlotFolderOf(game.Path().string(), profile, "quick"),
              game.File("Users/Anna/Save/quick"));

    std::filesystem::remove(game.File("Settings/Actions.set"));
    keys = ReadProfileKeys(game.Path().string());
    EXPECT_TRUE(keys.Bindings().empty());
    EXPECT_NE(keys.Warning().find("no settings/actions.set"), std::string::npos);
    std::filesystem::remove_all(game.File("Users"));
    keys = ReadProfileKeys(game.Path().string());
    EXPECT_NE(keys.Warning().find("no keyboard.cfg of the profile 'anna'"), std::string::npos);
    EXPECT_EQ(keys.Action({K::kCharacter, 'q'}, false).type, A::kQuit);
}

// The keys the launcher's settings form saves for the profile are the console's: its
// keyboard.cfg, padded to the form's whole table, binds the rows it holds and says
// nothing of the empty rows after them.
TEST(ConsoleKeys, TheKeysTheSettingsFormSavesAreTheConsoles) {
    test_support::TempFolder game("console_keys");
    test_support::CopyUnplayedGame(DEMO_GAME_SOURCE_DIR, game.Path());
    launcher::SettingsForm form(launcher::ProgramFolder(game.Path().string()), "demo");
    ASSERT_EQ(form.Keys().Action(4), "Defend");
    ASSERT_TRUE(form.Keys().Bind(4, 37));  // K
    ASSERT_EQ(form.Save(), "");
    ASSERT_GT(launcher::ReadLines(game.File("Users/demo/keyboard.cfg"))->size(),
              kDemoActions.size());

    std::string profile;
    const ConsoleKeys keys = ReadProfileKeys(game.Path().string(), &profile);
    EXPECT_EQ(profile, "demo");
    EXPECT_EQ(keys.Warning(), "");
    EXPECT_EQ(keys.KeyOf("Defend"), "k");
    EXPECT_EQ(keys.KeyOf("Forward"), "w") << "the rows not bound anew";
    EXPECT_EQ(keys.Bindings().size(), kDemoActions.size());
}

// The demo's template: every row binds, to a key a terminal sends, and none is a
// key the console has of its own (the boxes' keys aside).
TEST(ConsoleKeys, TheDemosTemplateBindsEveryRowBesideTheFixedKeys) {
    std::string profile;
    const ConsoleKeys keys = ReadProfileKeys(DEMO_GAME_SOURCE_DIR, &profile);
    EXPECT_EQ(profile, "demo");
    EXPECT_EQ(keys.Warning(), "");
    const std::vector<std::pair<std::string, ConsoleKey>> bound = keys.Bindings();
    std::vector<std::string> names;
    for (const auto& [name, key] : bound) {
        names.push_back(name);
        EXPECT_EQ(ConsoleKeys::FixedAction(key).type, A::kNone) << name;
    }
    EXPECT_EQ(names, kDemoActions);
}

}  // namespace
}  // namespace platform::client
