// Bad and unexpected client input and clients that come and go: nothing
// crashes, hangs or reaches freed memory (these tests run under the
// sanitizers). And the debug world report.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "database/db_world.h"
#include "interface/db_interface.h"
#include "script/script_switches.h"
#include "shell/game/client_link.h"
#include "shell/game/game_session.h"
#include "shell/game/tests/demo_game.h"
#include "shell/game/tlts_shell.h"
#include "world/visual_instance.h"

namespace fs = std::filesystem;

namespace {

using platform::client::Received;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A whole message of each id the game reads, with a payload that would act.
std::vector<uint8_t> WholeMessage(uint32_t id) {
    switch (id) {
        case 10: {
            // Request 5, panel "" and the command "mapgo": four strings of a
            // uint16 length and the characters.
            std::vector<uint8_t> bytes = MessageBytes(10, {5});
            for (const std::string text : {"", "mapgo", "", ""}) {
                bytes.push_back(static_cast<uint8_t>(text.size()));
                bytes.push_back(0);
                bytes.insert(bytes.end(), text.begin(), text.end());
            }
            return bytes;
        }
        case 11:
            return MessageBytes(11, {3, 0, static_cast<uint32_t>(-2), 0});
        case 12:
        case 13: {
            std::vector<uint8_t> bytes = MessageBytes(id, {0, 0, 0, 0, 0, 0x3f800000});
            bytes.push_back(0);
            return bytes;
        }
        default:
            return MessageBytes(14, {1, 1});
    }
}

class Robustness : public GameTest {};

TEST_F(Robustness, TruncatedMessagesAreDropped) {
    StartRunning();
    GameSession& session = GameSession::Instance();
    for (uint32_t id = 10; id <= 14; ++id) {
        const std::vector<uint8_t> whole = WholeMessage(id);
        for (size_t length = 0; length < whole.size(); ++length) {
            SCOPED_TRACE(testing::Message() << "message " << id << ", " << length << " bytes");
            const int64_t ticks = session.TicksRun();
            Deliver(std::vector<uint8_t>(whole.begin(), whole.begin() + length));
            EXPECT_EQ(LogicOff, 0) << "a cut input event toggles nothing";
            EXPECT_EQ(session.TicksRun(), ticks) << "a cut console click runs no tick";
        }
    }
    // The whole messages act.
    Deliver(WholeMessage(11));
    EXPECT_EQ(LogicOff, 1);
    const int64_t ticks = session.TicksRun();
    Deliver(WholeMessage(14));
    EXPECT_EQ(session.TicksRun(), ticks + 1);
}

TEST_F(Robustness, OddValuesAndUnknownIds) {
    StartRunning();
    // A console click far outside the grid, and in the other corner.
    Deliver(MessageBytes(14, {4000000000u, 4000000000u}));
    Deliver(MessageBytes(14, {119, 52}));
    Deliver(MessageBytes(14, {0x80000000u, 7}));
    for (uint32_t id : {0u, 1u, 9u, 15u, 99u, 201u, 9999u, 0xFFFFFFFFu}) {
        Deliver(MessageBytes(id, {1, 2, 3, 4, 5, 6, 7, 8}));
        Deliver(MessageBytes(id, {}));
    }
    Deliver({});
    Deliver({1, 2});
    // Input types outside the table, picks with every kind of button.
    for (uint32_t type : {7u, 100u, 0xFFFFFFFFu})
        Deliver(MessageBytes(11, {type, 1, 2, 3}));
    for (uint32_t button : {0u, 1u, 2u, 128u, 200u, 255u}) {
        std::vector<uint8_t> pick = MessageBytes(13, {0, 0, 0, 0, 0, 0x3f800000});
        pick.push_back(static_cast<uint8_t>(button));
        Deliver(pick);
    }
    Frames(3);
    EXPECT_EQ(GameSession::Instance().State(), kSessionRunning);
}

TEST_F(Robustness, ActivityAfterTheClientLeftSendsNothing) {
    StartRunning();
    GameSession& session = GameSession::Instance();
    DbInterface* interface = session.Clients()[0].interface;
    ASSERT_NE(interface, nullptr);
    ASSERT_NE(interface->GetClientLink(), nullptr);

    GameShell->OnClientExitWorld(client_);
    EXPECT_EQ(session.Clients().Count(), 0);
    EXPECT_EQ(interface->GetClientLink(), nullptr) << "the record forgot the link";
    EXPECT_EQ(GameShell->LinkOf(client_), nullptr) << "the link is gone";
    Server().TakeClientMessages(client_);

    interface->UpdateHud();
    interface->Notify(AtomTable::Intern("interface"), AtomTable::Intern("notice"),
                      AtomTable::Intern("MSG_AutoSave"));
    interface->SendNotice(AtomTable::Intern("a"), AtomTable::Intern("b"), AtomTable::Intern("c"), 0,
                          1.0f);
    interface->UpdateActionBar();
    session.UpdateClock(interface, 0);
    VisualInstance visual(1);
    VisualInstance::Publish(visual);
    VisualInstance::Withdraw(visual);
    Frames(3);
    Deliver(MessageBytes(11, {0, 1, 0, 0}));
    Deliver(MessageBytes(14, {1, 1}));
    EXPECT_TRUE(Server().ClientMessages(client_).empty());
}

TEST_F(Robustness, AClientAddedAfterTheLastOneLeft) {
    StartRunning();
    engine_.DisconnectClient(client_);
    client_ = 0;
    EXPECT_EQ(GameSession::Instance().Clients().Count(), 0);
    engine_.RunFrame(0.1f);

    Connect();
    Frames(3);
    GameShell->OnClientEnterWorld(client_, nullptr, 0);
    EXPECT_EQ(GameSession::Instance().Clients().Count(), 1) << "the new client is served";
    Frames(3);
    engine_.DisconnectClient(client_);
    client_ = 0;
    Connect();
    engine_.DisconnectClient(client_);
    client_ = 0;
    engine_.RunFrame(0.1f);
}

TEST_F(Robustness, AClientEnteringTwiceKeepsOneLink) {
    StartRunning();
    GameShell->OnClientEnterWorld(client_, nullptr, 0);
    GameSession& session = GameSession::Instance();
    ASSERT_EQ(session.Clients().Count(), 1);
    ClientLink* link = GameShell->LinkOf(client_);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(session.Clients()[0].interface->GetClientLink(), link);
    EXPECT_EQ(link->Interface(), session.Clients()[0].interface);
}

TEST(DebugReport, FileNameFromTheLocalTime) {
    EXPECT_EQ(std::string(DebugReportFileName("Tue Dec 15 01:51:20 2026\n").CStr()),
              "Debug/__Profiler__Tue_Dec_15_01-51-20_2026_.hxm");
    EXPECT_EQ(std::string(DebugReportFileName("Fri Jan  2 23:05:09 2026\n").CStr()),
              "Debug/__Profiler__Fri_Jan__2_23-05-09_2026_.hxm");
    EXPECT_EQ(std::string(DebugReportFileName("a/b\\c").CStr()), "Debug/__Profiler__a-b-c.hxm");
}

// A client's message 200 makes the framework load a world (here one that does not
// exist), which first deletes every node of the world; the shown location's
// characters kept their models' pivots on those nodes and the next frame used them
// after they were freed (found by the client message fuzz target; its input is in
// fuzz/regressions/client_message/). The location is hidden before the reset now.
TEST_F(Robustness, AWorldLoadedAtTheClientsRequestLeavesNoModelOnFreedNodes) {
    StartRunning();
    Frames(400);
    const std::string path = "worlds/nowhere.dat";
    std::vector<uint8_t> bytes = {200, 0, 0, 0, static_cast<uint8_t>(path.size()), 0};
    bytes.insert(bytes.end(), path.begin(), path.end());
    Deliver(bytes);
    Frames(60);
    EXPECT_NE(Game(), nullptr);
}

// A location whose world file name leads out of the worlds folder loads no world and
// says so once on the console.
TEST_F(Robustness, AWorldFileOutsideTheWorldsFolderIsNotLoaded) {
    for (const char* name : {"../../etc/passwd", "a\\..\\b", "sub//x"}) {
        Server().ClearConsole();
        EXPECT_FALSE(LoadWorldFile(name)) << name;
        EXPECT_TRUE(ConsolePrinted(std::string("GameSession: the world file 'worlds/") + name +
                                   ".dat' leaves the worlds folder; no world is loaded"))
            << name;
    }
    EXPECT_TRUE(LoadWorldFile("mossgate"));
}

TEST_F(Robustness, DebugReportListsTheActiveLocations) {
    StartRunning();
    // Debug code -1 writes the report into the Debug folder.
    Deliver(MessageBytes(11, {3, 0, static_cast<uint32_t>(-1), 0}));
    int reports = 0;
    for (const auto& entry : fs::directory_iterator("Debug")) {
        if (entry.path().filename().string().rfind("__Profiler__", 0) == 0) ++reports;
    }
    EXPECT_EQ(reports, 1);

    const std::string dash = "----------------------------------------------------------\n";
    const std::string line = "==========================================================\n";
    std::string expected = "LOCATION: [LOC_Mossgate]\n";
    for (const char* group :
         {"Characters:\n[CHA_00_Edrith] : 0\n[CHA_01_Hobb] : 0\n[CHA_02_Wolf] : 1\n",
          "Props:\n[PRP_Bucket] : 0\n[PRP_Door] : 1\n", "Items:\n",
          "Exits:\n[EXT_MillDoor] : 0\n[EXT_ToWhisperwood] : 0\n", "Events:\n[EVT_Snare] : 0\n",
          "Effects:\n"}) {
        expected += dash + group;
    }
    // Each character and object of the yard has a detail entry of its own:
    // the wolf and the door with the events that wait to bring it in and to
    // unlatch it.
    expected += line + "Detailed report\n" + line + "CHA_00_Edrith\n" + dash + line +
                "CHA_01_Hobb\n" + dash + line + "CHA_02_Wolf\n" + dash +
                "<WOLF> <come> ($ = ) IN 20.000000 (-1)\n" + line + "PRP_Bucket\n" + dash + line +
                "PRP_Door\n" + dash + "<DOOR> <unlatch> ($ = ) IN 0.500000 (-1)\n" + line +
                "EXT_MillDoor\n" + dash + line + "EXT_ToWhisperwood\n" + dash + line +
                "EVT_Snare\n" + dash + line;
    ASSERT_TRUE(GameSession::Instance().WriteDebugReportTo("Debug/report.hxm"));
    EXPECT_EQ(ReadFile("Debug/report.hxm"), expected);

    // A name is written as it is, never read as a format.
    DbLocation odd;
    odd.SetId(AtomTable::Intern("LOC_%s%n%d"));
    Game()->ActiveLocations.MakeUnique();
    *Game()->ActiveLocations.AppendOne() = &odd;
    ASSERT_TRUE(GameSession::Instance().WriteDebugReportTo("Debug/odd.hxm"));
    Game()->ActiveLocations.RemoveRange(Game()->ActiveLocations.Count() - 1, 1);
    EXPECT_NE(ReadFile("Debug/odd.hxm").find("LOCATION: [LOC_%s%n%d]\n"), std::string::npos);

    EXPECT_FALSE(GameSession::Instance().WriteDebugReportTo("no-such-folder/report.hxm"));
}

// Odd files in the game folder: a pipe as the record log or as "user.txt" is
// refused at once with a console line (the test would hang otherwise), and a
// link as the profile report or as the debug report is replaced, the file
// outside the game folder left as it was.
TEST_F(Robustness, PipesAndLinksInTheGameFolderNeitherHangNorReachOutside) {
    const fs::path outside =
        fs::temp_directory_path() / ("duskwold_outside_" + std::to_string(getpid()));
    std::ofstream(outside) << "keep me";
    const auto restore = [&] {
        for (const char* name : {"stdb_log.txt", "serverinit.txt", "Debug/report.hxm"})
            fs::remove(name);
    };
    restore();
    ASSERT_EQ(mkfifo("stdb_log.txt", 0600), 0);
    fs::create_symlink(outside, "serverinit.txt");
    fs::create_symlink(outside, "Debug/report.hxm");
    engine_.TerminateServer();
    Server().ClearConsole();
    ASSERT_EQ(engine_.InitializeServer(), 0u);
    EXPECT_TRUE(ConsolePrinted(
        "GameSession: the record log is not written: 'stdb_log.txt': not a regular file"));
    StartRunning();  // the client's entry writes "serverinit.txt"
    EXPECT_FALSE(fs::is_symlink("serverinit.txt"));
    EXPECT_NE(ReadFile("serverinit.txt").find("Zolk profile information"), std::string::npos);
    ASSERT_TRUE(GameSession::Instance().WriteDebugReportTo("Debug/report.hxm"));
    EXPECT_FALSE(fs::is_symlink("Debug/report.hxm"));
    EXPECT_EQ(ReadFile(outside), "keep me");
    EXPECT_TRUE(fs::is_fifo("stdb_log.txt"));

    // "user.txt" as a pipe: the name comes from the system, and the console says why.
    fs::rename("user.txt", "user.txt.kept");
    ASSERT_EQ(mkfifo("user.txt", 0600), 0);
    engine_.DisconnectClient(client_);
    client_ = 0;
    engine_.TerminateServer();
    Server().ClearConsole();
    engine_.InitializeServer();
    EXPECT_TRUE(
        ConsolePrinted("TLTSShell: 'user.txt': not a regular file; the user's name is "
                       "taken from the system"));
    fs::remove("user.txt");
    fs::rename("user.txt.kept", "user.txt");
    restore();
    fs::remove(outside);
}

}  // namespace
