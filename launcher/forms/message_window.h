#pragma once
// The message box: a borderless box over its picture with a message and Yes and No,
// or OK alone; Yes answers 6, No and OK 0, and it has no other way to close.

#include "launcher/files.h"
#include "launcher/forms/form_parts.h"
#include "launcher/language.h"

#include <QDialog>

#include <string>

namespace launcher_forms {

class MessageWindow : public QDialog {
public:
    MessageWindow(const launcher::ProgramFolder& folder, const std::string& text,
                  const std::string& buttonSet, QWidget* owner);

    int Answer() const { return answer_; }
    LabelButton* YesButton() const { return yes_; }
    LabelButton* NoButton() const { return no_; }
    LabelButton* OkButton() const { return ok_; }
    QLabel* MessageLabel() const { return message_; }

protected:
    // Escape and the window system's close do nothing: only the buttons answer.
    void reject() override {}

private:
    void Answer(int answer);

    int answer_ = launcher::kAnswerNoOrOk;
    QLabel* message_ = nullptr;
    LabelButton* yes_ = nullptr;
    LabelButton* no_ = nullptr;
    LabelButton* ok_ = nullptr;
};

// Shows every message of the launcher in a MessageWindow, modally, owned by the
// profile form.
class WindowMessageBox : public launcher::MessageBox {
public:
    WindowMessageBox(launcher::ProgramFolder folder, QWidget* owner)
        : folder_(std::move(folder)), owner_(owner) {}
    int Show(const std::string& text, const std::string& buttonSet) override;

private:
    launcher::ProgramFolder folder_;
    QWidget* owner_;
};

}  // namespace launcher_forms
