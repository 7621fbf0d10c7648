#include "launcher/key_input.h"
#include "launcher/language.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(KeyInput, WindowSystemKeyCodesBecomeTheKeyTablesScanCodes) {
    struct Case {
        int x11Keycode;
        int scanCode;
    };
    const Case cases[] = {
        {9, 1},      // Escape
        {38, 30},    // A
        {36, 28},    // Enter
        {37, 29},    // left control
        {105, 157},  // right control
        {104, 156},  // keypad enter
        {108, 184},  // right alt
        {111, 200},  // up
        {119, 211},  // delete
        {95, 87},    // F11
        {96, 88},    // F12
        {133, 219},  // left windows key
        {0, 0},      // no key code
        {7, 0},      // below the first X key code
        {255, 0},    // a key without a scan code
    };
    for (const Case& test : cases) {
        const int input = launcher::InputCodeOfX11Keycode(test.x11Keycode);
        EXPECT_EQ(input < 0 ? 0 : launcher::ScanCodeOfInputCode(input), test.scanCode)
            << test.x11Keycode;
    }
}

TEST(KeyInput, CharacterSetsNameTheirCodePages) {
    EXPECT_STREQ(launcher::CodePageOf(0), "windows-1252");
    EXPECT_STREQ(launcher::CodePageOf(204), "windows-1251");
    EXPECT_STREQ(launcher::CodePageOf(238), "windows-1250");
    EXPECT_STREQ(launcher::CodePageOf(1), "windows-1252");
    EXPECT_STREQ(launcher::CodePageOf(-5), "windows-1252");
}

}  // namespace
