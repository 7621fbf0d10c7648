// The soak: the demo game in the stand-in engine (the module "Object.lto" loaded
// from this build, the game folder a temporary copy of the built demo game) played
// for many frames by a seeded random player, through the client's messages only:
// clicks on the console's cells (inside the screen and beyond it), interface
// commands with good and bad arguments, keys, pointer and button picks, panel
// requests for real and made-up panels with real and made-up record handles; and
// every few thousand frames a save into a slot, a load of it and a save of the
// loaded game, whose records must be those of the first save. The console's clicks
// open the location editor now and then (its page takes the clicks that follow); it
// holds the game, so before each save the player closes it: the console on and
// drawn at once, then a click on the editor bar's "cancel". The player knows the
// editor is open from the lists it receives (data kind 1000 when it opens, 1001 when
// it closes). An editor that does not close holds the load: that save is not read
// back, and the run fails.
//
//   game_soak [--frames N] [--seed S] [--save-every N] [--max-growth PERCENT]
//             [--max-per-record KIB] [--console]
//
// --console prints the game's console lines on the standard error stream.
// It samples the resident memory every 1,000 frames and after each save, and ends
// with a report: frames, messages sent, saves, loads, the memory after the warm-up
// (the first 100,000 frames, or a tenth of a shorter run), the peak and the final
// memory, the records of the first and the last save and the ids whose count
// changed, and the memory's growth from the first save after the warm-up to the
// last. The exit status is 1 when a save does not read back whole, the location
// editor does not close, the game stops running, or, in runs of at least 40,000
// frames, the memory grows at a steady world (between saves of as many records as
// the save before them) by more than --max-growth percent (5 unless given) or over
// the whole by more than that and --max-per-record KiB (64 unless given) for each
// record the saves gained: the world grows with what the random player adds, and
// the memory with it, but not at a steady world.
// Under AddressSanitizer the memory holds its quarantine of freed blocks
// (256 MiB unless bounded), which fills as the run goes on: measure the growth with
// ASAN_OPTIONS=quarantine_size_mb=16.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "bench/game_runner.h"
#include "database/archive.h"
#include "foundation/file_stream.h"
#include "foundation/random.h"
#include "platform/client/server_message.h"

namespace fs = std::filesystem;
using platform::client::Event;
using platform::client::Received;

namespace {

constexpr float kFrameTime = bench::GameRunner::kFrameTime;
constexpr int kMaxFramesToRun = 600;
constexpr long kSampleEvery = 1000;
// The memory settles over the first location editor sessions (its pages, its class
// list, the first object of each kind it places), which come in the first tens of
// thousands of frames.
constexpr long kWarmUpFrames = 100000;
constexpr long kGrowthCheckedFrom = 40000;
const char kSaveFolder[] = "Users/demo/Save";
const char kSlot[] = "soak";
const char kCheckSlot[] = "soak_check";
// The editor bar's "cancel": its fifth entry, from column 30 of the bottom row.
constexpr uint32_t kEditorCancelX = 30;
constexpr uint32_t kEditorCancelY = 51;

// What the random player picks from: the interface's command words and panels, the
// demo's record ids, and words and handles no game knows.
const char* const kCommands[] = {
    "mapgo",      "branch",   "vizzart_on",  "vizzart_off", "res_home",      "res_leveldown",
    "res_replay", "epi_load", "epi_restart", "sendblit",    "sendrefresh",   "focus",
    "buy",        "sell",     "equip",       "beltsel",     "tomeoff",       "dlgans",
    "beltclk",    "belt",     "page",        "console",     "NoSuchCommand", ""};
const char* const kPanels[] = {"CChart",     "CSheet", "CSpir",        "CCorp",   "IInventory",
                               "IEquipment", "IItem",  "IMonster",     "UDialog", "HInfo",
                               "JEntry",     "SShop",  "XNoSuchPanel", "cchart",  ""};
const char* const kHandles[] = {"CHA_00_Edrith",
                                "CHA_01_Hobb",
                                "CHA_02_Wolf",
                                "ITM_Wolfsbane",
                                "PRP_Chest",
                                "SHP_Hobb",
                                "QST_WellRope",
                                "LOC_Mossgate",
                                "EXT_MillDoor",
                                "0",
                                "7",
                                "-1",
                                "99999999999",
                                "CHA_99_Nobody",
                                "|",
                                "CLIENT|x",
                                "%s%s%n",
                                ""};

[[noreturn]] void Fail(const std::string& text) {
    std::fprintf(stderr, "game_soak: %s\n", text.c_str());
    std::exit(1);
}

long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// 0 to n - 1.
int Pick(int n) {
    return static_cast<int>((static_cast<long>(Random()) * n) / (kRandomMax + 1L));
}
template <size_t N>
const char* PickOf(const char* const (&words)[N]) {
    return words[Pick(static_cast<int>(N))];
}
float Coordinate() {
    return static_cast<float>(Pick(4001) - 2000) / 4.0f;
}

// The top-level records of a save file, each as "id number", sorted; false when the
// file does not read whole.
bool SavedRecords(const fs::path& path, std::vector<std::string>* records) {
    FileStream file(path.string().c_str(), false);
    Archive archive;
    if (!archive.OpenRead(file)) return false;
    records->clear();
    ArchiveRecord header;
    while (archive.BeginRecord(header)) {
        records->push_back(std::string(header.id.Text()) + " " + std::to_string(header.number));
        if (!archive.EndRecord(header)) return false;
    }
    std::sort(records->begin(), records->end());
    return !records->empty();
}

// The records one sorted list holds and the other does not, a line each.
void PrintDifference(const std::vector<std::string>& saved, const std::vector<std::string>& again) {
    std::vector<std::string> lost;
    std::vector<std::string> added;
    std::set_difference(saved.begin(), saved.end(), again.begin(), again.end(),
                        std::back_inserter(lost));
    std::set_difference(again.begin(), again.end(), saved.begin(), saved.end(),
                        std::back_inserter(added));
    for (const std::string& record : lost)
        std::printf("  only in the first save: %s\n", record.c_str());
    for (const std::string& record : added)
        std::printf("  only after the load: %s\n", record.c_str());
}

// The resident memory after a save that read back whole, and the records it held.
struct Sample {
    long frame;
    size_t records;
    long kiB;
};

// The memory's growth from the first save after the warm-up to the last, apart
// between saves of a world at a steady size and where its records changed. New
// records take part of their memory only over the frames after the save that first
// holds them (the client's state of their objects, the load after it making their
// world and engine objects again), so the steady part runs from the second save of
// as many records on: each two saves of as many records as the save before them.
struct Growth {
    const Sample* first = nullptr;
    const Sample* last = nullptr;
    long steadyKiB = 0;
    long steadyFrames = 0;
    long changedKiB = 0;
    long changedFrames = 0;
    long addedRecords = 0;
};

Growth SplitGrowth(const std::vector<Sample>& samples, long from) {
    Growth growth;
    const Sample* beforeLast = nullptr;
    for (const Sample& sample : samples) {
        if (sample.frame < from) continue;
        if (!growth.first) {
            growth.first = &sample;
        } else if (growth.last->records == sample.records &&
                   (!beforeLast || beforeLast->records == sample.records)) {
            growth.steadyKiB += sample.kiB - growth.last->kiB;
            growth.steadyFrames += sample.frame - growth.last->frame;
        } else {
            growth.changedKiB += sample.kiB - growth.last->kiB;
            growth.changedFrames += sample.frame - growth.last->frame;
        }
        beforeLast = growth.last;
        growth.last = &sample;
    }
    if (growth.first) {
        growth.addedRecords =
            static_cast<long>(growth.last->records) - static_cast<long>(growth.first->records);
    }
    return growth;
}

// How many records of each id two saves hold, on one line, for the ids whose count
// changed ("PRP_Bucket 0 -> 38").
void PrintCountsThatChanged(const std::vector<std::string>& first,
                            const std::vector<std::string>& last) {
    std::map<std::string, std::pair<int, int>> counts;
    auto idOf = [](const std::string& record) { return record.substr(0, record.rfind(' ')); };
    for (const std::string& record : first)
        ++counts[idOf(record)].first;
    for (const std::string& record : last)
        ++counts[idOf(record)].second;
    std::string line;
    for (const auto& [id, count] : counts) {
        if (count.first == count.second) continue;
        line += (line.empty() ? "" : ", ") + id + " " + std::to_string(count.first) + " -> " +
                std::to_string(count.second);
    }
    std::printf("records by id, first save -> last save: %s\n",
                line.empty() ? "no change" : line.c_str());
}

struct Options {
    long frames = 20000;
    uint32_t seed = 1;
    long saveEvery = 2500;
    double maxGrowth = 5.0;
    double maxPerRecord = 64.0;
    bool console = false;
};

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--console") {
            options.console = true;
            continue;
        }
        if (i + 1 >= argc) Fail("option '" + option + "' needs a value");
        const char* value = argv[++i];
        char* end = nullptr;
        const double number = std::strtod(value, &end);
        // Every value fits a uint32 (a seed); NaN, infinity and larger numbers would not
        // convert.
        if (*value == '\0' || *end != '\0' || !(number >= 0) || number > 4294967295.0) {
            Fail("option '" + option + "' needs a number, not '" + value + "'");
        }
        if (option == "--frames") {
            options.frames = static_cast<long>(number);
        } else if (option == "--seed") {
            options.seed = static_cast<uint32_t>(number);
        } else if (option == "--save-every") {
            options.saveEvery = std::max(1L, static_cast<long>(number));
        } else if (option == "--max-growth") {
            options.maxGrowth = number;
        } else if (option == "--max-per-record") {
            options.maxPerRecord = number;
        } else {
            Fail("unknown option '" + option +
                 "' (game_soak [--frames N] [--seed S] [--save-every N] [--max-growth PERCENT] "
                 "[--max-per-record KIB] [--console])");
        }
    }
    return options;
}

class Soak {
public:
    explicit Soak(const Options& options) : options_(options) {
        std::string pattern = (fs::temp_directory_path() / "duskwold_soak_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make a temporary folder");
        root_ = pattern;
        const fs::path demo = fs::path(DUSKWOLD_BUILD_DIR) / "demo" / "game";
        if (!fs::exists(demo / "database" / "duskwold.hxf"))
            Fail("no demo game in " + demo.string());
        fs::copy(demo, root_, fs::copy_options::recursive);
        std::error_code error;
        fs::remove_all(root_ / kSaveFolder, error);
        fs::create_directories(root_ / kSaveFolder);
        fs::current_path(root_);
        runner_.emplace(kMaxFramesToRun);
        const std::string notAttached = runner_->Attach(
            (fs::path(DUSKWOLD_BUILD_DIR) / "platform" / "engine" / "Object.lto").string());
        if (!notAttached.empty()) Fail(notAttached);
        platform::engine::Engine& engine = runner_->GetEngine();
        engine.Files().AddRoot(root_.string());
        if (options_.console) {
            engine.GetServer().SetConsoleListener([](const std::string& line) {
                std::fprintf(stderr, "console: %s\n", line.c_str());
            });
        }
        runner_->SetObserver([this](const std::vector<Received>& received) { Observe(received); });
        const std::string notRunning = runner_->Start();
        if (!notRunning.empty()) Fail(notRunning);
    }
    ~Soak() {
        runner_->Stop();
        runner_->GetEngine().GetServer().SetConsoleListener({});
        // The engine and the module go before their folder does.
        runner_.reset();
        std::error_code error;
        fs::current_path(fs::temp_directory_path(), error);
        fs::remove_all(root_, error);
    }

    int Run() {
        SeedRandom(options_.seed);
        long warmUpAt = std::min(kWarmUpFrames, std::max(1L, options_.frames / 10));
        long warmUpKiB = 0;
        long peakKiB = ResidentKiB();
        int status = 0;
        for (long frame = 1; frame <= options_.frames; ++frame) {
            SendRandomMessage();
            received_ += static_cast<long>(Frame().size());
            if (frame % options_.saveEvery == 0 && !SaveAndLoad(frame)) status = 1;
            if (frame % kSampleEvery == 0 || frame == warmUpAt) {
                const long now = ResidentKiB();
                peakKiB = std::max(peakKiB, now);
                if (frame == warmUpAt) warmUpKiB = now;
            }
        }
        const long finalKiB = ResidentKiB();
        peakKiB = std::max(peakKiB, finalKiB);
        const double growth =
            warmUpKiB > 0 ? 100.0 * static_cast<double>(finalKiB - warmUpKiB) / warmUpKiB : 0.0;
        std::printf("frames %ld (%.0f s of game time), seed %u\n", options_.frames,
                    static_cast<double>(options_.frames) * kFrameTime, options_.seed);
        std::printf("messages sent %ld, items received %ld\n", sent_, received_);
        std::printf(
            "saves %d, loads %d, saves read back whole %d, location editor opened %d "
            "times and closed %d times before a save, loads held by it %d\n",
            saves_, loads_, readBack_, editorOpened_, editorClosed_, heldLoads_);
        std::printf("memory after %ld frames %ld KiB, peak %ld KiB, final %ld KiB (%+.1f %%)\n",
                    warmUpAt, warmUpKiB, peakKiB, finalKiB, growth);
        // The world grows with what the clicks and commands add (props the location
        // editor places on spots, items bought): memory that follows the game.
        std::printf("records saved: first %zu, last %zu\n", firstSaved_.size(), lastSaved_.size());
        PrintCountsThatChanged(firstSaved_, lastSaved_);
        // Every service call on the handle of an object the engine has removed is
        // the module holding a handle it should have let go.
        const size_t removedUses = runner_->GetEngine().GetServer().RemovedHandleUses().size();
        std::printf("engine calls on removed objects %zu\n", removedUses);
        if (removedUses > 0) status = 1;
        if (!JudgeMemory(warmUpAt)) status = 1;
        return status;
    }

private:
    // The memory's gate, from the first save after the warm-up to the last: at a
    // steady world (SplitGrowth) it grows by at most --max-growth percent, and
    // over the whole by at most that and --max-per-record KiB for each record the
    // saves gained (the world grows with what the player adds: each prop the
    // location editor places is a record with its world and engine objects). Judged
    // in runs of at least 40,000 frames; true when it passes or is not judged.
    bool JudgeMemory(long warmUpAt) const {
        const Growth growth = SplitGrowth(samples_, warmUpAt);
        if (!growth.first || growth.first == growth.last) {
            std::printf("memory not judged: fewer than two saves after the warm-up\n");
            return options_.frames < kGrowthCheckedFrom;
        }
        const double baseKiB = static_cast<double>(growth.first->kiB);
        const long totalKiB = growth.last->kiB - growth.first->kiB;
        const double steadyPercent = 100.0 * static_cast<double>(growth.steadyKiB) / baseKiB;
        const double allowedKiB =
            baseKiB * options_.maxGrowth / 100.0 +
            static_cast<double>(std::max(0L, growth.addedRecords)) * options_.maxPerRecord;
        std::printf(
            "memory from frame %ld (%ld KiB, %zu records) to frame %ld (%ld KiB, %zu records): "
            "%+ld KiB, allowed %.0f KiB\n",
            growth.first->frame, growth.first->kiB, growth.first->records, growth.last->frame,
            growth.last->kiB, growth.last->records, totalKiB, allowedKiB);
        std::printf(
            "  at a steady world %+ld KiB over %ld frames (%+.1f %%); where the records "
            "changed %+ld KiB over %ld frames",
            growth.steadyKiB, growth.steadyFrames, steadyPercent, growth.changedKiB,
            growth.changedFrames);
        if (growth.addedRecords > 0) {
            std::printf(" (%.1f KiB for each of %ld records)",
                        static_cast<double>(growth.changedKiB) / growth.addedRecords,
                        growth.addedRecords);
        }
        std::printf("\n");
        if (options_.frames < kGrowthCheckedFrom) return true;
        bool passes = true;
        if (steadyPercent > options_.maxGrowth) {
            std::printf("the memory grew by more than %.1f %% at a steady world\n",
                        options_.maxGrowth);
            passes = false;
        }
        if (static_cast<double>(totalKiB) > allowedKiB) {
            std::printf("the memory grew by more than %.1f %% and %.0f KiB for each record added\n",
                        options_.maxGrowth, options_.maxPerRecord);
            passes = false;
        }
        return passes;
    }

    void SendRandomMessage() {
        ++sent_;
        switch (Pick(6)) {
            case 0:
                // Cells of the 120 x 52 screen, and some beyond it.
                runner_->Client().SendConsoleClick(static_cast<uint32_t>(Pick(130)),
                                                   static_cast<uint32_t>(Pick(60)));
                break;
            case 1:
                runner_->Client().SendCommand(PickOf(kCommands), PickOf(kHandles),
                                              PickOf(kHandles));
                break;
            case 2:
                runner_->Client().SendKey(Pick(300) - 20, Pick(2));
                break;
            case 3:
                runner_->Client().SendPick(Pick(3) == 0 ? -1 : Pick(256),
                                           {Coordinate(), Coordinate() + 200.0f, Coordinate()},
                                           {Coordinate(), -500.0f, Coordinate()});
                break;
            case 4:
                runner_->Client().SendPanelRequest(static_cast<uint32_t>(Pick(1000)),
                                                   PickOf(kPanels), PickOf(kHandles),
                                                   PickOf(kHandles), "");
                break;
            default:
                // Turning (input event 6) without a debug code (those are negative);
                // the other input events are the session's acknowledgements and the
                // debug switches, which a player does not send.
                runner_->Client().SendEvent(Event{6, Pick(3) - 1, Pick(200), Pick(3) - 1});
                break;
        }
    }

    // Saves into the slot, loads it, saves the loaded game into a second slot: the
    // two saves must hold the same records.
    bool SaveAndLoad(long frame) {
        if (!CloseEditor()) {
            ++heldLoads_;
            std::printf("frame %ld: the location editor does not close; the load would wait\n",
                        frame);
            return false;
        }
        runner_->Client().SendCommand("savegame", kSlot, "");
        ++saves_;
        std::vector<std::string> saved;
        if (!SavedRecords(fs::path(kSaveFolder) / kSlot / "save.hxs", &saved)) {
            std::printf("frame %ld: the save does not read back\n", frame);
            return false;
        }
        runner_->Client().SendCommand("loadgame", kSlot, "");
        ++loads_;
        if (!FramesUntilRunning(Frame())) {
            std::printf("frame %ld: the loaded game does not run again\n", frame);
            return false;
        }
        runner_->Client().SendCommand("savegame", kCheckSlot, "");
        ++saves_;
        std::vector<std::string> again;
        if (!SavedRecords(fs::path(kSaveFolder) / kCheckSlot / "save.hxs", &again) ||
            again != saved) {
            std::printf(
                "frame %ld: the loaded slot does not hold the saved records (%zu, then %zu)\n",
                frame, saved.size(), again.size());
            PrintDifference(saved, again);
            return false;
        }
        ++readBack_;
        if (firstSaved_.empty()) firstSaved_ = saved;
        samples_.push_back({frame, saved.size(), ResidentKiB()});
        lastSaved_ = std::move(saved);
        return true;
    }

    // Closes the location editor when it is open: the console switched on and drawn
    // at once (a console switched off keeps an older page on its grid), then a click
    // on "cancel". True when the editor is closed.
    bool CloseEditor() {
        if (!editorOpen_) return true;
        runner_->Client().SendCommand("vizzart_on", "", "");
        runner_->Client().SendCommand("sendblit", "", "");
        runner_->Client().SendConsoleClick(kEditorCancelX, kEditorCancelY);
        sent_ += 3;
        for (int i = 0; i < kMaxFramesToRun && editorOpen_; ++i)
            received_ += static_cast<long>(Frame().size());
        if (editorOpen_) return false;
        ++editorClosed_;
        return true;
    }

    std::vector<Received> Frame() { return runner_->Frame(); }
    bool FramesUntilRunning(std::vector<Received> received) {
        return runner_->FramesUntilRunning(std::move(received));
    }
    // Follows the location editor: its spot list is sent as it opens, its reset as
    // it closes.
    void Observe(const std::vector<Received>& received) {
        for (const Received& item : received) {
            if (item.type != Received::Type::kBlob) continue;
            if (item.blob.kind == platform::client::kKindEditorRecords && !editorOpen_) {
                editorOpen_ = true;
                ++editorOpened_;
            } else if (item.blob.kind == platform::client::kKindEditorReset) {
                editorOpen_ = false;
            }
        }
    }

    Options options_;
    fs::path root_;
    std::optional<bench::GameRunner> runner_;
    long sent_ = 0;
    long received_ = 0;
    int saves_ = 0;
    int loads_ = 0;
    int heldLoads_ = 0;
    // The location editor is open: its spot list (kind 1000) came after its last
    // reset (kind 1001).
    bool editorOpen_ = false;
    int editorOpened_ = 0;
    int editorClosed_ = 0;
    int readBack_ = 0;
    std::vector<Sample> samples_;
    std::vector<std::string> firstSaved_;
    std::vector<std::string> lastSaved_;
};

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    int status = 0;
    {
        Soak soak(options);
        status = soak.Run();
    }
    return status;
}
