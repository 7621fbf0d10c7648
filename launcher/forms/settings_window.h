#pragma once
// The settings form: difficulty and effects radios, the resolution list, eight
// switches, the mouse slider, hints under the mouse, and the key table whose rows take
// a key by pressing it. OK writes the profile's "Settings.cfg" and "keyboard.cfg";
// Cancel and Escape write nothing.

#include "launcher/forms/form_parts.h"
#include "launcher/settings_form.h"

#include <QDialog>

#include <array>
#include <set>

class QComboBox;
class QSlider;
class QTableWidget;

namespace launcher_forms {

class SettingsWindow : public QDialog {
public:
    SettingsWindow(launcher::ProgramFolder folder, const std::string& profile,
                   launcher::MessageBox& messages, QWidget* owner);

    launcher::SettingsForm& Form() { return form_; }

    static constexpr int kSwitches = 8;
    PictureButton* DifficultyRadio(int index) const { return difficulty_[index]; }
    PictureButton* EffectsRadio(int index) const { return effects_[index]; }
    PictureButton* Switch(int index) const { return switches_[index].picture; }
    HoverLabel* SwitchCaption(int index) const { return switches_[index].caption; }
    // The value a switch stands for.
    int SwitchValue(int index) const;
    QComboBox* Resolution() const { return resolution_; }
    QSlider* MouseSlider() const { return mouse_; }
    QTableWidget* KeyTable() const { return keys_; }
    QLabel* HintLabel() const { return hints_; }
    LabelButton* NewKeyButton() const { return newKey_; }
    LabelButton* OkButton() const { return ok_; }
    LabelButton* CancelButton() const { return cancel_; }

protected:
    // Forgets the held keys when the window loses the focus: their releases go to
    // another window.
    bool event(QEvent* event) override;

private:
    struct SwitchParts {
        PictureButton* picture = nullptr;
        HoverLabel* caption = nullptr;
    };

    void Build(const launcher::ProgramFolder& folder);
    // The form's parts, each built in place.
    void BuildRadios();
    void BuildResolution();
    void BuildMouseSlider();
    void BuildSwitches();
    void BuildHints();
    void BuildKeyTable();
    void BuildButtons();
    // A caption from the form's caption lines that shows hint `hint` under the
    // mouse (-1: none).
    HoverLabel* AddCaption(int line, const char* name, QRect where, int hint);
    // A check picture, dark until lit.
    PictureButton* AddPicture(const QString& name, QRect where);
    // A button captioned with caption line `line`.
    LabelButton* AddButton(int line, const char* name, QRect where);
    void ShowRadio(std::array<PictureButton*, 4>& group, int count, int chosen);
    void ShowSwitch(int index);
    void ShowKeyRow(int row);
    void Ok();
    bool KeyEvent(QKeyEvent* event, bool pressed);

    launcher::SettingsForm form_;
    launcher::MessageBox& messages_;
    const TextCodepage codepage_;
    QPixmap off_;
    QPixmap on_;
    std::array<PictureButton*, 4> difficulty_{};
    std::array<PictureButton*, 4> effects_{};
    std::array<SwitchParts, kSwitches> switches_{};
    QComboBox* resolution_ = nullptr;
    QSlider* mouse_ = nullptr;
    QTableWidget* keys_ = nullptr;
    QLabel* hints_ = nullptr;
    LabelButton* newKey_ = nullptr;
    LabelButton* ok_ = nullptr;
    LabelButton* cancel_ = nullptr;
    QLabel* keyNumber_ = nullptr;
    // The scan codes of the keys held down now.
    std::set<int> pressed_;
};

// The scan code of a key event: from the window system's key code, or 1 for Escape
// when the event carries none.
int ScanCodeOfKeyEvent(const QKeyEvent& event);

}  // namespace launcher_forms
