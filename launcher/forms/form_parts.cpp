/*
 * Supplies the small widgets and helpers that the launcher's forms are built from. The label
 * widgets turn Qt's mouse events into callbacks that the owning form assigns, and an unset
 * callback is skipped. Texts pass from code page bytes to QString through a codec, and a picture
 * that cannot be loaded comes back null, so a form can still be built without it. SetBackground
 * needs the form's final size and KeyPreview::WatchChildren its finished controls, so a form calls
 * the first early and the second last.
 */
#include "launcher/forms/form_parts.h"

#include "launcher/language.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QTextCodec>
#include <QWidget>

namespace launcher_forms {

TextCodepage::TextCodepage(int characterSet)
    : codec_(QTextCodec::codecForName(launcher::CodePageOf(characterSet))) {
    // Qt returns null for a codec name it does not know. Should this second lookup fail too,
    // Decode falls back to Latin-1.
    if (codec_ == nullptr) codec_ = QTextCodec::codecForName("windows-1252");
}

QString TextCodepage::Decode(const std::string& bytes) const {
    if (codec_ == nullptr) return QString::fromLatin1(bytes.data(), static_cast<int>(bytes.size()));
    return codec_->toUnicode(bytes.data(), static_cast<int>(bytes.size()));
}

QPixmap SettingsPicture(const launcher::ProgramFolder& folder, const char* name) {
    const std::string path = folder.Path(std::string("settings\\") + name);
    QPixmap picture;
    if (!launcher::IsRegularFile(path) || !picture.load(QString::fromStdString(path)))
        return QPixmap();
    return picture;
}

QFont FormFont(double points) {
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

LabelButton::LabelButton(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(58, 58, 58));
    colours.setColor(QPalette::WindowText, QColor(204, 204, 204));
    setPalette(colours);
    setCursor(Qt::PointingHandCursor);
}

void LabelButton::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that was pressed even when the mouse has left it, so the
    // position is checked: on a label 66 pixels wide, a release at x = 70 is no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && onClick) onClick();
}

void HoverLabel::enterEvent(QEvent* event) {
    QLabel::enterEvent(event);
    if (onEnter) onEnter();
}

PictureButton::PictureButton(QPixmap normal, QPixmap lit, QWidget* parent)
    : QLabel(parent), normal_(std::move(normal)), lit_picture_(std::move(lit)) {
    setScaledContents(true);
    setPixmap(normal_);
    setCursor(Qt::PointingHandCursor);
}

void PictureButton::SetLit(bool lit) {
    lit_ = lit;
    // Scaled contents fit either picture to the same geometry, so a change of light never moves
    // the button.
    setPixmap(lit ? lit_picture_ : normal_);
}

void PictureButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && onClick) onClick();
}

void PictureButton::enterEvent(QEvent* event) {
    QLabel::enterEvent(event);
    if (onEnter) onEnter();
}

void PictureButton::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    if (onLeave) onLeave();
}

KeyPreview::KeyPreview(QWidget* form, Handler handler)
    : QObject(form), form_(form), handler_(std::move(handler)) {
    form_->installEventFilter(this);
}

void KeyPreview::WatchChildren() {
    // findChildren goes down through the whole tree, so controls inside a frame are watched as
    // well; a control made after this call is not.
    for (QWidget* child : form_->findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        // A key the handler takes stops here; one it leaves goes on to the control and
        // may come back through the form, so the handler sees it again and must leave
        // it again.
        if (handler_(static_cast<QKeyEvent*>(event), event->type() == QEvent::KeyPress))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

void SetBackground(QWidget* form, const QPixmap& picture) {
    auto* background = new QLabel(form);
    background->setObjectName(QStringLiteral("background"));
    background->setScaledContents(true);
    background->setPixmap(picture);
    // The size is taken once: a form resized later keeps a background of the old size.
    background->setGeometry(0, 0, form->width(), form->height());
    background->lower();
    // The label covers the whole form, so mouse events must pass through it; ProfileWindow puts
    // out its lit button when they arrive.
    background->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette colours = form->palette();
    // Black is what shows when the picture is null.
    colours.setColor(QPalette::Window, Qt::black);
    form->setPalette(colours);
    form->setAutoFillBackground(true);
}

}  // namespace launcher_forms
