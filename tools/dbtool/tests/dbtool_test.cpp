// Runs the dbtool executable as its users do and checks its output and exit status.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "database/text_table.h"
#include "testing/temp_folder.h"

namespace {

const std::string kData = std::string(TESTDATA_DIR) + "/";

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

ToolRun RunTool(const std::string& arguments) {
    // The tool's output goes to files of this program's own folder, one pair per run.
    static const test_support::TempFolder folder("dbtool_test");
    static int counter = 0;
    const std::string stem = folder.File("run_" + std::to_string(++counter));
    const std::string outPath = stem + ".out";
    const std::string errPath = stem + ".err";
    const std::string command = std::string("'") + DBTOOL_PATH + "' " + arguments + " >'" +
                                outPath + "' 2>'" + errPath + "'";
    ToolRun run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadFile(outPath);
    run.err = ReadFile(errPath);
    return run;
}

int LineCount(const std::string& text) {
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

}  // namespace

TEST(DbtoolDocTest, PrintsTheMergedDocument) {
    // main.hxm includes more.hxm, whose PRAGMA governs main.hxm after the include,
    // and switches through every combine mode.
    const ToolRun run = RunTool("doc '" + kData + "doc/main.hxm'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, ReadFile(kData + "doc/main.expected"));
}

TEST(DbtoolDocTest, UnreadableFileGivesOneErrorLine) {
    for (const std::string& path : {kData + "doc/missing.hxm", kData + "doc"}) {
        SCOPED_TRACE(path);
        const ToolRun run = RunTool("doc '" + path + "'");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(LineCount(run.err), 1);
        EXPECT_NE(run.err.find(path), std::string::npos) << run.err;
    }
}

TEST(DbtoolTest, HelpAndUsageErrors) {
    const ToolRun help = RunTool("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* command : {"dbtool doc FILE.hxm", "dbtool text ", "dbtool text-dump "}) {
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
    }
    const ToolRun docHelp = RunTool("--help doc");
    EXPECT_EQ(docHelp.status, 0);
    EXPECT_EQ(docHelp.out.rfind("dbtool doc FILE.hxm\n", 0), 0u);
    EXPECT_EQ(docHelp.out.find("dbtool text"), std::string::npos);

    EXPECT_EQ(RunTool("").status, 2);
    EXPECT_EQ(RunTool("no-such-command").status, 2);
    EXPECT_EQ(RunTool("doc").status, 2);
}

// 'dbtool text' writes a text table that the game loads ('@' a line feed, '~' a
// blank, a missing key showing itself, the first of a twice-defined key winning);
// 'dbtool text-dump' prints it back in the source form, which compiles again to
// the same file.
TEST(DbtoolTextTest, CompiledTableLoadsAndDumpsBack) {
    const test_support::TempFolder folder("dbtool_text");
    const std::string source = folder.File("dbtool_texts.hxm");
    const std::string table = folder.File("dbtool_texts.hxs");
    std::ofstream(source) << "BEGIN  text  DBT_Lines\n"
                             "  STRING  Text = First~line@second   line\n"
                             "  STRING  Text = Only~~blanks\n"
                             "  INTEGER Flag = 1\n"
                             "END\n"
                             "BEGIN  text  DBT_Twice\n  STRING  Text = first\nEND\n"
                             "BEGIN  text  DBT_Twice\n  STRING  Text = second\nEND\n";
    std::remove(table.c_str());
    const ToolRun compile = RunTool("text '" + source + "' '" + table + "'");
    ASSERT_EQ(compile.status, 0) << compile.err;
    EXPECT_EQ(compile.out, "");

    TextTable texts;
    ASSERT_TRUE(texts.LoadFile(table.c_str()));
    EXPECT_STREQ(texts.Lookup(AtomTable::Intern("DBT_Lines"), 0), "First line\nsecond line");
    EXPECT_STREQ(texts.Lookup(AtomTable::Intern("DBT_Lines"), 1), "Only  blanks");
    EXPECT_STREQ(texts.Lookup(AtomTable::Intern("DBT_Twice"), 0), "first");
    EXPECT_STREQ(texts.Lookup(AtomTable::Intern("DBT_Missing"), 0), "DBT_Missing");

    const ToolRun dump = RunTool("text-dump '" + table + "'");
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(dump.out,
              "BEGIN  text  DBT_Lines\n"
              "  STRING  Text = First~line@second line\n"
              "  STRING  Text = Only~~blanks\n"
              "  INTEGER Flag = 1\n"
              "END\n\n"
              "BEGIN  text  DBT_Twice\n  STRING  Text = first\nEND\n\n"
              "BEGIN  text  DBT_Twice\n  STRING  Text = second\nEND\n\n");
    const std::string dumped = folder.File("dbtool_dumped.hxm");
    const std::string again = folder.File("dbtool_again.hxs");
    std::ofstream(dumped) << dump.out;
    ASSERT_EQ(RunTool("text '" + dumped + "' '" + again + "'").status, 0);
    EXPECT_EQ(ReadFile(again), ReadFile(table));

    // A source that cannot be read and a file that is no text table: one error line, 1.
    for (const std::string& arguments :
         {"text '" + source + ".missing' '" + again + "'", "text-dump '" + source + "'"}) {
        SCOPED_TRACE(arguments);
        const ToolRun failed = RunTool(arguments);
        EXPECT_EQ(failed.status, 1);
        EXPECT_EQ(LineCount(failed.err), 1);
    }
}
