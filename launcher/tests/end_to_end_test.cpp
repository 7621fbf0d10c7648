#include "launcher/login.h"
#include "launcher/process.h"
#include "launcher/profiles.h"
#include "launcher/tests/launcher_fixture.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using launcher_test::ReadBytes;
using launcher_test::RecordingMessageBox;

// The exit status of the started program once it ended by itself; -1 otherwise.
int ExitStatus(pid_t id) {
    int status = 0;
    if (id <= 0 || waitpid(id, &status, 0) != id || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// In a copy of the demo game folder: the start with the real movie player, a new
// profile, and the Login, which starts the real engine host there. The host plays
// the game in its console; with neither a terminal (the test's output is not one) nor
// a display it says so and ends with status 1. The launcher's engine command line,
// run headless for a few frames, then loads the module and runs the game with the
// files written for that profile, which saves it into that profile's folder.
TEST(EndToEnd, LoginStartsTheEngineHostForTheChosenProfile) {
    const char* display = std::getenv("DISPLAY");
    const std::string savedDisplay = display != nullptr ? display : "";
    unsetenv("DISPLAY");
    test_support::TempFolder temp("launcher_demo");
    test_support::CopyUnplayedGame(DEMO_GAME_DIR, temp.Path());
    const launcher::ProgramFolder folder(temp.Path().string());
    const launcher::LauncherPrograms programs{MOVIE_PLAYER_PROGRAM, LITHTECH_PROGRAM};

    launcher::PosixProcessRunner runner;
    RecordingMessageBox messages;
    launcher::ProfileStore store(folder);
    launcher::ProfileForm form(store, messages, launcher::Captions::Load(folder));
    launcher::RunStart(runner, programs, folder, [&] { form.Load(); });
    EXPECT_EQ(form.Selected(), "demo");
    form.AddNew();
    ASSERT_TRUE(form.ConfirmAdd("Wren"));
    ASSERT_EQ(form.Selected(), "Wren");

    ASSERT_TRUE(launcher::Login(folder, form.Selected(), runner, programs, messages));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(ExitStatus(runner.LastProcessId()), 1);
    if (display != nullptr) setenv("DISPLAY", savedDisplay.c_str(), 1);
    std::vector<std::string> headless = launcher::EngineArguments();
    headless.insert(headless.end(), {"--frames", "5"});
    ASSERT_TRUE(runner.RunAndWait(programs.engine, headless, folder.Root()));

    EXPECT_EQ(ReadBytes(temp.File("user.txt")), "Wren\r\n");
    // The game took the new profile's folder as its user folder: its save is there,
    // and the profile it came from has none of it.
    EXPECT_TRUE(fs::is_regular_file(temp.Path() / "Users/Wren/Save/save.hxs"));
    EXPECT_FALSE(fs::exists(temp.Path() / "Users/demo/Save/save.hxs"));
    EXPECT_NE(ReadBytes(temp.File("Users/Wren/global.hxm")).find("BEGIN  database  demo\r\n"),
              std::string::npos);
    EXPECT_NE(ReadBytes(temp.File("Users/Wren/server.hxm")).find("Episode = EPI_TRAINING"),
              std::string::npos);
    EXPECT_NE(
        ReadBytes(temp.File("autoexec.cfg")).find("\"##17\" 0.000000 0.000000 \"Forward\"\r\n"),
        std::string::npos);
}

// The host as the console's window runs it (--hold-on-failure, on the window's
// terminal): when it fails, here because the folder holds no game, its reason stays on
// the terminal until a key is pressed there, and its status stays the failure's.
TEST(EndToEnd, TheHostInTheConsoleWindowKeepsItsReasonUntilAKey) {
    const test_support::TempFolder empty("launcher_no_game");
    const std::string where = empty.Path().string();
    int terminal = -1;
    const pid_t id = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(id, 0);
    if (id == 0) {
        if (chdir(where.c_str()) == 0)
            execl(LITHTECH_PROGRAM, "lithtech", "--hold-on-failure", "--frames", "1", nullptr);
        _exit(127);
    }
    // What the host writes, until it asks for the key (or 30 s pass).
    std::string said;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (said.find("press a key") == std::string::npos &&
           std::chrono::steady_clock::now() < until) {
        pollfd ready{terminal, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) continue;
        char buffer[512];
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got <= 0) break;
        said.append(buffer, static_cast<size_t>(got));
    }
    EXPECT_NE(said.find("lithtech: no game in"), std::string::npos) << said;
    EXPECT_NE(said.find("press a key to close this window"), std::string::npos) << said;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int status = 0;
    EXPECT_EQ(waitpid(id, &status, WNOHANG), 0) << "the host did not wait for the key";
    ASSERT_EQ(write(terminal, "x", 1), 1);
    ASSERT_EQ(waitpid(id, &status, 0), id);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    close(terminal);
}

}  // namespace
