// Packing generated record sources with the data tool's "pack" command and
// loading the base files it writes as the game loads them, beside two
// comparators on the same content in the same run: reading the base files'
// bytes, and RapidJSON parsing and walking the same records as JSON.
//
// Each benchmark reports "per_record", the CPU time per generated record;
// growth is linear when that figure stays flat from 1,000 to 50,000 records.
// Each is run five times; at exit the program prints, per size, the least CPU
// time of each path and our loading time against the two comparators.

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/document_generator.h"
#include "bench/record_generator.h"
#include "database/base_records.h"
#include "database/db_registry.h"
#include "database/text_table.h"
#include "tools/dbtool/pack_command.h"

namespace fs = std::filesystem;

namespace {

// The folders of one size: the generated sources and the packed base files.
struct Prepared {
    std::string sources;
    std::string packed;
    std::string json;
};

// The temporary folder of this run, removed at exit; per size its sources and
// packed files, made once.
class Workspace {
public:
    ~Workspace() {
        std::error_code code;
        if (!root_.empty()) fs::remove_all(root_, code);
        PrintRatios();
    }

    const Prepared& For(int count) {
        auto found = prepared_.find(count);
        if (found != prepared_.end()) return found->second;
        if (root_.empty()) {
            root_ =
                (fs::temp_directory_path() / ("duskwold_pack_bench_" + std::to_string(::getpid())))
                    .string();
        }
        Prepared& made = prepared_[count];
        made.sources = root_ + "/sources_" + std::to_string(count);
        made.packed = root_ + "/packed_" + std::to_string(count);
        WriteRecordSources(made.sources, count);
        if (!Pack(made.sources, made.packed)) std::fprintf(stderr, "pack_bench: pack failed\n");
        made.json = GenerateRecordJson(count);
        return made;
    }

    std::string OutFolder(int count) const { return root_ + "/out_" + std::to_string(count); }

    static bool Pack(const std::string& sources, const std::string& out) {
        std::string source = sources;
        std::string target = out;
        char* argv[] = {source.data(), target.data()};
        return RunPackCommand(2, argv) == 0;
    }

    // Seconds per iteration of a measured path, by name and size: the least
    // of the repetitions (the machine may be shared; its neighbours only ever
    // add time).
    void Note(const std::string& name, int count, double seconds) {
        auto [slot, isNew] = results_[count].emplace(name, seconds);
        if (!isNew && seconds < slot->second) slot->second = seconds;
    }

private:
    void PrintRatios() const {
        if (results_.empty()) return;
        std::printf("\n%8s %10s %10s %10s %10s %10s %12s %10s %10s\n", "records", "pack ms",
                    "pack us/r", "load ms", "load us/r", "bytes ms", "rapidjson ms", "load/bytes",
                    "load/json");
        for (const auto& [count, row] : results_) {
            auto get = [&row](const char* name) {
                auto it = row.find(name);
                return it == row.end() ? 0.0 : it->second * 1e3;
            };
            const double pack = get("pack");
            const double load = get("load");
            const double bytes = get("bytes");
            const double json = get("rapidjson");
            std::printf("%8d %10.1f %10.2f %10.1f %10.2f %10.3f %12.2f %10.1f %10.2f\n", count,
                        pack, pack * 1e3 / count, load, load * 1e3 / count, bytes, json,
                        bytes > 0 ? load / bytes : 0.0, json > 0 ? load / json : 0.0);
        }
    }

    std::string root_;
    std::map<int, Prepared> prepared_;
    std::map<int, std::map<std::string, double>> results_;
};

Workspace& TheWorkspace() {
    static Workspace workspace;
    return workspace;
}

// The paths of the base files packed from `count` records.
struct BaseFiles {
    std::string records;
    std::string texts;
};
BaseFiles PackedBaseFiles(int count) {
    const std::string& packed = TheWorkspace().For(count).packed;
    return {packed + "/" + kBaseRecordsFileName, packed + "/" + kBaseTextsFileName};
}

// Time per record, and the mean iteration time noted for the ratio table.
void Finish(benchmark::State& state, const char* name, int count, double seconds) {
    state.counters["per_record"] = benchmark::Counter(
        static_cast<double>(count),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (state.iterations() > 0)
        TheWorkspace().Note(name, count, seconds / static_cast<double>(state.iterations()));
}

// CPU seconds of the process for one timed block (the machine is shared, so
// wall time would measure the neighbours too).
double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <typename Work>
double Timed(Work work) {
    const double start = CpuSeconds();
    work();
    return CpuSeconds() - start;
}

void BM_Pack(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Workspace& workspace = TheWorkspace();
    const Prepared& prepared = workspace.For(count);
    const std::string out = workspace.OutFolder(count);
    double seconds = 0;
    for (auto _ : state) {
        bool ok = false;
        seconds += Timed([&] { ok = Workspace::Pack(prepared.sources, out); });
        if (!ok) state.SkipWithError("pack failed");
    }
    Finish(state, "pack", count, seconds);
}

// The game's start: the definitions into the registry, the texts into the
// global text table.
void BM_LoadBaseFiles(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const BaseFiles files = PackedBaseFiles(count);
    double seconds = 0;
    for (auto _ : state) {
        DbRegistry::ClearClassList();
        TextTable::Global().Clear();
        bool ok = false;
        seconds += Timed([&] {
            ok = LoadBaseRecords(files.records.c_str()) && LoadTextTable(files.texts.c_str());
        });
        if (!ok) state.SkipWithError("load failed");
    }
    DbRegistry::ClearClassList();
    TextTable::Global().Clear();
    Finish(state, "load", count, seconds);
}

// Comparator: the base files' bytes read into memory and nothing more.
void BM_ReadBaseFileBytes(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const BaseFiles files = PackedBaseFiles(count);
    double seconds = 0;
    for (auto _ : state) {
        size_t total = 0;
        seconds += Timed([&] {
            total = bench::ReadWholeFile(files.records).size() +
                    bench::ReadWholeFile(files.texts).size();
        });
        benchmark::DoNotOptimize(total);
    }
    Finish(state, "bytes", count, seconds);
}

// Walks one parsed value: every string's characters and every number touched.
void Walk(const rapidjson::Value& value, size_t& sum) {
    if (value.IsObject()) {
        for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it) {
            sum += it->name.GetStringLength();
            Walk(it->value, sum);
        }
    } else if (value.IsArray()) {
        for (const rapidjson::Value& element : value.GetArray())
            Walk(element, sum);
    } else if (value.IsString()) {
        sum += value.GetStringLength();
    } else if (value.IsNumber()) {
        sum += static_cast<size_t>(value.GetDouble());
    }
}

// Comparator: RapidJSON parses and walks the same records as JSON.
void BM_RapidJsonParseWalk(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const Prepared& prepared = TheWorkspace().For(count);
    double seconds = 0;
    for (auto _ : state) {
        size_t sum = 0;
        bool ok = false;
        seconds += Timed([&] {
            rapidjson::Document document;
            document.Parse(prepared.json.data(), prepared.json.size());
            ok = !document.HasParseError();
            if (ok) Walk(document, sum);
        });
        if (!ok) state.SkipWithError("JSON parse failed");
        benchmark::DoNotOptimize(sum);
    }
    Finish(state, "rapidjson", count, seconds);
}

void Sizes(benchmark::internal::Benchmark* bench) {
    bench->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Repetitions(5);
}

BENCHMARK(BM_Pack)->Apply(Sizes);
BENCHMARK(BM_LoadBaseFiles)->Apply(Sizes);
BENCHMARK(BM_ReadBaseFileBytes)->Apply(Sizes);
BENCHMARK(BM_RapidJsonParseWalk)->Apply(Sizes);

}  // namespace
