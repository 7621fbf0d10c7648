#pragma once
// The start form: a black borderless form behind everything, the two intro movies,
// then the profile form; and the whole launcher started from it.

#include "launcher/forms/profile_window.h"

#include <QWidget>

#include <memory>

namespace launcher_forms {

class MainWindow : public QWidget {
public:
    MainWindow(launcher::ProgramFolder folder, launcher::ProcessRunner& runner,
               launcher::LauncherPrograms programs, std::function<void()> endProgram,
               launcher::MessageBox* messages = nullptr);
    ~MainWindow() override;

    // Plays the intro movies, waiting for each, then shows the profile form. When
    // the profile form has nothing to offer (no profile and none could be made: its
    // message told why), the launcher ends instead, as failed.
    void Start();
    // The profile form; null before Start.
    ProfileWindow* Profiles() const { return profiles_.get(); }
    // Whether the start ended the launcher for want of a profile.
    bool Failed() const { return failed_; }

private:
    launcher::ProgramFolder folder_;
    launcher::ProcessRunner& runner_;
    launcher::LauncherPrograms programs_;
    std::function<void()> endProgram_;
    launcher::MessageBox* messages_;
    std::unique_ptr<ProfileWindow> profiles_;
    bool failed_ = false;
};

// The launcher: the start form over the program folder, run until it ends; the
// program's exit status.
int RunFrontdoor(const launcher::ProgramFolder& folder, launcher::ProcessRunner& runner,
                 const launcher::LauncherPrograms& programs);

}  // namespace launcher_forms
