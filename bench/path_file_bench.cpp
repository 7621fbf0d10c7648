// Loading path grid files: the file parsed into plain data (ParsePathFile) and the
// world's grid loaded from a stream (PathGrid::Load: read, checks, cells, links and
// the hash index), beside two comparators on the same content in the same run:
// copying the file's bytes (the floor of any loader) and RapidJSON parsing the same
// grid written as JSON.
//
// Grids of 1,000, 10,000 and 100,000 cells, each linked to eight others (version
// 1002: 93 bytes a cell). Each benchmark reports "per_cell", the CPU time per cell;
// the load is linear when that figure stays flat across the sizes.

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "foundation/random.h"
#include "foundation/wfile_base.h"
#include "scene/path_grid.h"
#include "scene/pathfile/path_file.h"

namespace {

// A square of cells side x side, links to the eight neighbours (wrapping at the
// edges), costs and flags from the game's random numbers.
PathFile MakeGrid(int cells) {
    PathFile file;
    file.horizontalCellSize = 1.0f;
    file.verticalCellSize = 2.0f;
    int side = 1;
    while (side * side < cells)
        ++side;
    file.cells.resize(static_cast<size_t>(cells));
    for (int i = 0; i < cells; ++i) {
        PathFileCell& cell = file.cells[static_cast<size_t>(i)];
        cell.index = i;
        cell.x = static_cast<int16_t>(i % side);
        cell.z = static_cast<int16_t>(i / side);
        cell.flags = (Random() % 10 == 0) ? PathRecord::kBlocked : 0;
        cell.radius = 0.5f;
        cell.centre = Vec4(cell.x + 0.5f, 0.0f, cell.z + 0.5f, 1.0f);
        for (int dz = -1; dz <= 1; ++dz) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dz == 0) continue;
                const int target = ((i + dx + dz * side) % cells + cells) % cells;
                cell.links.push_back({static_cast<uint8_t>(Random() % 256), 0.0f, target});
            }
        }
    }
    return file;
}

std::string AsJson(const PathFile& file) {
    std::string json = "{\"version\":1002,\"cells\":[";
    char number[256];
    for (size_t i = 0; i < file.cells.size(); ++i) {
        const PathFileCell& cell = file.cells[i];
        std::snprintf(number, sizeof number, "%s{\"f\":%d,\"i\":%d,\"x\":%d,\"y\":%d,\"z\":%d,",
                      i ? "," : "", cell.flags, cell.index, cell.x, cell.y, cell.z);
        json += number;
        std::snprintf(number, sizeof number, "\"c\":[%g,%g,%g,%g],\"r\":%g,\"l\":[",
                      static_cast<double>(cell.centre.x), static_cast<double>(cell.centre.y),
                      static_cast<double>(cell.centre.z), static_cast<double>(cell.centre.w),
                      static_cast<double>(cell.radius));
        json += number;
        for (size_t k = 0; k < cell.links.size(); ++k) {
            std::snprintf(number, sizeof number, "%s[%d,%d]", k ? "," : "", cell.links[k].cost,
                          cell.links[k].target);
            json += number;
        }
        json += "]}";
    }
    json += "]}";
    return json;
}

struct Prepared {
    std::vector<uint8_t> bytes;
    std::string json;
};

const Prepared& For(int cells) {
    static std::map<int, Prepared> prepared;
    auto found = prepared.find(cells);
    if (found != prepared.end()) return found->second;
    Prepared& made = prepared[cells];
    const PathFile file = MakeGrid(cells);
    WritePathFile(file, made.bytes);
    made.json = AsJson(file);
    return made;
}

// A read-only WFileBase over bytes, reading as the engine's streams do.
class MemoryFile : public WFileBase {
public:
    explicit MemoryFile(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    int32_t Open(const char*, int32_t) override { return 0; }
    int32_t Close() override { return 0; }
    bool IsOpen() override { return true; }
    int32_t Write(const void*, int32_t) override { return -1; }
    int32_t Read(void* bytes, int32_t n) override {
        if (n < 0 || static_cast<size_t>(n) > bytes_.size() - at_) return 0;
        std::memcpy(bytes, bytes_.data() + at_, static_cast<size_t>(n));
        at_ += static_cast<size_t>(n);
        return n;
    }
    int32_t GetSize() override { return static_cast<int32_t>(bytes_.size()); }
    int32_t Tell() override { return static_cast<int32_t>(at_); }

private:
    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
};

void PerCell(benchmark::State& state) {
    state.counters["per_cell"] = benchmark::Counter(
        static_cast<double>(state.range(0)),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations()) *
        static_cast<int64_t>(For(static_cast<int>(state.range(0))).bytes.size()));
}

void BM_ParsePathFile(benchmark::State& state) {
    const Prepared& grid = For(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PathFile file;
        const int32_t result = ParsePathFile(grid.bytes.data(), grid.bytes.size(), file);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(file.cells.data());
    }
    PerCell(state);
}

void BM_GridLoad(benchmark::State& state) {
    const Prepared& grid = For(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PathGrid loaded;
        MemoryFile stream(grid.bytes);
        const int32_t result = loaded.Load(stream);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(loaded.FindCell(1, 0, 1));
    }
    PerCell(state);
}

void BM_CopyBytes(benchmark::State& state) {
    const Prepared& grid = For(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<uint8_t> copy(grid.bytes);
        benchmark::DoNotOptimize(copy.data());
    }
    PerCell(state);
}

void BM_RapidJsonParse(benchmark::State& state) {
    const Prepared& grid = For(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(grid.json.c_str(), grid.json.size());
        benchmark::DoNotOptimize(document.HasParseError());
    }
    PerCell(state);
}

}  // namespace

BENCHMARK(BM_ParsePathFile)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridLoad)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyBytes)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RapidJsonParse)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMicrosecond);
