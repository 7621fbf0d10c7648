/*
 * Checks how the script manager turns a script file, or a program already loaded, into running
 * threads, and what it logs when it cannot. The tests write small binaries to a temporary folder,
 * run commands from them and then inspect the threads, frames and captured log text. A thread made
 * by Run owns its program, while one made by RunLoaded borrows it; in both cases the frame works
 * on a deep copy of the command's body. The line number that prefixes log lines is a global, so a
 * test that changes it must put it back.
 */
#include "scene/script_mng.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/wfile.h"
#include "testing/bytes.h"
#include "testing/temp_folder.h"
#include "tovelbin_writer.h"

namespace {

using script_test::ScriptLogCapture;

// "Main" has a body of three levels; "Other" is a leaf.
script_test::Program SampleProgram() {
    script_test::Program p;
    p.functions = {{16, "if", {}}};
    script_test::Node body{1, 2, 300, 0, {}};
    body.children.push_back({3, 4, -5, 0, {}});
    body.children.push_back({6, 7, 8, 0, {{9, 10, 11, 0, {}}}});
    // The order matters: the tests below reach "Main" as commands[0] and "Other" as commands[1].
    p.commands = {{"Main", body}, {"Other", {5, 5, 5, 0, {}}}};
    return p;
}

class ScriptMngTest : public testing::Test {
protected:
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        return script_test::WriteFile(folder_, name, bytes);
    }
    std::string Sample() {
        return Write("sample.tbin", script_test::WriteTovelBin(SampleProgram()));
    }

    test_support::TempFolder folder_{"script_mng"};
    SScriptMng mng_;
};

TEST_F(ScriptMngTest, FailedRunsAnswerTheirResultLogAndLeaveNoThread) {
    script_test::Program unregistered = SampleProgram();
    // The flag 16 marks a native function. Unlike "if", this name is not exempt from needing a
    // registered class, so validation fails on it.
    unregistered.functions.push_back({16, "NoSuchNative", {}});
    script_test::Program version = SampleProgram();
    version.version = 1001;
    const std::string sample = Sample();
    // The header announces nine commands and none follow, so loading runs out of data.
    const std::string damaged = Write("damaged.tbin", script_test::HeaderUpToCommands(9));
    const std::string wrongVersion = Write("version.tbin", script_test::WriteTovelBin(version));
    const std::string native = Write("native.tbin", script_test::WriteTovelBin(unregistered));
    const std::string missing = folder_.File("missing.tbin");
    // The results follow the stages of a run: 1 for a file that does not open, which logs nothing,
    // 2 for a failed load, 3 for a native function without a class and 4 for a command that is not
    // there. The last row also shows that the case of a command name counts.
    const struct {
        std::string file;
        const char* command;
        int result;
        std::string log;
    } cases[] = {
        {missing, "Main", 1, ""},
        {damaged, "Main", 2,
         "     0| SScriptMng::Run('" + damaged + "','Main') error: error loading file.\n"},
        {wrongVersion, "Main", 2,
         "     0| SScriptMng::Run('" + wrongVersion + "','Main') error: error loading file.\n"},
        {native, "Main", 3,
         "     0|    function 'NoSuchNative' unregistered.\n     0| SScriptMng::Run('" + native +
             "','Main') error: unable to validate command.\n"},
        {sample, "main", 4,
         "     0| SScriptMng::Run('" + sample + "','main') error: command not found.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ScriptLogCapture log;
        const int32_t nextId = SScriptThread::NextId();
        EXPECT_EQ(mng_.Run(c.file.c_str(), c.command), c.result);
        EXPECT_EQ(log.Text(), c.log);
        EXPECT_TRUE(mng_.Threads().IsEmpty());
        // A thread is made (and discarded) for every file that opens.
        EXPECT_EQ(SScriptThread::NextId(), nextId + (c.result == 1 ? 0 : 1));
    }
}

TEST_F(ScriptMngTest, EachRunStartsAThreadWithItsOwnProgramAndOneFrame) {
    const std::string sample = Sample();
    ScriptLogCapture log;
    ASSERT_EQ(mng_.Run(sample.c_str(), "Main"), 0);
    ASSERT_EQ(mng_.Run(sample.c_str(), "Main"), 0);
    EXPECT_EQ(log.Text(), "");

    ASSERT_EQ(mng_.Threads().Count(), 2);
    const SScriptThread& first = *mng_.Threads()[0];
    const SScriptThread& second = *mng_.Threads()[1];
    EXPECT_EQ(second.id, first.id + 1);
    EXPECT_EQ(SScriptThread::NextId(), second.id + 1);
    // Running the same file twice loads it twice: the threads do not share a program, which is why
    // both are marked as owners.
    EXPECT_NE(first.program, second.program);
    for (const SScriptThread* thread : {&first, &second}) {
        EXPECT_EQ(thread->ownsProgram, 1);
        EXPECT_EQ(thread->name, Symbol("Main"));
        EXPECT_TRUE(thread->otherFrames.IsEmpty());
        EXPECT_TRUE(thread->entries.IsEmpty());
        // The raw array is copied into a vector so that one comparison covers its four words.
        EXPECT_EQ(std::vector<int32_t>(thread->stateWords, thread->stateWords + 4),
                  (std::vector<int32_t>{1, 0, 0, 0}));
        ASSERT_EQ(thread->frames.Count(), 1);
        const SScriptFrame& frame = thread->frames[0];
        EXPECT_EQ(std::vector<int>(frame.state, frame.state + 3), (std::vector<int>{0, 0, 1}));
        EXPECT_EQ(frame.position, -1);
        EXPECT_EQ(frame.native, nullptr);
        EXPECT_TRUE(frame.values.IsEmpty());
        EXPECT_TRUE(script_test::IsDeepCopy(frame.node, thread->program->commands[0].body));
    }
}

TEST_F(ScriptMngTest, RunLoadedSearchesTheLoadedProgramsAndHonoursTheUniqueFlag) {
    EXPECT_EQ(mng_.RunLoaded("Main", 0), 1);
    const std::string sample = Sample();
    ASSERT_EQ(mng_.Run(sample.c_str(), "Main"), 0);
    // A thread runs "Main" and its program has it: refused as not unique, even though
    // no loaded program has it.
    EXPECT_EQ(mng_.RunLoaded("Main", 1), 2);
    // Without the unique flag the answer is "not found", because the program owned by the running
    // thread is not among those searched.
    EXPECT_EQ(mng_.RunLoaded("Main", 0), 1);

    auto* loaded = new SScriptProgram;
    WFile file(sample.c_str(), WFileBase::kModeRead);
    ASSERT_EQ(loaded->Load(file), 0);
    // From here the test uses the pointer just for comparisons and does not delete it.
    mng_.AddLoadedProgram(loaded);
    // "Other" is in the running thread's program, but no thread runs it.
    EXPECT_EQ(mng_.RunLoaded("Other", 1), 0);
    EXPECT_EQ(mng_.RunLoaded("Main", 0), 0);
    // The command could now be found, but a running thread already carries that name, so the
    // unique flag refuses it.
    EXPECT_EQ(mng_.RunLoaded("Main", 1), 2);
    EXPECT_EQ(mng_.RunLoaded("main", 0), 1);

    // The three are Run's "Main", then RunLoaded's "Other" and "Main". The refused calls have
    // added no thread, so index 1 is "Other".
    ASSERT_EQ(mng_.Threads().Count(), 3);
    const SScriptThread& borrowing = *mng_.Threads()[1];
    EXPECT_EQ(borrowing.ownsProgram, 0);
    EXPECT_EQ(borrowing.program, loaded);
    EXPECT_EQ(borrowing.name, Symbol("Other"));
    ASSERT_EQ(borrowing.frames.Count(), 1);
    EXPECT_TRUE(script_test::IsDeepCopy(borrowing.frames[0].node, loaded->commands[1].body));
}

TEST_F(ScriptMngTest, PushedFramesGrowTheStackTwoNPlusOne) {
    const std::string sample = Sample();
    ASSERT_EQ(mng_.Run(sample.c_str(), "Other"), 0);
    SScriptThread* thread = mng_.Threads()[0];
    // A command that is not found leaves the thread as it was, including its name.
    EXPECT_EQ(SScriptMng::StartThread(thread, "Nope"), 1);
    EXPECT_EQ(thread->name, Symbol("Other"));
    // The thread already holds one frame, so the first push makes two. Capacity grows from 1 to 3,
    // 7 and 15: frames 2 and 3 fit in 3, frames 4 to 7 fit in 7, and the eighth needs 15.
    const int capacities[] = {3, 3, 7, 7, 7, 7, 15};
    for (int capacity : capacities) {
        SScriptMng::PushFrame(thread, thread->program->commands[0].body);
        EXPECT_EQ(thread->frames.Capacity(), capacity);
    }
    EXPECT_EQ(thread->frames.Count(), 8);
    EXPECT_TRUE(script_test::IsDeepCopy(thread->frames[7].node, thread->program->commands[0].body));
}

TEST(ScriptLog, LinesCarryTheLineNumberAndAreCutToTheBuffer) {
    const std::string longName(2000, 'x');
    const struct {
        int32_t line;
        std::string text;
        std::string expected;
    } cases[] = {
        {0, "plain", "     0| plain\n"},
        {42, "answer", "    42| answer\n"},
        {1234567, "wide", "1234567| wide\n"},
        {-1, "no line", "      | no line\n"},
        // The formatted text is cut at 511 characters, the whole line by the logger
        // at 510.
        {7, longName, "     7| " + std::string(502, 'x') + "\n"},
    };
    // The number is padded to six places and a longer one pushes the bar to the right; -1 leaves
    // the column blank. In the long case the prefix takes 8 characters, so 502 of the text remain
    // within 510, and the newline comes after them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ScriptLogCapture log;
        ScriptLogLine = c.line;
        ScriptLogPrintf("%s", c.text.c_str());
        ScriptLogLine = 0;
        EXPECT_EQ(log.Text(), c.expected);
    }
}

TEST_F(ScriptMngTest, LongNamesInRunErrorsAreCut) {
    const std::string sample = Sample();
    const std::string longCommand(4000, 'c');
    ScriptLogCapture log;
    EXPECT_EQ(mng_.Run(sample.c_str(), longCommand.c_str()), 4);
    const std::string text = log.Text();
    EXPECT_EQ(text.rfind("     0| SScriptMng::Run('" + sample + "','ccc", 0), 0u);
    // That is 510 characters of text and the newline. The end of the message, with its reason, is
    // lost to the cut.
    EXPECT_EQ(text.size(), 511u);
}

}  // namespace
