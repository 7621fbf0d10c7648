// The demo game in the stand-in engine, as the host runs it: the module
// "Object.lto" loaded from its shared library, one client that answers the
// session, the game folder a temporary copy of the built demo game.
//
// Two games: the plain demo, and the demo with generated records merged into
// its base files (the demo's record sources and the generated ones packed
// together by the built "dbtool pack"). For each:
//   Start      the server's initialisation to the game's first running tick
//              (a fresh start: the save folder is emptied before each one),
//              then the client leaves and the server ends
//   Frame      one frame of 0.1 s of the running game (one game tick) and the
//              client's poll
//   SaveSlot   the client's "savegame" command into a named slot
//   LoadSlot   the client's "loadgame" command of that slot, through the frames
//              that leave the location, load the slot, enter the world again
//              and run again
// and the comparators: reading the bytes of the game's two base files in the
// program (through one buffer, as "cat" does), and the "cat" program on them.
//
// The programs this needs come from the same build: Object.lto and dbtool
// beside their folders (build/bench/platform/engine, build/bench/tools/dbtool)
// and the demo game folder (build/bench/demo/game); build the whole preset
// first (scripts/bench.sh does).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "bench/document_generator.h"
#include "bench/game_runner.h"
#include "bench/record_generator.h"
#include "platform/engine/engine.h"

namespace fs = std::filesystem;

namespace {

constexpr int kGeneratedRecords = 50000;
// The episode the generated game plays: every generated location and
// character is in it, so linking makes them all live records.
const char kGeneratedEpisode[] = "GEN_EPI";
// Frames a start, a load or a location change may take before the benchmark
// gives up on it.
constexpr int kMaxFrames = 50;
const char kSaveFolder[] = "Users/demo/Save";
const char kBenchSlot[] = "bench";

fs::path BuildFolder() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    // build/<preset>/bench/game_bench
    return self.parent_path().parent_path();
}

// The source tree: this file's folder's parent (the compiler names the file
// relative to the build folder, or in full).
fs::path SourceFolder() {
    const fs::path file =
        fs::path(__FILE__).is_absolute() ? fs::path(__FILE__) : BuildFolder() / __FILE__;
    return file.lexically_normal().parent_path().parent_path();
}

// Stops the program with a message: the benchmark cannot run without its parts.
[[noreturn]] void Fail(const std::string& text) {
    std::fprintf(stderr, "game_bench: %s\n", text.c_str());
    std::exit(1);
}

// A temporary copy of the built demo game; with generated records, their
// sources and the demo's are packed together into its base files. The folder
// goes when the program ends.
class GameFolder {
public:
    explicit GameFolder(int generatedRecords) {
        std::string pattern = (fs::temp_directory_path() / "duskwold_game_bench_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make a temporary folder");
        root_ = pattern;
        const fs::path demo = BuildFolder() / "demo" / "game";
        if (!fs::exists(demo / "database" / "duskwold.hxf")) {
            Fail("no demo game in " + demo.string() + "; build the bench preset first");
        }
        fs::copy(demo, Game(), fs::copy_options::recursive);
        if (generatedRecords > 0) Pack(generatedRecords);
    }
    ~GameFolder() {
        std::error_code error;
        fs::remove_all(root_, error);
    }
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    fs::path Game() const { return root_ / "game"; }

private:
    // Packs the demo's record sources with the generated ones into the game's
    // base files. The packed files are kept beside the program, named by a
    // hash of the sources and the data tool, so that a later run of the same
    // build and sources copies them instead of packing again (packing is not
    // what this program measures).
    void Pack(int count) {
        const fs::path sources = root_ / "sources";
        fs::create_directories(sources);
        std::string content;
        for (const auto& entry : fs::directory_iterator(SourceFolder() / "demo" / "records")) {
            fs::copy(entry.path(), sources / entry.path().filename());
            content += entry.path().filename().string() + bench::ReadWholeFile(entry.path());
        }
        if (!WriteRecordSources((sources / "generated").string(), count)) {
            Fail("cannot write the generated record sources");
        }
        content += GenerateRecordSources(count);
        // The game plays an episode of the whole generated world.
        const std::string episode =
            GenerateEpisodeSource(count, kGeneratedEpisode, "LOC_Mossgate", "EXT_MillDoor");
        WriteFile(sources / "generated_episode.hxm", episode);
        content += episode;
        SetStartEpisode(kGeneratedEpisode);
        const fs::path dbtool = BuildFolder() / "tools" / "dbtool" / "dbtool";
        content += bench::ReadWholeFile(dbtool);
        const fs::path packed = BuildFolder() / "bench" / "game_bench_packed" /
                                std::to_string(std::hash<std::string>()(content));
        const fs::path database = Game() / "database";
        if (!fs::exists(packed / "duskwold.hxs")) {
            std::string command;
            for (const fs::path& part : {dbtool, fs::path("pack"), sources, database}) {
                command.append(command.empty() ? "'" : " '").append(part.string()).append("'");
            }
            if (std::system(command.c_str()) != 0) Fail("packing failed: " + command);
            // Only the newest packing is kept.
            std::error_code error;
            fs::remove_all(packed.parent_path(), error);
            fs::create_directories(packed);
            // The text table last: it marks a whole copy.
            for (const char* name : {"duskwold.hxf", "duskwold.hxs"}) {
                fs::copy_file(database / name, packed / name, fs::copy_options::overwrite_existing);
            }
            return;
        }
        for (const char* name : {"duskwold.hxf", "duskwold.hxs"}) {
            fs::copy_file(packed / name, database / name, fs::copy_options::overwrite_existing);
        }
    }

    // The user's server settings start the episode.
    void SetStartEpisode(const char* episode) {
        const fs::path settings = Game() / "Users" / "demo" / "server.hxm";
        std::string text = bench::ReadWholeFile(settings);
        const std::string entry = "Episode = EPI_TRAINING";
        const size_t at = text.find(entry);
        if (at == std::string::npos) Fail("no start episode in " + settings.string());
        text.replace(at, entry.size(), std::string("Episode = ") + episode);
        WriteFile(settings, text);
    }

    static void WriteFile(const fs::path& path, const std::string& text) {
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
            Fail("cannot write " + path.string());
        }
        std::fclose(file);
    }

    fs::path root_;
};

// The game runner of the current game folder. One game folder is current at a
// time; the module joins only one engine, so both games share it.
class GameRunner : public bench::GameRunner {
public:
    GameRunner() : bench::GameRunner(kMaxFrames) {}

    // Makes the game of the folder current (its server not yet started).
    void Use(const GameFolder& folder) {
        if (current_ == &folder) return;
        Stop();
        // The module reads and writes its files in the current folder, from
        // its load on (its logs are emptied then).
        fs::current_path(folder.Game());
        if (current_ == nullptr) {
            const std::string error =
                Attach((BuildFolder() / "platform" / "engine" / "Object.lto").string());
            if (!error.empty()) Fail(error);
        }
        // Later roots win: the current game's folder is the last one.
        GetEngine().Files().AddRoot(folder.Game().string());
        current_ = &folder;
    }

    void StartRunning() {
        const std::string error = Start();
        if (!error.empty()) Fail(error);
    }

private:
    const GameFolder* current_ = nullptr;
};

// The game folders, made when first asked for, and the runner, which goes
// before them at the program's end.
struct Games {
    std::map<int, std::unique_ptr<GameFolder>> folders;
    GameRunner runner;
};

Games& TheGames() {
    static Games games;
    return games;
}

const GameFolder& Folder(int generatedRecords) {
    std::unique_ptr<GameFolder>& folder = TheGames().folders[generatedRecords];
    if (!folder) folder = std::make_unique<GameFolder>(generatedRecords);
    return *folder;
}

GameRunner& Runner() {
    return TheGames().runner;
}

void EmptySaveFolder() {
    std::error_code error;
    fs::remove_all(kSaveFolder, error);
    fs::create_directories(kSaveFolder, error);
}

// The game of the benchmark's argument (generated records), running.
GameRunner& RunningGame(const benchmark::State& state) {
    GameRunner& runner = Runner();
    runner.Use(Folder(static_cast<int>(state.range(0))));
    if (!runner.Running()) {
        EmptySaveFolder();
        runner.StartRunning();
    }
    return runner;
}

void SetRecordsLabel(benchmark::State& state) {
    state.SetLabel(state.range(0) == 0 ? "plain demo"
                                       : std::to_string(state.range(0)) + " generated records");
}

// ---- the comparators ----

// The game's two base files.
std::vector<fs::path> BaseFiles(const GameFolder& folder) {
    const fs::path database = folder.Game() / "database";
    return {database / "duskwold.hxf", database / "duskwold.hxs"};
}

// Reads the bytes of the base files as "cat" does, through one buffer; how
// many.
int64_t ReadBaseFileBytes(const GameFolder& folder) {
    static std::vector<char> buffer(1 << 20);
    int64_t bytes = 0;
    for (const fs::path& path : BaseFiles(folder)) {
        FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) Fail("cannot read " + path.string());
        size_t got = 0;
        while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
            benchmark::DoNotOptimize(buffer.data());
            bytes += static_cast<int64_t>(got);
        }
        std::fclose(file);
    }
    return bytes;
}

// The program "cat" on the base files, its output thrown away: the reading
// a user times from the shell, process start included.
void CatBaseFiles(const GameFolder& folder) {
    std::vector<std::string> arguments = {"cat"};
    for (const fs::path& path : BaseFiles(folder))
        arguments.push_back(path.string());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int error = posix_spawnp(&child, "cat", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (error != 0 || waitpid(child, &status, 0) != child || status != 0) Fail("cat failed");
}

void BM_ReadBaseFileBytes(benchmark::State& state) {
    const GameFolder& folder = Folder(static_cast<int>(state.range(0)));
    int64_t bytes = 0;
    for (auto _ : state)
        bytes = ReadBaseFileBytes(folder);
    state.SetBytesProcessed(state.iterations() * bytes);
    SetRecordsLabel(state);
}

void BM_CatBaseFiles(benchmark::State& state) {
    const GameFolder& folder = Folder(static_cast<int>(state.range(0)));
    for (auto _ : state)
        CatBaseFiles(folder);
    SetRecordsLabel(state);
}

// ---- the game ----

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// The start, and beside it (while the timing pauses) the comparators, so that
// the row shows the start as a multiple of reading the base files' bytes in
// the program (x_read) and of the "cat" program on them (x_cat).
void BM_GameStart(benchmark::State& state) {
    GameRunner& runner = Runner();
    const GameFolder& folder = Folder(static_cast<int>(state.range(0)));
    runner.Use(folder);
    Clock::duration starting{};
    Clock::duration reading{};
    Clock::duration catting{};
    for (auto _ : state) {
        state.PauseTiming();
        runner.Stop();
        EmptySaveFolder();
        Clock::time_point mark = Clock::now();
        ReadBaseFileBytes(folder);
        reading += Clock::now() - mark;
        mark = Clock::now();
        CatBaseFiles(folder);
        catting += Clock::now() - mark;
        state.ResumeTiming();
        mark = Clock::now();
        runner.StartRunning();
        starting += Clock::now() - mark;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["read_ms"] = Seconds(reading) * 1000.0 / iterations;
    state.counters["cat_ms"] = Seconds(catting) * 1000.0 / iterations;
    state.counters["x_read"] = Seconds(starting) / Seconds(reading);
    state.counters["x_cat"] = Seconds(starting) / Seconds(catting);
    SetRecordsLabel(state);
}

void BM_GameFrame(benchmark::State& state) {
    GameRunner& runner = RunningGame(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(runner.Frame());
    }
    SetRecordsLabel(state);
}

void BM_SaveSlot(benchmark::State& state) {
    GameRunner& runner = RunningGame(state);
    for (auto _ : state) {
        runner.Client().SendCommand("savegame", kBenchSlot, "");
    }
    state.counters["save.hxs bytes"] =
        static_cast<double>(fs::file_size(fs::path(kSaveFolder) / kBenchSlot / "save.hxs"));
    SetRecordsLabel(state);
}

void BM_LoadSlot(benchmark::State& state) {
    GameRunner& runner = RunningGame(state);
    if (!fs::exists(fs::path(kSaveFolder) / kBenchSlot / "save.hxs")) {
        runner.Client().SendCommand("savegame", kBenchSlot, "");
    }
    for (auto _ : state) {
        runner.Client().SendCommand("loadgame", kBenchSlot, "");
        if (!runner.FramesUntilRunning(runner.Frame())) {
            state.SkipWithError("the loaded game does not run again");
            break;
        }
    }
    SetRecordsLabel(state);
}

// The plain demo's figures first, then the generated game's (switching the
// game restarts the server).
#define GAME_BENCHMARKS(records)                                                            \
    BENCHMARK(BM_ReadBaseFileBytes)->Arg(records)->Unit(benchmark::kMillisecond);           \
    BENCHMARK(BM_CatBaseFiles)->Arg(records)->Unit(benchmark::kMillisecond)->UseRealTime(); \
    BENCHMARK(BM_GameStart)->Arg(records)->Unit(benchmark::kMillisecond)->UseRealTime();    \
    BENCHMARK(BM_GameFrame)->Arg(records)->Unit(benchmark::kMicrosecond);                   \
    BENCHMARK(BM_SaveSlot)->Arg(records)->Unit(benchmark::kMillisecond);                    \
    BENCHMARK(BM_LoadSlot)->Arg(records)->Unit(benchmark::kMillisecond)

GAME_BENCHMARKS(0);
GAME_BENCHMARKS(kGeneratedRecords);

}  // namespace
