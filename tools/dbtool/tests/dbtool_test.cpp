// Runs the dbtool executable as its users do and checks its output and exit status.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "database/text_table.h"
#include "testing/temp_folder.h"
#include "tools/dbtool/tests/tool_run.h"

namespace {

const std::string kData = std::string(TESTDATA_DIR) + "/";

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

// A file that reads but holds no block (such as "/etc/passwd") is said to hold no
// document, with exit status 1, rather than printing nothing with 0.
TEST(DbtoolDocTest, FileWithoutADocumentIsSaidToHoldNone) {
    const test_support::TempFolder folder("dbtool_doc");
    for (const std::string& text :
         {std::string("root:x:0:0:root:/root:/bin/bash\n"), std::string("")}) {
        const std::string path = folder.Write("passwd", text);
        const ToolRun run = RunTool("doc '" + path + "'");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  "dbtool doc: '" + path + "' holds no document (no BEGIN ... END block)\n");
    }
}

// The includes the game refuses (a parent folder, an absolute path) are refused with
// the game's own words, and nothing of those files is printed.
TEST(DbtoolDocTest, IncludesTheGameRefusesAreRefused) {
    const test_support::TempFolder folder("dbtool_doc");
    folder.Write("secret.hxm", "BEGIN secret outside\n  INTEGER Pin = 1234\nEND\n");
    const std::string secret = folder.File("secret.hxm");
    const std::string main = folder.Write(
        "doc/main.hxm",
        "BEGIN settings video\n  INTEGER Width = 800\nEND\n@ ../secret.hxm\n@ " + secret + "\n");
    const ToolRun run = RunTool("doc '" + main + "'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find("secret"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Width"), std::string::npos);
    EXPECT_EQ(LineCount(run.err), 2) << run.err;
    EXPECT_NE(run.err.find(main + ":4: include '../secret.hxm' refused: "), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(main + ":5: include '" + secret + "' refused: "), std::string::npos)
        << run.err;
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

    // Help for a command that does not exist names it; every command answers
    // its own --help (and -h) with its help alone.
    const ToolRun bogus = RunTool("--help bogus");
    EXPECT_EQ(bogus.status, 2);
    EXPECT_NE(bogus.err.find("unknown command 'bogus'"), std::string::npos) << bogus.err;
    EXPECT_EQ(bogus.out, "");
    for (const char* command : {"doc", "text", "text-dump", "pack", "dump"}) {
        for (const char* flag : {"--help", "-h"}) {
            SCOPED_TRACE(std::string(command) + " " + flag);
            const ToolRun own = RunTool(std::string(command) + " " + flag);
            EXPECT_EQ(own.status, 0);
            EXPECT_EQ(own.out.rfind(std::string("dbtool ") + command + " ", 0), 0u) << own.out;
            EXPECT_EQ(own.out, RunTool(std::string("--help ") + command).out);
        }
    }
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

// 'dbtool text' never leaves a broken file behind: a source it refuses keeps
// the earlier output byte for byte, and the message names the cause.
TEST(DbtoolTextTest, RefusedSourceKeepsTheEarlierTable) {
    const test_support::TempFolder temp("dbtool_keep");
    const std::string good = temp.File("good.hxm");
    const std::string table = temp.File("keep.hxs");
    std::ofstream(good) << "BEGIN  text  KEEP_Me\n  STRING  Text = kept\nEND\n";
    ASSERT_EQ(RunTool("text '" + good + "' '" + table + "'").status, 0);
    const std::string before = ReadFile(table);
    ASSERT_FALSE(before.empty());

    struct Case {
        const char* what;
        std::string source;
        std::string message;  // after "<source>:"
    };
    const Case cases[] = {
        {"key over 1024 characters",
         "BEGIN  text  KEY_A\n  STRING  Text = a\nEND\n\nBEGIN  text  " + std::string(1100, 'k') +
             "\n  STRING  Text = b\nEND\n",
         "5: the text key is 1100 characters long; a key holds at most 1024"},
        {"flag that is no number", "BEGIN  text  KEY_A\n  INTEGER Flag = yes\nEND\n",
         "2: entry 'Flag' (INTEGER) cannot take the value 'yes'"},
        {"unknown entry", "BEGIN  text  KEY_A\n  STRING  Texx = a\nEND\n",
         "2: 'Texx' is not an entry of a text block"},
    };
    const std::string source = temp.File("bad.hxm");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(source) << c.source;
        const ToolRun run = RunTool("text '" + source + "' '" + table + "'");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(LineCount(run.err), 1);
        EXPECT_NE(run.err.find(source + ":" + c.message), std::string::npos) << run.err;
        EXPECT_EQ(ReadFile(table), before);
    }
}

// A text of a megabyte is kept whole by 'dbtool text', and 'dbtool pack'
// stores the very same table for the same block.
TEST(DbtoolTextTest, LongTextsAreKeptWholeAndTextAndPackAgree) {
    std::string text;
    for (int i = 0; text.size() < 1000000; ++i)
        text += "word" + std::to_string(i) + (i % 7 == 6 ? "@" : "~");
    const test_support::TempFolder temp("dbtool_long_text");
    const std::string folder = temp.Path().string();
    std::filesystem::create_directories(folder + "/src");
    std::ofstream(folder + "/src/texts.hxm")
        << "BEGIN  text  LONG_Text\n  STRING  Text = " << text << " and more\nEND\n";
    const std::string table = folder + "/text.hxs";
    const ToolRun compiled = RunTool("text '" + folder + "/src/texts.hxm' '" + table + "'");
    ASSERT_EQ(compiled.status, 0) << compiled.err;
    TextTableEntryArray entries;
    ASSERT_TRUE(ReadTextTableFile(table.c_str(), entries));
    ASSERT_EQ(entries.Count(), 1);
    EXPECT_EQ(std::string(entries[0].texts[0].CStr()), text + " and more");

    const ToolRun packed = RunTool("pack '" + folder + "/src' '" + folder + "/out'");
    ASSERT_EQ(packed.status, 0) << packed.err;
    EXPECT_EQ(ReadFile(folder + "/out/duskwold.hxs"), ReadFile(table));
    std::filesystem::remove_all(folder);
}

// Whatever a text table holds, 'dbtool text-dump' either prints a source that
// compiles back to the very same file (exit 0) or refuses with 1.
TEST(DbtoolTextTest, TextDumpEitherRoundTripsOrRefuses) {
    struct Case {
        const char* key;
        const char* text;
        bool expressible;
    };
    const Case cases[] = {
        {"KEY_Plain", "one two~three@four", true},
        {"KEY_Empty", "", true},
        {"KEY_Marks", "~~@@;", false},
        {"KEY_Semicolon", "a;b", false},
        {"KEY_LineBreak", "a\nb", false},
        {"KEY_Tab", "a\tb", false},
        {"KEY_TwoBlanks", "a  b", false},
        {"KEY_Leading", " a", false},
        {"KEY_Trailing", "a ", false},
        {"KEY with blank", "a", false},
        {"KEY;semicolon", "a", false},
        {"", "a", false},
        {"KEY_Wide\xC3\xA9", "caf\xC3\xA9 ok", true},
    };
    const test_support::TempFolder temp("dbtool_roundtrip");
    const std::string stem = temp.File("roundtrip");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        TextTableEntryArray entries(1);
        entries[0].key = AtomTable::Intern(c.key);
        entries[0].flag = 1;
        *entries[0].texts.AppendOne() = SharedString(c.text);
        *entries[0].texts.AppendOne() = SharedString("second");
        const std::string table = stem + ".hxs";
        ASSERT_TRUE(WriteTextTableFile(table.c_str(), entries));
        const ToolRun dump = RunTool("text-dump '" + table + "'");
        EXPECT_EQ(dump.status, c.expressible ? 0 : 1) << dump.out << dump.err;
        if (dump.status != 0) {
            EXPECT_NE(dump.err, "");
            continue;
        }
        std::ofstream(stem + ".hxm") << dump.out;
        const std::string again = stem + "_again.hxs";
        ASSERT_EQ(RunTool("text '" + stem + ".hxm' '" + again + "'").status, 0);
        EXPECT_EQ(ReadFile(again), ReadFile(table));
    }
}

// 'dbtool dump' prints its source only when the dump is whole: a folder it
// cannot read, or base files the source form cannot give back, leave standard
// output empty, with one error line and status 1.
TEST(DbtoolDumpTest, AFailedDumpPrintsOnlyItsError) {
    const test_support::TempFolder temp("dbtool_dump");
    const std::string good = temp.File("good");
    ASSERT_EQ(RunTool("pack '" + kData + "pack' '" + good + "'").status, 0);
    const ToolRun whole = RunTool("dump '" + good + "'");
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.out.rfind("; dbtool dump " + good + "\n", 0), 0u) << whole.out;

    temp.Write("garbage/duskwold.hxf", "not an archive");
    std::filesystem::create_directories(temp.Path() / "empty");
    // Definitions as packed before base files ended with their check.
    std::filesystem::copy(good, temp.File("older"));
    const std::string older = temp.File("older/duskwold.hxf");
    std::filesystem::resize_file(older, std::filesystem::file_size(older) - 8);
    // A text key twice beside readable definitions: pack would refuse the source.
    std::filesystem::copy(good, temp.File("twice"));
    temp.Write("twice/twice.hxm",
               "BEGIN  text  KEY_Twice\n  STRING  Text = a\nEND\n\n"
               "BEGIN  text  KEY_Twice\n  STRING  Text = b\nEND\n");
    ASSERT_EQ(RunTool("text '" + temp.File("twice/twice.hxm") + "' '" +
                      temp.File("twice/duskwold.hxs") + "'")
                  .status,
              0);
    const struct {
        const char* folder;
        std::string error;
    } cases[] = {
        {"missing", temp.File("missing/duskwold.hxf") + ": not a readable base file"},
        {"empty", temp.File("empty/duskwold.hxf") + ": not a readable base file"},
        {"garbage", temp.File("garbage/duskwold.hxf") + ": not a readable base file"},
        {"older", older + ": not a readable base file (it ends without its check: it is cut "
                          "short, or an older dbtool packed it; pack it again)"},
        {"twice", "text key 'KEY_Twice' is defined twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const ToolRun failed = RunTool("dump '" + temp.File(c.folder) + "'");
        EXPECT_EQ(failed.status, 1);
        EXPECT_EQ(failed.out, "");
        EXPECT_EQ(LineCount(failed.err), 1) << failed.err;
        EXPECT_NE(failed.err.find("dbtool dump: " + c.error), std::string::npos) << failed.err;
    }
}
