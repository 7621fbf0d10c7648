// Loading text documents: our .hxm loader and our binary form, beside
// nlohmann/json and RapidJSON parsing the same content as JSON, on generated
// documents of 1,000, 10,000 and 100,000 blocks (bench/document_generator.h).
//
// Every load starts from a file in the temporary folder (our loader takes a
// path; the JSON parsers get the file read into memory in the same iteration),
// so all four pay for reading the same way. Further benchmarks show that
// writing the text back, writing the binary form and merging a document into
// itself under each combine mode grow linearly too.
//
// After the runs a summary prints, per size, the time of each load, the ratios
// ours / comparator and the time per block, and checks the goals:
//   - our text load faster than nlohmann/json and within 3x of RapidJSON;
//   - our binary form faster than RapidJSON;
//   - the loads' time per block at the largest size within 1.5x of that at 1,000
//     blocks (the growth of the writes and merges is printed beside it).
//
// DUSKWOLD_BENCH_MAX_BLOCKS=N leaves out the sizes above N (for a slow build).

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/document_generator.h"
#include "bench/summary_reporter.h"
#include "database/text_document_binary.h"
#include "foundation/file_stream.h"
#include "foundation/memory_stream.h"
#include "foundation/text_document.h"

namespace {

constexpr int kSizes[] = {1000, 10000, 100000};

int MaxBlocks() {
    const char* text = std::getenv("DUSKWOLD_BENCH_MAX_BLOCKS");
    return text != nullptr && *text != '\0' ? std::atoi(text) : 100000;
}

// The inputs of one size, made once and kept for the whole run.
struct Inputs {
    bench::GeneratedDocument generated;
    std::unique_ptr<bench::TempFile> hxm;
    std::unique_ptr<bench::TempFile> json;
    std::unique_ptr<bench::TempFile> binary;  // made on first use (needs a text load)
    SharedStringArray lines;                  // the .hxm file's lines, for the merges
};

Inputs& InputsFor(int blocks) {
    static std::map<int, std::unique_ptr<Inputs>> all;
    std::unique_ptr<Inputs>& slot = all[blocks];
    if (!slot) {
        slot = std::make_unique<Inputs>();
        slot->generated = bench::GenerateDocument(blocks);
        const std::string size = std::to_string(blocks);
        slot->hxm = std::make_unique<bench::TempFile>(size + ".hxm", slot->generated.hxm);
        slot->json = std::make_unique<bench::TempFile>(size + ".json", slot->generated.json);
    }
    return *slot;
}

const std::string& BinaryFile(Inputs& inputs, int blocks) {
    if (!inputs.binary) {
        TextDocument doc;
        doc.LoadFile(inputs.hxm->Path().c_str(), kCombineDuplicate);
        MemoryStream memory;
        Archive archive;
        archive.BeginWrite(memory);
        if (!doc.WriteBinary(archive) || !archive.FinishWrite()) {
            std::fprintf(stderr, "text_document_bench: cannot write the binary form\n");
            std::exit(1);
        }
        const PageBuffer& bytes = memory.Bytes();
        inputs.binary = std::make_unique<bench::TempFile>(
            std::to_string(blocks) + ".hxv",
            std::string(reinterpret_cast<const char*>(bytes.Data()),
                        static_cast<size_t>(bytes.Count())));
    }
    return inputs.binary->Path();
}

void Count(benchmark::State& state, const Inputs& inputs, size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["blocks"] = inputs.generated.blocks;
    state.counters["per_block"] =
        benchmark::Counter(inputs.generated.blocks, benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

// ---- loads ----

// Times `load`, which returns whether it read the whole document, and counts
// `bytes` for every run.
template <typename Load>
void TimeLoad(benchmark::State& state, const Inputs& inputs, size_t bytes, const char* failure,
              Load load) {
    for (auto _ : state) {
        if (!load()) {
            state.SkipWithError(failure);
            break;
        }
    }
    Count(state, inputs, bytes);
}

void BM_TextLoad(benchmark::State& state) {
    const int blocks = static_cast<int>(state.range(0));
    Inputs& inputs = InputsFor(blocks);
    TimeLoad(state, inputs, inputs.generated.hxm.size(), "the document did not load whole", [&] {
        TextDocument doc;
        doc.LoadFile(inputs.hxm->Path().c_str(), kCombineDuplicate);
        benchmark::DoNotOptimize(doc);
        return doc.GetBlockCount() == blocks;
    });
}

void BM_BinaryLoad(benchmark::State& state) {
    const int blocks = static_cast<int>(state.range(0));
    Inputs& inputs = InputsFor(blocks);
    const std::string& path = BinaryFile(inputs, blocks);
    TimeLoad(state, inputs, bench::ReadWholeFile(path).size(), "the binary form did not load", [&] {
        FileStream file(path.c_str(), false);
        Archive archive;
        TextDocument doc;
        const bool whole =
            archive.OpenRead(file) && doc.ReadBinary(archive) && doc.GetBlockCount() == blocks;
        benchmark::DoNotOptimize(doc);
        return whole;
    });
}

void BM_NlohmannParse(benchmark::State& state) {
    const int blocks = static_cast<int>(state.range(0));
    Inputs& inputs = InputsFor(blocks);
    TimeLoad(state, inputs, inputs.generated.json.size(),
             "nlohmann/json did not parse the whole document", [&] {
                 const std::string text = bench::ReadWholeFile(inputs.json->Path());
                 nlohmann::json doc = nlohmann::json::parse(text);
                 benchmark::DoNotOptimize(doc);
                 return doc.size() == static_cast<size_t>(blocks);
             });
}

void BM_RapidJsonParse(benchmark::State& state) {
    const int blocks = static_cast<int>(state.range(0));
    Inputs& inputs = InputsFor(blocks);
    TimeLoad(state, inputs, inputs.generated.json.size(),
             "RapidJSON did not parse the whole document", [&] {
                 const std::string text = bench::ReadWholeFile(inputs.json->Path());
                 rapidjson::Document doc;
                 doc.Parse(text.c_str(), text.size());
                 benchmark::DoNotOptimize(doc);
                 return !doc.HasParseError() &&
                        doc.Size() == static_cast<rapidjson::SizeType>(blocks);
             });
}

// ---- writing and merging ----

// Times `write` over the document loaded from the .hxm file; `write` gives
// whether it wrote the document and sets the bytes it wrote, counted for every
// run.
template <typename Write>
void TimeWrite(benchmark::State& state, const char* failure, Write write) {
    const int blocks = static_cast<int>(state.range(0));
    Inputs& inputs = InputsFor(blocks);
    TextDocument doc;
    doc.LoadFile(inputs.hxm->Path().c_str(), kCombineDuplicate);
    size_t bytes = 0;
    for (auto _ : state) {
        if (!write(doc, bytes)) {
            state.SkipWithError(failure);
            break;
        }
        benchmark::DoNotOptimize(bytes);
    }
    Count(state, inputs, bytes);
}

void BM_TextWrite(benchmark::State& state) {
    TimeWrite(state, "the text form was not written", [](TextDocument& doc, size_t& bytes) {
        const SharedStringArray lines = doc.ToLines();
        bytes = 0;
        for (const SharedString& line : lines)
            bytes += static_cast<size_t>(line.Length()) + 1;
        return true;
    });
}

void BM_BinaryWrite(benchmark::State& state) {
    TimeWrite(state, "the binary form was not written", [](TextDocument& doc, size_t& bytes) {
        MemoryStream memory;
        Archive archive;
        archive.BeginWrite(memory);
        if (!doc.WriteBinary(archive)) return false;
        bytes = static_cast<size_t>(archive.BodyBytes().Count());
        return true;
    });
}

// The document parsed twice into one document: the second time every block
// meets its twin under the combine mode given as the second argument.
void BM_Merge(benchmark::State& state) {
    const int blocks = static_cast<int>(state.range(0));
    const int32_t mode = static_cast<int32_t>(state.range(1));
    Inputs& inputs = InputsFor(blocks);
    if (inputs.lines.Count() == 0) inputs.lines = LoadTextLines(inputs.hxm->Path().c_str());
    const int expected = mode == kCombineDuplicate ? 2 * blocks : blocks;
    for (auto _ : state) {
        TextDocument doc;
        doc.Parse(inputs.lines, kCombineDuplicate);
        doc.Parse(inputs.lines, mode);
        if (doc.GetBlockCount() != expected) {
            state.SkipWithError("the merge gave an unexpected block count");
            break;
        }
        benchmark::DoNotOptimize(doc);
    }
    Count(state, inputs, 2 * inputs.generated.hxm.size());
}

void Sizes(benchmark::internal::Benchmark* b) {
    const int max = MaxBlocks();
    for (int size : kSizes) {
        if (size <= max) b->Arg(size);
    }
}

void MergeSizes(benchmark::internal::Benchmark* b) {
    const int max = MaxBlocks();
    for (int mode = kCombineAppend; mode <= kCombineIgnore; ++mode) {
        for (int size : kSizes) {
            if (size <= max) b->Args({size, mode});
        }
    }
}

// The four loads of the goals each get a warm-up first, so that one-time costs
// (the process's first use of that much memory, the first interning of the
// names) stay out of every size alike, and run five times: the summary takes
// the median, which a busy machine disturbs less than a single run.
void Loads(benchmark::internal::Benchmark* b) {
    Sizes(b);
    b->Unit(benchmark::kMillisecond)
        ->MinWarmUpTime(0.5)
        ->Repetitions(5)
        ->DisplayAggregatesOnly(true);
}

BENCHMARK(BM_TextLoad)->Apply(Loads);
BENCHMARK(BM_BinaryLoad)->Apply(Loads);
BENCHMARK(BM_NlohmannParse)->Apply(Loads);
BENCHMARK(BM_RapidJsonParse)->Apply(Loads);
BENCHMARK(BM_TextWrite)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BinaryWrite)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Merge)->Apply(MergeSizes)->Unit(benchmark::kMillisecond);

// ---- the summary ----

std::string Milliseconds(double seconds) {
    if (seconds < 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds * 1e3);
    return text;
}

std::string Ratio(double a, double b) {
    if (a < 0 || b <= 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", a / b);
    return text;
}

std::string PerBlock(double seconds, int blocks) {
    if (seconds < 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds * 1e6 / blocks);
    return text;
}

void PrintSummary(const SummaryReporter& r) {
    std::printf(
        "\nText documents: loads of the same content (ms per load; ratios ours / comparator)\n\n");
    std::printf(
        "| blocks | text | binary | nlohmann/json | RapidJSON | text/nlohmann | "
        "text/RapidJSON | binary/RapidJSON | text us/block | binary us/block |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    bool goals = true;
    int measured = 0;
    for (int blocks : kSizes) {
        const double text = r.Seconds("BM_TextLoad", blocks);
        const double binary = r.Seconds("BM_BinaryLoad", blocks);
        const double nlohmann = r.Seconds("BM_NlohmannParse", blocks);
        const double rapid = r.Seconds("BM_RapidJsonParse", blocks);
        if (text < 0 && binary < 0 && nlohmann < 0 && rapid < 0) continue;
        ++measured;
        std::printf("| %d | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", blocks,
                    Milliseconds(text).c_str(), Milliseconds(binary).c_str(),
                    Milliseconds(nlohmann).c_str(), Milliseconds(rapid).c_str(),
                    Ratio(text, nlohmann).c_str(), Ratio(text, rapid).c_str(),
                    Ratio(binary, rapid).c_str(), PerBlock(text, blocks).c_str(),
                    PerBlock(binary, blocks).c_str());
        if (text >= 0 && nlohmann > 0 && !(text < nlohmann)) goals = false;
        if (text >= 0 && rapid > 0 && !(text <= 3 * rapid)) goals = false;
        if (binary >= 0 && rapid > 0 && !(binary < rapid)) goals = false;
    }
    if (measured == 0) return;

    std::printf("\nGrowth: time per block at each size / time per block at 1000 blocks\n\n");
    std::printf("| work | 1000 | 10000 | 100000 |\n|---|---:|---:|---:|\n");
    const char* const works[] = {"BM_TextLoad",    "BM_BinaryLoad",    "BM_TextWrite",
                                 "BM_BinaryWrite", "BM_NlohmannParse", "BM_RapidJsonParse"};
    for (const char* work : works) {
        const double base = r.Seconds(work, 1000);
        if (base <= 0) continue;
        std::printf("| %s | 1.00", work + 3);
        for (int blocks : {10000, 100000}) {
            const double t = r.Seconds(work, blocks);
            const std::string growth = t < 0 ? "-" : Ratio(t / blocks, base / 1000);
            std::printf(" | %s", growth.c_str());
            // The growth goal is the loads'; the writes' and merges' growth is shown
            // beside them.
            const bool load =
                std::string(work) == "BM_TextLoad" || std::string(work) == "BM_BinaryLoad";
            if (load && t >= 0 && blocks == 100000 && t / blocks > 1.5 * base / 1000) goals = false;
        }
        std::printf(" |\n");
    }
    const char* const modes[] = {"APPEND", "OVERWRITE", "DUPLICATE", "RESET", "IGNORE"};
    for (int mode = 0; mode < 5; ++mode) {
        auto seconds = [&](int blocks) {
            return r.Seconds("BM_Merge", std::to_string(blocks) + "/" + std::to_string(mode));
        };
        const double base = seconds(1000);
        if (base <= 0) continue;
        std::printf("| Merge %s | 1.00", modes[mode]);
        for (int blocks : {10000, 100000}) {
            const double t = seconds(blocks);
            std::printf(" | %s", t < 0 ? "-" : Ratio(t / blocks, base / 1000).c_str());
        }
        std::printf(" |\n");
    }
    std::printf("\nLoad goals %s\n", goals ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
    // Memory that an iteration frees stays with the process for the next one,
    // as in a program that keeps running: otherwise the allocator hands large
    // freed blocks back to the system, and every iteration of every loader
    // (ours and the JSON parsers alike) pays for faulting fresh pages in again,
    // which on a virtual machine can cost more than the parse itself.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter(isatty(STDOUT_FILENO) != 0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
