// Frontdoor: the launcher a player starts first. It plays the intro movies, lets the
// player choose and set up a profile, and on Login writes the profile's configuration
// and starts the engine. Every file is addressed from the folder that holds this
// program.

#include "launcher/files.h"
#include "launcher/forms/main_window.h"
#include "launcher/process.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const launcher::ProgramFolder folder = launcher::ProgramFolder::OfThisProgram();
    launcher::PosixProcessRunner runner;
    return launcher_forms::RunFrontdoor(folder, runner, launcher::LauncherPrograms::Beside(folder));
}
