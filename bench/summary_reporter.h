#pragma once
// A console reporter that also keeps the time per iteration of every run, so that a
// benchmark program can print its summary (ratios to its comparators, growth per
// item) after the runs.

#include <benchmark/benchmark.h>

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
            if (!kept || run.error_occurred || run.iterations <= 0) continue;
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
        auto f = seconds_.find(function);
        if (f == seconds_.end()) return -1;
        auto a = f->second.find(args);
        return a == f->second.end() ? -1 : a->second;
    }

private:
    std::map<std::string, std::map<std::string, double>> seconds_;
};
