// Frontdoor: the launcher a player starts first. It plays the intro movies, lets the
// player choose and set up a profile, and on Login writes the profile's configuration
// and starts the engine. Every file is addressed from the folder that holds this
// program.

#include "launcher/files.h"
#include "launcher/forms/main_window.h"
#include "launcher/process.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kUsage =
    "usage: Frontdoor [--help | -h]\n"
    "\n"
    "The launcher: plays the intro movies, lets the player choose and set up a\n"
    "profile, and on Login writes the profile's configuration and starts the engine\n"
    "(lithtech). It reads and writes its files in the folder that holds it (the game\n"
    "folder) and needs a display (X11 or Wayland; QT_QPA_PLATFORM=offscreen runs it\n"
    "without one). Qt's own options (-platform, -display, ...) are taken too.\n";

bool IsHelp(const char* word) {
    return std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0;
}

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

int main(int argc, char** argv) {
    // The usage alone needs no display.
    if (argc == 2 && IsHelp(argv[1])) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Without a display Qt ends the program with an abort and advice to reinstall it.
    if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("QT_QPA_PLATFORM")) {
        std::fputs(
            "Frontdoor: needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set "
            "(start it in a desktop session, or with QT_QPA_PLATFORM=offscreen)\n",
            stderr);
        return 1;
    }
    QApplication application(argc, argv);
    // Qt has taken its own options out of argv; of what is left only the usage's
    // words are ours, and any other word is refused, with them or without.
    bool help = false;
    for (int i = 1; i < argc; ++i) {
        if (IsHelp(argv[i])) {
            help = true;
            continue;
        }
        std::fprintf(stderr, "Frontdoor: unknown option '%s' (Frontdoor --help shows the usage)\n",
                     argv[i]);
        return 2;
    }
    if (help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const launcher::ProgramFolder folder = launcher::ProgramFolder::OfThisProgram();
    launcher::PosixProcessRunner runner;
    return launcher_forms::RunFrontdoor(folder, runner, launcher::LauncherPrograms::Beside(folder));
}
