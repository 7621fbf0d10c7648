#pragma once
// The settings form without its window: the profile's settings and key table as the
// form shows them, the switches, the slider, key capture, and OK's two files.

#include "launcher/files.h"
#include "launcher/language.h"
#include "launcher/settings.h"

#include <array>
#include <string>

namespace launcher {

// The slider's whole position for a dragged value: the nearest step in 1..9.
int SliderPosition(double value);

class SettingsForm {
public:
    // Loads the profile's "Settings.cfg" and "keyboard.cfg" (the template profile's
    // when the profile has none), the action names, key names, captions and hints.
    SettingsForm(ProgramFolder folder, std::string profile);

    Settings& Values() { return settings_; }
    const Settings& Values() const { return settings_; }
    KeyTable& Keys() { return keys_; }
    const Captions& CaptionLines() const { return captions_; }
    const std::array<std::string, kHints>& Hints() const { return hints_; }
    int CharacterSet() const { return characterSet_; }

    // A switch click: 0 becomes 1, anything else 0.
    static void Toggle(int& value) { value = value == 0 ? 1 : 0; }

    // Capture mode for a row: the new-key button or a click on the table.
    void BeginCapture(int row) { capture_.Begin(row); }
    bool Capturing() const { return capture_.Capturing(); }
    // A key press on the form; shows the key-in-use message when the key is taken.
    KeyCapture::Outcome KeyPressed(int virtualKey, const unsigned char (&state)[256],
                                   MessageBox& messages);

    // OK: writes "Settings.cfg" and "keyboard.cfg"; an empty text, or what failed.
    std::string Save() const;

private:
    SettingsForm(ProgramFolder folder, std::string profile, ActionNames names);

    ProgramFolder folder_;
    std::string profile_;
    Settings settings_;
    KeyTable keys_;
    KeyCapture capture_;
    Captions captions_;
    std::array<std::string, kHints> hints_;
    int characterSet_ = 0;
};

}  // namespace launcher
