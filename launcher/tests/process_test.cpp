/*
 * Follows the launcher from its start to the running engine, and checks the helpers that this path
 * leans on: process starting, path lookup, captions and button sets. The start sequence is run
 * with a recorder, so the order of movies, form and engine can be read from one list. The process
 * runner is tested with real system programs instead, as its handling of arguments, folders and
 * exit codes shows only there. The language file tests also cover short and oversized files.
 */
#include "launcher/process.h"

#include "launcher/language.h"
#include "launcher/login.h"
#include "launcher/profiles.h"
#include "launcher/tests/launcher_fixture.h"
#include "testing/heap_peak.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

namespace {

using launcher_test::GameFolder;
using launcher_test::RecordingMessageBox;
using launcher_test::RecordingRunner;

// The whole start: two movies, each waited for, then the profile form, whose Login
// starts the engine without waiting.
TEST(StartSequence, PlaysBothMoviesThenShowsTheFormWhoseLoginStartsTheEngine) {
    // The second round lets both movies fail. The sequence must ignore that and still reach the
    // form, with no message shown.
    for (const bool moviesRun : {true, false}) {
        SCOPED_TRACE(moviesRun);
        GameFolder game;
        const launcher::ProgramFolder folder = game.Folder();
        const launcher::LauncherPrograms programs{"/opt/movieplayer", "/opt/lithtech"};
        RecordingRunner runner;
        runner.succeed = moviesRun;
        RecordingMessageBox messages;
        // The store and the message box are declared before the form that is given them, so they
        // outlive it.
        launcher::ProfileStore store(folder);
        launcher::ProfileForm form(store, messages, launcher::Captions::Load(folder));
        size_t runsBeforeForm = 0;
        launcher::RunStart(runner, programs, folder, [&] {
            // The count is taken inside the callback. It proves that both movies came before the
            // form, which a count taken after RunStart could not.
            runsBeforeForm = runner.runs.size();
            form.Load();
        });
        ASSERT_EQ(runsBeforeForm, 2u);
        EXPECT_TRUE(runner.runs[0].waited);
        EXPECT_EQ(runner.runs[0].program, "/opt/movieplayer");
        EXPECT_EQ(runner.runs[0].arguments, std::vector<std::string>{"Tovel.ci2"});
        EXPECT_TRUE(runner.runs[1].waited);
        EXPECT_EQ(runner.runs[1].arguments, std::vector<std::string>{"kavrel.ci2"});
        // The test folder starts without profiles, so loading the form has made "Edrith" from the
        // template and selected it.
        EXPECT_EQ(form.Selected(), "Edrith");

        // Needed for the round with failing movies, or the engine's start would be refused as
        // well.
        runner.succeed = true;
        ASSERT_TRUE(form.RequireSelection());
        EXPECT_TRUE(launcher::Login(folder, form.Selected(), runner, programs, messages));
        // The list runs on from the movies, so the engine is the third entry.
        ASSERT_EQ(runner.runs.size(), 3u);
        EXPECT_FALSE(runner.runs[2].waited);
        EXPECT_EQ(runner.runs[2].program, "/opt/lithtech");
        EXPECT_EQ(runner.runs[2].arguments,
                  (std::vector<std::string>{"-rez", "engine.rez", "-rez", ".", "-windowtitle",
                                            "Duskwold"}));
        EXPECT_TRUE(messages.shown.empty());
    }
}

// The default paths are the root with a slash and a name added, so Root() must come without a
// slash at its end.
TEST(StartSequence, ProgramsDefaultToTheProgramFolder) {
    GameFolder game;
    const launcher::LauncherPrograms programs = launcher::LauncherPrograms::Beside(game.Folder());
    EXPECT_EQ(programs.engine, game.Folder().Root() + "/lithtech");
    EXPECT_EQ(programs.moviePlayer, game.Folder().Root() + "/movieplayer");
}

TEST(PosixProcessRunner, RunsWithAnArgumentVectorInTheFolder) {
    GameFolder game;
    launcher::PosixProcessRunner runner;
    // The shell takes the argument after its script as the script's name, not as a command, so
    // "false" never runs. Joined into one command line it would, and the result would be a
    // failure. The relative "where.txt" shows that the program runs in the given folder.
    EXPECT_TRUE(runner.RunAndWait("/bin/sh", {"-c", "pwd > where.txt", "ignored; false"},
                                  game.Folder().Root()));
    EXPECT_EQ(launcher_test::ReadBytes(game.File("where.txt")), game.Folder().Root() + "\n");
    // A semicolon in an argument is text, not a command separator.
    EXPECT_TRUE(runner.RunAndWait("/bin/echo", {"a; false"}, game.Folder().Root()));
    // RunAndWait succeeds on exit status zero alone: a program that runs but ends with another
    // status counts as failed, like one that is missing.
    EXPECT_FALSE(runner.RunAndWait("/bin/false", {}, game.Folder().Root()));
    EXPECT_FALSE(runner.RunAndWait(game.File("no-such-program"), {}, game.Folder().Root()));
    // Start does not wait for the program's end, yet it must still tell that the program could not
    // be run.
    EXPECT_FALSE(runner.Start(game.File("no-such-program"), {}, game.Folder().Root()));
    EXPECT_FALSE(runner.RunAndWait("/bin/true", {}, game.File("no-such-folder")));

    ASSERT_TRUE(runner.Start("/bin/true", {}, game.Folder().Root()));
    const pid_t id = runner.LastProcessId();
    // Checked before waitpid, for which zero or a negative id would mean a group of children or
    // any child. The wait itself clears away the ended process, which Start leaves to its caller.
    ASSERT_GT(id, 0);
    int status = 0;
    EXPECT_EQ(waitpid(id, &status, 0), id);
}

TEST(ProgramFolder, FindsPathsWhateverTheirCaseAndSeparators) {
    GameFolder game;
    const launcher::ProgramFolder folder = game.Folder();
    // On a file system that tells case apart, the path found is the spelling on disk, not the one
    // asked for.
    EXPECT_EQ(folder.Path("Settings\\BUTTONS.lng"), game.File("settings/Buttons.lng"));
    // A separator in front does not make the path absolute; it still counts from the program
    // folder.
    EXPECT_EQ(folder.Path("\\settings/actions.SET"), game.File("settings/actions.set"));
    // Nothing exists at "Users/New", so those parts keep the spelling asked for, with slashes, and
    // the path can be used to create the file.
    EXPECT_EQ(folder.Path("Users\\New\\Settings.cfg"), game.File("Users/New/Settings.cfg"));
    EXPECT_NE(launcher::ProgramFolder::OfThisProgram().Root(), ".");
}

TEST(Captions, FileLinesOrTheBuiltInCaptions) {
    GameFolder game;
    EXPECT_EQ(launcher::Captions::Load(game.Folder()).Line(30), "Line 30");
    // Lines count from 1. This file has two, so higher numbers fall back to the built-in captions,
    // and numbers without one, such as 33 and 36, give an empty text.
    game.Write("settings/Buttons.lng", "only\r\ntwo\r\n");
    const launcher::Captions shortFile = launcher::Captions::Load(game.Folder());
    EXPECT_EQ(shortFile.Line(2), "two");
    EXPECT_EQ(shortFile.Line(8), "OK");
    EXPECT_EQ(shortFile.Line(30), "Yes");
    EXPECT_EQ(shortFile.Line(31), "No");
    EXPECT_EQ(shortFile.Line(35), "Graphic Character Sheet");
    EXPECT_EQ(shortFile.Line(33), "");
    EXPECT_EQ(shortFile.Line(36), "");
    EXPECT_EQ(launcher::Captions().Line(0), "");

    const launcher::ActionNames names = launcher::LoadActionNames(game.Folder());
    EXPECT_EQ(names.characterSet, 0);
    EXPECT_EQ(names.actions.size(), 4u);
}

// The language files are read to the lines the launcher uses: 4 MB of line breaks
// would be 4,000,000 lines.
TEST(Captions, LanguageFilesAreReadOnlyToTheLinesUsed) {
    GameFolder game;
    // The leading "4" gives the first line a value, so the test can tell that the start of the
    // file was really read: it is the character set of the actions file.
    const std::string breaks = "4" + std::string(size_t{4} << 20, '\n');
    for (const char* file : {"settings/Buttons.lng", "settings/actions.lng", "settings/Hints.lng"})
        game.Write(file, breaks);
    const test_support::HeapPeak peak("the language files of 4 MB of line breaks");
    EXPECT_EQ(launcher::Captions::Load(game.Folder()).Line(1), "4");
    const launcher::ActionNames names = launcher::LoadActionNames(game.Folder());
    EXPECT_EQ(names.characterSet, 4);
    EXPECT_EQ(names.actions.size(), launcher::kMostFileLines);
    EXPECT_EQ(launcher::LoadHints(game.Folder())[0], "4");
    // The limit is four times the file, 16,777,220 bytes. 4,194,304 string objects of the usual 24
    // to 32 bytes would take over 100 million bytes by themselves.
    EXPECT_LT(peak.Bytes(), int64_t{4} * static_cast<int64_t>(breaks.size()));
}

TEST(MessageButtons, YesAndNoForANonZeroSetElseOk) {
    struct Case {
        const char* set;
        bool yesNo;
    };
    // The set is read as a whole number: blanks in front are skipped, 0.9 is cut to 0, and an
    // empty or non-numeric text counts as 0. Exactly one of the two button layouts is on.
    const Case cases[] = {{"1", true},    {"0", false}, {"2", true}, {" 1", true},
                          {"0.9", false}, {"", false},  {"x", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        const launcher::MessageButtons buttons = launcher::ButtonsOf(c.set);
        EXPECT_EQ(buttons.yesNo, c.yesNo);
        EXPECT_EQ(buttons.ok, !c.yesNo);
    }
}

}  // namespace
