#include "launcher/login.h"
#include "launcher/process.h"
#include "launcher/profiles.h"
#include "launcher/tests/launcher_fixture.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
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

}  // namespace
