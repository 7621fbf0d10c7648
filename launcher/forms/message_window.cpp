/*
 * Shows a message in a modal box whose height follows its text. The constructor measures the
 * wrapped text first, derives the box height from it, and then places picture, scroll area and
 * buttons by that height. MessageLines serves both measuring and painting, so the two agree on
 * where lines break. A button stores its answer and ends the dialog, and WindowMessageBox::Show
 * reads the answer once exec returns.
 */
#include "launcher/forms/message_window.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>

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
    // Both centres are relative to their own rectangles, so their difference is the window's
    // corner: with a 1920 x 1040 area at the origin and a 250 x 151 box, (959, 519) - (124, 75) =
    // (835, 444).
    window->move(area.center() - window->rect().center());
}

// The height the box may take: the screen's, so that its buttons stay on it.
int ScreenHeight() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen there is no limit, and the box takes whatever height its text needs.
    return screen != nullptr ? screen->availableGeometry().height() : INT_MAX;
}

}  // namespace

QPixmap FramedPicture(const QPixmap& picture, const QSize& size) {
    // A null picture has no width to divide by below, and an empty target cannot be painted on.
    if (picture.isNull() || size.isEmpty()) return picture;
    QPixmap framed(size);
    // A new pixmap's contents are undefined, so it is filled before a picture with transparent
    // parts is drawn over it.
    framed.fill(Qt::black);
    QPainter painter(&framed);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int edge = picture.height() / 3;
    const double across = static_cast<double>(size.width()) / picture.width();
    // The top and bottom thirds are scaled by the same factor as the width. A 300 x 150 picture at
    // 250 x 300 has edges of 50 rows, shown 42 high, and its middle 50 rows fill the remaining
    // 216. The limit of half the height keeps that remainder from going negative.
    const int shown = std::min(size.height() / 2, static_cast<int>(std::lround(edge * across)));
    const int width = size.width();
    painter.drawPixmap(QRect(0, 0, width, shown), picture, QRect(0, 0, picture.width(), edge));
    painter.drawPixmap(QRect(0, shown, width, size.height() - 2 * shown), picture,
                       QRect(0, edge, picture.width(), picture.height() - 2 * edge));
    painter.drawPixmap(QRect(0, size.height() - shown, width, shown), picture,
                       QRect(0, picture.height() - edge, picture.width(), edge));
    return framed;
}

QStringList MessageLines(const QString& text, const QFont& font, int width) {
    QString laid = text;
    // QTextLayout does not break a line at '\n', but it does at the Unicode line separator. The
    // replacement is one character for one, so positions in the text stay the same.
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before textLength is read, since it decides how much text the line
        // takes.
        line.setLineWidth(width);
        QString part = laid.mid(line.textStart(), line.textLength());
        // The line separator counts as a space and is dropped here too. An empty line stays in the
        // list as an empty string, so "a\n\nb" keeps its three lines.
        while (!part.isEmpty() && part.back().isSpace())
            part.chop(1);
        lines << part;
    }
    layout.endLayout();
    return lines;
}

int WrappedLabel::heightForWidth(int width) const {
    // Depends on the label's current font, so the font has to be set before the height is asked
    // for.
    return fontMetrics().lineSpacing() * MessageLines(text(), font(), width).size();
}

void WrappedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QStringList lines = MessageLines(text(), font(), width());
    const int spacing = fontMetrics().lineSpacing();
    // Centres the block of lines: three lines of 20 in a height of 67 start at 3. Text higher than
    // the label starts at 0, so its beginning stays visible.
    int top = std::max(0, (height() - spacing * lines.size()) / 2);
    for (const QString& line : lines) {
        painter.drawText(QRect(0, top, width(), spacing), Qt::AlignHCenter | Qt::AlignTop, line);
        top += spacing;
    }
}

MessageWindow::MessageWindow(const launcher::ProgramFolder& folder, const std::string& text,
                             const std::string& buttonSet, launcher::Encoding encoding,
                             QWidget* owner)
    : QDialog(owner, Qt::FramelessWindowHint | Qt::Dialog) {
    setWindowTitle(QStringLiteral("LithTech"));
    setModal(true);
    const launcher::ActionNames names = launcher::LoadActionNames(folder);
    const TextCodepage codepage(names.characterSet);
    const launcher::Captions captions = launcher::Captions::Load(folder);

    // A caption line is in the language files' code page; the launcher's own texts
    // carry names and paths as the file system has them.
    const QByteArray bytes(text.data(), static_cast<int>(text.size()));
    message_ =
        new WrappedLabel(encoding == launcher::Encoding::kCodePage ? codepage.Decode(text)
                                                                   : QFile::decodeName(bytes),
                         this);
    message_->setObjectName(QStringLiteral("message"));
    message_->setFont(FormFont(14.25));
    // The box keeps its width: a text longer than the label holds would be cut at its
    // top and bottom, so the label, and the box with it, grow by what the wrapped text
    // needs beyond it, up to the screen's height; a text higher still scrolls inside
    // the box, whose buttons stay at its bottom.
    const int margins = Px(kHeight) - Px(kMessageHeight);
    // The box is 151 pixels high and the label 67, which leaves 84 for margins.
    const int needed = message_->heightForWidth(Px(kMessageWidth));
    const int highest = std::max(Px(kHeight), ScreenHeight());
    // A text of 40 keeps the box at 151, and one of 100 gives 184. On a screen with 768 free, a
    // text of 900 would need 984 and is held at 768.
    const int boxHeight = std::min(std::max(Px(kHeight), needed + margins), highest);
    setFixedSize(Px(kWidth), boxHeight);
    // Must follow setFixedSize, because both the framed picture and the background label take the
    // box's size here.
    SetBackground(this, FramedPicture(SettingsPicture(folder, "message.bmp"), size()));
    area_ = new QScrollArea(this);
    area_->setObjectName(QStringLiteral("messageArea"));
    area_->setFrameShape(QFrame::NoFrame);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setAutoFillBackground(false);
    area_->viewport()->setAutoFillBackground(false);
    area_->setGeometry((width() - Px(kMessageWidth)) / 2, Px(300), Px(kMessageWidth),
                       boxHeight - margins);
    // True only when the screen limit cut the box short; otherwise the area is at least as high as
    // the text.
    if (needed > area_->height()) {
        // The scroll bar takes its width from the text's.
        const int textWidth = Px(kMessageWidth) - area_->verticalScrollBar()->sizeHint().width();
        // The narrower text may wrap into more lines, so its height is measured again.
        message_->resize(textWidth, message_->heightForWidth(textWidth));
        area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // In the box's greys, as its buttons are.
        QPalette bar = area_->verticalScrollBar()->palette();
        bar.setColor(QPalette::Window, QColor(30, 30, 30));
        bar.setColor(QPalette::Button, QColor(58, 58, 58));
        bar.setColor(QPalette::ButtonText, QColor(204, 204, 204));
        bar.setColor(QPalette::Light, QColor(90, 90, 90));
        bar.setColor(QPalette::Dark, QColor(20, 20, 20));
        area_->verticalScrollBar()->setPalette(bar);
    } else {
        // The label fills the area, so that paintEvent can centre a short text in it.
        message_->resize(Px(kMessageWidth), area_->height());
        area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // The scroll area takes ownership of the label and switches its background filling on, which
    // is why the next line has to come after this one.
    area_->setWidget(message_);
    message_->setAutoFillBackground(false);  // the picture shows through
    QPalette colours = message_->palette();
    colours.setColor(QPalette::WindowText, QColor(204, 204, 204));
    message_->setPalette(colours);

    // The text area ends 64 pixels above the box's bottom and the buttons start 37 above it, so
    // the gap is 27 pixels at any box height.
    const int top = height() - Px(kButtonHeight) - Px(180);
    auto makeButton = [&](int line, const char* name, int left) {
        auto* button = new LabelButton(codepage.Decode(captions.Line(line)), this);
        button->setObjectName(QString::fromLatin1(name));
        button->setFont(FormFont(11.25));
        button->setGeometry(left, top, Px(kButtonWidth), Px(kButtonHeight));
        return button;
    };
    const int margin = Px(240);
    // The three buttons are created whatever the set, so their accessors never return null after
    // construction; visibility is settled below. In the 250 pixel box they start at 16, 92 and
    // 168.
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
    // The dialog's result is the same for each button, so the answer travels in answer_ alone and
    // is stored before done ends exec.
    answer_ = answer;
    done(QDialog::Accepted);
}

int WindowMessageBox::Show(const std::string& text, const std::string& buttonSet,
                           launcher::Encoding encoding) {
    // exec runs its own event loop and returns when the dialog ends. If it returns without a
    // button pressed, the answer is still the initial kAnswerNoOrOk.
    MessageWindow window(folder_, text, buttonSet, encoding, owner_);
    window.exec();
    return window.Answer();
}

}  // namespace launcher_forms
