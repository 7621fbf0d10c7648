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

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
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
    // Qt has taken its own options out of argv; whatever is left is not ours either.
    if (argc > 1) {
        std::fprintf(stderr, "Frontdoor: unknown option '%s' (Frontdoor --help shows the usage)\n",
                     argv[1]);
        return 2;
    }
    const launcher::ProgramFolder folder = launcher::ProgramFolder::OfThisProgram();
    launcher::PosixProcessRunner runner;
    return launcher_forms::RunFrontdoor(folder, runner, launcher::LauncherPrograms::Beside(folder));
}
