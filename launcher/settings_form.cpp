/*
 * Loads a profile's settings and key table into one object, passes key presses to the capture
 * logic, and writes both files back on Save. Edits stay in memory until then, and KeyPressed adds
 * only the message for a key in use.
 */
#include "launcher/settings_form.h"

#include "launcher/login.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace launcher {

namespace {

std::array<std::string, 256> KeyNamesOf(const ProgramFolder& folder) {
    const std::optional<std::vector<std::string>> lines =
        ReadLines(folder.Path("settings\\keys.set"));
    // Without a readable file the names are all empty and the form still loads.
    return ParseKeyNames(lines ? *lines : std::vector<std::string>());
}

}  // namespace

int SliderPosition(double value) {
    // std::clamp would let a NaN through to lround; infinities also land on the middle step.
    if (!std::isfinite(value)) return 5;
    // Clamping first keeps the rounding in range: 6.5 becomes 7, 0.2 becomes 1.
    return static_cast<int>(std::lround(std::clamp(value, 1.0, 9.0)));
}

// The folder is copied, not moved, because LoadActionNames reads it in the same argument list.
SettingsForm::SettingsForm(ProgramFolder folder, std::string profile)
    : SettingsForm(folder, std::move(profile), LoadActionNames(folder)) {}

// The later initialisers read folder_ and profile_, so those two must stay declared first in the
// class.
SettingsForm::SettingsForm(ProgramFolder folder, std::string profile, ActionNames names)
    : folder_(std::move(folder)),
      profile_(std::move(profile)),
      settings_(ProfileSettings(folder_, profile_)),
      keys_(std::move(names.actions), KeyNamesOf(folder_), ProfileKeyCodes(folder_, profile_)),
      captions_(Captions::Load(folder_)),
      hints_(LoadHints(folder_)),
      characterSet_(names.characterSet) {
    // The slider has no position outside 1..9.
    settings_.mouseSpeed = std::clamp(settings_.mouseSpeed, 1, 9);
}

KeyCapture::Outcome SettingsForm::KeyPressed(int virtualKey, const unsigned char (&state)[256],
                                             MessageBox& messages) {
    const KeyCapture::Outcome outcome = capture_.KeyPressed(virtualKey, state, keys_);
    if (outcome == KeyCapture::Outcome::kKeyInUse)
        messages.Show(captions_.Line(caption::kKeyInUse), "0", Encoding::kCodePage);
    return outcome;
}

std::string SettingsForm::Save() const {
    const std::string base = "Users\\" + profile_ + "\\";
    const std::string settingsPath = folder_.Path(base + "Settings.cfg");
    const std::string keyboardPath = folder_.Path(base + "keyboard.cfg");
    std::string reason;
    // A failure here returns before the key file is touched; if only the second write fails, the
    // new settings are already on disk.
    if (!WriteFile(settingsPath, FormatSettingsFile(settings_), &reason))
        return "The file \"" + settingsPath + "\" could not be written (" + reason + ").";
    if (!WriteFile(keyboardPath, FormatKeyboardFile(keys_.Codes(), keys_.Rows()), &reason))
        return "The file \"" + keyboardPath + "\" could not be written (" + reason + ").";
    return std::string();
}

}  // namespace launcher
