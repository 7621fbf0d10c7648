/*
 * Turns a profile's settings and key codes into the game's configuration files, then starts the
 * engine. PlanLogin computes all the contents in memory and returns either the files or a problem
 * text; WriteLogin puts them on disk; Login runs plan, write and start in that order and shows the
 * first problem met. The templates of one plan are read through a single Templates object that
 * remembers the first missing file, so the texts are built straight through and checked once at
 * the end.
 */
#include "launcher/login.h"

#include <sys/stat.h>

namespace launcher {

namespace {

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// stat follows links, so a link to a folder counts as a folder here; a path that cannot be
// examined counts as none.
bool IsFolderOnDisk(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Reads the template files of a plan; records the first one missing.
class Templates {
public:
    // Keeps a reference, so the folder must outlive this object.
    explicit Templates(const ProgramFolder& folder) : folder_(folder) {}

    std::string Bytes(const std::string& relative) {
        std::optional<std::string> bytes = ReadFile(folder_.Path(relative));
        if (!bytes) {
            // Only the first missing name is kept. The empty text returned lets the caller go on
            // building; Missing() has to be asked before the result is used.
            if (missing_.empty()) missing_ = relative;
            return std::string();
        }
        return *bytes;
    }
    // The template's text with every line ended by CR LF.
    std::string Text(const std::string& relative) { return EndLinesWithCrLf(Bytes(relative)); }
    // The template's first `most` lines.
    std::vector<std::string> Lines(const std::string& relative, size_t most) {
        return SplitLines(Bytes(relative), most);
    }
    // Empty as long as each template read so far was found.
    const std::string& Missing() const { return missing_; }

private:
    const ProgramFolder& folder_;
    std::string missing_;
};

// The word a value indexes, or the fallback for a value outside the list.
template <size_t N>
const char* WordAt(int value, const char* const (&words)[N], const char* otherwise) {
    // The sign is tested before the cast, because a negative int would turn into a huge size_t. N
    // is taken from the list itself, so a longer list widens the accepted range.
    return value >= 0 && static_cast<size_t>(value) < N ? words[value] : otherwise;
}

// Appends the line and its CR LF.
void AddLine(std::string& text, const std::string& line) {
    text += line;
    text += "\r\n";
}

}  // namespace

// 0 gives "hard" and 1 "normal"; any other number, 2 and -1 alike, gives "easy".
const char* DifficultyWord(int difficulty) {
    return WordAt(difficulty, {"hard", "normal"}, "easy");
}

// The word becomes part of template file names: 1 gives "high" and so "_global_hxm_fx_high.txt". A
// new word here needs template files of that name.
const char* EffectsWord(int effects) {
    return WordAt(effects, {"highest", "high", "medium"}, "low");
}

// Indexed by the same number as ScreenHeight, so the two lists must stay in step: 1 gives 1024 and
// 768, and a number outside 0 to 2 gives 800 and 600.
const char* ScreenWidth(int resolution) {
    return WordAt(resolution, {"800", "1024", "1280"}, "800");
}

const char* ScreenHeight(int resolution) {
    return WordAt(resolution, {"600", "768", "1024"}, "600");
}

// 0 shares its factor with the numbers outside the list, 0.050000; from 1 to 8 the factor rises
// from 0.005000 to 0.040000.
const char* MouseFactor(int mouseSpeed) {
    return WordAt(mouseSpeed,
                  {"0.050000", "0.005000", "0.006500", "0.007000", "0.008500", "0.010000",
                   "0.020000", "0.030000", "0.040000"},
                  "0.050000");
}

const char* BitDepth(int depth32) {
    return depth32 == 0 ? "16" : "32";
}

// The first "Settings.cfg" that can be read supplies all the settings; values of the profile and
// of the template are not mixed.
Settings ProfileSettings(const ProgramFolder& folder, const std::string& profile) {
    for (const std::string& owner : {profile, std::string(kTemplateProfile)}) {
        const std::optional<std::vector<std::string>> lines =
            ReadLines(folder.Path("Users\\" + owner + "\\Settings.cfg"), kSettingsLines);
        if (lines) return SettingsFromLines(ParseSettingsLines(*lines));
    }
    return Settings();
}

std::string ProfileKeyFile(const ProgramFolder& folder, const std::string& profile) {
    for (const std::string& owner : {profile, std::string(kTemplateProfile)}) {
        const std::string path = folder.Path("Users\\" + owner + "\\keyboard.cfg");
        if (IsRegularFile(path)) return path;
    }
    return std::string();
}

std::vector<std::string> ProfileKeyCodes(const ProgramFolder& folder, const std::string& profile) {
    return KeyCodesOf(ProfileKeyFile(folder, profile));
}

// An unreadable file is parsed as one with no lines, so callers need no error case of their own.
std::vector<std::string> KeyCodesOf(const std::string& keyFile) {
    if (keyFile.empty()) return {};
    return ParseKeyboardLines(ReadLines(keyFile).value_or(std::vector<std::string>()));
}

LoginPlan PlanLogin(const ProgramFolder& folder, const std::string& profile) {
    LoginPlan plan;
    // The empty name is tested by itself because "Users\" alone would point at the folder that
    // holds the profiles.
    if (profile.empty() || !IsFolderOnDisk(folder.Path("Users\\" + profile))) {
        plan.problem = "The profile folder \"Users\\" + profile + "\" is missing.";
        return plan;
    }
    // The game plays in the folder of the name it reads back from "user.txt": a
    // folder it would not play in is not logged into (the game would play and save
    // on another profile, or on none). Past this the game reads the name as it is.
    plan.problem = UnplayableProblem(profile);
    if (!plan.problem.empty()) return plan;
    const std::string profileFolder = "Users\\" + profile;
    // A game that runs on the profile reads and writes its files: nothing is
    // written under it, and no second game starts.
    plan.problem = InPlayProblem(folder, profile);
    if (!plan.problem.empty()) return plan;
    const Settings settings = ProfileSettings(folder, profile);
    const std::vector<std::string> codes = ProfileKeyCodes(folder, profile);
    const std::string fx = EffectsWord(settings.effects);
    const std::string width = ScreenWidth(settings.resolution);

    Templates templates(folder);
    // The server template is passed on byte for byte, while the client and global texts are joined
    // from parts and get CR LF line ends.
    const std::string server = templates.Bytes(std::string("Settings\\_server_hxm_") +
                                               DifficultyWord(settings.difficulty) + ".txt");

    // Effects 1 with music 1 reads "_client_hxm_fx_high_music.txt"; any music value other than 1
    // leaves "_music" out.
    std::string client = templates.Text("Settings\\_client_hxm_fx_" + fx +
                                        (settings.music == 1 ? "_music" : "") + ".txt");
    AddLine(client, std::string("  ATOM            MouseInvert                       = ") +
                        (settings.invertMouse == 1 ? "ON" : "OFF"));
    AddLine(client, std::string("  ATOM            GraphicSheet                      = ") +
                        (settings.graphicSheet == 1 ? "ON" : "OFF"));
    client += templates.Text("Settings\\_client_hxm_res_" + width + ".txt");

    std::string global = templates.Text("Settings\\_global_hxm_fx_" + fx + ".txt");
    global += templates.Text("Settings\\_global_hxm_res_" + width + ".txt");

    std::string autoexec = templates.Text("settings\\autoexec_duskwold.cfg");
    const std::string factor = MouseFactor(settings.mouseSpeed);
    // Both axes get the same factor; mouse speed 3 gives: scale "##mouse" "##x-axis" 0.007000.
    AddLine(autoexec, "scale " + Quoted("##mouse") + " " + Quoted("##x-axis") + " " + factor);
    AddLine(autoexec, "scale " + Quoted("##mouse") + " " + Quoted("##y-axis") + " " + factor);
    // Appends one quoted pair to autoexec, such as "screenwidth" "1024".
    auto setting = [&](const char* name, const std::string& value) {
        AddLine(autoexec, Quoted(name) + " " + Quoted(value));
    };
    setting("LightMap", std::to_string(settings.lightMap));
    setting("DetailTextures", std::to_string(settings.detailTextures));
    setting("32BitTextures", std::to_string(settings.textures32));
    setting("ModelShadow_Proj_Enable", std::to_string(settings.modelShadow));
    setting("bitdepth", BitDepth(settings.depth32));
    setting("screenwidth", width);
    setting("screenheight", ScreenHeight(settings.resolution));
    // Only the actions that have a key code can be bound.
    const std::vector<std::string> actions = templates.Lines("settings\\actions.set", codes.size());
    for (size_t i = 0; i < actions.size(); ++i) {
        // An action without a valid scan code is left unbound.
        const std::optional<int> code = ScanCodeOf(codes[i]);
        if (!code) continue;
        // Scan code 30 and an action "Jump" would give: rangebind "##keyboard" "##30" 0.000000
        // 0.000000 "Jump".
        AddLine(autoexec, "rangebind " + Quoted("##keyboard") + " " +
                              Quoted("##" + std::to_string(*code)) + " 0.000000 0.000000 " +
                              Quoted(actions[i]));
    }

    // Must come after the last template read. The file list is still empty here, so a plan with a
    // problem carries nothing to write.
    if (!templates.Missing().empty()) {
        plan.problem = "The file \"" + templates.Missing() + "\" is missing.";
        return plan;
    }
    plan.files.push_back({folder.Path("user.txt"), profile + "\r\n"});
    plan.files.push_back({folder.Path(profileFolder + "\\server.hxm"), server});
    plan.files.push_back({folder.Path(profileFolder + "\\client.hxm"), client});
    plan.files.push_back({folder.Path(profileFolder + "\\global.hxm"), global});
    plan.files.push_back({folder.Path("autoexec.cfg"), autoexec});
    return plan;
}

// Writes in the plan's order and stops at the first failure; files written before it stay on disk.
std::string WriteLogin(const LoginPlan& plan) {
    for (const OutputFile& file : plan.files) {
        std::string reason;
        if (!WriteFile(file.path, file.bytes, &reason))
            return "The file \"" + file.path + "\" could not be written (" + reason + ").";
    }
    return std::string();
}

bool Login(const ProgramFolder& folder, const std::string& profile, ProcessRunner& runner,
           const LauncherPrograms& programs, MessageBox& messages) {
    const LoginPlan plan = PlanLogin(folder, profile);
    std::string problem = plan.problem;
    // Each step runs only while the problem is empty, so the engine does not start after a failed
    // plan or write.
    if (problem.empty()) problem = WriteLogin(plan);
    if (problem.empty() && !StartEngine(runner, programs, folder))
        problem = "The engine \"" + programs.engine + "\" could not be started.";
    if (problem.empty()) return true;
    // The text may hold profile names and paths from the file system, hence the system encoding;
    // "0" shows OK alone.
    messages.Show(problem, "0", Encoding::kSystem);
    return false;
}

}  // namespace launcher
