#pragma once
// What the launcher's windows share: sizes given in twips, texts in the character set
// of "settings\actions.lng", pictures from the "settings" folder, the look of label
// buttons, picture buttons with a normal and a lit picture, and a key preview that
// lets a form see key presses before its controls.

#include "launcher/files.h"

#include <QLabel>
#include <QObject>
#include <QPixmap>
#include <QString>

#include <functional>
#include <string>

class QTextCodec;
class QWidget;

namespace launcher_forms {

// Twips (1/1440 inch) as pixels at 96 dots an inch: 15 twips a pixel.
constexpr int Px(int twips) {
    return twips / 15;
}

// Texts of the language files as the forms show them: decoded from the code page of
// the fonts' character set.
class TextCodepage {
public:
    explicit TextCodepage(int characterSet);
    QString Decode(const std::string& bytes) const;

private:
    QTextCodec* codec_ = nullptr;
};

// A picture of the "settings" folder ("Login.bmp"); a null picture when missing.
QPixmap SettingsPicture(const launcher::ProgramFolder& folder, const char* name);

// The forms' font: Times New Roman, bold, at that point size.
QFont FormFont(double points);

// A text label that acts as a button: single border, dark grey with light grey
// centred text.
class LabelButton : public QLabel {
public:
    LabelButton(const QString& caption, QWidget* parent);
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A label that tells when the mouse comes onto it (captions with hints).
class HoverLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> onEnter;

protected:
    void enterEvent(QEvent* event) override;
};

// A picture that acts as a button: its normal or lit picture, a click, and the mouse
// coming onto it or leaving it.
class PictureButton : public QLabel {
public:
    PictureButton(QPixmap normal, QPixmap lit, QWidget* parent);
    void SetLit(bool lit);
    bool Lit() const { return lit_; }
    std::function<void()> onClick;
    std::function<void()> onEnter;
    std::function<void()> onLeave;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPixmap normal_;
    QPixmap lit_picture_;
    bool lit_ = false;
};

// Hands every key press and release in a form, whichever control has the focus, to
// the form first; the handler answers true when it took the key. A key it leaves may
// reach it again on its way from the control back to the form, so the handler does
// nothing for a key it does not take, or something it may repeat.
class KeyPreview : public QObject {
public:
    using Handler = std::function<bool(QKeyEvent* event, bool pressed)>;
    KeyPreview(QWidget* form, Handler handler);
    // Watches the form's controls made since (call after building the form).
    void WatchChildren();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* form_;
    Handler handler_;
};

// A picture stretched over a whole form, below its controls.
void SetBackground(QWidget* form, const QPixmap& picture);

}  // namespace launcher_forms
