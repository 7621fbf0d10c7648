#include "platform/client/console_view.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/client/tests/console_blobs.h"
#include "testing/bytes.h"

namespace platform::client {
namespace {

using test_support::Bytes;

// A screen blob whose every row is one run of text colour `foreground` on
// `background`, row 51 starting with `menu`.
std::vector<uint8_t> ScreenBlob(uint8_t background, uint8_t foreground, const std::string& menu) {
    Bytes rows;
    for (int row = 0; row < kScreenRows; ++row) {
        std::string text(kScreenColumns, ' ');
        if (row == 51) text.replace(0, menu.size(), menu);
        rows.U8(background).U8(foreground).U8(1).U8(kScreenColumns).Raw(text).U8(0);
    }
    Bytes blob;
    blob.I32(static_cast<int64_t>(rows.data.size())).Raw(rows.data);
    return blob.data;
}

Received BlobOf(uint32_t kind, std::vector<uint8_t> bytes) {
    Received r;
    r.type = Received::Type::kBlob;
    r.blob = Blob{kind, std::move(bytes)};
    return r;
}

TEST(ConsoleView, EveryTextColourStandsOutOnEveryBackground) {
    for (int background = 0; background < 16; ++background) {
        for (int foreground = 0; foreground < 16; ++foreground) {
            const TerminalColours c =
                MapColours(static_cast<uint8_t>(foreground), static_cast<uint8_t>(background));
            EXPECT_LT(c.background, 8) << foreground << " on " << background;
            EXPECT_NE(c.foreground & 7, c.background) << foreground << " on " << background;
            // Bright text on the dark backgrounds (black, red, blue, magenta); black,
            // red, blue or magenta text on the light ones.
            const auto dark = [](int colour) {
                return colour == 0 || colour == 1 || colour == 4 || colour == 5;
            };
            if (dark(c.background)) {
                EXPECT_GE(c.foreground, 8) << foreground << " on " << background;
            } else {
                EXPECT_TRUE(dark(c.foreground)) << foreground << " on " << background;
            }
        }
    }
    // Colour 1 on window colour 1 (several windows print so): white on blue.
    EXPECT_EQ(MapColours(1, 1), (TerminalColours{15, 4}));
    EXPECT_EQ(MapColours(12, 0), (TerminalColours{9, 0}));
    // Colour 1 on the ways window's colour 3: blue on cyan; cyan on the action
    // log's brown (yellow): black.
    EXPECT_EQ(MapColours(1, 3), (TerminalColours{4, 6}));
    EXPECT_EQ(MapColours(3, 3), (TerminalColours{0, 6}));
    EXPECT_EQ(MapColours(3, 6), (TerminalColours{0, 3}));
}

TEST(ConsoleView, Windows1252BecomesUtf8) {
    EXPECT_EQ(Cp1252ToUtf8("Caf\xe9 \x80 5\x96"
                           "6"),
              "Caf\xc3\xa9 \xe2\x82\xac 5\xe2\x80\x93"
              "6");
    EXPECT_EQ(Cp1252Char(0x81), U' ');  // left out of the code page
    EXPECT_EQ(Cp1252Char(0x07), U' ');
    EXPECT_EQ(Cp1252Char(0xff), U'\u00ff');
}

TEST(ConsoleView, KeysAndWhatTheySend) {
    struct Case {
        ConsoleKey key;
        bool editor;
        ConsoleKeyAction::Type type;
        int32_t code;
    };
    using K = ConsoleKey::Type;
    using A = ConsoleKeyAction::Type;
    const Case cases[] = {
        {{K::kCharacter, '1'}, false, A::kActionKey, 10},
        {{K::kCharacter, '4'}, false, A::kActionKey, 13},
        {{K::kEscape, 0}, false, A::kActionKey, 9},
        {{K::kEscape, 0}, true, A::kActionKey, 9},
        {{K::kCharacter, 'w'}, false, A::kActionKey, 152},
        {{K::kCharacter, 'd'}, false, A::kActionKey, 151},
        {{K::kCharacter, 'd'}, true, A::kEditorKey, 'd'},
        {{K::kCharacter, ' '}, true, A::kEditorKey, ' '},
        {{K::kCharacter, 'U'}, true, A::kEditorKey, 'U'},
        {{K::kCharacter, '1'}, true, A::kActionKey, 10},
        {{K::kEnter, 0}, false, A::kClickCursor, 0},
        {{K::kCharacter, 'q'}, true, A::kQuit, 0},
        {{K::kCharacter, '?'}, false, A::kHelp, 0},
        {{K::kFunction, 1}, false, A::kHelp, 0},
        {{K::kFunction, 6}, false, A::kConsoleSwitch, 0},
        {{K::kCharacter, 'b'}, false, A::kBelt, 0},
        {{K::kCharacter, 'b'}, true, A::kEditorKey, 'b'},
        {{K::kCharacter, 'z'}, false, A::kNone, 0},
    };
    for (const Case& c : cases) {
        const ConsoleKeyAction action = ActionOfKey(c.key, c.editor);
        EXPECT_EQ(action.type, c.type) << c.key.value << (c.editor ? " (editor)" : "");
        EXPECT_EQ(action.code, c.code) << c.key.value << (c.editor ? " (editor)" : "");
    }
    EXPECT_EQ(ActionOfKey({K::kFunction, 5}, false).command, "sendblit");
    EXPECT_EQ(ActionOfKey({K::kUp, 0}, false).dy, -1);
    EXPECT_NE(KeyHelp().find("1-4 action bar"), std::string::npos);
    // The help's two rows in a terminal of 120 cells: the list breaks between keys.
    const std::array<std::string, 2> rows = KeyHelpRows(120);
    EXPECT_LE(rows[0].size(), 120u) << rows[0];
    EXPECT_LE(rows[1].size(), 120u) << rows[1];
    EXPECT_EQ(rows[0] + "  " + rows[1], KeyHelp() + "  " + EditorKeyHelp());
    EXPECT_EQ(KeyHelpRows(1000)[1], EditorKeyHelp());
    EXPECT_NE(EditorKeyHelp().find("Space + - M R S U l r u d f b"), std::string::npos);
}

// The action bar's document (HUD slot 4) names what the keys 1 to 4 do: the first
// four named slots, a disabled one in brackets, a byte of Windows-1252 as UTF-8.
TEST(ConsoleView, ActionSlotsFromTheActionBarDocument) {
    ConsoleView view;
    std::ostringstream errors;
    EXPECT_EQ(view.ActionSlots(), "");
    auto actionBar = [](std::initializer_list<int64_t> states,
                        std::initializer_list<std::string> names) {
        Bytes bar;
        bar.I32(4).I32(1).I32(static_cast<int64_t>(states.size()));
        for (int64_t state : states)
            bar.I32(state);
        bar.I32(0).I32(3).I32(static_cast<int64_t>(names.size()));
        for (const std::string& name : names)
            bar.WireString(name);
        bar.I32(0).I32(0);  // no icons, no descriptions
        return BlobOf(kKindDocument, bar.data);
    };
    EXPECT_TRUE(view.Take(actionBar({1, 2048, 0, 1, 1}, {"Goto", "Search", "", "Caf\xe9", "Trade"}),
                          errors));
    EXPECT_EQ(view.ActionSlots(), "1 Goto  2 (Search)  4 Caf\u00e9");
    EXPECT_TRUE(view.Take(actionBar({}, {"", "", "", ""}), errors));
    EXPECT_EQ(view.ActionSlots(), "");
    EXPECT_EQ(errors.str(), "");
}

// The belt (HUD slot 2) and the scythe's gems (slot 3) are one list: b shows it on
// the status line, and the next key is the belt's: a slot's digit sends "belt" with
// its item's reference, an empty slot's digit or any other key only puts it away.
TEST(ConsoleView, TheBeltShownUsesTheSlotOfTheNextDigit) {
    ConsoleView view;
    std::ostringstream errors;
    ConsoleKeyAction action;
    const ConsoleKey one{ConsoleKey::Type::kCharacter, '1'};
    EXPECT_FALSE(view.TakeBeltKey(one, &action));
    view.ShowBelt();
    EXPECT_NE(view.StatusLine(120).find("belt: nothing on it"), std::string::npos);
    EXPECT_TRUE(view.TakeBeltKey(one, &action));
    EXPECT_EQ(action.type, ConsoleKeyAction::Type::kNone);

    // Fields: slot, slot_over, slot_ref, tip_A, tip_B.
    EXPECT_FALSE(view.Take(DocumentBlob(2, {{"", "", ""},
                                            {"", "", ""},
                                            {"ITM_Mossdraught", "", "ITM_Rope.3"},
                                            {"Mossdraught", "", "Rope"},
                                            {"Drink it (slot 1)", "", ""}}),
                           errors));
    EXPECT_FALSE(
        view.Take(DocumentBlob(3, {{""}, {""}, {"ITM_Gem"}, {"Caf\xe9 gem"}, {""}}), errors));
    ASSERT_EQ(view.BeltSlots().size(), 4u);
    view.ShowBelt();
    EXPECT_EQ(view.BeltLine(),
              "belt, a digit uses:  1 Mossdraught: Drink it (slot 1)  3 Rope  4 Caf\u00e9 gem");
    EXPECT_NE(view.StatusLine(120).find("1 Mossdraught: Drink it"), std::string::npos);

    struct Case {
        int key;
        std::string reference;  // empty: nothing is sent
    };
    const Case cases[] = {{'1', "ITM_Mossdraught"}, {'2', ""}, {'3', "ITM_Rope.3"},
                          {'4', "ITM_Gem"},         {'5', ""}, {'w', ""}};
    for (const Case& c : cases) {
        view.ShowBelt();
        EXPECT_TRUE(view.TakeBeltKey({ConsoleKey::Type::kCharacter, c.key}, &action)) << c.key;
        EXPECT_FALSE(view.BeltShown()) << c.key;
        EXPECT_EQ(action.type, c.reference.empty() ? ConsoleKeyAction::Type::kNone
                                                   : ConsoleKeyAction::Type::kCommand)
            << c.key;
        if (!c.reference.empty()) {
            EXPECT_EQ(action.command, "belt");
            EXPECT_EQ(action.argument, c.reference);
        }
    }
    // Put away, the belt takes no key; a new belt redraws the line only while shown.
    EXPECT_FALSE(view.TakeBeltKey(one, &action));
    view.ShowBelt();
    EXPECT_TRUE(view.Take(DocumentBlob(2, {{}, {}, {}, {}, {}}), errors));
    EXPECT_EQ(view.BeltSlots().size(), 1u);
    EXPECT_TRUE(view.TakeBeltKey(one, &action));
    EXPECT_EQ(action.type, ConsoleKeyAction::Type::kCommand);
    EXPECT_EQ(action.argument, "ITM_Gem");
    EXPECT_EQ(errors.str(), "");
}

TEST(ConsoleView, KeepsTheLastGoodScreenAndTheStatusFacts) {
    ConsoleView view;
    std::ostringstream errors;
    EXPECT_FALSE(view.HasScreen());
    EXPECT_TRUE(
        view.Take(BlobOf(kKindConsoleScreen, ScreenBlob(1, 1, "examine  inventory")), errors));
    EXPECT_FALSE(view.EditorPageShown());

    std::vector<uint8_t> bad = ScreenBlob(2, 2, "");
    bad.resize(bad.size() - 1);  // shorter than its length says
    EXPECT_FALSE(view.Take(BlobOf(kKindConsoleScreen, bad), errors));
    EXPECT_NE(errors.str().find("console screen refused"), std::string::npos);
    EXPECT_EQ(view.Screens(), 1);
    EXPECT_EQ(view.CurrentScreen().cells[0][0].background, 1);

    // Dropped with a line each: an unknown kind, a message too short for its form.
    EXPECT_FALSE(view.Take(BlobOf(77, {1, 2, 3}), errors));
    Received shortMessage;
    shortMessage.type = Received::Type::kBadMessage;
    shortMessage.id = 10;
    shortMessage.size = 6;
    EXPECT_FALSE(view.Take(shortMessage, errors));
    EXPECT_NE(errors.str().find("dropped: data 77 3 (an unknown kind)\n"), std::string::npos);
    EXPECT_NE(errors.str().find("dropped: bad message 10 6\n"), std::string::npos);
    EXPECT_EQ(view.CurrentScreen().cells[0][0].background, 1);

    EXPECT_TRUE(view.Take(BlobOf(kKindConsoleScreen, ScreenBlob(2, 1, "spot list")), errors));
    EXPECT_TRUE(view.EditorPageShown());
    // The same screen again changes nothing to redraw, though it counts as taken.
    EXPECT_FALSE(view.Take(BlobOf(kKindConsoleScreen, ScreenBlob(2, 1, "spot list")), errors));
    EXPECT_EQ(view.Screens(), 3);
    EXPECT_TRUE(view.EditorPageShown());

    Bytes health;  // tag 0: Health, Stamina, StaminaLimit, Concentration
    health.I32(0).I32(4);
    for (int v : {80, 45, 90, 100})
        health.I32(1).I32(v);
    health.I32(1).I32(0).I32(0);
    EXPECT_TRUE(view.Take(BlobOf(kKindDocument, health.data), errors));
    Bytes notice;
    notice.WireString("notice").WireString("The journey so far is written down.");
    EXPECT_TRUE(view.Take(BlobOf(kKindTextMessage, notice.data), errors));
    const std::string line = view.StatusLine(80);
    EXPECT_EQ(line.size(), 80u);
    EXPECT_EQ(line.rfind("The journey so far is written down.", 0), 0u) << line;
    EXPECT_NE(line.find("health 80  stamina 45/90"), std::string::npos) << line;
    EXPECT_EQ(view.StatusLine(20).size(), 20u);
    view.ShowHelp(true);
    EXPECT_EQ(view.StatusLine(120).rfind(KeyHelpRows(120)[0], 0), 0u);
    view.ShowHelp(false);

    // A script's Print shows; an interface event of kind 4 does not.
    Bytes print;
    print.I32(1).I32(1).WireString("the wolf falls dead ").I32(0).I32(0);
    print.I32(2).I32(7).Raw("Message").I32(5).Raw("Print").I32(0);
    EXPECT_TRUE(view.Take(BlobOf(kKindCommand, print.data), errors));
    EXPECT_EQ(view.Notice(), "the wolf falls dead");
    Bytes dialog;
    dialog.WireString("dialog_next").WireString("");
    EXPECT_FALSE(view.Take(BlobOf(kKindTextMessage, dialog.data), errors));
    EXPECT_EQ(view.Notice(), "the wolf falls dead");

    view.SetCursor(500, -3);
    EXPECT_EQ(view.CursorColumn(), kScreenColumns - 1);
    EXPECT_EQ(view.CursorRow(), 0);
}

}  // namespace
}  // namespace platform::client
