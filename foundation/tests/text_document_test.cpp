/*
 * Checks a text format of BEGIN/END blocks holding typed entries, from raw text through parsing,
 * file includes and editing back to written text. Most tests turn text or files into a document,
 * render every block with one helper and compare a single string, so order, types and values are
 * checked together. The readers act on the document's current block, so a test moves the cursor
 * before it reads entries. Include tests build real files in temporary folders and capture the
 * reported lines or events through the load options. The writer tests parse the output again, or
 * compare it character by character, to tie both directions together.
 */
#include "foundation/text_document.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/temp_folder.h"

namespace {

const std::string kData = std::string(TESTDATA_DIR) + "/text_document/";

// Splits at each newline and keeps empty pieces, so text that ends in a newline gives one more,
// empty line. For "a\n" the loop adds "a", moves start to 2, which equals the size, and adds "".
// Empty text gives one empty line.
SharedStringArray Lines(const std::string& text) {
    SharedStringArray lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        // The last piece has no newline and runs to the end of the text. Start then becomes size +
        // 1, and that is what ends the loop.
        if (end == std::string::npos) end = text.size();
        *lines.AppendOne() = SharedString(text.substr(start, end - start).c_str());
        start = end + 1;
    }
    return lines;
}

// Copies the lines into standard strings so that whole lists compare by content and a failure
// prints both sides.
std::vector<std::string> Strings(const SharedStringArray& lines) {
    std::vector<std::string> out;
    for (const SharedString& line : lines)
        out.emplace_back(line.CStr());
    return out;
}

// Every block as "kind name{TYPE name = values|...}", blocks joined by blanks.
std::string Describe(TextDocument& doc) {
    std::string out;
    // The walk has to begin before the first block whichever block was current. The caller's
    // cursor is lost, so a test that reads entries after this call must choose a block again.
    doc.Rewind();
    while (doc.NextBlock()) {
        if (!out.empty()) out += ' ';
        out += std::string(doc.GetBlockKind().Text()) + " " + doc.GetBlockName().Text() + "{";
        for (int i = 0; i < doc.GetEntryCount(); ++i) {
            if (i > 0) out += '|';
            out += std::string(doc.GetEntryType(i).Text()) + " " + doc.GetEntryName(i).Text() +
                   " = " + doc.GetText(i).CStr();
        }
        out += "}";
    }
    doc.Rewind();
    return out;
}

std::string Parsed(const std::string& text, int mode = kCombineDuplicate) {
    TextDocument doc;
    doc.Parse(Lines(text), mode);
    return Describe(doc);
}

// Writes a file of the name into this program's own temporary folder.
std::string WriteTempFile(const std::string& name, const std::string& contents) {
    // The folder is made on the first call and lives until the program exits, so returned paths
    // stay usable and later calls share it. Two tests that write the same name would therefore
    // write the same file.
    static const test_support::TempFolder folder("text_document_test");
    return folder.Write(name, contents);
}

// Interning equal text gives equal atoms, so tests can compare a kind, type or name with a
// literal.
Atom A(const char* text) {
    return AtomTable::Intern(text);
}

}  // namespace

// Two blocks of the same kind and name under each combine mode. The second block
// repeats x with its type, repeats x's name with another type, and adds z twice.
TEST(TextDocumentParseTest, CombineModesMergeTwoBlocksOfOneName) {
    const std::string blocks =
        "BEGIN kind a\n"
        "  INTEGER x = 1\n"
        "  INTEGER y = 2\n"
        "END\n"
        "BEGIN kind a\n"
        "  INTEGER x = 10\n"
        "  ATOM x = foo\n"
        "  INTEGER z = 3\n"
        "  INTEGER z = 4\n"
        "END\n";
    struct Case {
        const char* mode;
        const char* expected;
    };
    // APPEND keeps all six entries. OVERWRITE matches type and name together: INTEGER x becomes 10
    // in its old position, ATOM x is added as new, and z = 4 replaces the z = 3 of its own block.
    // RESET drops the first block's entries but merges nothing inside the second, so both z
    // entries stay. IGNORE drops the whole second block.
    const Case cases[] = {
        {"APPEND",
         "kind a{INTEGER x = 1|INTEGER y = 2|INTEGER x = 10|ATOM x = foo|INTEGER z = 3|"
         "INTEGER z = 4}"},
        {"OVERWRITE", "kind a{INTEGER x = 10|INTEGER y = 2|ATOM x = foo|INTEGER z = 4}"},
        {"DUPLICATE",
         "kind a{INTEGER x = 1|INTEGER y = 2} "
         "kind a{INTEGER x = 10|ATOM x = foo|INTEGER z = 3|INTEGER z = 4}"},
        {"RESET", "kind a{INTEGER x = 10|ATOM x = foo|INTEGER z = 3|INTEGER z = 4}"},
        {"IGNORE", "kind a{INTEGER x = 1|INTEGER y = 2}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(Parsed(std::string("PRAGMA combine ") + c.mode + "\n" + blocks), c.expected);
    }
    // The mode number given to the parser works the same way, and an unknown
    // PRAGMA word or a PRAGMA inside a block leaves it as it was.
    EXPECT_EQ(Parsed(blocks, kCombineIgnore), "kind a{INTEGER x = 1|INTEGER y = 2}");
    EXPECT_EQ(Parsed("PRAGMA combine SOMETIMES\n" + blocks, kCombineIgnore),
              "kind a{INTEGER x = 1|INTEGER y = 2}");
    EXPECT_EQ(Parsed("BEGIN kind a\nPRAGMA combine APPEND\nEND\n" + blocks, kCombineIgnore),
              "kind a{}");
}

TEST(TextDocumentParseTest, ParsingMergesWithWhatTheDocumentHolds) {
    TextDocument doc;
    doc.Parse(Lines("BEGIN kind a\n  INTEGER x = 1\nEND"), kCombineDuplicate);
    // The mode belongs to the parse call, not to the document: the first call stored x = 1 under
    // duplicate, and this one finds that block and replaces the value.
    doc.Parse(Lines("BEGIN kind a\n  INTEGER x = 2\nEND"), kCombineOverwrite);
    EXPECT_EQ(Describe(doc), "kind a{INTEGER x = 2}");
    EXPECT_EQ(doc.GetCursor(), -1);
}

TEST(TextDocumentParseTest, PragmaOfAnIncludedFileGovernsTheIncludingFile) {
    TextDocument doc;
    doc.LoadFile((kData + "pragma_main.hxm").c_str(), kCombineDuplicate);
    EXPECT_EQ(Describe(doc), "kind a{INTEGER x = 1}");
}

TEST(TextDocumentParseTest, EntryAndBlockLines) {
    // Three entries survive of the six entry-like lines. A semicolon ends the line even in the
    // middle of a word, so "4;5" gives 4 and "END;comment" still closes the block. The last line
    // then stands outside any block and is dropped. An entry without values prints with the blank
    // after its equals sign.
    EXPECT_EQ(Parsed("BEGIN kind a\n"
                     "  INTEGER name=value\n"   // no blanks around '=': not an entry
                     "  ATOM empty =\n"         // an entry without values
                     "  INTEGER x y = 1\n"      // third token is not '='
                     "  INTEGER v = 1 2 ; 3\n"  // the comment ends the values
                     "  INTEGER w = 4;5\n"
                     "END;comment\n"
                     "INTEGER outside = 1\n"),
              "kind a{ATOM empty = |INTEGER v = 1 2|INTEGER w = 4}");
    // A block without a name, and a block whose END never comes, are dropped.
    EXPECT_EQ(Parsed("BEGIN kind\n  INTEGER x = 1\nEND\nBEGIN kind b\n  INTEGER x = 1\n"), "");
    // Blocks do not nest: a BEGIN inside a block is ignored.
    EXPECT_EQ(Parsed("BEGIN kind a\nBEGIN kind b\n  INTEGER x = 1\nEND"), "kind a{INTEGER x = 1}");
    // Extra tokens after the name of a BEGIN line are ignored.
    EXPECT_EQ(Parsed("BEGIN kind a b c\nEND"), "kind a{}");
}

TEST(TextDocumentParseTest, ValuesAreTypedByTheirText) {
    TextDocument doc;
    doc.Parse(Lines("BEGIN kind a\n"
                    "  ANY v = 12 -3 1e3 .5 e5 0x10 1-2\n"
                    "  STRING s = 12 abc 1.5\n"
                    "END"),
              kCombineDuplicate);
    ASSERT_TRUE(doc.NextBlock());

    struct Case {
        const char* token;
        int kind;
        int asInt;
        float asFloat;
    };
    // A token with an exponent or a point is a float, and one of digits and signs alone is an int,
    // so "1-2" is an int whose leading number is 1. "e5" does not start as a number and "0x10"
    // holds a letter, so both are atoms. "1e3" reads as the integer 1000 because it is stored as a
    // float and then converted, while ".5" truncates to 0.
    const Case cases[] = {
        {"12", kTextValueInt, 12, 12.0f},        {"-3", kTextValueInt, -3, -3.0f},
        {"1e3", kTextValueFloat, 1000, 1000.0f}, {".5", kTextValueFloat, 0, 0.5f},
        {"e5", kTextValueAtom, 0, 0.0f},         {"0x10", kTextValueAtom, 0, 0.0f},
        {"1-2", kTextValueInt, 1, 1.0f},
    };
    const TextValueKindArray kinds = doc.GetValueKinds(0);
    const IntArray ints = doc.GetIntList(0);
    const FloatArray floats = doc.GetFloatList(0);
    ASSERT_EQ(kinds.Count(), 7);
    for (int v = 0; v < 7; ++v) {
        SCOPED_TRACE(cases[v].token);
        EXPECT_EQ(kinds[v], cases[v].kind);
        EXPECT_EQ(ints[v], cases[v].asInt);
        EXPECT_FLOAT_EQ(floats[v], cases[v].asFloat);
    }
    EXPECT_EQ(doc.GetAtomList(0)[4], A("e5"));

    // The entry type STRING overrides typing by text: "12" and "1.5" stay strings here, though
    // under ANY they would be an int and a float.
    const TextValueKindArray strings = doc.GetValueKinds(1);
    ASSERT_EQ(strings.Count(), 3);
    for (const uint8_t kind : strings)
        EXPECT_EQ(kind, kTextValueString);
    EXPECT_STREQ(doc.GetText(1).CStr(), "12 abc 1.5");
}

TEST(TextDocumentParseTest, NumberTest) {
    struct Case {
        const char* text;
        bool number;
        bool isFloat;
    };
    // The test looks at which characters occur, not at whether they form a proper number: "1.2.3"
    // and "5e" pass as floats and "1-2" as an integer. "+" fails for want of a digit, and "e5"
    // fails although it has one, because the exponent letter comes first.
    const Case cases[] = {
        {"12", true, false},  {"1.2.3", true, true}, {"5e", true, true}, {"+", false, false},
        {"e5", false, false}, {"E5", false, false},  {"", false, false}, {"1a", false, false},
        {"-.5", true, true},  {"1-2", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The flag starts as the opposite of the expected value, so a call that accepted the text
        // without setting it would fail. It is compared only for accepted texts, as the table
        // promises nothing about it for the others.
        bool isFloat = !c.isFloat;
        EXPECT_EQ(IsNumberText(c.text, isFloat), c.number);
        if (c.number) {
            EXPECT_EQ(isFloat, c.isFloat);
        }
    }
    bool isFloat = true;
    EXPECT_FALSE(IsNumberText(nullptr, isFloat));
}

TEST(TextDocumentParseTest, TextToNumberReadsTheLeadingDecimalNumber) {
    struct Case {
        const char* text;
        int32_t asInt;
        float asFloat;
    };
    // The integer reader stops at the point, so "-2.5e1zz" gives -2, while the float reader takes
    // the exponent, gives -25 and stops at the z. An exponent without digits is left out, so
    // "1e+x" is 1. Hexadecimal and "nan" give 0, where the C library's strtof would give 8 and a
    // NaN. Integers beyond 32 bits clamp to the nearest limit.
    const Case cases[] = {
        {"  -2.5e1zz", -2, -25.0f},
        {"1e", 1, 1.0f},
        {"1e+x", 1, 1.0f},
        {"-.e5", 0, 0.0f},
        {"0x1p3", 0, 0.0f},
        {"nan", 0, 0.0f},
        {"99999999999", INT32_MAX, 99999999999.0f},
        {"-99999999999", INT32_MIN, -99999999999.0f},
        {"", 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextToInt(c.text), c.asInt);
        EXPECT_FLOAT_EQ(TextToFloat(c.text), c.asFloat);
    }
    EXPECT_EQ(TextToFloat("1e999"), INFINITY);
    EXPECT_EQ(FloatToInt(-2.7f), -2);
    // Converting an out-of-range float or a NaN to an integer with a plain cast is undefined in
    // C++, so these results depend on explicit handling: clamp to the limit, and 0 for NaN.
    EXPECT_EQ(FloatToInt(1e20f), INT32_MAX);
    EXPECT_EQ(FloatToInt(NAN), 0);
}

TEST(TextDocumentParseTest, Tokenizer) {
    // A control byte such as 0x01 separates tokens just as a blank or a tab does, and runs of
    // separators give no empty tokens.
    EXPECT_EQ(Strings(TokenizeText("  a\tb  \x01 c ")), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Strings(TokenizeText("abc;def ghi")), (std::vector<std::string>{"abc"}));
    // The byte 0xA0 is part of the token. Where char is signed it is negative, so a plain
    // comparison with the blank character would wrongly take it for a separator.
    EXPECT_EQ(Strings(TokenizeText("\xA0x\xA0")), (std::vector<std::string>{"\xA0x\xA0"}));
    EXPECT_EQ(TokenizeText(nullptr).Count(), 0);
    EXPECT_EQ(TokenizeText("; only a comment").Count(), 0);
}

TEST(TextDocumentLoadTest, LongLinesArriveInPiecesAndHighBytesStay) {
    // A piece holds at most 2046 characters, so 3000 of them arrive as 2046 and 954. Trailing
    // blanks, tabs and line ends are cut while leading blanks stay, and a line left with nothing
    // is dropped. The byte 0xA0 is no blank, so the trimming after "x" stops at it.
    const std::string path =
        WriteTempFile("long.hxm", std::string(3000, 'a') + "\r\n" + std::string(2046, 'b') + "\n" +
                                      "x \xA0 \t\r\n" + "   \t\n" + "  lead\n");
    const std::vector<std::string> lines = Strings(LoadTextLines(path.c_str()));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], std::string(2046, 'a'));
    EXPECT_EQ(lines[1], std::string(954, 'a'));
    EXPECT_EQ(lines[2], std::string(2046, 'b'));  // its line end arrives alone and is dropped
    EXPECT_EQ(lines[3], "x \xA0");
    EXPECT_EQ(lines[4], "  lead");
}

TEST(TextDocumentLoadTest, IncludesNameFilesBesideTheIncludingFile) {
    const std::vector<std::string> lines = Strings(LoadTextLines((kData + "data/a.hxm").c_str()));
    // '@  sub  dir/x.hxm' reads 'data/sub dir/x.hxm'; ' @ …' is an ordinary line.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"BEGIN kind a", "END", "BEGIN kind x", "  INTEGER from = 1",
                                        "END", " @ not_an_include.hxm"}));
    // The folder keeps its final slash so that an included name can be appended directly, and
    // backslashes become slashes. A bare file name gives empty text, which leaves the included
    // name as it is.
    EXPECT_STREQ(TextDocumentFolder("data\\a.hxm").CStr(), "data/");
    EXPECT_STREQ(TextDocumentFolder("a.hxm").CStr(), "");
}

TEST(TextDocumentLoadTest, IncludedNamesMayDifferInCaseAndUseBackslashes) {
    const std::vector<std::string> lines = Strings(LoadTextLines((kData + "case.hxm").c_str()));
    EXPECT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "BEGIN kind x");
    EXPECT_EQ(lines[3], "BEGIN kind x");
}

TEST(TextDocumentLoadTest, IncludeCycleEndsAndRepeatedIncludesStay) {
    // An include is skipped only when it leads back to a file still being read, and the rest of
    // the load goes on. The leaf below is finished before its second include is met, so that one
    // is a repeat and not a cycle.
    EXPECT_EQ(Strings(LoadTextLines((kData + "cycle_a.hxm").c_str())),
              (std::vector<std::string>{"BEGIN kind a", "END", "BEGIN kind b", "END"}));
    EXPECT_EQ(Strings(LoadTextLines((kData + "twice.hxm").c_str())),
              (std::vector<std::string>{"BEGIN kind leaf", "END", "BEGIN kind leaf", "END"}));
}

TEST(TextDocumentLoadTest, EmptyMissingAndCommentFilesGiveNoBlocks) {
    for (const char* name : {"empty.hxm", "missing.hxm", "comments.hxm"}) {
        SCOPED_TRACE(name);
        TextDocument doc;
        // This block must be gone afterwards: LoadFile replaces what the document holds, even when
        // the file is missing, whereas Parse merges into it.
        doc.AddBlock(A("old"), A("block"));
        doc.LoadFile((kData + name).c_str(), kCombineDuplicate);
        EXPECT_EQ(doc.GetBlockCount(), 0);
        EXPECT_EQ(doc.GetCursor(), -1);
    }
    TextDocument doc;
    doc.LoadFile(nullptr, kCombineDuplicate);
    EXPECT_EQ(doc.GetBlockCount(), 0);
}

TEST(TextDocumentTreeTest, BlockCursor) {
    TextDocument doc;
    EXPECT_FALSE(doc.NextBlock());
    EXPECT_EQ(doc.GetCursor(), -1);
    EXPECT_EQ(doc.GetBlockKind(), Atom());
    EXPECT_EQ(doc.GetEntryCount(), 0);

    doc.Parse(Lines("BEGIN k one\nEND\nBEGIN j two\nEND\nBEGIN k three\nEND"), kCombineDuplicate);
    // An argument of -1 matches any kind or name. The search starts after the current block, so
    // the same call repeated steps from "one" to "two".
    EXPECT_TRUE(doc.FindBlock(-1, -1));
    EXPECT_EQ(doc.GetBlockName(), A("one"));
    EXPECT_TRUE(doc.FindBlock(-1, -1));
    EXPECT_EQ(doc.GetBlockName(), A("two"));
    // A failed search leaves the cursor where it was, here at index 1. This differs from
    // NextBlock, which puts the cursor back to -1 when the blocks run out, as the end of this test
    // shows.
    EXPECT_FALSE(doc.FindBlock(A("nothing"), -1));
    EXPECT_EQ(doc.GetCursor(), 1);
    EXPECT_TRUE(doc.FindBlock(A("k"), -1));
    EXPECT_EQ(doc.GetBlockName(), A("three"));

    Atom kind;
    Atom name;
    doc.Rewind();
    // Advances as NextBlock does and hands out the block's kind and name in the same step, so the
    // next NextBlock call goes on to the second block.
    EXPECT_TRUE(doc.NextBlockHeader(kind, name));
    EXPECT_EQ(kind, A("k"));
    EXPECT_EQ(name, A("one"));
    EXPECT_TRUE(doc.NextBlock());
    EXPECT_TRUE(doc.NextBlock());
    EXPECT_FALSE(doc.NextBlock());
    EXPECT_EQ(doc.GetCursor(), -1);
}

TEST(TextDocumentTreeTest, ReadersConvertEveryKind) {
    TextDocument doc;
    doc.Parse(Lines("BEGIN k a\n"
                    "  FLOAT neg = -2.7\n"
                    "  ATOM mixed = 12abc\n"
                    "  ATOM word = info\n"
                    "  INTEGER five = 5\n"
                    "  FLOAT half = 0.5\n"
                    "  ATOM none =\n"
                    "  FLOATS two = 1 2\n"
                    "  FLOATS four = 1 2 3 4\n"
                    "  ATOMS abc = a b c\n"
                    "  STRING text = 7.25 x\n"
                    "END"),
              kCombineDuplicate);
    ASSERT_TRUE(doc.NextBlock());
    // Looks in the block current at the time of the call, by name whatever the type. An absent
    // name gives -1, which the readers below answer with their default.
    auto at = [&](const char* name) { return doc.FindEntry(A(name)); };

    EXPECT_EQ(doc.GetInt(at("neg"), 99), -2);
    EXPECT_EQ(doc.GetInt(at("mixed"), 99), 12);
    // The default stands in only for an entry that is absent or has no values. "info" is a value
    // that holds no number, so it reads as 0 and not as 99, while "12abc" gives its leading 12.
    EXPECT_EQ(doc.GetInt(at("word"), 99), 0);
    EXPECT_FLOAT_EQ(doc.GetFloat(at("word"), 99), 0.0f);  // not "inf"
    EXPECT_FLOAT_EQ(doc.GetFloat(at("mixed"), 99), 12.0f);
    EXPECT_EQ(doc.GetInt(at("missing"), 99), 99);
    EXPECT_EQ(doc.GetInt(at("none"), 99), 99);
    EXPECT_EQ(doc.GetAtom(at("five"), -1), A("5"));
    // A number read as an atom goes through its printed text, and floats print with six decimals,
    // so 0.5 becomes "0.500000" and not "0.5".
    EXPECT_EQ(doc.GetAtom(at("half"), -1), A("0.500000"));
    EXPECT_EQ(doc.GetAtom(at("none"), A("dflt")), A("dflt"));
    EXPECT_FLOAT_EQ(doc.GetFloat(at("missing"), 1.5f), 1.5f);
    EXPECT_FLOAT_EQ(doc.GetFloat(at("none"), 1.5f), 1.5f);
    EXPECT_FLOAT_EQ(doc.GetFloat(at("five"), 0), 5.0f);
    EXPECT_FLOAT_EQ(doc.GetFloat(at("text"), 0), 7.25f);
    EXPECT_STREQ(doc.GetText(at("abc")).CStr(), "a b c");
    EXPECT_STREQ(doc.GetText(at("half")).CStr(), "0.500000");
    EXPECT_STREQ(doc.GetText(at("none")).CStr(), "");
    EXPECT_STREQ(doc.GetText(at("none"), "dflt").CStr(), "dflt");
    EXPECT_EQ(doc.GetStringList(at("missing")).Count(), 0);

    // With fewer values than components the first value fills all of them, so "1 2" gives 1, 1, 1
    // here and 1, 1, 1, 1 as a four-component vector. Values beyond the needed count are dropped,
    // and an entry without values gives the defaults.
    Vec3 two = doc.GetVector3(at("two"), 9, 9, 9);
    EXPECT_EQ((std::vector<float>{two.x, two.y, two.z}), (std::vector<float>{1, 1, 1}));
    Vec3 four = doc.GetVector3(at("four"), 9, 9, 9);
    EXPECT_EQ((std::vector<float>{four.x, four.y, four.z}), (std::vector<float>{1, 2, 3}));
    Vec3 dflt = doc.GetVector3(at("none"), 7, 8, 9);
    EXPECT_EQ((std::vector<float>{dflt.x, dflt.y, dflt.z}), (std::vector<float>{7, 8, 9}));
    EXPECT_EQ(doc.GetVector2(at("two"), 0, 0), (std::array<float, 2>{1, 2}));
    Vec4 v4 = doc.GetVector4(at("two"), 0, 0, 0, 0);
    EXPECT_EQ((std::vector<float>{v4.x, v4.y, v4.z, v4.w}), (std::vector<float>{1, 1, 1, 1}));

    // Positions outside the block and readers without a current block.
    EXPECT_EQ(doc.GetInt(1000, 42), 42);
    EXPECT_EQ(doc.GetEntryName(-5), Atom());
    // Without a current block even position 0 is out of range, so the same calls that worked above
    // now give the default or -1.
    doc.Rewind();
    EXPECT_EQ(doc.GetInt(0, 42), 42);
    EXPECT_EQ(doc.FindEntry(A("five")), -1);
}

TEST(TextDocumentTreeTest, SetEntryReplacesByNameOrAppends) {
    TextDocument doc;
    // Without a current block a block is added first.
    doc.SetEntry(A("ATOM"), A("SaveSlot"), "slot1");
    EXPECT_EQ(doc.GetBlockCount(), 1);
    doc.SetEntry(A("INTEGER"), A("Level"), "3");
    // SetEntry matches by name alone and keeps the position, so entry 0 changes from ATOM to
    // INTEGER. The OVERWRITE mode of the parser is stricter, as it also requires the type to
    // match.
    doc.SetEntry(A("INTEGER"), A("SaveSlot"), "7 8");  // same name, other type: replaced
    // Empty text still makes an entry, but one without values, which is why reading it as an atom
    // falls back to the default below.
    doc.SetEntry(A("ATOM"), A("LoadSlot"), "");
    ASSERT_EQ(doc.GetEntryCount(), 3);
    EXPECT_EQ(doc.GetEntryType(0), A("INTEGER"));
    EXPECT_STREQ(doc.GetText(0).CStr(), "7 8");
    EXPECT_EQ(doc.GetInt(doc.FindEntry(A("Level")), 0), 3);
    EXPECT_EQ(doc.GetAtom(doc.FindEntry(A("LoadSlot")), A("none")), A("none"));
}

// Blocks keep their own entries when entries are added to them in any order,
// between parses that merge into them and parses that add blocks after them.
TEST(TextDocumentTreeTest, EntriesAddedToAnyBlockStayWithIt) {
    TextDocument doc;
    doc.Parse(Lines("BEGIN k a\n  INTEGER x = 1\nEND\nBEGIN k b\n  INTEGER y = 2\nEND"),
              kCombineDuplicate);
    ASSERT_TRUE(doc.FindBlock(A("k"), A("a")));
    // Block a is followed by b, so its new entries must not spill into or shift those of b. The
    // checks at the end would show an entry listed under the wrong block.
    doc.SetEntry(A("STRING"), A("s"), "first words");  // a block before the last
    doc.SetEntry(A("INTEGER"), A("t"), "3");
    doc.SetEntry(A("INTEGER"), A("x"), "4");  // replaced in place
    doc.Rewind();
    ASSERT_TRUE(doc.FindBlock(A("k"), A("b")));
    doc.SetEntry(A("ATOM"), A("u"), "word");
    // The new block becomes the current one, so the entry set next goes to c and no longer to b.
    doc.AddBlock(A("k"), A("c"));
    doc.SetEntry(A("INTEGER"), A("v"), "5");
    doc.Parse(Lines("PRAGMA combine APPEND\nBEGIN k a\n  FLOAT w = 0.5\nEND\n"
                    "PRAGMA combine OVERWRITE\nBEGIN k b\n  ATOM u = other text\nEND\n"
                    "BEGIN k d\n  INTEGER z = 6\nEND"),
              kCombineDuplicate);
    doc.Rewind();
    ASSERT_TRUE(doc.FindBlock(A("k"), A("b")));
    doc.SetEntry(A("INTEGER"), A("last"), "7");
    const std::string expected =
        "k a{INTEGER x = 4|STRING s = first words|INTEGER t = 3|FLOAT w = 0.500000} "
        "k b{INTEGER y = 2|ATOM u = other text|INTEGER last = 7} k c{INTEGER v = 5} "
        "k d{INTEGER z = 6}";
    EXPECT_EQ(Describe(doc), expected);
    // The text written back holds the same blocks.
    TextDocument again;
    again.Parse(doc.ToLines(), kCombineDuplicate);
    EXPECT_EQ(Describe(again), expected);
}

TEST(TextDocumentTreeTest, AssignmentSharesTheTables) {
    TextDocument a;
    a.AddBlock(A("k"), A("n"));
    a.SetEntry(A("INTEGER"), A("x"), "1");
    TextDocument b;
    // Assignment shares the contents instead of copying them, so the later change made through a
    // is read back through b as 2.
    b = a;
    a.SetEntry(A("INTEGER"), A("x"), "2");
    // FindBlock looks only past the cursor. Rewinding makes sure that the single block lies ahead,
    // whatever position b has after the assignment.
    b.Rewind();
    ASSERT_TRUE(b.FindBlock(A("k"), A("n")));
    EXPECT_EQ(b.GetInt(b.FindEntry(A("x")), 0), 2);
    // Clearing lets a go its own way and leaves the shared contents to b, whose block count stays
    // 1. Emptying the shared tables in place would have emptied b as well.
    a.Clear();
    EXPECT_EQ(a.GetBlockCount(), 0);
    EXPECT_EQ(b.GetBlockCount(), 1);
}

TEST(TextDocumentWriterTest, ColumnLayout) {
    TextDocument doc;
    doc.Parse(Lines("BEGIN database base\n"
                    "  INTEGER Index = 3\n"
                    "  ATOM Empty =\n"
                    "  ANY Mixed = a 2 2.5\n"
                    "END"),
              kCombineDuplicate);
    ASSERT_TRUE(doc.NextBlock());
    const std::vector<std::string> lines = Strings(doc.FormatBlock(A("database"), A("base")));
    // The kind starts at column 22 (5 letters and 17 blanks) and the block name at column 76, so
    // an eight-letter kind needs 76 - 30 blanks. An entry has two leading blanks, its name at
    // column 24 and its equals sign at column 76. The blank after the equals sign is written even
    // when no values follow.
    const std::vector<std::string> expected = {
        "BEGIN" + std::string(17, ' ') + "database" + std::string(76 - 30, ' ') + "base",
        "  INTEGER" + std::string(24 - 9, ' ') + "Index" + std::string(76 - 29, ' ') + "= 3",
        "  ATOM" + std::string(24 - 6, ' ') + "Empty" + std::string(76 - 29, ' ') + "= ",
        "  ANY" + std::string(24 - 5, ' ') + "Mixed" + std::string(76 - 29, ' ') + "= a 2 2.500000",
        "END",
    };
    EXPECT_EQ(lines, expected);

    doc.Rewind();
    // The heading comes from the arguments and the entries from the current block, so without a
    // current block the result is just BEGIN and END.
    EXPECT_EQ(Strings(doc.FormatBlock(A("k"), A("n"))),
              (std::vector<std::string>{
                  "BEGIN" + std::string(17, ' ') + "k" + std::string(76 - 23, ' ') + "n", "END"}));
}

TEST(TextDocumentWriterTest, LongFieldsAreFollowedByTwoBlanksAndKeptWhole) {
    const std::string longKind(60, 'k');
    const std::string longType(30, 't');
    const std::string longName(60, 'n');
    std::string values;
    for (int i = 0; i < 600; ++i)
        values += " v" + std::to_string(i);
    TextDocument doc;
    doc.Parse(
        Lines("BEGIN " + longKind + " b\n  " + longType + " " + longName + " =" + values + "\nEND"),
        kCombineDuplicate);
    const std::vector<std::string> lines = Strings(doc.ToLines());
    ASSERT_EQ(lines.size(), 4u);
    // The kind ends at column 82, past the name's column 76, so no padding is left and two blanks
    // separate the fields. The entry line does the same twice: its type ends at 32, past 24, and
    // its name at 94, past 76. Without that minimum the fields would run together and parse as one
    // token.
    EXPECT_EQ(lines[0], "BEGIN" + std::string(17, ' ') + longKind + "  b");
    EXPECT_EQ(lines[1], "  " + longType + "  " + longName + "  =" + values);
    EXPECT_GT(lines[1].size(), 2000u);
    // A written block is followed by an empty line, so one block with one entry takes four lines.
    EXPECT_EQ(lines[3], "");
}

TEST(TextDocumentWriterTest, ToLinesThenParseGivesTheSameDocument) {
    TextDocument doc;
    doc.LoadFile((kData + "pragma_main.hxm").c_str(), kCombineAppend);
    doc.Parse(Lines("BEGIN kind b\n  STRING s = a b\n  FLOATS f = 1.5 -2\n  ATOM e =\nEND\n"
                    "BEGIN kind b\n  ATOM s = z\nEND"),
              kCombineDuplicate);
    // The document holds two blocks "kind b", kept apart by the duplicate mode of the last parse.
    // Reading the lines back must use that mode too, or the two would merge.
    const SharedStringArray lines = doc.ToLines();
    EXPECT_EQ(doc.GetCursor(), -1);

    TextDocument again;
    again.Parse(lines, kCombineDuplicate);
    EXPECT_EQ(Describe(again), Describe(doc));
    // Writing what was read back gives the same lines, so the form is stable after one pass: 1.5
    // is already "1.500000" in the first output and does not change again.
    EXPECT_EQ(Strings(again.ToLines()), Strings(lines));
    // Types survive as well as values: the float list is still of floats.
    ASSERT_TRUE(again.FindBlock(A("kind"), A("b")));
    // Both blocks named b match the search, and f is only in the first. The search finds that one
    // because ToLines left the cursor before the first block.
    EXPECT_EQ(again.GetValueKinds(again.FindEntry(A("f")))[0], kTextValueFloat);
}

// ---- includes: bounds, sharing and what may be read ----

namespace {

namespace fs = std::filesystem;

using test_support::TempFolder;

// Options whose error lines are kept.
struct Recorded {
    std::vector<std::string> lines;
    TextLoadOptions options;
    // The callback holds the address of this object, so a Recorded must stay where it was built. A
    // copy would carry a callback that still appends to the original's lines.
    Recorded() {
        options.report = [this](const std::string& line) { lines.push_back(line); };
    }
};

}  // namespace

TEST(TextDocumentIncludeTest, ADeepChainIsRefusedAtItsLimitWithOneLocatedLine) {
    // chain_0 includes chain_1, which includes chain_2, ... 40,000 files deep.
    TempFolder folder("deep_chain");
    constexpr int kDepth = 40000;
    for (int i = 0; i < kDepth; ++i) {
        // Each file has exactly three lines with the include on the third, which is the line
        // number the message below must name.
        folder.Write("chain_" + std::to_string(i) + ".hxm", "BEGIN level n" + std::to_string(i) +
                                                                "\nEND\n@ chain_" +
                                                                std::to_string(i + 1) + ".hxm\n");
    }
    Recorded recorded;
    TextDocument doc;
    // Passing the bound refuses the whole document: the blocks of the files already read are not
    // kept, and a single line is reported however many files lie beyond the limit.
    EXPECT_FALSE(
        doc.LoadFile(folder.File("chain_0.hxm").c_str(), kCombineDuplicate, recorded.options));
    EXPECT_EQ(doc.GetBlockCount(), 0);
    ASSERT_EQ(recorded.lines.size(), 1u);
    // chain_64 is at level 64; its include on line 3 would be level 65.
    EXPECT_NE(recorded.lines[0].find("chain_64.hxm:3: include 'chain_65.hxm'"), std::string::npos)
        << recorded.lines[0];
    EXPECT_NE(recorded.lines[0].find("deeper than 64 levels"), std::string::npos);

    SharedStringArray lines;
    EXPECT_FALSE(LoadTextLines(folder.File("chain_0.hxm").c_str(), recorded.options, lines));
    EXPECT_EQ(lines.Count(), 0);
}

TEST(TextDocumentIncludeTest, SixtyFourLevelsOfNestingLoad) {
    TempFolder folder("chain_64");
    // The starting file counts as level 0, so files 0 to 64 are 65 files, with the last at the
    // deepest level allowed. It must not include anything, since that would be level 65.
    for (int i = 0; i <= kMaxIncludeNesting; ++i) {
        folder.Write("c" + std::to_string(i) + ".hxm",
                     "BEGIN level n" + std::to_string(i) + "\nEND\n" +
                         (i < kMaxIncludeNesting ? "@ c" + std::to_string(i + 1) + ".hxm\n" : ""));
    }
    Recorded recorded;
    TextDocument doc;
    EXPECT_TRUE(doc.LoadFile(folder.File("c0.hxm").c_str(), kCombineDuplicate, recorded.options));
    EXPECT_EQ(doc.GetBlockCount(), kMaxIncludeNesting + 1);
    EXPECT_TRUE(recorded.lines.empty());
}

// f_i includes f_{i+1} twice; the last file holds one block.
void WriteFanOut(const TempFolder& folder, int levels) {
    for (int i = 0; i < levels; ++i) {
        const std::string next = "f" + std::to_string(i + 1) + ".hxm";
        folder.Write("f" + std::to_string(i) + ".hxm", "@ " + next + "\n@ " + next + "\n");
    }
    folder.Write("f" + std::to_string(levels) + ".hxm", "BEGIN leaf x\n  INTEGER n = 1\nEND\n");
}

TEST(TextDocumentIncludeTest, FanOutIsReadOnceAndSplicedAtEverySite) {
    // Ten levels: the leaf's block is spliced 2^10 times, as the format says,
    // but each of the eleven files is looked up (and read) once.
    TempFolder folder("fan_out_10");
    WriteFanOut(folder, 10);
    Recorded recorded;
    int lookups = 0;
    // Called when a file is looked up, and returns the path unchanged so the load reads what it
    // would have read anyway. The count includes the starting file: f0 to f10 make 11, although
    // the leaf is spliced 1024 times.
    recorded.options.locate = [&lookups](const std::string& path, std::string*) {
        ++lookups;
        return path;
    };
    TextDocument doc;
    EXPECT_TRUE(doc.LoadFile(folder.File("f0.hxm").c_str(), kCombineDuplicate, recorded.options));
    EXPECT_EQ(doc.GetBlockCount(), 1 << 10);
    EXPECT_EQ(lookups, 11);
    EXPECT_TRUE(recorded.lines.empty());

    // Merged instead of duplicated, the copies make one block.
    TempFolder merged("fan_out_merged");
    WriteFanOut(merged, 10);
    merged.Write("root.hxm", "PRAGMA combine OVERWRITE\n@ f0.hxm\n");
    TextDocument one;
    EXPECT_TRUE(one.LoadFile(merged.File("root.hxm").c_str(), kCombineDuplicate));
    EXPECT_EQ(Describe(one), "leaf x{INTEGER n = 1}");
}

TEST(TextDocumentIncludeTest, ThirtyLevelsOfFanOutAreRefusedQuickly) {
    // 2^30 include sites: refused once the load passes a bound (here the
    // included text the few bytes read allow comes before the bound on
    // included files), with one line, long before any of that work is done.
    TempFolder folder("fan_out_30");
    WriteFanOut(folder, 30);
    Recorded recorded;
    TextDocument doc;
    EXPECT_FALSE(doc.LoadFile(folder.File("f0.hxm").c_str(), kCombineDuplicate, recorded.options));
    EXPECT_EQ(doc.GetBlockCount(), 0);
    ASSERT_EQ(recorded.lines.size(), 1u);
    // Checks only the ending of the message, so the test holds whichever bound the load passes
    // first.
    EXPECT_NE(recorded.lines[0].find("the document is refused"), std::string::npos)
        << recorded.lines[0];
}

// main.hxm includes a.hxm `sites` times, a.hxm includes b.hxm as often, and
// b.hxm holds one block of `values` values.
std::string WriteTwoLevelFanOut(const TempFolder& folder, int sites, int values) {
    // APPEND gathers all copies into one block, so a load that succeeds gives sites times sites
    // entries of the same name, which the caller can count.
    std::string main = "PRAGMA combine APPEND\n";
    std::string a;
    for (int i = 0; i < sites; ++i) {
        main += "@ a.hxm\n";
        a += "@ sub/b.hxm\n";
    }
    std::string b = "BEGIN values v\n  INTEGERS n =";
    for (int i = 0; i < values; ++i)
        b += " 7";
    folder.Write("a.hxm", a);
    folder.Write("sub/b.hxm", b + "\nEND\n");
    return folder.Write("main.hxm", main);
}

TEST(TextDocumentIncludeTest, IncludedTextIsBoundedByTheBytesTheLoadRead) {
    // 3 KB of files that would splice 3 MB: refused at the include that goes
    // past the allowance, the line naming the file, the line and the bound.
    TempFolder folder("fan_out_budget");
    // b.hxm is about 2 KB and is reached 40 x 40 = 1600 times, which makes over 3 MB of included
    // text.
    const std::string main = WriteTwoLevelFanOut(folder, 40, 1000);
    Recorded recorded;
    TextDocument doc;
    EXPECT_FALSE(doc.LoadFile(main.c_str(), kCombineDuplicate, recorded.options));
    EXPECT_EQ(doc.GetBlockCount(), 0);
    ASSERT_EQ(recorded.lines.size(), 1u);
    const std::string& line = recorded.lines[0];
    EXPECT_NE(line.find(folder.File("a.hxm") + ":"), std::string::npos) << line;
    // The allowance is four times the bytes read, but not less than the floor. The files read here
    // come to about 3 KB, four times that is about 12 KB, and so the floor is the bound the
    // message gives.
    EXPECT_NE(line.find(": include 'sub/b.hxm' splices more included text than the load may: " +
                        std::to_string(kIncludedBytesFloor) + " bytes (4 times the "),
              std::string::npos)
        << line;
    EXPECT_NE(line.find("; the document is refused"), std::string::npos) << line;
    SharedStringArray lines;
    EXPECT_FALSE(LoadTextLines(main.c_str(), recorded.options, lines));
    EXPECT_EQ(lines.Count(), 0);

    // Ten sites of each fit the allowance: one block of the 100 copies.
    TempFolder fits("fan_out_fits");
    Recorded quiet;
    TextDocument loaded;
    EXPECT_TRUE(loaded.LoadFile(WriteTwoLevelFanOut(fits, 10, 1000).c_str(), kCombineDuplicate,
                                quiet.options));
    EXPECT_TRUE(quiet.lines.empty());
    ASSERT_EQ(loaded.GetBlockCount(), 1);
    loaded.Rewind();
    ASSERT_TRUE(loaded.NextBlock());
    EXPECT_EQ(loaded.GetEntryCount(), 100);

    // Past the floor the allowance grows with what was read: one large file
    // included four times loads, five times does not.
    TempFolder large("large_include");
    const std::string block = "BEGIN big b\n  STRING s =" + std::string(400000, 'x') + "\nEND\n";
    large.Write("big.hxm", block);
    const std::string four =
        large.Write("four.hxm", "@ big.hxm\n@ big.hxm\n@ big.hxm\n@ big.hxm\n");
    const std::string five =
        large.Write("five.hxm", "@ big.hxm\n@ big.hxm\n@ big.hxm\n@ big.hxm\n@ big.hxm\n");
    TextDocument copies;
    EXPECT_TRUE(copies.LoadFile(four.c_str(), kCombineDuplicate, quiet.options));
    EXPECT_EQ(copies.GetBlockCount(), 4);
    EXPECT_FALSE(copies.LoadFile(five.c_str(), kCombineDuplicate, quiet.options));
    ASSERT_EQ(quiet.lines.size(), 1u);
    EXPECT_NE(quiet.lines[0].find("five.hxm:5: include 'big.hxm'"), std::string::npos)
        << quiet.lines[0];
}

TEST(TextDocumentIncludeTest, LoadsSharingABudgetSpliceWithinItTogether) {
    // Each of three documents includes a 100 KB file twice: alone each loads;
    // sharing one budget, the third goes past what their files allow.
    TempFolder folder("shared_budget");
    folder.Write("common.hxm",
                 "BEGIN common c\n  STRING s =" + std::string(100000, 'y') + "\nEND\n");
    std::vector<std::string> documents;
    for (int i = 0; i < 3; ++i) {
        documents.push_back(
            folder.Write("doc" + std::to_string(i) + ".hxm", "@ common.hxm\n@ common.hxm\n"));
    }
    Recorded alone;
    for (const std::string& path : documents) {
        TextDocument doc;
        EXPECT_TRUE(doc.LoadFile(path.c_str(), kCombineDuplicate, alone.options)) << path;
    }
    EXPECT_TRUE(alone.lines.empty());

    TextLoadBudget budget;
    Recorded shared;
    // The options hold only a pointer, so the budget must outlive the loads that use it. Each load
    // adds to the same totals.
    shared.options.budget = &budget;
    std::vector<bool> loaded;
    for (const std::string& path : documents) {
        TextDocument doc;
        loaded.push_back(doc.LoadFile(path.c_str(), kCombineDuplicate, shared.options));
    }
    // Each document splices 200 KB while the files read stay at about 100 KB, as the common file
    // counts once. That allows about 400 KB: the first two documents use it up, and the third is
    // refused at its first include.
    EXPECT_EQ(loaded, (std::vector<bool>{true, true, false}));
    // The common file counts once however often it is read.
    EXPECT_LT(budget.ReadBytes(), 2 * 100000);
    ASSERT_EQ(shared.lines.size(), 1u);
    EXPECT_NE(shared.lines[0].find("doc2.hxm:1: include 'common.hxm'"), std::string::npos)
        << shared.lines[0];
}

TEST(TextDocumentIncludeTest, OnlyRegularFilesAreIncluded) {
    TempFolder folder("regular");
    fs::create_directories(folder.File("a_folder"));
    // Opening a pipe for reading waits until something opens it for writing, which never happens
    // here. The kind of file has to be checked before such an open, or the load would hang.
    ASSERT_EQ(mkfifo(folder.File("a_pipe").c_str(), 0600), 0);
    // Enough ".." to reach the root from any temporary folder.
    std::string up;
    // Going up from the root stays at the root, so more steps than the folder is deep do no harm.
    for (int i = 0; i < 40; ++i)
        up += "../";
    const std::string main =
        folder.Write("main.hxm", "BEGIN kind first\nEND\n@ a_folder\n@ a_pipe\n@ " + up +
                                     "dev/zero\n@ missing.hxm\nBEGIN kind last\nEND\n");
    Recorded recorded;
    TextDocument doc;
    // A refused include is skipped and the load still succeeds, so the blocks on both sides of it
    // arrive. Passing a bound on depth or size, by contrast, refuses the whole document.
    EXPECT_TRUE(doc.LoadFile(main.c_str(), kCombineDuplicate, recorded.options));
    EXPECT_EQ(Describe(doc), "kind first{} kind last{}");
    // One line for each refused include; the missing file has none.
    const bool devZero = fs::exists("/dev/zero");
    // Where /dev/zero does not exist its include is merely a missing file, which reports nothing,
    // so only the folder and the pipe leave a line.
    ASSERT_EQ(recorded.lines.size(), devZero ? 3u : 2u);
    EXPECT_NE(recorded.lines[0].find("main.hxm:3: include 'a_folder' refused"), std::string::npos)
        << recorded.lines[0];
    EXPECT_NE(recorded.lines[1].find("main.hxm:4: include 'a_pipe' refused"), std::string::npos);
    EXPECT_NE(recorded.lines[1].find("not a regular file"), std::string::npos);
    if (devZero) {
        EXPECT_NE(recorded.lines[2].find("main.hxm:5:"), std::string::npos);
    }

    // A path that names no regular file is refused as a whole.
    Recorded pipe;
    EXPECT_FALSE(doc.LoadFile(folder.File("a_pipe").c_str(), kCombineDuplicate, pipe.options));
    EXPECT_EQ(pipe.lines.size(), 1u);
}

TEST(TextDocumentIncludeTest, ConfinedIncludesStayBesideTheIncludingFile) {
    TempFolder folder("confined");
    folder.Write("outside.hxm", "BEGIN kind outside\nEND\n");
    folder.Write("game/sub/inside.hxm", "BEGIN kind inside\nEND\n");
    // The link lies inside the folder and its name has neither ".." nor a leading slash, but it
    // points outside. Only a check of where the path really leads can refuse it, not one of the
    // name as written.
    fs::create_symlink(folder.File("outside.hxm"), folder.File("game/link.hxm"));
    const std::string main = folder.Write("game/main.hxm",
                                          "@ ../outside.hxm\n@ /etc/hostname\n@ "
                                          "sub/../../outside.hxm\n@ link.hxm\n@ sub/inside.hxm\n");
    Recorded recorded;
    recorded.options.confineIncludes = true;
    // The root is the folder of main.hxm, so sub/inside.hxm is within it while outside.hxm, one
    // level up, is not.
    recorded.options.confineRoot = folder.File("game");
    TextDocument doc;
    EXPECT_TRUE(doc.LoadFile(main.c_str(), kCombineDuplicate, recorded.options));
    EXPECT_EQ(Describe(doc), "kind inside{}");
    ASSERT_EQ(recorded.lines.size(), 4u);
    EXPECT_NE(recorded.lines[0].find("main.hxm:1: include '../outside.hxm' refused"),
              std::string::npos);
    EXPECT_NE(recorded.lines[0].find("'..'"), std::string::npos);
    EXPECT_NE(recorded.lines[1].find("absolute path"), std::string::npos);
    EXPECT_NE(recorded.lines[2].find("main.hxm:3:"), std::string::npos);
    EXPECT_NE(recorded.lines[3].find("main.hxm:4: include 'link.hxm' refused"), std::string::npos);
    EXPECT_NE(recorded.lines[3].find("lies outside"), std::string::npos);

    // Without the rule the same document reads them all (the link and the
    // parent folder; /etc/hostname is taken beside the file, where it is not).
    Recorded open;
    TextDocument all;
    EXPECT_TRUE(all.LoadFile(main.c_str(), kCombineDuplicate, open.options));
    // The three outside blocks come from the two ".." paths and the link. Duplicate mode keeps
    // each copy as a block of its own.
    EXPECT_EQ(Describe(all), "kind outside{} kind outside{} kind outside{} kind inside{}");
}

TEST(TextDocumentIncludeTest, IncludeCyclesAreReported) {
    Recorded recorded;
    SharedStringArray lines;
    // A cycle does not fail the load. The include that closes it is skipped and reported, and the
    // four lines of the two files are returned.
    EXPECT_TRUE(LoadTextLines((kData + "cycle_a.hxm").c_str(), recorded.options, lines));
    EXPECT_EQ(lines.Count(), 4);
    ASSERT_EQ(recorded.lines.size(), 1u);
    EXPECT_NE(recorded.lines[0].find("cycle_b.hxm:3: include 'cycle_a.hxm' skipped"),
              std::string::npos)
        << recorded.lines[0];
}

TEST(TextDocumentIncludeTest, OptionsSetWholeLinesBoundsAndIncludeEvents) {
    TempFolder folder("options");
    const std::string longLine = "STRING Text = " + std::string(3000, 'y');
    folder.Write("sub/leaf.hxm", longLine + "\n@ ../main.hxm\n@ gone.hxm\n");
    const std::string main = folder.Write("main.hxm", "first\n\n@ sub/leaf.hxm\nlast\n");

    struct Event {
        TextIncludeEvent kind;
        std::string at;
        std::string path;
    };
    std::vector<Event> events;
    Recorded recorded;
    recorded.options.wholeLines = true;
    // With this callback set, include events come here as a kind and a site, and no text line goes
    // to report. The lambda refers to the local list of events, so it can be used only inside this
    // test.
    recorded.options.include = [&](TextIncludeEvent kind, const TextIncludeSite& site) {
        events.push_back({kind, site.document + ":" + std::to_string(site.line), site.path});
    };
    SharedStringArray lines;
    ASSERT_TRUE(LoadTextLines(main.c_str(), recorded.options, lines));
    ASSERT_EQ(lines.Count(), 3);
    EXPECT_EQ(std::string(lines[1].CStr()), longLine);
    // The include events go to `include` alone, a missing file among them.
    EXPECT_TRUE(recorded.lines.empty());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, TextIncludeEvent::kCycle);
    EXPECT_EQ(events[0].at, folder.File("sub/leaf.hxm") + ":2");
    // The path is the including file's folder with the name as written, not shortened. The cycle
    // is found all the same, so files are not told apart by the spelling of their paths.
    EXPECT_EQ(events[0].path, folder.File("sub/../main.hxm"));
    EXPECT_EQ(events[1].kind, TextIncludeEvent::kMissing);
    EXPECT_EQ(events[1].at, folder.File("sub/leaf.hxm") + ":3");

    // Without whole lines the long line arrives in pieces.
    recorded.options.wholeLines = false;
    ASSERT_TRUE(LoadTextLines(main.c_str(), recorded.options, lines));
    // The long line has 14 + 3000 = 3014 characters and arrives as pieces of 2046 and 968, which
    // makes four lines with first and last.
    EXPECT_EQ(lines.Count(), 4);

    // Tighter bounds, and includes not followed, refuse the document.
    events.clear();
    recorded.options.maxIncludeNesting = 0;
    EXPECT_FALSE(LoadTextLines(main.c_str(), recorded.options, lines));
    EXPECT_EQ(lines.Count(), 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, TextIncludeEvent::kTooDeep);
    EXPECT_EQ(events[0].at, main + ":3");
    events.clear();
    // The bound before is put back to its normal value so that the next refusal can come only from
    // the setting under test.
    recorded.options.maxIncludeNesting = kMaxIncludeNesting;
    recorded.options.maxIncludedFiles = 0;
    EXPECT_FALSE(LoadTextLines(main.c_str(), recorded.options, lines));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, TextIncludeEvent::kTooMany);
    events.clear();
    recorded.options.maxIncludedFiles = kMaxIncludedFiles;
    recorded.options.followIncludes = false;
    EXPECT_FALSE(LoadTextLines(main.c_str(), recorded.options, lines));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, TextIncludeEvent::kNotFollowed);
    EXPECT_EQ(events[0].at, main + ":3");
}

TEST(TextDocumentWriterTest, WriteTextGivesTheLinesOfToLines) {
    TextDocument doc;
    doc.Parse(Lines("BEGIN kind b\n  STRING s = a b\n  FLOATS f = 1.5 -2 3e38\n  ATOM e =\nEND\n"
                    "BEGIN other c\n  INTEGER i = -7 2147483647\nEND"),
              kCombineDuplicate);
    std::string expected;
    for (const std::string& line : Strings(doc.ToLines()))
        expected += line + "\n";
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(doc.WriteText(file));
    // C requires repositioning between writing to a stream and reading from it, and the reading
    // has to begin at the first byte.
    std::rewind(file);
    std::string written;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        written.append(buffer, got);
    std::fclose(file);
    EXPECT_EQ(written, expected);
    EXPECT_EQ(doc.GetCursor(), -1);
    // Floats print as "%f" does.
    char f[64];
    // The constant is a float before it is widened, because the document stores floats: the float
    // nearest 3e38 prints other digits than the double does. It prints as 39 digits, a point and
    // six decimals, 46 characters that fit the buffer.
    std::snprintf(f, sizeof f, "%f", static_cast<double>(3e38f));
    EXPECT_NE(written.find(std::string("= 1.500000 -2 ") + f), std::string::npos) << written;
}

TEST(TextDocumentParseTest, LargeMergesKeepTheirMeaning) {
    // Many blocks of one name merged under each mode, as a check of the
    // indexed merge against its plain meaning.
    std::string text;
    // Gives 150 blocks to each name. Even and odd numbers both run through all five remainders, so
    // each name meets n0 to n4 in an order of its own: the even blocks start with n0, n2, n4, n1,
    // n3.
    for (int i = 0; i < 300; ++i) {
        text += "BEGIN k " + std::string(i % 2 ? "odd" : "even") + "\n  INTEGER n" +
                std::to_string(i % 5) + " = " + std::to_string(i) + "\n  ATOM tag = t" +
                std::to_string(i) + "\nEND\n";
    }
    EXPECT_EQ(Parsed("PRAGMA combine IGNORE\n" + text),
              "k even{INTEGER n0 = 0|ATOM tag = t0} k odd{INTEGER n1 = 1|ATOM tag = t1}");
    EXPECT_EQ(Parsed("PRAGMA combine RESET\n" + text),
              "k even{INTEGER n3 = 298|ATOM tag = t298} k odd{INTEGER n4 = 299|ATOM tag = t299}");
    // Entries stand in the order in which they first appeared and hold the value that came last.
    // For even, n0 appears first, at 0, and is last written at 290, while n3 appears last, at 8,
    // and is last written at 298.
    EXPECT_EQ(Parsed("PRAGMA combine OVERWRITE\n" + text),
              "k even{INTEGER n0 = 290|ATOM tag = t298|INTEGER n2 = 292|INTEGER n4 = 294|"
              "INTEGER n1 = 296|INTEGER n3 = 298} "
              "k odd{INTEGER n1 = 291|ATOM tag = t299|INTEGER n3 = 293|INTEGER n0 = 295|"
              "INTEGER n2 = 297|INTEGER n4 = 299}");
    TextDocument appended;
    appended.Parse(Lines("PRAGMA combine APPEND\n" + text), kCombineDuplicate);
    ASSERT_TRUE(appended.NextBlock());
    // 150 even blocks of two entries each make 300. The number entry of the block written for i
    // stands at position i, as each even block before it adds two entries, so position 298 holds
    // 298.
    EXPECT_EQ(appended.GetEntryCount(), 300);
    EXPECT_EQ(appended.GetInt(298, -1), 298);
    TextDocument duplicated;
    duplicated.Parse(Lines(text), kCombineDuplicate);
    EXPECT_EQ(duplicated.GetBlockCount(), 300);
}
