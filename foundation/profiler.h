#pragma once
// ZolkProfiler: the module's in-house section profiler. A table of named timers and a
// tree of timing nodes measured with the time-stamp counter, reported as text.
//
// The module itself opens no timing nodes, so as built the tree holds only its root
// and a report shows the banner, the column headers and a zero total. AddTimer and
// AddNode let a measuring build (and the tests) fill the data model.

#include <cstdint>
#include <string>

#include "foundation/dynarray.h"
#include "foundation/symbol.h"

class WFile;

struct ProfileTimer {
    int32_t id = 0;  // the record's own index in the timer table
    Symbol name;
    Symbol type;  // a second text, printed in the type column
    int32_t calls = 0;
    double time = 0.0;
    double functionTime = 0.0;
};

// One place in the call tree where a timer ran. Children are owned by their parent.
struct ProfileNode {
    ProfileNode() = default;
    ~ProfileNode();
    ProfileNode(const ProfileNode&) = delete;
    ProfileNode& operator=(const ProfileNode&) = delete;

    int32_t timerIndex = -1;  // -1 for the root
    int32_t number = -1;      // printed after the timer's name in parentheses
    int32_t calls = 0;        // completed runs
    uint8_t running = 0;
    uint8_t paused = 0;
    int64_t ticks = 0;  // accumulated time-stamp ticks
    int64_t start = 0;  // stamp at which the current run started
    ProfileNode* parent = nullptr;
    DynArray<ProfileNode*> children;
};

class ZolkProfiler {
public:
    ZolkProfiler();
    ~ZolkProfiler();
    ZolkProfiler(const ZolkProfiler&) = delete;
    ZolkProfiler& operator=(const ZolkProfiler&) = delete;

    // Adds a timer record; answers its index.
    int32_t AddTimer(const char* name, const char* type);
    // Adds a node for an existing timer under `parent` (the root when null); null for a
    // timer index out of range.
    ProfileNode* AddNode(ProfileNode* parent, int32_t timerIndex, int32_t number);

    // Every node: calls and ticks 0, its start the current stamp.
    void RestartTimers();
    // Running nodes count their run so far and are marked paused; others are not paused.
    void PauseAll();
    // Paused nodes run again from the current stamp.
    void ResumeAll();

    // Writes the text report (timers by descending function time, then the tree) to the
    // path, replacing the file whole (platform/win/file_service.h); false, with the
    // file as it was, when it cannot be written (`error`, when given, says why).
    bool WriteReport(const char* path, std::string* error = nullptr);

    // The timer records; calls and times are the totals of the last report.
    const DynArray<ProfileTimer>& Timers() const { return timers_; }
    ProfileNode& Root() { return root_; }
    ProfileNode* Current() { return current_; }
    // Every node of the tree but the root, in the order they were added.
    const DynArray<ProfileNode*>& Nodes() const { return nodes_; }

private:
    // The report's text into the open file; false when a write fell short.
    bool WriteReportTo(WFile& file);

    DynArray<ProfileTimer> timers_;
    ProfileNode* current_ = nullptr;
    ProfileNode root_;
    DynArray<ProfileNode*> nodes_;
};

// The module's profiler, built before first use and destroyed at unload.
ZolkProfiler& GlobalProfiler();

// The global profiler's report to the path ("serverinit.txt", "sys.profile").
bool WriteProfileReport(const char* path, std::string* error = nullptr);
// Restarts the global profiler's timers.
void RestartProfileTimers();

// The text of the report's second line.
inline constexpr const char* kProfileBanner2 = "Times are time-stamp ticks x 0.00001";
