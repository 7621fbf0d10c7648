#include "launcher/forms/message_window.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace launcher_forms {

namespace {

// The box and its parts, in twips.
constexpr int kWidth = 3750;
constexpr int kHeight = 2265;
constexpr int kMessageWidth = 3210;
constexpr int kMessageHeight = 1005;
constexpr int kButtonWidth = 1000;
constexpr int kButtonHeight = 375;
// The caption line of the OK buttons.
constexpr int kOkCaption = 8;

void CentreOnScreen(QWidget* window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    window->move(area.center() - window->rect().center());
}

}  // namespace

MessageWindow::MessageWindow(const launcher::ProgramFolder& folder, const std::string& text,
                             const std::string& buttonSet, QWidget* owner)
    : QDialog(owner, Qt::FramelessWindowHint | Qt::Dialog) {
    setWindowTitle(QStringLiteral("LithTech"));
    setModal(true);
    const launcher::ActionNames names = launcher::LoadActionNames(folder);
    const TextCodepage codepage(names.characterSet);
    const launcher::Captions captions = launcher::Captions::Load(folder);

    message_ = new QLabel(codepage.Decode(text), this);
    message_->setObjectName(QStringLiteral("message"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setFont(FormFont(14.25));
    // A text longer than the label holds would be cut at its top and bottom: the
    // label, and the box with it, grow by what the wrapped text needs beyond it.
    const int extra = std::max(0, message_->heightForWidth(Px(kMessageWidth)) - Px(kMessageHeight));
    setFixedSize(Px(kWidth), Px(kHeight) + extra);
    SetBackground(this, SettingsPicture(folder, "message.bmp"));
    message_->setGeometry((width() - Px(kMessageWidth)) / 2, Px(300), Px(kMessageWidth),
                          Px(kMessageHeight) + extra);
    QPalette colours = message_->palette();
    colours.setColor(QPalette::WindowText, QColor(204, 204, 204));
    message_->setPalette(colours);

    const int top = height() - Px(kButtonHeight) - Px(180);
    auto makeButton = [&](int line, const char* name, int left) {
        auto* button = new LabelButton(codepage.Decode(captions.Line(line)), this);
        button->setObjectName(QString::fromLatin1(name));
        button->setFont(FormFont(11.25));
        button->setGeometry(left, top, Px(kButtonWidth), Px(kButtonHeight));
        return button;
    };
    const int margin = Px(240);
    yes_ = makeButton(launcher::caption::kYes, "bYes", margin);
    ok_ = makeButton(kOkCaption, "bOK", (width() - Px(kButtonWidth)) / 2);
    no_ = makeButton(launcher::caption::kNo, "bNo", width() - margin - Px(kButtonWidth));
    yes_->onClick = [this] { Answer(launcher::kAnswerYes); };
    no_->onClick = [this] { Answer(launcher::kAnswerNoOrOk); };
    ok_->onClick = [this] { Answer(launcher::kAnswerNoOrOk); };

    const launcher::MessageButtons shown = launcher::ButtonsOf(buttonSet);
    yes_->setVisible(shown.yesNo);
    no_->setVisible(shown.yesNo);
    ok_->setVisible(shown.ok);
    CentreOnScreen(this);
}

void MessageWindow::Answer(int answer) {
    answer_ = answer;
    done(QDialog::Accepted);
}

int WindowMessageBox::Show(const std::string& text, const std::string& buttonSet) {
    MessageWindow window(folder_, text, buttonSet, owner_);
    window.exec();
    return window.Answer();
}

}  // namespace launcher_forms
