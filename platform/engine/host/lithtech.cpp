// The stand-in engine host: loads the game module, hands over the engine and runs the
// game with one client.
//
//   lithtech [-rez DIR]... [-windowtitle TITLE] [--module PATH] [--list-classes]
//            [--new-game] [--frames N] [--frame-time S] [--client script|console]
//            [--hold-on-failure] [--help | -h]
//
// -rez adds a resource root (later roots win); -windowtitle names the terminal window
// the console opens when the host has no terminal; --module loads the module from PATH
// instead of "Object.lto" beside the program (a bare file name is a file in the current
// folder); --list-classes prints the number of engine classes the module hands over
// and their names in its order, one a line, and ends; --help prints the usage.
// --new-game starts a new game on the profile: holding the profile's lock (as the
// game holds it), the host moves the profile's "Save" folder aside, to a folder
// beside it named by the time ("Save.2024-05-01_14-03-59"), makes an empty "Save",
// says where the saves went, and starts the game, handing it the lock still held (no
// other game can take the profile in between); a profile that another game holds is
// left as it is (exit status 1).
//
// Otherwise the host runs the game as the engine would: the shell's
// OnServerInitialized, one client connected (OnAddClient; it enters each world the
// game starts), --frames N frames of S seconds (default 0.05 s, 20 frames a second)
// with the client answering the session, then the client: with --client script the
// headless script client on standard input and output (it prints what it receives
// during the --frames too; without a client the host answers quietly and ends), with
// --client console the terminal console (platform/client/console_client.h), which
// runs the game in real time until the player quits. A command line with neither a
// client nor --frames (the launcher's) plays the game in the console too. The console
// runs in the host's terminal when standard input and output are one (unless the
// launcher's command line came from a program that did not make the host a job of
// its own, and there is a display); otherwise, with a display (DISPLAY), the host runs
// itself in an xterm titled by -windowtitle and waits for it; the run in the window
// holds on a failure (--hold-on-failure: the reason stays on it until a key is
// pressed, as the window closes when the host ends). Console lines of the
// engine go to standard error as "console: TEXT" (with the console client: on its
// status line, and to standard error once it ends).
//
// The module reads its files ("user.txt", the user's folders) from the current
// folder: run the host in the game folder.
//
// Exit status: 0 on success; 1 when the module cannot be used (cannot be loaded,
// lacks an export, has another version than this host, hands over no classes or no
// server shell), when a resource root is not a folder, when the current folder holds no game (no
// "global.hxm" in it or in a user's folder under "Users"), when the game does not start (the server
// shell's start fails; the game's console line says why), when a line of the script failed or a
// save or a load of the game failed without the console (a new game's first autosave too, however
// soon the run ends), or the console's save at its end failed (the game's console line says why),
// when --new-game finds the profile in play or cannot move its saves aside, or when the console has
// neither a terminal nor a display or its xterm cannot start; 128 + the signal when a signal ended
// the console (also when its save at the end failed); 2 for a bad command line.

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "database/storage_folder.h"
#include "database/storage_paths.h"
#include "database/storage_user.h"
#include "platform/client/console_client.h"
#include "platform/client/engine_client_host.h"
#include "platform/client/script_client.h"
#include "platform/engine/engine.h"
#include "platform/engine/module_library.h"
#include "platform/win/files.h"
#include "platform/win/profile_lock.h"

extern char** environ;

namespace {

constexpr const char* kUsage =
    "usage: lithtech [-rez DIR]... [-windowtitle TITLE] [--module PATH] [--list-classes] "
    "[--new-game]\n"
    "                [--frames N] [--frame-time S] [--client script|console] [--hold-on-failure]"
    " [--help | -h]\n"
    "\n"
    "  -rez DIR           add a folder of game resources (later folders win)\n"
    "  -windowtitle TITLE the title of the console's terminal window (default LithTech)\n"
    "  --module PATH      the game module (default: Object.lto beside this program;\n"
    "                     a bare file name is a file in the current folder)\n"
    "  --list-classes     print the module's engine classes and end\n"
    "  --frames N         run N frames first, the client answering (0 to 100000000)\n"
    "  --frame-time S     seconds per frame, above 0 and at most 10 (default 0.05)\n"
    "  --client script    then play commands from standard input (platform/client/README.md)\n"
    "  --client console   then play the game in the terminal, in real time\n"
    "                     (the default without --client and --frames; without a\n"
    "                     terminal it opens an xterm on the display)\n"
    "  --new-game         a new game: the profile's saves (its Save folder) are moved\n"
    "                     aside to Save.DATE_TIME beside it first, never while\n"
    "                     another game holds the profile\n"
    "  --hold-on-failure  when the host fails, keep its reason on the terminal until a\n"
    "                     key is pressed (the console's window is run so)\n"
    "  --help, -h         print this and end\n"
    "\n"
    "Run it in the game folder. Exit status: 0 on success, 1 when the module cannot\n"
    "be used, the folder holds no game, the game does not start, a script line failed,\n"
    "a save or a load failed without the console, --new-game found the profile in play\n"
    "or could not move its saves, or the console has no terminal and no display or its\n"
    "xterm cannot start, 128 + the signal that ended the console (also when its save\n"
    "at the end failed), 2 for a bad command line.\n";

constexpr float kDefaultFrameTime = 0.05f;
// Longest frame the host accepts; the game cuts frames to 0.1 s anyway.
constexpr float kMaxFrameTime = 10.0f;
constexpr long long kMaxFrames = 100000000;

struct Options {
    std::vector<std::string> roots;
    std::string windowTitle = "LithTech";
    std::string module;
    bool listClasses = false;
    long long frames = 0;
    float frameTime = kDefaultFrameTime;
    enum class Client { kNone, kScript, kConsole };
    Client client = Client::kNone;
    bool framesGiven = false;
    bool newGame = false;
    bool holdOnFailure = false;
    bool help = false;
};

std::filesystem::path ProgramFolder(const char* argv0) {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) self = std::filesystem::absolute(argv0, error);
    return self.parent_path();
}

bool ParseCount(const std::string& text, long long* out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < 0 || value > kMaxFrames) return false;
    *out = value;
    return true;
}

bool ParseSeconds(const std::string& text, float* out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    float value = std::strtof(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(value) || value <= 0.0f ||
        value > kMaxFrameTime) {
        return false;
    }
    *out = value;
    return true;
}

// False (with the reason printed) for a bad command line.
bool ParseOptions(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "lithtech: option '%s' needs a value\n", option.c_str());
                return false;
            }
            *out = argv[++i];
            return true;
        };
        auto bad = [&](const std::string& text, const char* expected) {
            std::fprintf(stderr, "lithtech: option '%s' needs %s, not '%s'\n", option.c_str(),
                         expected, text.c_str());
            return false;
        };
        std::string text;
        if (option == "--help" || option == "-h") {
            options->help = true;
        } else if (option == "-rez") {
            if (!value(&text)) return false;
            options->roots.push_back(text);
        } else if (option == "-windowtitle") {
            if (!value(&options->windowTitle)) return false;
        } else if (option == "--module") {
            if (!value(&options->module)) return false;
        } else if (option == "--list-classes") {
            options->listClasses = true;
        } else if (option == "--new-game") {
            options->newGame = true;
        } else if (option == "--hold-on-failure") {
            options->holdOnFailure = true;
        } else if (option == "--frames") {
            if (!value(&text)) return false;
            if (!ParseCount(text, &options->frames)) return bad(text, "a count of 0 to 100000000");
            options->framesGiven = true;
        } else if (option == "--frame-time") {
            if (!value(&text)) return false;
            if (!ParseSeconds(text, &options->frameTime)) {
                return bad(text, "seconds above 0 and at most 10");
            }
        } else if (option == "--client") {
            if (!value(&text)) return false;
            if (text == "script") {
                options->client = Options::Client::kScript;
            } else if (text == "console") {
                options->client = Options::Client::kConsole;
            } else {
                return bad(text, "the client 'script' or 'console'");
            }
        } else {
            std::fprintf(stderr,
                         "lithtech: unknown option '%s' (lithtech --help shows the usage)\n",
                         option.c_str());
            return false;
        }
    }
    return true;
}

void ListClasses(const platform::engine::Engine& engine) {
    std::printf("%zu\n", engine.Classes().size());
    for (const ClassDef* engineClass : engine.Classes()) {
        std::printf("%s\n", engineClass != nullptr && engineClass->name != nullptr
                                ? engineClass->name
                                : "(null)");
    }
}

// Whether the path names something on disk, its components matched without regard
// to case as the module's own file look-ups match them.
bool ExistsIgnoringCase(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(platform::win::ResolvePathCase(path.string().c_str()), error);
}

// Whether the folder holds a game the module can start: its sources list
// "global.hxm", in the folder itself or in a user's folder under "Users".
bool HoldsGame(const std::filesystem::path& folder) {
    if (ExistsIgnoringCase(folder / "global.hxm")) return true;
    const std::filesystem::path users =
        platform::win::ResolvePathCase((folder / "Users").string().c_str());
    std::error_code error;
    if (!std::filesystem::is_directory(users, error)) return false;
    for (const auto& user : std::filesystem::directory_iterator(users, error)) {
        if (user.is_directory(error) && ExistsIgnoringCase(user.path() / "global.hxm")) {
            return true;
        }
    }
    return false;
}

// The folder of the profile the game plays on, found as the game finds it: the
// user "user.txt" names (else the system's user, else "_default"), whose folder
// "Users/<user>" holds the profile when both folders list; otherwise the game folder
// itself (""), whose "Save" the game then uses.
std::string ProfileFolderOfTheGame() {
    SharedString user = ReadUserName();
    if (user.IsEmpty()) user = "_default";
    const SharedString folder = JoinPath(SharedString("Users"), user.CStr());
    FolderListing probe;
    return probe.List("Users") && probe.List(folder.CStr()) ? std::string(folder.CStr())
                                                            : std::string();
}

// A new game on the profile of the game folder: with the profile's lock held, so that
// no game plays on it meanwhile, its "Save" (whatever stands there) is renamed to
// "Save.DATE_TIME" beside it (a count added should that be taken), and an empty
// "Save" is made. The lock is then handed over to the game this host starts, which
// takes it as it is held (ProfileLock::HandOver): no other game can take the profile
// between the move and the game, and should the game not take it, it is held until
// the host ends. `said` gets the line that says where the saves went (printed on standard error
// when the empty "Save" cannot be made; otherwise the game says it, see RunGame);
// false, with the reason printed and nothing moved, when another game holds the
// profile or the rename fails.
bool MoveSavesAside(std::string* said) {
    const std::string profile = ProfileFolderOfTheGame();
    const std::string shown = profile.empty() ? "the game folder" : "'" + profile + "'";
    platform::win::ProfileLock lock;
    std::string error;
    if (!lock.Acquire(profile, &error)) {
        std::fprintf(stderr, "lithtech: no new game: %s; the saves stay as they are\n",
                     error.c_str());
        return false;
    }
    const std::string save =
        platform::win::ResolvePathCase(JoinPath(SharedString(profile.c_str()), "Save").CStr());
    struct stat info {};
    if (lstat(save.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            std::fprintf(stderr, "lithtech: no new game: %s: %s; the saves stay as they are\n",
                         save.c_str(), std::strerror(errno));
            return false;
        }
        *said = "a new game on " + shown + " (it had no saves)";
    } else {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        char stamp[32] = "";
        if (localtime_r(&now, &local) != nullptr)
            std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
        std::string aside = save + "." + stamp;
        // Nothing is renamed over: while the lock is held no game makes a folder here.
        for (int count = 2; lstat(aside.c_str(), &info) == 0 || errno != ENOENT; ++count) {
            if (count > 1000) {
                std::fprintf(stderr, "lithtech: no new game: no free name beside %s\n",
                             save.c_str());
                return false;
            }
            aside = save + "." + stamp + "-" + std::to_string(count);
        }
        if (std::rename(save.c_str(), aside.c_str()) != 0) {
            std::fprintf(stderr,
                         "lithtech: no new game: %s cannot be moved aside: %s; the saves stay "
                         "as they are\n",
                         save.c_str(), std::strerror(errno));
            return false;
        }
        *said = "a new game on " + shown + ": its saves before it are in " + aside;
    }
    if (mkdir(save.c_str(), 0755) != 0) {
        std::fprintf(stderr, "lithtech: %s\nlithtech: no new game: %s cannot be made: %s\n",
                     said->c_str(), save.c_str(), std::strerror(errno));
        return false;
    }
    lock.HandOver();
    return true;
}

// The module's path as dlopen takes it: a bare file name would make dlopen search the
// library path, so it names the file in the current folder.
std::string ModulePath(const std::string& path) {
    return path.find('/') == std::string::npos ? "./" + path : path;
}

// The game with one client, as the engine runs it; answers the number of script lines
// that failed or the console's exit status, or -1 when the game did not start.
// `failedSaves` and `failedLoads` get the numbers of saves and loads the game said
// failed while the script client (or the quiet one of --frames) ran. A `note` (when there is one)
// goes to standard error as the game starts; the console holds it on its status line until the
// player's first key and prints it when it ends.
int RunGame(platform::engine::Engine& engine, const Options& options, int* failedSaves,
            int* failedLoads, const std::string& note) {
    *failedSaves = 0;
    *failedLoads = 0;
    platform::engine::Server& server = engine.GetServer();
    const bool console = options.client == Options::Client::kConsole;
    platform::client::ConsoleClient* consoleClient = nullptr;
    server.SetConsoleListener([&](const std::string& line) {
        if (consoleClient != nullptr) {
            consoleClient->Note("console: " + line);
        } else {
            std::fprintf(stderr, "console: %s\n", line.c_str());
        }
    });

    // World entries before the client's host exists are handed to it when it starts.
    platform::client::EngineClientHost* clientHost = nullptr;
    int earlyEntries = 0;
    server.SetWorldEntryListener([&](EngineClient) {
        if (clientHost != nullptr) {
            clientHost->NoteWorldEntered();
        } else {
            ++earlyEntries;
        }
    });

    if (!console && !note.empty()) std::fprintf(stderr, "lithtech: %s\n", note.c_str());
    if (engine.InitializeServer() != 0) {
        if (console && !note.empty()) std::fprintf(stderr, "lithtech: %s\n", note.c_str());
        // The game said why on the console.
        std::fprintf(stderr, "lithtech: the game did not start\n");
        engine.TerminateServer();
        server.SetWorldEntryListener({});
        server.SetConsoleListener({});
        return -1;
    }
    const EngineClient client = engine.ConnectClient();
    int failed = 0;
    {
        platform::client::EngineClientHost host(engine, client, options.frameTime);
        clientHost = &host;
        for (; earlyEntries > 0; --earlyEntries)
            host.NoteWorldEntered();
        // Without the script client, what arrives is answered but not printed.
        std::ostream quiet(nullptr);
        const bool script = options.client == Options::Client::kScript;
        platform::client::ScriptClient scriptClient(host, script ? std::cout : quiet);
        scriptClient.Flush();
        scriptClient.RunFrames(options.frames);
        if (script) failed = scriptClient.Run(std::cin);
        *failedSaves = scriptClient.FailedSaves();
        *failedLoads = scriptClient.FailedLoads();
        if (console) {
            platform::client::ConsoleClient player(host, {options.frameTime});
            consoleClient = &player;
            // Held on the status line until a key: the game's first notices would
            // replace it at once.
            if (!note.empty()) player.Hold("lithtech: " + note);
            failed = player.Run();
            consoleClient = nullptr;
        }
        std::cout.flush();
        clientHost = nullptr;
    }

    engine.DisconnectClient(client);
    engine.TerminateServer();
    server.SetWorldEntryListener({});
    server.SetConsoleListener({});
    return failed;
}

// The xterm the console runs in; a signal that ends the host ends it too.
volatile sig_atomic_t g_windowProcess = 0;

void ForwardSignal(int signal) {
    if (g_windowProcess > 0) kill(static_cast<pid_t>(g_windowProcess), signal);
}

// Whether there is a display for the console's window.
bool HasDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

bool LocaleIsUtf8() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        const std::string text = value;
        return text.find("UTF-8") != std::string::npos || text.find("utf8") != std::string::npos;
    }
    return false;
}

// Runs this host again with the console client in an xterm on the display, titled
// by -windowtitle, and waits for it; answers the exit status.
int RunInTerminalWindow(int argc, char** argv, const Options& options) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    std::vector<std::string> words = {"xterm",
                                      "-T",
                                      options.windowTitle,
                                      "-n",
                                      options.windowTitle,
                                      "-geometry",
                                      "121x54",
                                      "-bg",
                                      "black",
                                      "-fg",
                                      "white",
                                      "-tn",
                                      "xterm-256color",
                                      "-e",
                                      error ? std::string(argv[0]) : self.string()};
    for (int i = 1; i < argc; ++i)
        words.push_back(argv[i]);
    if (options.client != Options::Client::kConsole) {
        words.push_back("--client");
        words.push_back("console");
    }
    // The window closes when its host ends: a failure's reason stays until a key.
    if (!options.holdOnFailure) words.push_back("--hold-on-failure");
    std::vector<char*> arguments;
    for (std::string& word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    // The console draws UTF-8; the window follows the locale it is started in.
    if (!LocaleIsUtf8()) setenv("LC_ALL", "C.UTF-8", 1);

    struct sigaction forward {};
    forward.sa_handler = ForwardSignal;
    sigemptyset(&forward.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &forward, nullptr);
    pid_t id = 0;
    const int result = posix_spawnp(&id, "xterm", nullptr, nullptr, arguments.data(), environ);
    if (result != 0) {
        std::fprintf(stderr, "lithtech: cannot start xterm for the console: %s\n",
                     std::strerror(result));
        return 1;
    }
    g_windowProcess = id;
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(id, &status, 0);
    } while (waited < 0 && errno == EINTR);
    g_windowProcess = 0;
    if (waited != id) return 1;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// Keeps what the host said on the terminal until a key is pressed there; returns at
// once without a terminal, and when the terminal goes (its window closed). Keys typed
// before are not taken for the answer.
void WaitForAKey() {
    if (isatty(STDIN_FILENO) != 1) return;
    std::fputs("lithtech: press a key to close this window\n", stderr);
    struct termios saved {};
    const bool modes = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (modes) {
        struct termios single = saved;
        single.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        single.c_cc[VMIN] = 1;
        single.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &single);
    }
    tcflush(STDIN_FILENO, TCIFLUSH);
    char key = 0;
    ssize_t got = 0;
    do {
        got = read(STDIN_FILENO, &key, 1);
    } while (got < 0 && errno == EINTR);
    if (modes) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

// The host's run; a run that opened the console's window leaves the holding to it.
int RunHost(int argc, char** argv, Options& options) {
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Whether the console may use the host's terminal. The launcher's command line (no
    // client, no frames) plays in the console too; a program that started the host
    // that way without making it a job of its own (the launcher, which ends at once)
    // gives the terminal back to its shell, so with a display the console takes a
    // window of its own.
    bool useTerminal = platform::client::HasTerminal();
    if (options.client == Options::Client::kNone && !options.framesGiven && !options.listClasses) {
        options.client = Options::Client::kConsole;
        if (getpgrp() != getpid() && HasDisplay()) useTerminal = false;
    }
    options.module = options.module.empty() ? (ProgramFolder(argv[0]) / "Object.lto").string()
                                            : ModulePath(options.module);

    platform::engine::Engine engine;
    for (const std::string& root : options.roots) {
        std::error_code error;
        if (!std::filesystem::is_directory(root, error)) {
            std::fprintf(stderr, "lithtech: resource root '%s' is not a folder\n", root.c_str());
            return 1;
        }
        engine.Files().AddRoot(root);
    }

    platform::engine::ModuleLibrary module;
    if (!module.Open(options.module)) {
        std::fprintf(stderr, "lithtech: %s\n", module.Error().c_str());
        return 1;
    }
    if (!engine.AttachModule(module.Setup(), module.SetMaster())) {
        std::fprintf(stderr, "lithtech: module '%s' handed over no engine classes\n",
                     options.module.c_str());
        engine.Shutdown();
        module.Close();
        return 1;
    }
    if (engine.ModuleVersion() != kObjectDLLVersion) {
        std::fprintf(stderr, "lithtech: module '%s' has version %d; this host runs version %d\n",
                     options.module.c_str(), engine.ModuleVersion(), kObjectDLLVersion);
        engine.Shutdown();
        module.Close();
        return 1;
    }

    int status = 0;
    if (options.listClasses) {
        ListClasses(engine);
    } else if (engine.Shell() == nullptr) {
        std::fprintf(stderr, "lithtech: the module registers no server shell; nothing to run\n");
        status = 1;
    } else if (!HoldsGame(".")) {
        std::error_code error;
        std::fprintf(stderr,
                     "lithtech: no game in '%s' (no global.hxm in it or in a user's folder "
                     "under Users); run the host in the game folder\n",
                     std::filesystem::current_path(error).string().c_str());
        status = 1;
    } else if (options.client == Options::Client::kConsole && !useTerminal) {
        if (!HasDisplay()) {
            std::fprintf(stderr,
                         "lithtech: the console needs a terminal (standard input and output) "
                         "or a display for its window (DISPLAY is not set); --client script "
                         "or --frames N run the game without one\n");
            status = 1;
        } else {
            status = RunInTerminalWindow(argc, argv, options);
            options.holdOnFailure = false;
        }
    } else {
        // The window's host (above) moves the saves in its own run of this program.
        std::string note;
        if (options.newGame && !MoveSavesAside(&note)) {
            status = 1;
        } else if (options.client == Options::Client::kConsole) {
            int failedSaves = 0;
            int failedLoads = 0;
            const int result = RunGame(engine, options, &failedSaves, &failedLoads, note);
            status = result < 0 ? 1 : result;
        } else {
            // A run without the console has no player to see a save or a load
            // fail: its status tells it.
            int failedSaves = 0;
            int failedLoads = 0;
            const int failed = RunGame(engine, options, &failedSaves, &failedLoads, note);
            if (failed > 0) {
                std::fprintf(stderr, "lithtech: %d script line%s failed\n", failed,
                             failed == 1 ? "" : "s");
            }
            if (failedSaves > 0) {
                std::fprintf(stderr, "lithtech: %d save%s of the game failed\n", failedSaves,
                             failedSaves == 1 ? "" : "s");
            }
            if (failedLoads > 0) {
                std::fprintf(stderr, "lithtech: %d load%s of the game failed\n", failedLoads,
                             failedLoads == 1 ? "" : "s");
            }
            if (failed != 0 || failedSaves > 0 || failedLoads > 0) status = 1;
        }
    }

    // The module's objects go before its code does.
    engine.Shutdown();
    module.Close();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, &options)) return 2;
    const int status = RunHost(argc, argv, options);
    // A status of 128 and more: a signal ended the host, which the player (or the
    // system) asked for.
    if (options.holdOnFailure && status != 0 && status < 128) WaitForAKey();
    return status;
}
