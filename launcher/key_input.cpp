#include "launcher/key_input.h"

#include <array>
#include <utility>

namespace launcher {

namespace {

// Input code → scan code for the keys whose codes differ; input codes 1 to 88 not
// listed here are equal to their scan codes.
constexpr std::array<std::pair<int, int>, 50> kExtendedKeys = {{
    {89, 115},   // RO: ABNT_C1
    {92, 121},   // HENKAN: CONVERT
    {93, 112},   // KATAKANAHIRAGANA: KANA
    {94, 123},   // MUHENKAN: NOCONVERT
    {96, 156},   // KPENTER: NUMPADENTER
    {97, 157},   // RIGHTCTRL: RCONTROL
    {98, 181},   // KPSLASH: DIVIDE
    {99, 183},   // SYSRQ
    {100, 184},  // RIGHTALT: RMENU
    {102, 199},  // HOME
    {103, 200},  // UP
    {104, 201},  // PAGEUP: PRIOR
    {105, 203},  // LEFT
    {106, 205},  // RIGHT
    {107, 207},  // END
    {108, 208},  // DOWN
    {109, 209},  // PAGEDOWN: NEXT
    {110, 210},  // INSERT
    {111, 211},  // DELETE
    {113, 160},  // MUTE
    {114, 174},  // VOLUMEDOWN
    {115, 176},  // VOLUMEUP
    {116, 222},  // POWER
    {117, 141},  // KPEQUAL: NUMPADEQUALS
    {119, 197},  // PAUSE
    {121, 179},  // KPCOMMA: NUMPADCOMMA
    {124, 125},  // YEN
    {125, 219},  // LEFTMETA: LWIN
    {126, 220},  // RIGHTMETA: RWIN
    {127, 221},  // COMPOSE: APPS
    {128, 232},  // STOP: WEBSTOP
    {140, 161},  // CALC: CALCULATOR
    {142, 223},  // SLEEP
    {143, 227},  // WAKEUP: WAKE
    {155, 236},  // MAIL
    {156, 230},  // BOOKMARKS: WEBFAVORITES
    {157, 235},  // COMPUTER: MYCOMPUTER
    {158, 234},  // BACK: WEBBACK
    {159, 233},  // FORWARD: WEBFORWARD
    {163, 153},  // NEXTSONG: NEXTTRACK
    {164, 162},  // PLAYPAUSE
    {165, 144},  // PREVIOUSSONG: PREVTRACK
    {166, 164},  // STOPCD: MEDIASTOP
    {172, 178},  // HOMEPAGE: WEBHOME
    {173, 231},  // REFRESH: WEBREFRESH
    {183, 100},  // F13
    {184, 101},  // F14
    {185, 102},  // F15
    {217, 229},  // SEARCH: WEBSEARCH
    {226, 237},  // MEDIA: MEDIASELECT
}};

}  // namespace

int InputCodeOfX11Keycode(int x11Keycode) {
    return x11Keycode >= 8 ? x11Keycode - 8 : -1;
}

int ScanCodeOfInputCode(int inputCode) {
    for (const auto& [input, scan] : kExtendedKeys)
        if (input == inputCode) return scan;
    // The main block, the function keys F1 to F12 and the keypad share their codes.
    if (inputCode >= 1 && inputCode <= 88 && inputCode != 84 && inputCode != 85) return inputCode;
    return 0;
}

}  // namespace launcher
