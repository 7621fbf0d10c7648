#pragma once
// The message box: a borderless box over its picture with a message and Yes and No,
// or OK alone; Yes answers 6, No and OK 0, and it has no other way to close. It is never
// higher than the screen: a longer text scrolls inside it, above its buttons.

#include "launcher/files.h"
#include "launcher/forms/form_parts.h"
#include "launcher/language.h"

#include <QDialog>
#include <QStringList>

#include <string>

class QScrollArea;

namespace launcher_forms {

// The lines the message label draws a text in at a width, blanks at their ends left
// out: the text breaks at blanks, and a word wider than the width breaks where the
// width ends, so that every character is shown.
QStringList MessageLines(const QString& text, const QFont& font, int width);

// The message box's picture at a size: stretched across, and down only between its top
// and bottom thirds, which keep the picture's proportions, so that a frame drawn in it
// stays around the text and clear of the buttons however high the box is.
QPixmap FramedPicture(const QPixmap& picture, const QSize& size);

// A label that draws its text in MessageLines, centred, and is as high as they need.
class WrappedLabel : public QLabel {
public:
    using QLabel::QLabel;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class MessageWindow : public QDialog {
public:
    MessageWindow(const launcher::ProgramFolder& folder, const std::string& text,
                  const std::string& buttonSet, launcher::Encoding encoding, QWidget* owner);

    int Answer() const { return answer_; }
    LabelButton* YesButton() const { return yes_; }
    LabelButton* NoButton() const { return no_; }
    LabelButton* OkButton() const { return ok_; }
    QLabel* MessageLabel() const { return message_; }
    // The part of the box the message label shows in: as high as the box lets it be,
    // the label scrolling in it when it is higher still.
    QScrollArea* MessageArea() const { return area_; }

protected:
    // Escape and the window system's close do nothing: only the buttons answer.
    void reject() override {}

private:
    void Answer(int answer);

    int answer_ = launcher::kAnswerNoOrOk;
    QLabel* message_ = nullptr;
    QScrollArea* area_ = nullptr;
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
    int Show(const std::string& text, const std::string& buttonSet,
             launcher::Encoding encoding) override;

private:
    launcher::ProgramFolder folder_;
    QWidget* owner_;
};

}  // namespace launcher_forms
