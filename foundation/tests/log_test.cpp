/*
 * Checks the loggers and ErrorBox by the files and messages they leave behind. Each test works in
 * a temporary folder of its own, so relative names such as "main.log" land there and an empty
 * folder proves that nothing was written. The static loggers and the message box hook are shared
 * by the whole process, so tests that change them put them back.
 */
#include "foundation/log.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/profiler.h"
#include "platform/win/system.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kLogFiles[] = {"main.log",   "error.log", "debug.log",
                                     "server.log", "distr.log", "script.log"};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs each test in a fresh temporary folder as the working folder.
class LogTest : public testing::Test {
protected:
    // Must stay declared before folder_, which is initialised from it; members are built in
    // declaration order.
    test_support::TempWorkingFolder working_{"log_test"};
    const fs::path folder_ = working_.Path();
};

TEST_F(LogTest, StartUpDeletesEveryLogFileAlreadyPresent) {
    for (const char* name : kLogFiles)
        std::ofstream(name) << "old lines\n";
    // A fresh start of this program in the folder runs the loggers' construction and no
    // test at all.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child's own test output goes to /dev/null so that it does not mix with the parent's.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execl("/proc/self/exe", "log_test_child", "--gtest_filter=-*", static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the destructors, so the child does not remove
        // the folder the parent still uses, and 127 fails the status check.
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (const char* name : kLogFiles)
        EXPECT_FALSE(fs::exists(name)) << name;
}

TEST_F(LogTest, StaticLoggersStaySilentEvenWhenEnabled) {
    EXPECT_EQ(CurrentLog, &ServerLog);
    WLog* loggers[] = {&MainLog, &ErrorLog, &DebugLog, &ServerLog, &DistrLog, &ScriptLog};
    for (WLog* log : loggers) {
        EXPECT_FALSE(log->IsEnabled());
        EXPECT_TRUE(log->SetEnabled(true));
        // Even when enabled, a static logger returns 0 and creates no file; the empty folder at
        // the end confirms it.
        EXPECT_EQ(log->Printf("line %d", 1), 0);
        EXPECT_EQ(log->Print("line %d", 2), 0);
        log->SetEnabled(false);
    }
    EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(LogTest, AttachedLoggerWritesPrefixedFlushedLinesAndCutsLongText) {
    WFile scratch("scratch.log", WFileBase::kModeWrite);
    WLog log(&scratch, 0, 0);  // deletes "scratch.log" again
    EXPECT_FALSE(fs::exists("scratch.log"));

    WFile file("attached.log", WFileBase::kModeWrite);
    log.AttachFile(&file);
    log.SetPrefix("Server->");
    log.Printf("dropped while disabled");
    EXPECT_EQ(ReadFile("attached.log"), "");

    log.SetEnabled(true);
    log.Printf("%s=%d", "count", 3);
    log.Print("via %s", "table");
    // The file is still open here, so reading the lines back shows that each was flushed when
    // written.
    EXPECT_EQ(ReadFile("attached.log"), "Server->count=3\nServer->via table\n");

    const std::string longText(2000, 'x');
    log.Printf("%s", longText.c_str());
    const std::string written = ReadFile("attached.log");
    const std::string lastLine = written.substr(written.rfind("Server->", written.size()));
    // The cut applies to the message alone: 510 of the 2000 characters stay, and the prefix and
    // newline come on top.
    EXPECT_EQ(lastLine, "Server->" + std::string(510, 'x') + "\n");
}

TEST_F(LogTest, ErrorBoxReturnsAndWritesTheEmptyProfileReport) {
    std::string shown;
    unsigned flags = 0;
    platform::win::SetMessageBoxHook([&](const char* text, const char*, unsigned f) {
        shown = text;
        flags = f;
    });
    testing::internal::CaptureStderr();
    ErrorBox("AServerShellBase::OnAddClient() pPlayerShell (%d) failed!", 4);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown, "AServerShellBase::OnAddClient() pPlayerShell (4) failed!");
    EXPECT_NE(errors.find(shown), std::string::npos);
    EXPECT_EQ(flags, 0x1040u);

    WriteProfileReport("expected.profile");
    // ErrorBox leaves this report in the working folder. Comparing it with one written directly
    // saves repeating the layout here.
    const std::string report = ReadFile("sys.profile");
    EXPECT_EQ(report, ReadFile("expected.profile"));
    EXPECT_EQ(report.rfind("Zolk profile information\n", 0), 0u);

    const std::string longText(2000, 'y');
    testing::internal::CaptureStderr();
    ErrorBox("%s", longText.c_str());
    testing::internal::GetCapturedStderr();
    // The hook refers to the locals shown and flags, so it must be removed before they go out of
    // scope.
    platform::win::SetMessageBoxHook(nullptr);
    EXPECT_EQ(shown, std::string(511, 'y'));
}

}  // namespace
