/*
 * Gathers section timings in a tree of nodes and prints them as a text report, per timer and as
 * the tree. AddTimer must come before AddNode, because a node refers to its timer by index. Nodes
 * hold raw ticks; a report stops the running ones, sums their converted ticks into the timer
 * records, writes both tables and sets the stopped nodes going again. The tree owns the nodes,
 * while a flat list of the same pointers serves walks that need no nesting.
 */
#include "foundation/profiler.h"

#include <cstring>
#include <utility>

#include "foundation/wfile.h"
#include "foundation/wstring.h"
#include "platform/win/file_service.h"
#include "platform/win/system.h"

namespace {

// 100000 ticks print as 1.00. The report's second line states this factor as text, so the two must
// change together.
constexpr double kTicksToTime = 0.00001;
constexpr int kNameColumnEnd = 45;
constexpr int kTypeColumnEnd = 65;

constexpr const char* kColumnHeader =
    "     name              \t\t             type                        time    func.time      "
    "calls        time% func.time%\n";
constexpr const char* kTimerSeparator = "   +--+--------------------------------------\n";

int64_t Stamp() {
    return static_cast<int64_t>(platform::win::ReadTimeStampCounter());
}

// A node's own time and its time less that of its direct children.
struct NodeTimes {
    double time;
    double functionTime;
};

// Takes off direct children only; deeper levels are taken off at their own parent. With 500000
// ticks on the node and 200000 on its one child, time is 5.0 and function time 3.0.
NodeTimes TimesOf(const ProfileNode& node) {
    const double time = static_cast<double>(node.ticks) * kTicksToTime;
    double children = 0.0;
    for (const ProfileNode* child : node.children) {
        children += static_cast<double>(child->ticks) * kTicksToTime;
    }
    return {time, time - children};
}

class ReportWriter {
public:
    explicit ReportWriter(WFile& file) : file_(file) {}

    void Text(const char* text) { Put(text, static_cast<int32_t>(std::strlen(text))); }
    void Dashes() { Text(WString('-', 125).Append("\n").Text()); }

    // The name part, the type from column 45, the numbers from column 65.
    void Row(WString line, const char* type, double time, double functionTime, int32_t calls,
             double total) {
        line.PadRight(kNameColumnEnd).Append(type).PadRight(kTypeColumnEnd);
        WString numbers;
        numbers.Format("%12.2f %12.2f %10d   (%8.4f%% %8.4f%%)\n", time, functionTime, calls,
                       time * 100.0 / total, functionTime * 100.0 / total);
        line.Append(numbers);
        Put(line.Text(), line.Length());
    }

    // Whether every write so far took all its bytes.
    bool Whole() const { return whole_; }

private:
    void Put(const char* text, int32_t length) {
        // The flag is tested first, so after one short write nothing more is written and the
        // result stays false.
        whole_ = whole_ && file_.Write(text, length) == length;
    }

    WFile& file_;
    bool whole_ = true;
};

// lead + name + "(" + number + ")".
WString Numbered(const WString& lead, const char* name, int32_t number) {
    return WString(lead).Append(name).Append("(") + number + ")";
}

// Writes the node (when it has a timer) at its depth, then its children one deeper;
// adds the function-time percentages to `functionPercent`.
void WriteTree(ReportWriter& out, const DynArray<ProfileTimer>& timers, const ProfileNode& node,
               int depth, double total, double& functionPercent) {
    // The root has index -1 and gets no row, but its children are still visited, indented three
    // spaces at depth 1.
    if (node.timerIndex >= 0 && node.timerIndex < timers.Count()) {
        const ProfileTimer& timer = timers[node.timerIndex];
        const NodeTimes times = TimesOf(node);
        out.Row(Numbered(WString(' ', 3 * depth), timer.name.Text(), node.number),
                timer.type.Text(), times.time, times.functionTime, node.calls, total);
        functionPercent += times.functionTime * 100.0 / total;
    }
    for (const ProfileNode* child : node.children) {
        WriteTree(out, timers, *child, depth + 1, total, functionPercent);
    }
}

}  // namespace

ProfileNode::~ProfileNode() {
    for (ProfileNode* child : children)
        delete child;
    children.Release();
}

ZolkProfiler::ZolkProfiler() {
    // The symbol table is built first so that it outlives the timers' names.
    GlobalSymbolTable();
    current_ = &root_;
}

ZolkProfiler::~ZolkProfiler() {
    nodes_.Release();
    for (ProfileNode* child : root_.children)
        delete child;
    // The destructor of root_ runs after this body and deletes whatever its list still holds;
    // emptying the list keeps the children from being deleted twice.
    root_.children.Release();
    timers_.Release();
}

int32_t ZolkProfiler::AddTimer(const char* name, const char* type) {
    const int32_t index = timers_.Count();
    ProfileTimer* timer = timers_.Add(ProfileTimer());
    timer->id = index;
    timer->name = name;
    timer->type = type;
    return index;
}

ProfileNode* ZolkProfiler::AddNode(ProfileNode* parent, int32_t timerIndex, int32_t number) {
    if (timerIndex < 0 || timerIndex >= timers_.Count()) return nullptr;
    if (parent == nullptr) parent = &root_;
    auto* node = new ProfileNode;
    node->timerIndex = timerIndex;
    node->number = number;
    node->parent = parent;
    parent->children.Add(node);
    nodes_.Add(node);
    return node;
}

void ZolkProfiler::RestartTimers() {
    const int64_t now = Stamp();
    for (ProfileNode* node : nodes_) {
        node->calls = 0;
        node->ticks = 0;
        node->start = now;
    }
}

// One stamp serves all nodes: a run started at 1000 and stopped at 1600 adds 600 ticks. A second
// call before ResumeAll clears the paused marks, and ResumeAll would then restart nothing, so the
// two must alternate.
void ZolkProfiler::PauseAll() {
    const int64_t now = Stamp();
    for (ProfileNode* node : nodes_) {
        if (node->running) {
            node->paused = 1;
            node->running = 0;
            node->calls += 1;
            node->ticks += now - node->start;
        } else {
            node->paused = 0;
        }
    }
}

void ZolkProfiler::ResumeAll() {
    // The run so far was counted by PauseAll, so it restarts now: keeping the old start
    // would count that time (and the report's own) a second time at the next stop.
    const int64_t now = Stamp();
    for (ProfileNode* node : nodes_) {
        if (node->paused) {
            node->paused = 0;
            node->running = 1;
            node->start = now;
        }
    }
}

bool ZolkProfiler::WriteReport(const char* path, std::string* error) {
    // The ticks must stand still here, since the report reads them several times and its totals,
    // rows and tree have to agree.
    PauseAll();
    // Replaced whole: a report cut short by a full disk never takes the place of
    // the last one, and a link in the report's place is replaced, not written
    // through.
    const bool written = path != nullptr && platform::win::ReplaceFile(
                                                path,
                                                [this](const char* temporary) {
                                                    WFile file(temporary, WFileBase::kModeWrite);
                                                    if (!file.IsOpen()) return false;
                                                    const bool whole = WriteReportTo(file);
                                                    // Close is tested first so that it runs even after a
                                                    // short write, and its failure fails the report too.
                                                    return file.Close() == 0 && whole;
                                                },
                                                error);
    ResumeAll();
    return written;
}

bool ZolkProfiler::WriteReportTo(WFile& file) {
    ReportWriter out(file);
    out.Text("Zolk profile information\n");
    out.Text(kProfileBanner2);
    out.Text("\n\n");

    // Timer totals from the tree, depth first, children in order.
    for (ProfileTimer& timer : timers_) {
        // The sums below add on to these fields, so without the reset a second report would count
        // the first one again.
        timer.calls = 0;
        timer.time = 0.0;
        timer.functionTime = 0.0;
    }
    DynArray<const ProfileNode*> pending;
    pending.Add(&root_);
    while (!pending.IsEmpty()) {
        const ProfileNode* node = pending.PopLast();
        // Pushed last to first because the newest entry is popped first: for children A, B the
        // stack takes B, A and yields A.
        for (int i = node->children.Count() - 1; i >= 0; --i)
            pending.Add(node->children[i]);
        if (node->timerIndex < 0 || node->timerIndex >= timers_.Count()) continue;
        const NodeTimes times = TimesOf(*node);
        ProfileTimer& timer = timers_[node->timerIndex];
        timer.calls += node->calls;
        // A timer nested in itself counts the inner run twice here but not in the function time:
        // an outer 5.0 around an inner 2.0 gives time 7.0 and function time 3.0 + 2.0 = 5.0.
        timer.time += times.time;
        timer.functionTime += times.functionTime;
    }
    // Function times are summed, not times, because a nested run's time is also part of its
    // parent's.
    double total = 0.0;
    for (const ProfileTimer& timer : timers_)
        total += timer.functionTime;

    out.Text("Profile data:\n");
    out.Text(kColumnHeader);
    out.Text("---+\n");

    // Descending function time; equal values keep their table order.
    DynArray<int32_t> order;
    // Indexes are sorted instead of the records, because nodes find their timer by its place in
    // the table.
    for (int32_t i = 0; i < timers_.Count(); ++i)
        order.Add(i);
    for (int pass = 0; pass < order.Count(); ++pass) {
        // Each pass sinks the smallest remaining value to the end, so the next can stop one
        // earlier: 2, 5, 3 becomes 5, 3, 2 after one pass.
        for (int i = 0; i + 1 < order.Count() - pass; ++i) {
            if (timers_[order[i]].functionTime < timers_[order[i + 1]].functionTime) {
                std::swap(order[i], order[i + 1]);
            }
        }
    }
    for (int32_t index : order) {
        const ProfileTimer& timer = timers_[index];
        int uses = 0;
        int32_t lastNumber = -1;
        for (const ProfileNode* node : nodes_) {
            if (node->timerIndex != index) continue;
            ++uses;
            lastNumber = node->number;
        }
        // A single node shares its timer's row, which then carries the node's number. Several
        // nodes get a row of totals without a number, then a row each between separators.
        if (uses == 1) {
            out.Row(Numbered("   | ", timer.name.Text(), lastNumber), timer.type.Text(), timer.time,
                    timer.functionTime, timer.calls, total);
            continue;
        }
        out.Row(WString("   | ").Append(timer.name.Text()), timer.type.Text(), timer.time,
                timer.functionTime, timer.calls, total);
        if (uses == 0) continue;
        out.Text(kTimerSeparator);
        for (const ProfileNode* node : nodes_) {
            if (node->timerIndex != index) continue;
            const NodeTimes times = TimesOf(*node);
            out.Row(Numbered("      | ", timer.name.Text(), node->number), timer.type.Text(),
                    times.time, times.functionTime, node->calls, total);
        }
        out.Text(kTimerSeparator);
    }
    out.Text("\n");
    out.Dashes();

    out.Text("Profile tree:\n");
    out.Text(kColumnHeader);
    out.Dashes();
    double functionPercent = 0.0;
    WriteTree(out, timers_, root_, 0, total, functionPercent);
    WString closing;
    // Covers the same nodes as the total, so with a nonzero total it comes to 100 apart from
    // rounding.
    closing.Format("(%8.4f)\n\n", functionPercent);
    out.Text(closing.Text());
    return out.Whole();
}

ZolkProfiler& GlobalProfiler() {
    // Built on the first call, so constructors of other statics may use it whatever the
    // initialisation order.
    static ZolkProfiler profiler;
    return profiler;
}

bool WriteProfileReport(const char* path, std::string* error) {
    return GlobalProfiler().WriteReport(path, error);
}

void RestartProfileTimers() {
    GlobalProfiler().RestartTimers();
}
