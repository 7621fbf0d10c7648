// The managers' lists as they grow: the cost of each entry that comes and goes
// must not grow with the number of entries, so each row's time per entry at
// 10,000 entries stays near its time per entry at 1,000, as the comparator's
// does.
//
//   ModelInstances/N   N model instances join the model manager's list and
//                      leave it again, first to last (the engine's objects
//                      are not made: the list is what is measured)
//   UniqueNames/N      N models of one name, each named as a world object's
//                      model part names it (the name, then "#2", "#3"...),
//                      then all deleted
//   UniqueNameChurn/N  among N models of one name (the name, then "#2" to
//                      "#N"), a cycle of churn: the models "#2" and "#N" leave
//                      and two models are named and made again (they take
//                      "#2", then "#N"); its time per cycle at 1,000, 10,000
//                      and 40,000 models must not grow with N either
//   LocationLeave/N    N footprints enter a location and leave it again,
//                      first to last, as its hide takes them out
//   RegistryRemove/N   N instances of one definition removed from the
//                      registry one by one, first to last (making them is
//                      not timed)
//   Vector/N           the comparator: N pointers pushed onto a vector and
//                      taken off again
//   ...Searched/N      the same without the lists' positions: each entry
//                      searched for in the list (ModelInstancesSearched), each
//                      name tried from "#2" on (UniqueNamesSearched), each
//                      footprint searched for and the set shifted
//                      (LocationLeaveSearched), each record and number
//                      searched for and the table and list shifted
//                      (RegistryRemoveSearched)
//
// The summary prints each row's time per entry and its growth from 1,000 to
// 10,000 entries against the comparator's, from the best of five runs, then
// the churn's time per cycle at each size (the best of five) and the most of
// the three against the least.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/summary_reporter.h"
#include "database/db_generator.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/tests/base_definitions.h"
#include "foundation/dynarray.h"
#include "scene/list_removal.h"
#include "scene/model.h"
#include "scene/model_instance.h"
#include "scene/model_mng.h"
#include "scene/scene_classes.h"
#include "script/script_footprint.h"
#include "world/location_proxy.h"
#include "world/shared_proxy.h"
#include "world/world_hooks.h"

namespace {

// Stand-ins for instances: only their addresses enter the list.
std::vector<AModelInstance*> FakeInstances(int n) {
    static std::vector<char> bytes;
    bytes.resize(static_cast<size_t>(n));
    std::vector<AModelInstance*> out;
    for (int i = 0; i < n; ++i)
        out.push_back(reinterpret_cast<AModelInstance*>(bytes.data() + i));
    return out;
}

void ModelInstances(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<AModelInstance*> instances = FakeInstances(n);
    WModelMng manager;
    for (auto _ : state) {
        for (AModelInstance* instance : instances)
            manager.AddInstance(instance);
        for (AModelInstance* instance : instances)
            manager.RemoveInstance(instance, false);
    }
}

// N models of one name made by a model manager of the row's own (the models
// leave the one in TheModelMng when they are deleted), each named by `name`, then
// all deleted.
template <typename Name>
void MakeModelsOfOneName(benchmark::State& state, Name&& name) {
    const int n = static_cast<int>(state.range(0));
    WModelMng manager;
    WModelMng* const before = TheModelMng;
    TheModelMng = &manager;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            manager.GetModel(name(manager).c_str());
        manager.DeleteAll();
    }
    TheModelMng = before;
}

void UniqueNames(benchmark::State& state) {
    MakeModelsOfOneName(state, [](WModelMng& manager) { return manager.UniqueName("wolf"); });
}

// One cycle of churn among N models of one name: the lowest and the highest
// numbered leave, and two are named and made again.
void UniqueNameChurn(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    WModelMng manager;
    WModelMng* const before = TheModelMng;
    TheModelMng = &manager;
    for (int i = 0; i < n; ++i)
        manager.GetModel(manager.UniqueName("wolf").c_str());
    const std::string lowest = "wolf#2";
    const std::string highest = "wolf#" + std::to_string(n);
    for (auto _ : state) {
        manager.RemoveModel(manager.FindModel(lowest.c_str()), true);
        manager.RemoveModel(manager.FindModel(highest.c_str()), true);
        for (int i = 0; i < 2; ++i)
            manager.GetModel(manager.UniqueName("wolf").c_str());
    }
    if (manager.GetModelCount() != n || manager.FindModel(highest.c_str()) == nullptr)
        state.SkipWithError("the churn did not make the same models again");
    manager.DeleteAll();
    TheModelMng = before;
}

// The list without positions: a search for every entry added or removed.
void ModelInstancesSearched(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<AModelInstance*> instances = FakeInstances(n);
    DynArray<AModelInstance*> list;
    for (auto _ : state) {
        for (AModelInstance* instance : instances) {
            if (list.IndexOf(instance) < 0) list.Add(instance);
        }
        for (AModelInstance* instance : instances)
            RemoveSwap(list, instance);
    }
}

// Names without the manager's first free number: every number tried from 2.
void UniqueNamesSearched(benchmark::State& state) {
    MakeModelsOfOneName(state, [](WModelMng& manager) {
        std::string name = "wolf";
        for (int k = 2; manager.FindModel(name.c_str()) != nullptr; ++k)
            name = "wolf#" + std::to_string(k);
        return name;
    });
}

std::vector<std::unique_ptr<PathFootprint>> Footprints(int n) {
    std::vector<std::unique_ptr<PathFootprint>> footprints;
    for (int i = 0; i < n; ++i)
        footprints.push_back(std::make_unique<PathFootprint>(PathFootprint::kMarksCells, 1, 1));
    return footprints;
}

void LocationLeave(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto footprints = Footprints(n);
    std::unique_ptr<LocationProxy> place(LocationProxy::Create(nullptr));
    for (auto _ : state) {
        for (const auto& footprint : footprints)
            LocationProxy::AddPresent(place.get(), footprint.get());
        for (const auto& footprint : footprints)
            LocationProxy::RemoveContacts(place.get(), footprint.get());
    }
}

// The set without the footprints' places: each one searched for and the rest
// moved up.
void LocationLeaveSearched(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto footprints = Footprints(n);
    FootprintList present;
    for (auto _ : state) {
        for (const auto& footprint : footprints)
            *present.AppendGrowing() = footprint.get();
        for (const auto& footprint : footprints) {
            const int at = present.IndexOf(footprint.get());
            if (at >= 0) present.RemoveRange(at, 1);
        }
    }
}

// The definition whose instances the registry rows make: props.
constexpr const char* kProp = "PRP_Bench";

bool ReadPropDefinition() {
    DbGenericGenerator prop;
    prop.SetId(AtomTable::Intern(kProp));
    prop.Type = AtomOf<"prop">();
    DbRegistry::Reset();
    DbRegistry::ClearClassList();
    return ReadBaseDefinitions({&prop});
}

void RegistryRemove(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    if (!ReadPropDefinition()) {
        state.SkipWithError("the definition was not read");
        return;
    }
    const Atom id = AtomTable::Intern(kProp);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < n; ++i)
            DbRegistry::CreateInstance(id, 0, 0);
        if (DbRegistry::RecordCount() != n) {
            state.SkipWithError("the instances were not made");
            break;
        }
        state.ResumeTiming();
        for (int i = 0; i < n; ++i)
            DbRegistry::Remove(id, i);
        // The table as the next reader finds it.
        benchmark::DoNotOptimize(DbRegistry::RecordCount());
    }
    DbRegistry::Reset();
    DbRegistry::ClearClassList();
}

// The table and the list of numbers without their pending removals: each
// record and number searched for and the rest moved down, as many records.
void RegistryRemoveSearched(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto footprints = Footprints(n);  // any n distinct addresses
    std::vector<PathFootprint*> table;
    IntArray numbers;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            table.push_back(footprints[static_cast<size_t>(i)].get());
            *numbers.AppendGrowing() = i;
        }
        for (int i = 0; i < n; ++i) {
            const auto at =
                std::find(table.rbegin(), table.rend(), footprints[static_cast<size_t>(i)].get());
            if (at != table.rend()) table.erase(std::next(at).base());
            const int listed = numbers.IndexOf(i);
            if (listed >= 0) numbers.RemoveRange(listed, 1);
        }
    }
}

void Vector(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<AModelInstance*> instances = FakeInstances(n);
    std::vector<AModelInstance*> list;
    for (auto _ : state) {
        for (AModelInstance* instance : instances)
            list.push_back(instance);
        while (!list.empty())
            list.pop_back();
        benchmark::DoNotOptimize(list.data());
    }
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Repetitions(5);
}

BENCHMARK(Vector)->Apply(Sizes);
BENCHMARK(ModelInstances)->Apply(Sizes);
BENCHMARK(UniqueNames)->Apply(Sizes);
// (The best of five: a cycle is short enough for the machine's other work to
// move one repetition by half.)
BENCHMARK(UniqueNameChurn)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5);
BENCHMARK(LocationLeave)->Apply(Sizes);
BENCHMARK(RegistryRemove)->Apply(Sizes);
BENCHMARK(ModelInstancesSearched)->Apply(Sizes);
BENCHMARK(UniqueNamesSearched)->Apply(Sizes);
BENCHMARK(LocationLeaveSearched)->Apply(Sizes);
BENCHMARK(RegistryRemoveSearched)->Apply(Sizes);

void PrintSummary(const SummaryReporter& reporter) {
    std::printf("\n%-16s %14s %14s %12s %16s\n", "row (best of 5)", "ns/entry 1000",
                "ns/entry 10000", "growth", "vs comparator");
    const double base = reporter.Best("Vector", 10000) / 10 / reporter.Best("Vector", 1000);
    for (const char* row : {"Vector", "ModelInstances", "UniqueNames", "LocationLeave",
                            "RegistryRemove", "ModelInstancesSearched", "UniqueNamesSearched",
                            "LocationLeaveSearched", "RegistryRemoveSearched"}) {
        const double small = reporter.Best(row, 1000) / 1000;
        const double large = reporter.Best(row, 10000) / 10000;
        if (small <= 0 || large <= 0 || base <= 0) continue;
        std::printf("%-16s %14.2f %14.2f %12.2f %16.2f\n", row, small * 1e9, large * 1e9,
                    large / small, large / small / base);
    }
    // The churn's time per cycle, and the most against the least of the three.
    const int churnSizes[] = {1000, 10000, 40000};
    double least = 0;
    double most = 0;
    std::printf("\n%-16s", "UniqueNameChurn");
    for (const int models : churnSizes) {
        const double cycle = reporter.Best("UniqueNameChurn", models);
        if (cycle <= 0) return;
        std::printf("  ns/cycle %d: %.1f", models, cycle * 1e9);
        least = least == 0 ? cycle : std::min(least, cycle);
        most = std::max(most, cycle);
    }
    std::printf("  most/least: %.2f\n", most / least);
}

}  // namespace

int main(int argc, char** argv) {
    // What a location needs of the world objects' services.
    GetWorldHooks() = WorldHooks();
    InstallFootprintServices();
    return RunWithSummary(argc, argv, PrintSummary);
}
