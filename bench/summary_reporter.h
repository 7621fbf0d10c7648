#pragma once
// A console reporter that also keeps the time per iteration of every run, and the
// best of each benchmark's repetitions, so that a benchmark program can print its
// summary (ratios to its comparators, growth per item) after the runs.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    explicit SummaryReporter(bool color) : ConsoleReporter(color ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& reports) override {
        for (const Run& run : reports) {
            // A single run, or the median of repeated runs.
            const bool kept = run.run_type == Run::RT_Iteration ? run.repetitions <= 1
                                                                : run.aggregate_name == "median";
            if (run.error_occurred || run.iterations <= 0) continue;
            if (run.run_type == Run::RT_Iteration) {
                // The processor time: on a machine shared with other work the
                // wall clock also counts the waits for a processor.
                const double cpu = run.cpu_accumulated_time / static_cast<double>(run.iterations);
                auto [at, added] =
                    best_[run.run_name.function_name].try_emplace(run.run_name.args, cpu);
                if (!added && cpu < at->second) at->second = cpu;
            }
            if (!kept) continue;
            seconds_[run.run_name.function_name][run.run_name.args] =
                run.real_accumulated_time / static_cast<double>(run.iterations);
        }
        ConsoleReporter::ReportRuns(reports);
    }

    // Seconds per iteration of the benchmark with the argument; negative when the run
    // is missing.
    double Seconds(const std::string& function, int argument) const {
        return Seconds(function, std::to_string(argument));
    }
    double Seconds(const std::string& function, const std::string& args) const {
        return Find(seconds_, function, args);
    }

    // The least processor seconds per iteration among the runs of the benchmark
    // with the argument (the best of its repetitions); negative when it did not run.
    double Best(const std::string& function, int argument) const {
        return Find(best_, function, std::to_string(argument));
    }

private:
    using Table = std::map<std::string, std::map<std::string, double>>;
    // The table's seconds of the benchmark with the arguments; -1 without them.
    static double Find(const Table& table, const std::string& function, const std::string& args) {
        auto f = table.find(function);
        if (f == table.end()) return -1;
        auto a = f->second.find(args);
        return a == f->second.end() ? -1 : a->second;
    }

    Table seconds_;
    Table best_;
};

// Runs the benchmarks that the command line selects with the reporter, then
// `after` (the program's summary); the exit status of a benchmark program.
template <typename After>
int RunWithSummary(int argc, char** argv, After&& after) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter(isatty(STDOUT_FILENO) != 0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    after(reporter);
    benchmark::Shutdown();
    return 0;
}
