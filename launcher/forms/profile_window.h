#pragma once
// The profile form: the list of profiles, the six picture buttons (Login, settings,
// add, duplicate, delete, exit) that light up under the mouse, and the add frame with
// its name box; Escape closes the frame, or asks to leave.

#include "launcher/forms/form_parts.h"
#include "launcher/forms/message_window.h"
#include "launcher/process.h"
#include "launcher/profiles.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

class QFrame;
class QLineEdit;
class QListWidget;

namespace launcher_forms {

class ProfileWindow : public QDialog {
public:
    // endProgram ends the launcher (a confirmed exit, a Login that started the
    // engine). messages, when given, shows the messages in place of the message box.
    ProfileWindow(launcher::ProgramFolder folder, launcher::ProcessRunner& runner,
                  launcher::LauncherPrograms programs, std::function<void()> endProgram,
                  launcher::MessageBox* messages = nullptr, QWidget* owner = nullptr);
    ~ProfileWindow() override;

    launcher::ProfileForm& Form() { return *form_; }
    QListWidget* List() const { return list_; }
    QFrame* AddFrame() const { return addFrame_; }
    QLineEdit* NameBox() const { return nameBox_; }

    enum Button { kLogin, kSettings, kAddNew, kDuplicate, kDelete, kExit, kButtons };
    PictureButton* PictureButtonAt(Button button) const { return buttons_[button]; }
    LabelButton* AddButton() const { return add_; }
    LabelButton* AddCancelButton() const { return addCancel_; }

    // The settings form for the selected profile, modally; the tests replace it.
    std::function<void(const std::string& profile)> openSettings;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void reject() override;

private:
    void Build();
    // The list and the add frame as the form's logic has them.
    void Mirror();
    void Hover(Button button);
    void UnlightAll();
    void Click(Button button);
    bool KeyPressed(QKeyEvent* event, bool pressed);

    launcher::ProgramFolder folder_;
    launcher::ProcessRunner& runner_;
    launcher::LauncherPrograms programs_;
    std::function<void()> endProgram_;
    WindowMessageBox windowMessages_;
    launcher::MessageBox& messages_;
    launcher::ProfileStore store_;
    std::unique_ptr<launcher::ProfileForm> form_;

    QListWidget* list_ = nullptr;
    QFrame* addFrame_ = nullptr;
    QLineEdit* nameBox_ = nullptr;
    LabelButton* add_ = nullptr;
    LabelButton* addCancel_ = nullptr;
    std::array<PictureButton*, kButtons> buttons_{};
};

}  // namespace launcher_forms
