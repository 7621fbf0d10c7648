// The launcher's files, read as the launcher reads them from a game folder: the
// first byte picks the file (profile settings "Settings.cfg", key bindings
// "keyboard.cfg", the key names "settings\keys.set", the language files
// "settings\Buttons.lng", "settings\actions.lng" and "settings\Hints.lng", and
// "user.txt"); the rest is its text. The settings and key files are written back as
// the settings form writes them.

#include <cstdio>

#include "fuzz/fuzz_support.h"
#include "launcher/files.h"
#include "launcher/language.h"
#include "launcher/profiles.h"
#include "launcher/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > fuzz::kMaxInputBytes || size < 1) return 0;
    static const char* const kFiles[] = {"Users/Anna/Settings.cfg",
                                         "Users/Anna/keyboard.cfg",
                                         "settings/keys.set",
                                         "settings/Buttons.lng",
                                         "settings/actions.lng",
                                         "settings/Hints.lng",
                                         "user.txt"};
    const size_t which = data[0] % (sizeof kFiles / sizeof kFiles[0]);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string path = fuzz::WriteScratchFile(kFiles[which], text);
    // The one file of this run, gone at its end.
    struct Remove {
        const std::string& path;
        ~Remove() { std::remove(path.c_str()); }
    } remove{path};
    const launcher::ProgramFolder folder(fuzz::ScratchFolder());

    const std::optional<std::vector<std::string>> lines = launcher::ReadLines(path);
    if (!lines) return 0;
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
    return 0;
}
