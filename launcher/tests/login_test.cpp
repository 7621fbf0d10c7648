/*
 * Runs the launcher's login against a fresh copy of the test game folder and checks what it leaves
 * on disk, what it starts and what it says. The settings and key codes of a profile are turned
 * into words and numbers, these choose and fill templates, and the results go into the profile's
 * folder and the game's root before the engine is started. The recording runner and message box
 * stand in for real processes and dialogs, so a test reads the outcome from their lists. Refusals
 * share one helper, which also proves that nothing was started. The order matters throughout:
 * problems must be found before the first file is written.
 */
#include "launcher/login.h"

#include "launcher/tests/launcher_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/win/profile_lock.h"

namespace {

using launcher_test::GameFolder;
using launcher_test::ReadBytes;
using launcher_test::RecordingMessageBox;
using launcher_test::RecordingRunner;

// A missing file reads as a text that holds its own path. A missing golden file and a missing
// output therefore still differ, and the comparison fails instead of passing on two equal
// placeholders.
std::string Expected(const std::string& name) {
    return ReadBytes(std::string(TESTDATA_DIR) + "/login_expected/" + name);
}

// The movie player comes first, the engine second. Neither path has to exist, because the
// recording runner notes the call without running anything.
launcher::LauncherPrograms Programs() {
    return {"/opt/movieplayer", "/opt/lithtech"};
}

// A Login that stops before it starts anything: it returns false, runs nothing and
// shows one message, which holds said. The message shown (empty when not one was).
RecordingMessageBox::Shown RefusedLogin(const GameFolder& game, const std::string& profile,
                                        const std::string& said) {
    // Both recorders are made anew for the call, so the counts below cover this one login and not
    // an earlier one in the same test.
    RecordingRunner runner;
    RecordingMessageBox messages;
    EXPECT_FALSE(launcher::Login(game.Folder(), profile, runner, Programs(), messages));
    EXPECT_TRUE(runner.runs.empty());
    EXPECT_EQ(messages.shown.size(), 1u);
    // EXPECT_EQ lets the function go on after a failure, and an ASSERT cannot be used in a
    // function that returns a value. This return keeps the index below within the list.
    if (messages.shown.size() != 1) return {};
    EXPECT_NE(messages.shown[0].text.find(said), std::string::npos) << messages.shown[0].text;
    // The refusal can quote a folder name as the file system spells it, so it has to be marked
    // with the system's encoding; under a code page the "ö" of "Jörg" would be shown as two other
    // characters.
    EXPECT_EQ(messages.shown[0].encoding, launcher::Encoding::kSystem);
    return messages.shown[0];
}

// Difficulty 1, effects 2, music on, resolution 1, mouse 5, invert on, 16-bit depth:
// each written file equals its golden file byte for byte.
TEST(Login, WritesTheGoldenFilesAndStartsTheEngine) {
    // AddProfile makes the folder with its "Save" and copies the fixture's settings into it; the
    // login finds its input there and puts three of its outputs beside it.
    GameFolder game;
    game.AddProfile("Anna", "profile_anna");
    RecordingRunner runner;
    RecordingMessageBox messages;
    ASSERT_TRUE(launcher::Login(game.Folder(), "Anna", runner, Programs(), messages));
    EXPECT_TRUE(messages.shown.empty());

    // Three files belong to the profile; "autoexec.cfg" and "user.txt" lie in the game's root and
    // are shared by all profiles.
    EXPECT_EQ(ReadBytes(game.File("Users/Anna/server.hxm")), Expected("server.hxm"));
    EXPECT_EQ(ReadBytes(game.File("Users/Anna/client.hxm")), Expected("client.hxm"));
    EXPECT_EQ(ReadBytes(game.File("Users/Anna/global.hxm")), Expected("global.hxm"));
    EXPECT_EQ(ReadBytes(game.File("autoexec.cfg")), Expected("autoexec.cfg"));
    EXPECT_EQ(ReadBytes(game.File("user.txt")), Expected("user.txt"));

    // An ASSERT, since the lines below index the list and a run too many would be as wrong as
    // none.
    ASSERT_EQ(runner.runs.size(), 1u);
    // False means that Start was called, not RunAndWait: the login returns while the game runs.
    EXPECT_FALSE(runner.runs[0].waited);
    EXPECT_EQ(runner.runs[0].program, "/opt/lithtech");
    EXPECT_EQ(runner.runs[0].arguments, (std::vector<std::string>{"-rez", "engine.rez", "-rez", ".",
                                                                  "-windowtitle", "Duskwold"}));
    // "engine.rez" and "." in the arguments are relative paths, so they name the right things only
    // when the engine is started in the game's root.
    EXPECT_EQ(runner.runs[0].folder, game.Folder().Root());
}

// A second profile's Login writes its own files and the shared ones; the first
// profile's files stay as they were.
TEST(Login, ASecondProfileLeavesTheFirstProfilesFiles) {
    GameFolder game;
    game.AddProfile("Anna", "profile_anna");
    game.AddProfile("Bob", "profile_anna");
    // Bob's lines differ from Anna's where it shows: the first 0 gives the hard template, the 3
    // low effects, the 9 a mouse factor of 0.050000 and the last line's 2 a screen of 1280 by
    // 1024.
    game.Write("Users/Bob/Settings.cfg",
               " 0\r\n 3\r\n 0\r\n 0\r\n 0\r\n 0\r\n 1\r\n 0\r\n 9\r\n 0\r\n 1\r\n 2\r\n");
    RecordingRunner runner;
    RecordingMessageBox messages;
    ASSERT_TRUE(launcher::Login(game.Folder(), "Anna", runner, Programs(), messages));
    ASSERT_TRUE(launcher::Login(game.Folder(), "Bob", runner, Programs(), messages));

    // Anna's files are read after both logins; a write of Bob's into the wrong folder would show
    // here.
    EXPECT_EQ(ReadBytes(game.File("Users/Anna/server.hxm")), Expected("server.hxm"));
    EXPECT_EQ(ReadBytes(game.File("Users/Anna/client.hxm")), Expected("client.hxm"));
    EXPECT_EQ(ReadBytes(game.File("Users/Anna/global.hxm")), Expected("global.hxm"));
    EXPECT_EQ(ReadBytes(game.File("Users/Bob/server.hxm")),
              ReadBytes(game.File("settings/_server_hxm_hard.txt")));
    EXPECT_EQ(ReadBytes(game.File("Users/Bob/client.hxm")),
              "[Client]\r\n  ATOM Effects = low\r\n  ATOM Music = OFF\r\n"
              "  ATOM            MouseInvert                       = OFF\r\n"
              "  ATOM            GraphicSheet                      = ON\r\n"
              "[Screen]\r\n  INT Width = 1280\r\n");
    EXPECT_EQ(ReadBytes(game.File("Users/Bob/global.hxm")),
              "[Sources]\r\n  ATOM Fx = low\r\n  INT Width = 1280\r\n");
    // The root's files carry the values of whoever logged in last, here Bob's.
    const std::string autoexec = ReadBytes(game.File("autoexec.cfg"));
    EXPECT_NE(autoexec.find("scale \"##mouse\" \"##x-axis\" 0.050000\r\n"), std::string::npos);
    EXPECT_NE(
        autoexec.find(
            "\"bitdepth\" \"32\"\r\n\"screenwidth\" \"1280\"\r\n\"screenheight\" \"1024\"\r\n"),
        std::string::npos);
    EXPECT_EQ(ReadBytes(game.File("user.txt")), "Bob\r\n");
    EXPECT_EQ(runner.runs.size(), 2u);
}

// One number is put through six independent lookups. A value without a row of its own, negative or
// too large, falls to the last row: 3 still has a mouse factor of its own, 0.007000, but already
// gets the last screen size, 800 by 600.
TEST(Login, DerivationsTakeTheirLastRowForAnyOtherValue) {
    struct Case {
        int value;
        const char* difficulty;
        const char* effects;
        const char* width;
        const char* height;
        const char* mouse;
        const char* depth;
    };
    // INT_MIN is included because a lookup that subtracted one from the value or negated it would
    // overflow there. Depth has one special value, 0 for 16 bits; the mouse factors have eight, 1
    // to 8.
    const Case cases[] = {
        {-1, "easy", "low", "800", "600", "0.050000", "32"},
        {0, "hard", "highest", "800", "600", "0.050000", "16"},
        {1, "normal", "high", "1024", "768", "0.005000", "32"},
        {2, "easy", "medium", "1280", "1024", "0.006500", "32"},
        {3, "easy", "low", "800", "600", "0.007000", "32"},
        {4, "easy", "low", "800", "600", "0.008500", "32"},
        {5, "easy", "low", "800", "600", "0.010000", "32"},
        {6, "easy", "low", "800", "600", "0.020000", "32"},
        {7, "easy", "low", "800", "600", "0.030000", "32"},
        {8, "easy", "low", "800", "600", "0.040000", "32"},
        {9, "easy", "low", "800", "600", "0.050000", "32"},
        {77, "easy", "low", "800", "600", "0.050000", "32"},
        {INT_MIN, "easy", "low", "800", "600", "0.050000", "32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_STREQ(launcher::DifficultyWord(c.value), c.difficulty);
        EXPECT_STREQ(launcher::EffectsWord(c.value), c.effects);
        EXPECT_STREQ(launcher::ScreenWidth(c.value), c.width);
        EXPECT_STREQ(launcher::ScreenHeight(c.value), c.height);
        EXPECT_STREQ(launcher::MouseFactor(c.value), c.mouse);
        EXPECT_STREQ(launcher::BitDepth(c.value), c.depth);
    }
}

// A missing template stops the Login before anything is written or started.
TEST(Login, AMissingTemplateStopsBeforeAnythingIsWritten) {
    // These are sources that Anna's login needs: difficulty 1 takes the normal server template,
    // resolution 1 the 1024 client template and effects 2 the medium one. Removing a template her
    // values do not select would not test this.
    for (const char* missing :
         {"settings/_server_hxm_normal.txt", "settings/_client_hxm_res_1024.txt",
          "settings/_global_hxm_fx_medium.txt", "settings/autoexec_duskwold.cfg",
          "settings/actions.set"}) {
        SCOPED_TRACE(missing);
        // A new copy in each round, or the file removed in one round would still be missing in the
        // next and hide which one stopped the login.
        GameFolder game;
        game.AddProfile("Anna", "profile_anna");
        std::filesystem::remove(game.File(missing));
        // The button set "0" shows OK alone: there is nothing to choose, the user is just told.
        EXPECT_EQ(RefusedLogin(game, "Anna", "is missing").buttons, "0");
        // All five outputs are looked for, whichever source is gone. A login that wrote each file
        // as soon as its own template was read would leave the earlier ones behind and fail here.
        for (const char* written : {"user.txt", "autoexec.cfg", "Users/Anna/server.hxm",
                                    "Users/Anna/client.hxm", "Users/Anna/global.hxm"})
            EXPECT_FALSE(game.Exists(written)) << written;
    }
}

// No profile is added, so "Users/Nobody" does not exist. "user.txt" must stay absent too, or the
// next start would look for a profile that is not there.
TEST(Login, AMissingProfileFolderStopsTheLogin) {
    GameFolder game;
    RefusedLogin(game, "Nobody", "is missing");
    EXPECT_FALSE(game.Exists("user.txt"));
}

// A game that runs on the profile holds its lock: the Login says so and writes
// nothing (the running game's files stay as they are). Once the game has ended
// the Login goes on.
TEST(Login, AProfileInPlayIsSaidAndNothingIsWritten) {
    GameFolder game;
    game.AddProfile("Anna", "profile_anna");
    // A text no template would produce, so that an overwrite of the file cannot go unnoticed.
    game.Write("Users/Anna/global.hxm", "the running game's");
    platform::win::ProfileLock running;
    // The test's own process holds the lock in place of a game. The login must see it as taken
    // although both sides run in one process.
    ASSERT_TRUE(game.PlayOn(running, "Anna"));
    RefusedLogin(game, "Anna", "is in play");
    EXPECT_FALSE(game.Exists("user.txt"));
    EXPECT_FALSE(game.Exists("autoexec.cfg"));
    EXPECT_EQ(ReadBytes(game.File("Users/Anna/global.hxm")), "the running game's");

    // The same login goes through once the lock is given up, so the refusal came from the lock and
    // left nothing behind that blocks a later try.
    running.Release();
    RecordingRunner runner;
    RecordingMessageBox messages;
    EXPECT_TRUE(launcher::Login(game.Folder(), "Anna", runner, Programs(), messages));
}

// The game reads the name back from "user.txt" with its blanks normalised and plays
// in the folder of that name: a profile folder it would read as another's ("Jörg " as
// "Jörg"), or as none ("Solo " with no "Solo"), is not logged into, and nothing is
// written, not even beside a game that plays on the profile it is read as.
TEST(Login, AFolderTheGameReadsAsAnotherIsRefusedAndNothingIsWritten) {
    // The folder's name as it is on disk, and the part of the message that gives the reason.
    struct Case {
        const char* profile;
        const char* said;
    };
    // Normalising drops blanks at both ends, joins blanks in a row and turns a tab into a blank:
    // "Zwei  Kopie" becomes "Zwei Kopie". "a..b" has no blanks to change and is refused for its
    // dots, so its message names no other profile.
    const Case cases[] = {
        {"J\xc3\xb6rg ", "its name ends with a blank, and the game reads it as \"J\xc3\xb6rg\""},
        {"Zwei  Kopie", "its name has blanks in a row, and the game reads it as \"Zwei Kopie\""},
        {"Solo ", "its name ends with a blank, and the game reads it as \"Solo\""},
        {" Vorn", "its name begins with a blank, and the game reads it as \"Vorn\""},
        {"Tab\tName", "its name holds a tab or a line end, and the game reads it as \"Tab Name\""},
        {"a..b", "the game does not play in a folder of that name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        GameFolder game;
        game.AddProfile(c.profile, "profile_anna");
        // With these two folders present, "Jörg " and "Zwei  Kopie" would be read as profiles that
        // exist, while "Solo " and " Vorn" would be read as none. Both kinds have to be refused.
        game.AddProfile("J\xc3\xb6rg", "profile_anna");
        game.AddProfile("Zwei Kopie", "profile_anna");
        game.Write("Users/Zwei Kopie/global.hxm", "the running game's");
        platform::win::ProfileLock running;
        // The lock is held in every round. For "Zwei  Kopie" the profile it is read as is in play,
        // yet the expected message is still the one about the name, and it is the sole one.
        ASSERT_TRUE(game.PlayOn(running, "Zwei Kopie"));
        const auto shown = RefusedLogin(game, c.profile, c.said);
        // The message quotes the name unchanged, with its blanks, so the user can tell the folder
        // from the one the game would take.
        EXPECT_NE(
            shown.text.find(std::string("The profile \"") + c.profile + "\" cannot be played"),
            std::string::npos)
            << shown.text;
        EXPECT_EQ(shown.buttons, "0");
        EXPECT_FALSE(game.Exists("user.txt"));
        EXPECT_FALSE(game.Exists("autoexec.cfg"));
        // Looks into the folder that was asked for and into "Jörg", the neighbour that the first
        // row's name would be read as.
        for (const std::string& profile : {std::string(c.profile), std::string("J\xc3\xb6rg")}) {
            for (const char* file : {"server.hxm", "client.hxm"})
                EXPECT_FALSE(game.Exists("Users/" + profile + "/" + file)) << profile << file;
        }
        EXPECT_EQ(ReadBytes(game.File("Users/Zwei Kopie/global.hxm")), "the running game's");
    }
}

// A runner with succeed off still records the call but returns false, as when the program cannot
// be started. The login has to pass that on as its own result and tell the user once.
TEST(Login, AnEngineThatDoesNotStartIsReported) {
    GameFolder game;
    game.AddProfile("Anna", "profile_anna");
    RecordingRunner runner;
    runner.succeed = false;
    RecordingMessageBox messages;
    EXPECT_FALSE(launcher::Login(game.Folder(), "Anna", runner, Programs(), messages));
    EXPECT_EQ(messages.shown.size(), 1u);
}

// Without its own Settings.cfg and keyboard.cfg a profile logs in with the template
// profile's, as the settings form shows them.
TEST(Login, AProfileWithoutItsFilesUsesTheTemplates) {
    GameFolder game;
    // A bare folder instead of AddProfile: the profile exists, so the login is allowed, but it has
    // no settings or keys of its own.
    std::filesystem::create_directories(game.File("Users/Cara"));
    RecordingRunner runner;
    RecordingMessageBox messages;
    ASSERT_TRUE(launcher::Login(game.Folder(), "Cara", runner, Programs(), messages));
    EXPECT_EQ(ReadBytes(game.File("Users/Cara/server.hxm")),
              ReadBytes(game.File("settings/_server_hxm_normal.txt")));
    const std::string autoexec = ReadBytes(game.File("autoexec.cfg"));
    // The template profile asks for 32 bits while the built-in default is 16, so this value tells
    // which of the two sources was used.
    EXPECT_NE(autoexec.find("\"bitdepth\" \"32\"\r\n\"screenwidth\" \"800\"\r\n"),
              std::string::npos);
    // The code 17 comes from the template's "keyboard.cfg" and is paired with the action
    // "Forward".
    EXPECT_NE(autoexec.find("\"##17\" 0.000000 0.000000 \"Forward\"\r\n"), std::string::npos);

    // Without the template's files too: the defaults (normal, high, 16-bit, slider 5).
    std::filesystem::remove(game.File("Users/_default/Settings.cfg"));
    // With both files gone from the template as well, the second login on the same folder has to
    // replace what the first one wrote.
    std::filesystem::remove(game.File("Users/_default/keyboard.cfg"));
    ASSERT_TRUE(launcher::Login(game.Folder(), "Cara", runner, Programs(), messages));
    const std::string bare = ReadBytes(game.File("autoexec.cfg"));
    // 0.010000 is the factor of slider 5. The search text runs on into the next line, so it cannot
    // match the same number elsewhere.
    EXPECT_NE(bare.find("0.010000\r\n\"LightMap\" \"0\""), std::string::npos);
    EXPECT_NE(bare.find("\"bitdepth\" \"16\""), std::string::npos);
    // There are no built-in key codes, so without either "keyboard.cfg" no binding is written at
    // all.
    EXPECT_EQ(bare.find("rangebind"), std::string::npos);
    EXPECT_NE(ReadBytes(game.File("Users/Cara/client.hxm")).find("Effects = high\r\n"),
              std::string::npos);
}

// A keyboard.cfg shorter than actions.set binds the actions it has codes for; an
// action without a valid code gets no line.
TEST(Login, ActionsWithoutAValidCodeAreLeftUnbound) {
    GameFolder game;
    game.AddProfile("Anna", "profile_anna");
    // Lines pair with actions by position: 30 binds the first action, "Forward"; 300 is no valid
    // code, so the second gets no line; the remaining actions have no code.
    game.Write("Users/Anna/keyboard.cfg", "30\r\n300\r\n");
    RecordingRunner runner;
    RecordingMessageBox messages;
    ASSERT_TRUE(launcher::Login(game.Folder(), "Anna", runner, Programs(), messages));
    const std::string autoexec = ReadBytes(game.File("autoexec.cfg"));
    // Cuts from the first binding to the end of the file, so the exact comparison also proves that
    // no other binding follows. With no binding at all, substr would throw and the test would
    // fail.
    const std::string keys = autoexec.substr(autoexec.find("rangebind"));
    EXPECT_EQ(keys, "rangebind \"##keyboard\" \"##30\" 0.000000 0.000000 \"Forward\"\r\n");
}

// Values reach autoexec.cfg as integers: a hand-edited line cannot carry engine
// commands; a line that is no number counts as the setting's default.
TEST(Login, SettingsLinesGoIntoAutoexecAsIntegersOnly) {
    GameFolder game;
    game.AddProfile("Anna", "profile_anna");
    // The third to fifth lines come out as 0, 1 and 0: text after the number makes a line no
    // number, 1.7 is cut to 1, and a lone quote is no number either. "5 ; x" gives 0.010000, the
    // factor of slider 5, which is also the default.
    game.Write(
        "Users/Anna/Settings.cfg",
        " 1\r\n 2\r\n1\" ; quit\r\n 1.7\r\n\" \r\n 0\r\n 0\r\n 1\r\n5 ; x\r\n 1\r\n 0\r\n 1\r\n");
    // The first line is rejected as a whole rather than read as 30, so "Forward" stays unbound.
    // Blanks around 48 do no harm, and it binds "Backward".
    game.Write("Users/Anna/keyboard.cfg", "30\" ; quit\r\n 48 \r\n57\r\n18\r\n");
    RecordingRunner runner;
    RecordingMessageBox messages;
    ASSERT_TRUE(launcher::Login(game.Folder(), "Anna", runner, Programs(), messages));
    const std::string autoexec = ReadBytes(game.File("autoexec.cfg"));
    // The word stands in both hand-edited files, so this one search covers the settings and the
    // keys.
    EXPECT_EQ(autoexec.find("quit"), std::string::npos);
    EXPECT_NE(autoexec.find(
                  "\"LightMap\" \"0\"\r\n\"DetailTextures\" \"1\"\r\n\"32BitTextures\" \"0\"\r\n"),
              std::string::npos);
    EXPECT_NE(autoexec.find("\"##x-axis\" 0.010000\r\n"), std::string::npos);
    EXPECT_EQ(autoexec.find("\"Forward\""), std::string::npos);
    EXPECT_NE(autoexec.find("\"##48\" 0.000000 0.000000 \"Backward\"\r\n"), std::string::npos);
}

// The resolution is the twelfth line. A file that ends after eleven has none, and the login goes
// on with 800 by 600 instead of refusing.
TEST(Login, ElevenSettingsLinesGiveTheSmallestScreen) {
    GameFolder game;
    game.AddProfile("Anna", "profile_anna");
    game.Write("Users/Anna/Settings.cfg",
               " 1\r\n 2\r\n 1\r\n 0\r\n 1\r\n 0\r\n 0\r\n 1\r\n 5\r\n 1\r\n 0\r\n");
    // PlanLogin is called by itself, with no runner or message box: it gives the files' contents
    // as values and reports trouble in its problem text, empty when all is well.
    const launcher::LoginPlan plan = launcher::PlanLogin(game.Folder(), "Anna");
    ASSERT_TRUE(plan.problem.empty()) << plan.problem;
    // The checks below go by position in the plan: entry 4 holds the engine's screen settings,
    // entry 2 a text with the width. Reordering the plan means changing these indexes.
    ASSERT_EQ(plan.files.size(), 5u);
    EXPECT_NE(plan.files[4].bytes.find("\"screenwidth\" \"800\"\r\n\"screenheight\" \"600\"\r\n"),
              std::string::npos);
    EXPECT_NE(plan.files[2].bytes.find("INT Width = 800\r\n"), std::string::npos);
}

}  // namespace
