// What may lose a player's game, in the demo game: a save that fails (it is
// told, and the slot's files stay as they were), the game's own data that
// does not read beside a good save (the game does not start and the saves
// stay as they are), and a second game on a profile that a running game
// holds (it does not start).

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
