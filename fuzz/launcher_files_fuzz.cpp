// The launcher's files, read as the launcher reads them from a game folder. The
// first byte picks the form of the input:
//   0 to 6  one file, the rest its text: profile settings "Settings.cfg", key bindings
//           "keyboard.cfg", the key names "settings\keys.set", the language files
//           "settings\Buttons.lng", "settings\actions.lng" and "settings\Hints.lng",
//           and "user.txt"; the settings and key files are written back as the
//           settings form writes them;
//   7       the Login's files, the rest cut at NUL bytes: a profile's "Settings.cfg"
//           and "keyboard.cfg", then the templates under "settings" that those
//           settings choose (the server's, the client's effects and resolution, the
//           global effects and resolution, "autoexec_duskwold.cfg", "actions.set"),
//           those the input has no part for missing, planned as the Login plans
//           its files (nothing is written);
//   8       the profile folders, the rest cut at NUL bytes: "user.txt", then entries
//           of "Users", each a byte for its kind (a folder, a file, a link to a
//           folder, a link to nothing) and its name; the profile form loads them and
//           each name is tried as a new profile's.
// Every file and folder of an input is gone at its end.

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "launcher/files.h"
#include "launcher/language.h"
#include "launcher/login.h"
#include "launcher/profiles.h"
#include "launcher/settings.h"

namespace fs = std::filesystem;

namespace {

// Removes the files and folders of the run, at its end.
struct Remove {
    std::vector<std::string> paths;
    ~Remove() {
        std::error_code error;
        for (const std::string& path : paths)
            fs::remove_all(path, error);
    }
};

void OneFile(size_t which, std::string_view text) {
    static const char* const kFiles[] = {"Users/Anna/Settings.cfg",
                                         "Users/Anna/keyboard.cfg",
                                         "settings/keys.set",
                                         "settings/Buttons.lng",
                                         "settings/actions.lng",
                                         "settings/Hints.lng",
                                         "user.txt"};
    const std::string path = fuzz::WriteScratchFile(kFiles[which], text);
    const Remove remove{{path}};
    const launcher::ProgramFolder folder(fuzz::ScratchFolder());

    const std::optional<std::vector<std::string>> lines = launcher::ReadLines(path);
    if (!lines) return;
    switch (which) {
        case 0:
            (void)launcher::FormatSettingsFile(
                launcher::SettingsFromLines(launcher::ParseSettingsLines(*lines)));
            break;
        case 1:
        case 2: {
            const std::vector<std::string> codes = launcher::ParseKeyboardLines(*lines);
            launcher::KeyTable table(launcher::LoadActionNames(folder).actions,
                                     launcher::ParseKeyNames(*lines), codes);
            for (int row = 0; row < table.Rows(); ++row)
                (void)table.KeyNameOf(row);
            (void)launcher::FormatKeyboardFile(table.Codes(), table.Rows());
            break;
        }
        case 3: {
            const launcher::Captions captions = launcher::Captions::Load(folder);
            for (int number = 0; number <= launcher::caption::kLines + 1; ++number)
                (void)captions.Line(number);
            break;
        }
        case 4: {
            const launcher::ActionNames names = launcher::LoadActionNames(folder);
            (void)launcher::CodePageOf(names.characterSet);
            break;
        }
        case 5:
            (void)launcher::LoadHints(folder);
            break;
        default:
            (void)launcher::ProfileStore(folder).LastUser();
            break;
    }
}

void LoginFiles(const uint8_t* data, size_t size) {
    const auto parts = fuzz::SplitInput(data, size, '\0', 9);
    auto part = [&](size_t i) { return i < parts.size() ? parts[i] : std::string_view(); };
    // The templates' names as the settings choose them.
    const launcher::Settings settings = launcher::SettingsFromLines(
        launcher::ParseSettingsLines(launcher::SplitLines(std::string(part(0)))));
    const std::string fx = launcher::EffectsWord(settings.effects);
    const std::string width = launcher::ScreenWidth(settings.resolution);
    const std::string names[] = {
        "Users/Anna/Settings.cfg",
        "Users/Anna/keyboard.cfg",
        std::string("settings/_server_hxm_") + launcher::DifficultyWord(settings.difficulty) +
            ".txt",
        "settings/_client_hxm_fx_" + fx + (settings.music == 1 ? "_music" : "") + ".txt",
        "settings/_client_hxm_res_" + width + ".txt",
        "settings/_global_hxm_fx_" + fx + ".txt",
        "settings/_global_hxm_res_" + width + ".txt",
        "settings/autoexec_duskwold.cfg",
        "settings/actions.set"};
    // The profile's folder is there; a file the input has no part for is missing.
    std::error_code error;
    fs::create_directories(fuzz::ScratchFolder() + "/Users/Anna", error);
    Remove remove;
    for (size_t i = 0; i < std::size(names) && i < parts.size(); ++i)
        remove.paths.push_back(fuzz::WriteScratchFile(names[i], parts[i]));
    const launcher::LoginPlan plan =
        launcher::PlanLogin(launcher::ProgramFolder(fuzz::ScratchFolder()), "Anna");
    (void)plan;
}

class NoMessages final : public launcher::MessageBox {
public:
    int Show(const std::string&, const std::string&, launcher::Encoding) override { return 0; }
};

void ProfileFolders(const uint8_t* data, size_t size) {
    const auto parts = fuzz::SplitInput(data, size, '\0', 17);
    const std::string root = fuzz::ScratchFolder() + "/profiles";
    const Remove remove{{root}};
    fuzz::WriteScratchFile("profiles/user.txt", parts[0]);
    const fs::path users = fs::path(root) / "Users";
    std::error_code error;
    fs::create_directories(users, error);
    std::vector<std::string> names;
    for (size_t i = 1; i < parts.size(); ++i) {
        if (parts[i].empty()) continue;
        const std::string name(parts[i].substr(1));
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
            continue;
        names.push_back(name);
        const fs::path path = users / name;
        switch (static_cast<uint8_t>(parts[i][0]) % 4) {
            case 0:
                fs::create_directory(path, error);
                break;
            case 1:
                // A name the system refuses (too long) makes nothing.
                if (FILE* file = std::fopen(path.c_str(), "w")) std::fclose(file);
                break;
            case 2:
                fs::create_directory_symlink(root, path, error);
                break;
            default:
                fs::create_symlink(users / "nowhere", path, error);
                break;
        }
    }
    launcher::ProfileStore store{launcher::ProgramFolder(root)};
    NoMessages messages;
    launcher::ProfileForm form(store, messages, launcher::Captions::Load(store.Folder()));
    form.Load();
    (void)form.Selected();
    for (const std::string& name : names) {
        (void)store.Taken(name);
        (void)launcher::CheckProfileName(name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > fuzz::kMaxInputBytes || size < 1) return 0;
    const size_t form = data[0] % 9;
    if (form < 7)
        OneFile(form, {reinterpret_cast<const char*>(data + 1), size - 1});
    else if (form == 7)
        LoginFiles(data + 1, size - 1);
    else
        ProfileFolders(data + 1, size - 1);
    return 0;
}
