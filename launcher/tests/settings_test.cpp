/*
 * Checks the launcher's settings and key bindings, from single lines of text up to the whole form.
 * The text tests pass strings through splitting, parsing and formatting and compare exact bytes,
 * line ends included, because the written files must keep their layout. The key tests build a
 * small table and change it through a capture that reads a 256-entry key state array. The form
 * tests lay out profile and template files in a GameFolder, open a SettingsForm on them and check
 * what it shows, and in one case what Save writes. Each test builds its own objects, so the tests
 * can run in any order.
 */
#include "launcher/settings.h"

#include "launcher/settings_form.h"
#include "launcher/tests/launcher_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using launcher_test::GameFolder;
using launcher_test::ReadBytes;
using launcher_test::RecordingMessageBox;

// Runs the full read path, so a case here covers splitting, number parsing and the range checks
// together.
launcher::Settings FromText(const std::string& text) {
    return launcher::SettingsFromLines(launcher::ParseSettingsLines(launcher::SplitLines(text)));
}

TEST(SettingsFile, ReadsTwelveLinesAndWritesThemInTheOriginalsStyle) {
    // Neighbouring values differ where possible, so that two swapped lines show up as a wrong
    // field. The position of a line alone decides which field it fills.
    const launcher::Settings s =
        FromText(" 0\r\n 3\r\n 1\r\n 0\r\n 1\r\n 0\r\n 1\r\n 1\r\n 7\r\n 1\r\n 0\r\n 2\r\n");
    EXPECT_EQ(s.difficulty, 0);
    EXPECT_EQ(s.effects, 3);
    EXPECT_EQ(s.lightMap, 1);
    EXPECT_EQ(s.detailTextures, 0);
    EXPECT_EQ(s.textures32, 1);
    EXPECT_EQ(s.modelShadow, 0);
    EXPECT_EQ(s.depth32, 1);
    EXPECT_EQ(s.music, 1);
    EXPECT_EQ(s.mouseSpeed, 7);
    EXPECT_EQ(s.invertMouse, 1);
    EXPECT_EQ(s.graphicSheet, 0);
    EXPECT_EQ(s.resolution, 2);
    EXPECT_EQ(launcher::FormatSettingsFile(s),
              " 0\r\n 3\r\n 1\r\n 0\r\n 1\r\n 0\r\n 1\r\n 1\r\n 7\r\n 1\r\n 0\r\n 2\r\n");

    // The sign takes the place of the leading space, so a one-digit number is two characters wide
    // either way: " 0" and "-4".
    launcher::Settings negative;
    negative.difficulty = -4;
    EXPECT_EQ(launcher::FormatSettingsFile(negative).substr(0, 4), "-4\r\n");
}

TEST(SettingsFile, ShortOrOddFilesGiveTheFormsValues) {
    struct Case {
        const char* text;
        int resolution;
        int difficulty;
    };
    // A bad or absent line costs only its own field. With 11 lines the resolution falls back to 0
    // while difficulty is still read as 0, not its default 1. Resolutions 3 and -1 are out of
    // range and also become 0, not the nearest allowed value. Text without a usable first line
    // gives difficulty 1.
    const Case cases[] = {
        {" 0\r\n 1\r\n 0\r\n 0\r\n 0\r\n 0\r\n 0\r\n 0\r\n 5\r\n 0\r\n 0\r\n", 0, 0},  // 11 lines
        {" 0\r\n 1\r\n 0\r\n 0\r\n 0\r\n 0\r\n 0\r\n 0\r\n 5\r\n 0\r\n 0\r\n 3\r\n", 0, 0},
        {" 0\r\n 1\r\n 0\r\n 0\r\n 0\r\n 0\r\n 0\r\n 0\r\n 5\r\n 0\r\n 0\r\n-1\r\n", 0, 0},
        {" 2\n1\n0\n0\n0\n0\n0\n0\n5\n0\n0\n1", 1, 2},  // bare LF, no end on the last line
        {"x\r", 0, 1},
        {"", 0, 1},
    };
    for (const Case& c : cases) {
        // Names the input in a failure message, since the checks in the loop share the same source
        // lines.
        SCOPED_TRACE(c.text);
        const launcher::Settings s = FromText(c.text);
        EXPECT_EQ(s.resolution, c.resolution);
        EXPECT_EQ(s.difficulty, c.difficulty);
    }
}

TEST(TextLines, EndAtCrCrlfAndLf) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(launcher::SplitLines("a\rb\r\nc\nd"), (Lines{"a", "b", "c", "d"}));
    // Two line ends in a row make an empty line, but an end after the last text does not start
    // another one: "b\n" is one line.
    EXPECT_EQ(launcher::SplitLines("a\r\n\r\nb\n"), (Lines{"a", "", "b"}));
    // Only CR followed by LF counts as one end. In the reverse order they are two ends, which
    // gives two empty lines.
    EXPECT_EQ(launcher::SplitLines("\n\r"), (Lines{"", ""}));
    EXPECT_EQ(launcher::SplitLines(""), Lines{});
    EXPECT_EQ(launcher::JoinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
    // Only the lines asked for are made.
    EXPECT_EQ(launcher::SplitLines("a\rb\r\nc\nd", 2), (Lines{"a", "b"}));
    // The limit is a maximum and not a size: asking for 5 of 2 lines adds no empty ones.
    EXPECT_EQ(launcher::SplitLines("a\nb", 5), (Lines{"a", "b"}));
    EXPECT_EQ(launcher::SplitLines("a\nb", 0), Lines{});
    // Every line ended by CR LF, as joining the split lines gives it.
    for (const char* text : {"a\rb\r\nc\nd", "a\r\n\r\nb\n", "\n\r", "", "x", "\r\r\n"}) {
        SCOPED_TRACE(text);
        // EndLinesWithCrLf must agree with splitting and joining. "x" gains an end, "" stays
        // empty, and "\r\r\n" is a lone CR and then a pair, so it becomes two CR LF.
        EXPECT_EQ(launcher::EndLinesWithCrLf(text),
                  launcher::JoinLines(launcher::SplitLines(text)));
    }
}

TEST(TextLines, IntegersFromTrimmedText) {
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    // A fraction is cut off, not rounded, so "5.7" is 5. Other trailing text refuses the whole
    // input, so "1e3" does not turn into 1. A number too large for int gives no value instead of a
    // clamped one, while the largest int itself still parses.
    const Case cases[] = {
        {" 5", 5},
        {"-3", -3},
        {"  12  ", 12},
        {"5.7", 5},
        {"+2", 2},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"1\" ; quit", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"99999999999", std::nullopt},
        {"2147483647", 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(launcher::ParseInteger(c.text), c.value);
    }
    EXPECT_EQ(launcher::FormatNumber(0), " 0");
    EXPECT_EQ(launcher::FormatNumber(-1), "-1");
}

TEST(KeyboardFile, WritesOneLinePerRowWithEmptyLinesForUnboundRows) {
    // Three rows are asked for and 45 lines come out: the file is filled up with empty lines to
    // that minimum. Above it the row count decides, as the case with 50 shows.
    const std::string text = launcher::FormatKeyboardFile({"17", "", "57"}, 3);
    EXPECT_EQ(launcher::SplitLines(text).size(), 45u);
    // The 12 characters are "17" with its end (4), the empty second row (2), "57" with its end (4)
    // and the first filler line (2). An unbound row must keep its line, or the keys after it would
    // move up to other actions.
    EXPECT_EQ(text.substr(0, 12), "17\r\n\r\n57\r\n\r\n");
    EXPECT_EQ(
        launcher::SplitLines(launcher::FormatKeyboardFile(std::vector<std::string>(50, "1"), 50))
            .size(),
        50u);
}

TEST(KeysSet, IgnoresLinesWithoutAHashOrWithCodesOutsideTheTable) {
    // The first hash separates code and name, so later ones stay part of the name. Codes 0 and 255
    // are the ends of the accepted range.
    const auto names =
        launcher::ParseKeyNames({"17#W", "no hash", "300#Too high", "-1#Negative",
                                 "57#Space bar # wide", "abc#Name", "0#Zero", "255#Last"});
    EXPECT_EQ(names[17], "W");
    EXPECT_EQ(names[57], "Space bar # wide");
    EXPECT_EQ(names[0], "Zero");
    EXPECT_EQ(names[255], "Last");
    // Counting the names catches a refused line stored under some other code. If 300 were cut to a
    // byte, for example, "Too high" would land at 44 and the count would be 5.
    int named = 0;
    for (const std::string& name : names)
        named += name.empty() ? 0 : 1;
    EXPECT_EQ(named, 4);
}

TEST(KeyCapture, TakesTheHighestCodeDown) {
    // The index is the key code and a non-zero entry means the key is down. With nothing down
    // there is no code, which differs from code 0.
    unsigned char state[256] = {};
    EXPECT_EQ(launcher::CapturedCode(state), std::nullopt);
    state[30] = 0x80;
    state[42] = 0x80;
    EXPECT_EQ(launcher::CapturedCode(state), 42);
}

// Row 3 has an action but no key, and row 4 has key 1 but no action. The tests below rely on both:
// row 3 is free to bind, and code 1 is already taken.
launcher::KeyTable TestTable() {
    std::array<std::string, 256> names;
    names[17] = "W";
    names[30] = "A";
    return launcher::KeyTable({"Forward", "Backward", "Jump", "Use"}, names,
                              {"17", "31", "57", "", "1"});
}

TEST(KeyCapture, AKeyInUseLeavesTheRow) {
    launcher::KeyTable table = TestTable();
    EXPECT_EQ(table.Rows(), 45);
    // A refused Bind changes nothing: the key stays on its old row and row 3 stays empty. The
    // row's own key counts as in use too, so binding it again also returns false.
    EXPECT_FALSE(table.Bind(3, 17));  // on row 0
    EXPECT_FALSE(table.Bind(0, 17));  // the row's own key
    EXPECT_EQ(table.Code(3), "");
    EXPECT_EQ(table.Code(0), "17");
    EXPECT_TRUE(table.Bind(3, 30));
    EXPECT_EQ(table.Code(3), "30");
    EXPECT_EQ(table.KeyNameOf(3), "A");
    // Rows run from 0 to 44 and codes from 0 to 255, so 45 and 256 are the first values past each
    // end.
    EXPECT_FALSE(table.Bind(45, 40));
    EXPECT_FALSE(table.Bind(2, 256));
}

TEST(KeyCapture, EscapeBindsWhileCapturingAndClosesOtherwise) {
    launcher::KeyTable table = TestTable();
    launcher::KeyCapture capture;
    // The two arguments number keys differently: Escape is 27 as a virtual key code and index 1 in
    // the state array. The first matters for closing the form, the second for binding.
    unsigned char escape[256] = {};
    escape[1] = 0x80;
    EXPECT_EQ(capture.KeyPressed(27, escape, table), launcher::KeyCapture::Outcome::kCloseForm);

    // Code 1 is bound on row 4 already.
    capture.Begin(3);
    // A refused key still ends the capture, so another attempt needs a new Begin.
    EXPECT_EQ(capture.KeyPressed(27, escape, table), launcher::KeyCapture::Outcome::kKeyInUse);
    EXPECT_FALSE(capture.Capturing());
    EXPECT_EQ(table.Code(3), "");

    // No key is bound in this table, so code 1 is free and Escape can be bound like other keys.
    launcher::KeyTable fresh({"Forward"}, {}, {});
    capture.Begin(0);
    EXPECT_EQ(capture.KeyPressed(27, escape, fresh), launcher::KeyCapture::Outcome::kBound);
    EXPECT_EQ(fresh.Code(0), "1");
    // The successful bind ended the capture, so a further key neither binds nor closes the form.
    unsigned char other[256] = {};
    other[30] = 1;
    EXPECT_EQ(capture.KeyPressed(65, other, fresh), launcher::KeyCapture::Outcome::kNothing);
}

// KeyNames and KeyName look up different numberings, so their codes must not be mixed. The digit 0
// is code 11 in the first and 48 in the second; F10 is 68 and 121. An unknown code gives an empty
// text from KeyNames but "ERROR" from KeyName.
TEST(KeyNameTables, BuiltInNames) {
    EXPECT_EQ(launcher::KeyNames(0x9D), "DIK_RCONTROL");
    EXPECT_EQ(launcher::KeyNames(1), "DIK_ESCAPE");
    EXPECT_EQ(launcher::KeyNames(11), "DIK_0");
    EXPECT_EQ(launcher::KeyNames(29), "DIK_LCONTROL");
    EXPECT_EQ(launcher::KeyNames(58), "DIK_CAPITAL");
    EXPECT_EQ(launcher::KeyNames(68), "DIK_F10");
    EXPECT_EQ(launcher::KeyNames(83), "DIK_DECIMAL");
    EXPECT_EQ(launcher::KeyNames(86), "DIK_OEM_102 < > | on UK/Germany keyboards");
    EXPECT_EQ(launcher::KeyNames(102), "DIK_F15 on (NEC PC98) ");
    EXPECT_EQ(launcher::KeyNames(151), "DIK_UNLABELED (J3100) ");
    EXPECT_EQ(launcher::KeyNames(211), "DIK_DELETE");
    EXPECT_EQ(launcher::KeyNames(237), "DIK_MEDIASELECT");
    EXPECT_EQ(launcher::KeyNames(84), "");
    EXPECT_EQ(launcher::KeyNames(256), "");
    EXPECT_EQ(launcher::KeyNames(-1), "");

    EXPECT_EQ(launcher::KeyName(212), "RBRACKET");
    EXPECT_EQ(launcher::KeyName(221), "ERROR");
    EXPECT_EQ(launcher::KeyName(300), "ERROR");
    EXPECT_EQ(launcher::KeyName(48), "0");
    EXPECT_EQ(launcher::KeyName(90), "Z");
    EXPECT_EQ(launcher::KeyName(121), "F10");
    EXPECT_EQ(launcher::KeyName(122), "ERROR");
    EXPECT_EQ(launcher::KeyName(226), "BACKSLASH");
}

TEST(SettingsForm, LoadsTheProfileAndWritesBothFilesOnOk) {
    GameFolder game;
    game.AddProfile("Anna", "profile_anna");
    launcher::SettingsForm form(game.Folder(), "Anna");
    EXPECT_EQ(form.Values().effects, 2);
    EXPECT_EQ(form.Keys().Action(0), "Walk forward");
    EXPECT_EQ(form.Keys().Code(0), "30");
    EXPECT_EQ(form.Keys().KeyNameOf(0), "A");
    EXPECT_EQ(form.Hints()[15], "Hint 15");
    EXPECT_EQ(form.CaptionLines().Line(7), "Line 7");

    RecordingMessageBox messages;
    unsigned char state[256] = {};
    state[17] = 1;
    form.BeginCapture(3);
    EXPECT_EQ(form.KeyPressed(87, state, messages), launcher::KeyCapture::Outcome::kBound);
    state[17] = 0;
    state[57] = 1;
    form.BeginCapture(5);
    EXPECT_EQ(form.KeyPressed(32, state, messages), launcher::KeyCapture::Outcome::kKeyInUse);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Line 29");

    // lightMap is flipped once and is written as 0 on the third line. music is flipped twice and
    // so keeps its loaded value, 1 on the eighth. The slider's 6.6 becomes 7 on the ninth.
    launcher::SettingsForm::Toggle(form.Values().lightMap);
    launcher::SettingsForm::Toggle(form.Values().music);
    launcher::SettingsForm::Toggle(form.Values().music);
    form.Values().mouseSpeed = launcher::SliderPosition(6.6);
    // An empty result means both files were written. The test stops here otherwise, since the
    // files read next would not hold the new values.
    ASSERT_EQ(form.Save(), "");
    EXPECT_EQ(ReadBytes(game.File("Users/Anna/Settings.cfg")),
              " 1\r\n 2\r\n 0\r\n 0\r\n 1\r\n 0\r\n 0\r\n 1\r\n 7\r\n 1\r\n 0\r\n 1\r\n");
    const std::vector<std::string> keys =
        launcher::SplitLines(ReadBytes(game.File("Users/Anna/keyboard.cfg")));
    ASSERT_EQ(keys.size(), 45u);
    EXPECT_EQ(keys[3], "17");
    // The refused key must not reach the file.
    EXPECT_EQ(keys[5], "");
}

TEST(SettingsForm, WithoutProfileFilesShowsTheTemplatesElseTheDefaults) {
    // Cara has a folder but no files of her own, so the values come from the _default profile.
    GameFolder game;
    std::filesystem::create_directories(game.File("Users/Cara"));
    game.Write("Users/_default/Settings.cfg",
               " 2\r\n 0\r\n 1\r\n 1\r\n 1\r\n 1\r\n 1\r\n 1\r\n 12\r\n 1\r\n 1\r\n 2\r\n");
    launcher::SettingsForm fromTemplate(game.Folder(), "Cara");
    EXPECT_EQ(fromTemplate.Values().difficulty, 2);
    // The template holds 12, which is brought down to the slider's top position, 9, on loading.
    EXPECT_EQ(fromTemplate.Values().mouseSpeed, 9);
    EXPECT_EQ(fromTemplate.Keys().Code(0), "17");

    // With the templates and the action names gone as well, the form must still open with 45 rows
    // and no keys.
    std::filesystem::remove(game.File("Users/_default/Settings.cfg"));
    std::filesystem::remove(game.File("Users/_default/keyboard.cfg"));
    std::filesystem::remove(game.File("settings/actions.lng"));
    launcher::SettingsForm bare(game.Folder(), "Cara");
    const launcher::Settings defaults;
    EXPECT_EQ(launcher::FormatSettingsFile(bare.Values()), launcher::FormatSettingsFile(defaults));
    // Spells the defaults out, because the comparison above would still pass if the form and the
    // struct changed together.
    EXPECT_EQ(launcher::FormatSettingsFile(defaults),
              " 1\r\n 1\r\n 0\r\n 0\r\n 0\r\n 0\r\n 0\r\n 0\r\n 5\r\n 0\r\n 0\r\n 0\r\n");
    EXPECT_EQ(bare.Keys().Rows(), 45);
    EXPECT_EQ(bare.Keys().Code(0), "");
}

// More action names than the 45 rows extend the table, so every action of
// "actions.set" can get its key line at the Login.
TEST(SettingsForm, MoreActionsExtendTheKeyTable) {
    // The number of actions sets the rows once it exceeds 45; the ten surplus key lines add none.
    // The repeated "9" is kept, as only Bind refuses a key in use.
    std::vector<std::string> actions(50, "Act");
    launcher::KeyTable table(actions, {}, std::vector<std::string>(60, "9"));
    EXPECT_EQ(table.Rows(), 50);
    EXPECT_EQ(table.Code(49), "9");
    EXPECT_EQ(
        launcher::SplitLines(launcher::FormatKeyboardFile(table.Codes(), table.Rows())).size(),
        50u);
}

// Rounds to the nearest step, halves upward, and then keeps the result within 1 to 9: 0.2 rounds
// to 0 and is raised to 1, and 12 is lowered to 9.
TEST(SettingsForm, SliderSnapsToWholeSteps) {
    EXPECT_EQ(launcher::SliderPosition(0.2), 1);
    EXPECT_EQ(launcher::SliderPosition(4.5), 5);
    EXPECT_EQ(launcher::SliderPosition(4.4), 4);
    EXPECT_EQ(launcher::SliderPosition(12), 9);
}

}  // namespace
