#pragma once
// The Login: the chosen profile's configuration files written from the templates
// under "settings", "user.txt", and the engine start.

#include "launcher/files.h"
#include "launcher/language.h"
#include "launcher/process.h"
#include "launcher/profiles.h"
#include "launcher/settings.h"

#include <string>
#include <vector>

namespace launcher {

// A file the Login writes: its path on disk and its bytes.
struct OutputFile {
    std::string path;
    std::string bytes;
};

// What a Login writes, computed in memory before anything is written; a problem text
// (a missing template or profile) instead when it cannot be done.
struct LoginPlan {
    std::vector<OutputFile> files;  // "user.txt", server, client, global, "autoexec.cfg"
    std::string problem;
};

// The words and values derived from the settings.
const char* DifficultyWord(int difficulty);
const char* EffectsWord(int effects);
const char* ScreenWidth(int resolution);
const char* ScreenHeight(int resolution);
const char* MouseFactor(int mouseSpeed);
const char* BitDepth(int depth32);

// The settings the Login uses for a profile: its "Settings.cfg" as the settings form
// reads it; without one, the template profile's; without that, the defaults.
Settings ProfileSettings(const ProgramFolder& folder, const std::string& profile);
// The path of the "keyboard.cfg" a profile's keys come from: its own; without one, the
// template profile's; without that, "".
std::string ProfileKeyFile(const ProgramFolder& folder, const std::string& profile);
// The key codes of that file; none without one.
std::vector<std::string> ProfileKeyCodes(const ProgramFolder& folder, const std::string& profile);
// The key codes of a "keyboard.cfg" found already (ProfileKeyFile); none for "" or a
// file that cannot be read.
std::vector<std::string> KeyCodesOf(const std::string& keyFile);

LoginPlan PlanLogin(const ProgramFolder& folder, const std::string& profile);
// Writes the plan's files; an empty text, or what could not be written.
std::string WriteLogin(const LoginPlan& plan);

// The Login button with a selected profile: plans, writes and starts the engine. True
// when the engine started (the launcher then ends); otherwise the reason was shown.
bool Login(const ProgramFolder& folder, const std::string& profile, ProcessRunner& runner,
           const LauncherPrograms& programs, MessageBox& messages);

}  // namespace launcher
