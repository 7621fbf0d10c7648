// What may lose a player's game, in the demo game: a save that fails (it is
// told, and the slot's files stay as they were), the game's own data that
// does not read beside a good save (the game does not start and the saves
// stay as they are), and a second game on a profile that a running game
// holds (it does not start).

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "database/db_world.h"
#include "database/save_slots.h"
#include "platform/win/profile_lock.h"
#include "shell/game/game_session.h"
#include "shell/game/tests/demo_game.h"
#include "shell/game/tlts_shell.h"
#include "testing/at_scope_end.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSave = "Users/demo/Save";

bool ConsolePrintedStartingWith(const std::string& start, std::string* line = nullptr) {
    for (const std::string& printed : DemoEngine().GetServer().ConsoleLines()) {
        if (printed.rfind(start, 0) != 0) continue;
        if (line) *line = printed;
        return true;
    }
    return false;
}

bool ConsolePrintedHolding(const std::string& part) {
    for (const std::string& printed : DemoEngine().GetServer().ConsoleLines()) {
        if (printed.find(part) != std::string::npos) return true;
    }
    return false;
}

using SaveFailure = GameTest;

// A disk that fills at the first write of the save: the console names the
// slot and the system's reason, the player gets a notice and the client the
// event "saveFailed" with the slot, and the slot's files (the backup's too)
// keep their bytes.
TEST_F(SaveFailure, ASaveThatFailsIsToldAndKeepsTheFiles) {
    // The autosave of the first location fails: told as the client enters the
    // world, before any frame runs (a run may end there), and no notice says
    // that the journey was written down.
    {
        SetSlotWriteFault(1);
        const test_support::AtScopeEnd noFault([] { SetSlotWriteFault(0); });
        Connect();
        int failed = 0;
        for (const auto& message : TextMessages(Poll()))
            failed += message.messageClass == "saveFailed" && message.text.empty();
        EXPECT_EQ(failed, 1);
        bool autosaveNoticed = false;
        for (int i = 0; i < 10 && GameSession::Instance().State() != kSessionRunning; ++i) {
            for (const auto& message : TextMessages(Frames(1))) {
                autosaveNoticed |= message.text == "The journey so far is written down.";
                failed += message.messageClass == "saveFailed";
            }
        }
        ASSERT_EQ(GameSession::Instance().State(), kSessionRunning);
        EXPECT_FALSE(autosaveNoticed);
        EXPECT_EQ(failed, 1) << "told once";
        EXPECT_TRUE(ConsolePrintedStartingWith(
            "GameSession: the game is not saved into the unnamed slot: Users/demo/Save/save.hxs: "
            "No space left on device"));
        EXPECT_TRUE(FolderContents(kSave).empty());
    }
    ConsoleSaveSlot("slot1");
    ConsoleSaveSlot("slot1");
    const auto before = FolderContents(kSave);
    ASSERT_TRUE(before.count((kSave / "slot1" / "save.hxs.bkp").string()));
    for (const char* slot : {"slot1", ""}) {
        SCOPED_TRACE(slot);
        Server().ClearConsole();
        Poll();
        SetSlotWriteFault(1);
        const test_support::AtScopeEnd noFault([] { SetSlotWriteFault(0); });
        ConsoleSaveSlot(slot);
        std::string line;
        EXPECT_TRUE(ConsolePrintedStartingWith(
            *slot ? "GameSession: the game is not saved into the slot 'slot1': "
                  : "GameSession: the game is not saved into the unnamed slot: ",
            &line));
        EXPECT_NE(line.find("No space left on device"), std::string::npos) << line;
        EXPECT_EQ(line.find(".new"), std::string::npos) << line;
        bool noticed = false;
        bool failed = false;
        for (const auto& message : TextMessages(Poll())) {
            noticed |= message.messageClass == "notice" &&
                       message.text.rfind("The journey could not be written down: ", 0) == 0 &&
                       message.text.find("No space left on device") != std::string::npos;
            failed |= message.messageClass == "saveFailed" && message.text == slot;
        }
        EXPECT_TRUE(noticed);
        EXPECT_TRUE(failed);
        EXPECT_EQ(FolderContents(kSave), before);
    }
}

// The game's own data does not read (an empty "global.hxm": no database
// source; the base records cut in half or their last byte flipped; the text
// table cut) beside a good autosave and its backup and a named slot: the game
// does not start, the line names the data file, nothing speaks of a new game,
// and every save stays as it was, whether or not a save would load on what
// was read. Mended, the game starts from the save.
TEST_F(SaveFailure, DamagedGameDataIsNotBlamedOnTheSave) {
    auto half = [](const std::string& whole) { return whole.substr(0, whole.size() / 2); };
    auto lastByteFlipped = [](std::string bytes) {
        bytes.back() = static_cast<char>(bytes.back() ^ 1);
        return bytes;
    };
    struct Case {
        const char* name;
        fs::path file;
        std::function<std::string(const std::string&)> damage;
        const char* named;
    };
    const Case cases[] = {
        {"empty global.hxm", "Users/demo/global.hxm", [](const std::string&) { return ""; },
         "'Users/demo/global.hxm' names no database source"},
        {"base records cut", "database/duskwold.hxf", half,
         "the base file 'database/duskwold.hxf' is damaged; the saves are kept as they are"},
        {"base records' last byte flipped", "database/duskwold.hxf", lastByteFlipped,
         "the base file 'database/duskwold.hxf' is damaged; the saves are kept as they are"},
        {"text table cut", "database/duskwold.hxs", half,
         "the base file 'database/duskwold.hxs' is damaged; the saves are kept as they are"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Restart(), 0u);
        StartRunning();
        Game()->Year = 31;
        for (const char* slot : {"", "", "mygame", "mygame"})
            ConsoleSaveSlot(slot);
        const auto saves = FolderContents(kSave);
        ASSERT_TRUE(saves.count((kSave / "save.hxs.bkp").string()));
        ASSERT_TRUE(saves.count((kSave / "mygame" / "save.hxs.bkp").string()));
        std::ifstream in(c.file, std::ios::binary);
        const std::string whole(std::istreambuf_iterator<char>(in), {});
        in.close();
        test_support::WriteBytes(c.file, c.damage(whole));
        EXPECT_EQ(Restart(), TLTSShell::kGameStartFailed);
        EXPECT_TRUE(ConsolePrintedHolding(c.named));
        EXPECT_FALSE(ConsolePrintedHolding("new game"));
        EXPECT_FALSE(ConsolePrintedHolding("does not load"));
        EXPECT_FALSE(ConsolePrintedHolding("loaded instead"));
        EXPECT_EQ(FolderContents(kSave), saves);

        test_support::WriteBytes(c.file, whole);
        ASSERT_EQ(Restart(), 0u);
        ASSERT_NE(Game(), nullptr);
        EXPECT_EQ(Game()->Year, 31);
    }
}

// The game's own data is not all there beside a good autosave and a named
// slot: a base file's path holds no readable file (a pipe, a folder, a link to
// nothing, a link loop), one base file is missing beside the other, or a
// definition document that a record needs is missing (a class folder, or one
// document). The game does not start, the line names the file, and every save
// stays as it was. Put back, the game starts from the save.
TEST_F(SaveFailure, GameDataThatIsNotThereIsNamedAndTheSavesAreKept) {
    const fs::path hxs = "database/duskwold.hxs";
    const fs::path hxf = "database/duskwold.hxf";
    const fs::path kept = "kept_aside";
    struct Case {
        const char* name;
        fs::path moved;  // set aside, then put back
        std::function<void()> make;
        const char* named;
    };
    const Case cases[] = {
        {"texts a pipe", hxs, [&] { ASSERT_EQ(mkfifo(hxs.c_str(), 0600), 0); },
         "the base file 'database/duskwold.hxs' is a pipe, not a file"},
        {"texts a folder", hxs, [&] { fs::create_directory(hxs); },
         "the base file 'database/duskwold.hxs' is a folder, not a file"},
        {"texts a link to nothing", hxs, [&] { fs::create_symlink("gone.hxs", hxs); },
         "the base file 'database/duskwold.hxs' is a symbolic link to nothing"},
        {"records a link loop", hxf, [&] { fs::create_symlink("duskwold.hxf", hxf); },
         "the base file 'database/duskwold.hxf' is a loop of symbolic links"},
        {"texts missing", hxs, [] {},
         "the base file 'database/duskwold.hxs' is missing beside 'database/duskwold.hxf'"},
        {"records missing", hxf, [] {},
         "the base file 'database/duskwold.hxf' is missing beside 'database/duskwold.hxs'"},
        {"no Character folder", "database/server/Character", [] {},
         "the class folder 'database/server/Character' is missing: the records 'CHA_00_Edrith', "
         "'CHA_01_Hobb' and 'CHA_02_Wolf' need the Character documents 'CHA_00_Edrith.hxm', "
         "'CHA_01_Hobb.hxm' and 'CHA_02_Wolf.hxm'"},
        {"no Object folder", "database/server/Object", [] {},
         "the class folder 'database/server/Object' is missing: the records "},
        {"no Script folder", "database/server/Script", [] {},
         "the class folder 'database/server/Script' is missing: the records 'LOC_Mossgate' (by "
         "its Location document), "},
        {"the bucket's document missing", "database/server/Object/PRP_Bucket.hxm", [] {},
         "the record 'PRP_Bucket' needs the Object document "
         "'database/server/Object/PRP_Bucket.hxm', which is missing"},
        {"the door's script missing", "database/server/Script/SCR_Door.hxm", [] {},
         "the record 'PRP_Door' (by its Object document) needs the Script document "
         "'database/server/Script/SCR_Door.hxm', which is missing"},
        {"two characters' documents missing", "database/server/Character/CHA_01_Hobb.hxm",
         [] { fs::rename("database/server/Character/CHA_02_Wolf.hxm", "kept_wolf"); },
         "the Character documents 'CHA_01_Hobb.hxm' and 'CHA_02_Wolf.hxm' are missing in "
         "'database/server/Character': the records 'CHA_01_Hobb' and 'CHA_02_Wolf' need them"},
    };
    ASSERT_EQ(Restart(), 0u);
    StartRunning();
    Game()->Year = 32;
    for (const char* slot : {"", "", "mygame"})
        ConsoleSaveSlot(slot);
    const auto saves = FolderContents(kSave);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::rename(c.moved, kept);
        c.make();
        EXPECT_EQ(Restart(), TLTSShell::kGameStartFailed);
        std::string line;
        EXPECT_TRUE(ConsolePrintedStartingWith("GameSession: the game cannot start: ", &line));
        EXPECT_NE(line.find(c.named), std::string::npos) << line;
        EXPECT_NE(line.find("; the saves are kept as they are"), std::string::npos) << line;
        EXPECT_EQ(FolderContents(kSave), saves);

        fs::remove(c.moved);
        fs::rename(kept, c.moved);
        if (fs::exists("kept_wolf"))
            fs::rename("kept_wolf", "database/server/Character/CHA_02_Wolf.hxm");
        ASSERT_EQ(Restart(), 0u);
        ASSERT_NE(Game(), nullptr);
        EXPECT_EQ(Game()->Year, 32);
    }
}

// A running game holds its profile: another holder is refused while it runs,
// and a game started while another holds the profile does not start and says
// so. Once the holder lets go, the game starts.
TEST_F(SaveFailure, ASecondGameOnAHeldProfileDoesNotStart) {
    ASSERT_EQ(Restart(), 0u);
    platform::win::ProfileLock other;
    std::string error;
    EXPECT_TRUE(platform::win::ProfileInPlay("Users/demo"));
    EXPECT_FALSE(other.Acquire("Users/demo", &error));
    EXPECT_NE(error.find("is in play"), std::string::npos) << error;

    engine_.TerminateServer();
    EXPECT_FALSE(platform::win::ProfileInPlay("Users/demo"));
    ASSERT_TRUE(other.Acquire("Users/demo", &error)) << error;
    Server().ClearConsole();
    EXPECT_EQ(engine_.InitializeServer(), TLTSShell::kGameStartFailed);
    EXPECT_TRUE(ConsolePrintedStartingWith(
        "GameSession: the game cannot start: the profile 'Users/demo' is in play"));
    engine_.TerminateServer();
    other.Release();
    EXPECT_EQ(Restart(), 0u);
}

}  // namespace

// A save file that is there but cannot be read (another user's file; the
// open made to fail as for a player who is not root) is not damaged: the
// start does not start over it, a load from the console and a save into its
// slot refuse, each naming the file and the reason, and every file of the
// saves stays as it was. Readable again, the game starts from it.
TEST_F(SaveFailure, AnUnreadableSaveIsRefusedAndKeptAsItIs) {
    StartRunning();
    Game()->Year = 33;
    for (const char* slot : {"", "", "mygame", "mygame"})
        ConsoleSaveSlot(slot);
    const auto saves = FolderContents(kSave);
    for (const char* name : {"save.hxs", "visual.hxs.bkp", "save.sum"}) {
        SCOPED_TRACE(name);
        const std::string unnamed = (kSave / name).string();
        const std::string named = (kSave / "mygame" / name).string();
        SetSlotReadFault(
            [&](const std::string& path) { return path == unnamed || path == named ? EACCES : 0; });
        const test_support::AtScopeEnd noFault([] { SetSlotReadFault(nullptr); });

        EXPECT_EQ(Restart(), TLTSShell::kGameStartFailed);
        EXPECT_TRUE(
            ConsolePrintedHolding("GameSession: the game cannot start: a save cannot be "
                                  "read: " +
                                  unnamed + ": Permission denied; the saves are kept as they are"));
        EXPECT_FALSE(ConsolePrintedHolding("new game"));
        EXPECT_FALSE(ConsolePrintedHolding("does not load"));
        EXPECT_EQ(FolderContents(kSave), saves);

        // The unnamed slot readable, the named one not: its load and its
        // save refuse, and the game goes on as it was.
        SetSlotReadFault([&](const std::string& path) { return path == named ? EACCES : 0; });
        ASSERT_EQ(Restart(), 0u);
        StartRunning();
        ASSERT_NE(Game(), nullptr);
        Game()->Year = 34;
        const auto before = FolderContents(kSave / "mygame");
        Server().ClearConsole();
        ConsoleLoadSlot("mygame");
        for (int i = 0; i < 12 && (GameSession::Instance().IsLoadPending() ||
                                   GameSession::Instance().State() != kSessionRunning);
             ++i) {
            Frames(1);
        }
        EXPECT_TRUE(ConsolePrintedHolding(
            "GameSession: the game is not loaded from the slot 'mygame': " + named +
            ": Permission denied; its files are kept as they are"));
        ASSERT_NE(Game(), nullptr);
        EXPECT_EQ(Game()->Year, 34) << "the game as it was";
        EXPECT_EQ(GameSession::Instance().State(), kSessionRunning);
        ConsoleSaveSlot("mygame");
        EXPECT_TRUE(
            ConsolePrintedHolding("GameSession: the game is not saved into the slot "
                                  "'mygame': " +
                                  named + ": Permission denied"));
        EXPECT_FALSE(ConsolePrintedHolding("does not load"));
        EXPECT_EQ(FolderContents(kSave / "mygame"), before);

        SetSlotReadFault(nullptr);
        ASSERT_EQ(Restart(), 0u);
        ASSERT_NE(Game(), nullptr);
        EXPECT_TRUE(GameSession::Instance().IsJustLoaded());
        // Back to the saves as they were for the next case.
        fs::remove_all(kSave);
        for (const auto& [path, bytes] : saves) {
            fs::create_directories(fs::path(path).parent_path());
            test_support::WriteBytes(path, bytes);
        }
    }
}
