/*
 * Checks the profiler's report text character by character and its counting of time and calls.
 * Timers name what is measured, and nodes place a timer in a call tree and hold its ticks and
 * calls. The report tests fill nodes by hand so that the figures are fixed, while the running test
 * uses the real time stamp counter and so checks only lower bounds. Reports go to a temporary
 * folder and are read back whole.
 */
#include "foundation/profiler.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/win/system.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Tabs and spaces count, since the whole report is compared as one string.
const std::string kHeader =
    "     name              \t\t             type                        time    func.time      "
    "calls        time% func.time%\n";
const std::string kDashes = std::string(125, '-') + "\n";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Pads to a column as the report does.
std::string Pad(std::string text, size_t column) {
    // Text already past the column is left whole, not cut, and pushes what follows to the right.
    if (text.size() < column) text.append(column - text.size(), ' ');
    return text;
}

// The type starts at column 45 and the figures at column 65, counted from the start of the line
// with its indent.
std::string Row(const std::string& name, const std::string& type, const std::string& numbers) {
    return Pad(Pad(name, 45) + type, 65) + numbers + "\n";
}

class ProfilerTest : public testing::Test {
protected:
    std::string Report(ZolkProfiler& profiler) {
        const fs::path path = folder_ / "report.txt";
        profiler.WriteReport(path.c_str());
        return ReadFile(path);
    }

    // Must stay declared before folder_, which takes its path from it.
    test_support::TempFolder temp_{"profiler_test"};
    const fs::path folder_ = temp_.Path();
};

TEST_F(ProfilerTest, ReportAsBuiltHasOnlyHeadersAndAZeroTotal) {
    // This test works on the global profiler and relies on nothing in this program having added
    // nodes to it.
    RestartProfileTimers();  // no nodes: nothing to do
    const fs::path path = folder_ / "serverinit.txt";
    WriteProfileReport(path.c_str());
    EXPECT_EQ(ReadFile(path), std::string("Zolk profile information\n") + kProfileBanner2 +
                                  "\n\nProfile data:\n" + kHeader + "---+\n\n" + kDashes +
                                  "Profile tree:\n" + kHeader + kDashes + "(  0.0000)\n\n");
}

TEST_F(ProfilerTest, ReportOrdersTimersAndListsSharedTimersNodeByNode) {
    ZolkProfiler profiler;
    // Table order Gamma, Beta, Alpha, Delta; by function time Alpha 4, Beta 1, then
    // Gamma and Delta (0 each) in table order.
    profiler.AddTimer("Gamma", "g");
    const int32_t beta = profiler.AddTimer("Beta", "");
    const int32_t alpha = profiler.AddTimer("Alpha", "typeA");
    profiler.AddTimer("Delta", "d");
    // The four timers have the indexes 0 to 3, so 4 names none and no node is made.
    EXPECT_EQ(profiler.AddNode(nullptr, 4, 0), nullptr);

    ProfileNode* alpha1 = profiler.AddNode(nullptr, alpha, 1);
    // Beta runs below the first Alpha node, so its time is part of that node's time but not of its
    // function time.
    ProfileNode* beta7 = profiler.AddNode(alpha1, beta, 7);
    ProfileNode* alpha2 = profiler.AddNode(nullptr, alpha, 2);
    alpha1->ticks = 300000;  // 3.00, of which 1.00 in Beta
    alpha1->calls = 2;
    beta7->ticks = 100000;
    beta7->calls = 4;
    alpha2->ticks = 200000;
    alpha2->calls = 1;

    const std::string separator = "   +--+--------------------------------------\n";
    // 100000 ticks print as 1.00. Function time leaves out the children: Alpha(1) has 3.00 - 1.00
    // = 2.00. Percentages are of the 5.00 spent in the two root nodes, so Beta's 1.00 is 20%.
    // Alpha has two nodes and gets a block listing both; Beta has one, shown on its own line as
    // Beta(7); Gamma and Delta have none and so no number in parentheses.
    const std::string expected =
        std::string("Zolk profile information\n") + kProfileBanner2 + "\n\nProfile data:\n" +
        kHeader + "---+\n" +
        Row("   | Alpha", "typeA", "        5.00         4.00          3   (100.0000%  80.0000%)") +
        separator +
        Row("      | Alpha(1)", "typeA",
            "        3.00         2.00          2   ( 60.0000%  40.0000%)") +
        Row("      | Alpha(2)", "typeA",
            "        2.00         2.00          1   ( 40.0000%  40.0000%)") +
        separator +
        Row("   | Beta(7)", "", "        1.00         1.00          4   ( 20.0000%  20.0000%)") +
        Row("   | Gamma", "g", "        0.00         0.00          0   (  0.0000%   0.0000%)") +
        Row("   | Delta", "d", "        0.00         0.00          0   (  0.0000%   0.0000%)") +
        "\n" + kDashes + "Profile tree:\n" + kHeader + kDashes +
        Row("   Alpha(1)", "typeA",
            "        3.00         2.00          2   ( 60.0000%  40.0000%)") +
        Row("      Beta(7)", "", "        1.00         1.00          4   ( 20.0000%  20.0000%)") +
        Row("   Alpha(2)", "typeA",
            "        2.00         2.00          1   ( 40.0000%  40.0000%)") +
        "(100.0000)\n\n";
    EXPECT_EQ(Report(profiler), expected);

    profiler.RestartTimers();
    // A restart clears the figures but keeps the nodes and their places in the tree.
    for (const ProfileNode* node : profiler.Nodes()) {
        EXPECT_EQ(node->ticks, 0);
        EXPECT_EQ(node->calls, 0);
    }
}

TEST_F(ProfilerTest, ARunningNodeIsCountedOnceAcrossReports) {
    ZolkProfiler profiler;
    ProfileNode* node = profiler.AddNode(nullptr, profiler.AddTimer("Frame", ""), 0);
    node->running = 1;
    // Makes the node look as if it had been running for 1000000 ticks already.
    node->start = static_cast<int64_t>(platform::win::ReadTimeStampCounter()) - 1000000;

    const auto beforeReport = static_cast<int64_t>(platform::win::ReadTimeStampCounter());
    Report(profiler);
    EXPECT_EQ(node->running, 1);
    EXPECT_EQ(node->paused, 0);
    // The report pauses the running node to count its time and then resumes it; that pause counts
    // as one call.
    EXPECT_EQ(node->calls, 1);
    EXPECT_GE(node->ticks, 1000000);
    // The counted part is not counted again: the run goes on from the pause.
    EXPECT_GE(node->start, beforeReport);

    // A report that cannot be written changes nothing but the pause and resume.
    const int64_t ticks = node->ticks;
    profiler.PauseAll();
    profiler.ResumeAll();
    const int64_t afterPause = node->ticks;
    EXPECT_GE(afterPause, ticks);
    profiler.WriteReport((folder_ / "missing" / "report.txt").c_str());
    EXPECT_FALSE(fs::exists(folder_ / "missing"));
    EXPECT_EQ(node->running, 1);
    // One call for each pause: the first report, PauseAll, and the report that could not be
    // written.
    EXPECT_EQ(node->calls, 3);
}

}  // namespace
