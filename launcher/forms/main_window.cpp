/*
 * Puts up a black window that covers the screen and runs the launcher's start sequence over it.
 * Start hands RunStart a callback that creates the profile form, and either shows it or marks the
 * start as failed. RunFrontdoor reads that mark before it enters the event loop.
 */
#include "launcher/forms/main_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

namespace launcher_forms {

namespace {

// The start form's side, in twips: larger than any screen.
constexpr int kSide = 24000;

}  // namespace

MainWindow::MainWindow(launcher::ProgramFolder folder, launcher::ProcessRunner& runner,
                       launcher::LauncherPrograms programs, std::function<void()> endProgram,
                       launcher::MessageBox* messages)
    : QWidget(nullptr, Qt::FramelessWindowHint),
      folder_(std::move(folder)),
      runner_(runner),
      programs_(std::move(programs)),
      endProgram_(std::move(endProgram)),
      messages_(messages) {
    setObjectName(QStringLiteral("fMain"));
    setWindowTitle(QStringLiteral("LithTech"));
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    resize(Px(kSide), Px(kSide));
    // The side is 24000 / 15 = 1600 pixels; united with a 1920 x 1080 screen at the origin, the
    // window becomes 1920 x 1600 and leaves no part of that screen uncovered.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry().united(QRect(0, 0, Px(kSide), Px(kSide))));
}

// profiles_ is also a Qt child of this window. As a member it is destroyed before the QWidget base
// deletes its children, and it leaves the child list then, so it is deleted once.
MainWindow::~MainWindow() = default;

void MainWindow::Start() {
    launcher::RunStart(runner_, programs_, folder_, [this] {
        profiles_ = std::make_unique<ProfileWindow>(folder_, runner_, programs_, endProgram_,
                                                    messages_, this);
        profiles_->setObjectName(QStringLiteral("fLogin"));
        if (!profiles_->Form().Usable()) {
            failed_ = true;
            endProgram_();
            return;
        }
        profiles_->show();
        profiles_->raise();
        profiles_->activateWindow();
    });
}

int RunFrontdoor(const launcher::ProgramFolder& folder, launcher::ProcessRunner& runner,
                 const launcher::LauncherPrograms& programs) {
    // QCoreApplication::exit does nothing while no event loop runs, so a failed start cannot end
    // the program through this callback; the Failed check below does it.
    MainWindow main(folder, runner, programs, [] { QCoreApplication::exit(0); });
    main.show();
    main.Start();
    // The start may end the launcher before its event loop runs.
    if (main.Failed()) return 1;
    return QApplication::exec();
}

}  // namespace launcher_forms
