/*
 * Pins down the observable contract of WString and FormatTemp through their public calls. Editing
 * is checked from a table of before and after texts, while searching, comparing, concatenation,
 * buffer handling and formatting have tests of their own. Several cases fix the difference between
 * a string with no buffer and one that has a buffer but length 0. Each test builds its own
 * strings, so the tests can run in any order.
 */
#include "foundation/wstring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(WString, EditOperations) {
    struct Row {
        const char* before;
        // A plain function pointer, so the lambdas in the table can't capture; everything an edit
        // needs must be written inside it.
        void (*edit)(WString&);
        const char* after;
        const char* what;
    };
    // A count of -1 makes Delete cut through to the end, whereas Crop with a negative count leaves
    // nothing. Positions past the end differ too: Delete ignores them, Insert appends.
    const Row rows[] = {
        {"abcdef", [](WString& s) { s.Delete(2, -1); }, "ab", "Delete(2,-1)"},
        {"abcdef", [](WString& s) { s.Delete(2, 3); }, "abf", "Delete(2,3)"},
        {"abcdef", [](WString& s) { s.Delete(2, 4); }, "ab", "Delete(2,4)"},
        {"abcdef", [](WString& s) { s.Delete(9, 2); }, "abcdef", "Delete past the end"},
        {"abcdef", [](WString& s) { s.Crop(2, 2); }, "cd", "Crop(2,2)"},
        {"abcdef", [](WString& s) { s.Crop(2, 10); }, "cdef", "Crop(2,10)"},
        {"abcdef", [](WString& s) { s.Crop(0, -2); }, "", "Crop(0,-2)"},
        {"abcdef", [](WString& s) { s.Crop(0, 3); }, "abc", "Crop(0,3)"},
        {"ab", [](WString& s) { s.Insert(0, "xy"); }, "xyab", "Insert(0,xy)"},
        {"ab", [](WString& s) { s.Insert(5, "xy"); }, "abxy", "Insert(5,xy)"},
        {"ab", [](WString& s) { s.Insert(1, "xy"); }, "axyb", "Insert(1,xy)"},
        {"aaa", [](WString& s) { s.TrimRight('a'); }, "", "TrimRight(a)"},
        {"  a b  ", [](WString& s) { s.Trim(' '); }, "a b", "Trim(blank)"},
        {"xxab", [](WString& s) { s.TrimLeft('x'); }, "ab", "TrimLeft(x)"},
        {"ab", [](WString& s) { s.PadLeft(5, '0'); }, "000ab", "PadLeft(5)"},
        {"ab", [](WString& s) { s.PadRight(4, '.'); }, "ab..", "PadRight(4)"},
        {"abc", [](WString& s) { s.PadLeft(2, '0'); }, "abc", "PadLeft narrower"},
        {"a.b.c", [](WString& s) { s.ReplaceChar('.', '/', 2); }, "a.b/c", "ReplaceChar from 2"},
        {"MiXeD 9", [](WString& s) { s.MakeLower(); }, "mixed 9", "MakeLower"},
        {"abcdef", [](WString& s) { s.AssignMid(WString("012345"), 1, 3); }, "123", "AssignMid"},
        {"ab", [](WString& s) { s.Append(s); }, "abab", "Append itself"},
        {"", [](WString& s) { s += "tail"; }, "tail", "Append to empty"},
    };
    for (const Row& row : rows) {
        WString s(row.before);
        row.edit(s);
        EXPECT_STREQ(s.Text(), row.after) << row.what;
        // Checked apart from the text, since an edit could leave the right characters but a stale
        // length.
        EXPECT_EQ(s.Length(), static_cast<int>(std::strlen(row.after))) << row.what;
    }
}

TEST(WString, ReplaceAll) {
    WString file("worlds/castle.dat");
    // The result is -1 even though the text is changed, so callers can't read it as "nothing
    // replaced".
    EXPECT_EQ(file.ReplaceAll(".dat", ".cache", 0), -1);
    EXPECT_STREQ(file.Text(), "worlds/castle.cache");

    // A replacement that contains the pattern ends: the search resumes behind it.
    WString s("a-a");
    s.ReplaceAll("a", "ba");
    EXPECT_STREQ(s.Text(), "ba-ba");
    // An empty pattern leaves the text alone.
    s.ReplaceAll("", "x");
    EXPECT_STREQ(s.Text(), "ba-ba");
}

TEST(WString, Searching) {
    const WString abc("abcabc");
    // Results count from the start of the string, not from the search position: 5, not 2.
    EXPECT_EQ(abc.Find("c", 3), 5);
    EXPECT_EQ(abc.Find("bc", 0), 1);
    EXPECT_EQ(abc.Find("abd", 0), -1);
    EXPECT_EQ(abc.FindChar('a', 1), 3);
    EXPECT_EQ(abc.FindChar('a', 6), -1);
    const WString short3("abc");
    // An empty pattern matches at the start position, even when that equals the length.
    EXPECT_EQ(short3.Find("", 3), 3);
    EXPECT_EQ(short3.Find("c", 3), -1);
}

TEST(WString, Comparisons) {
    const WString none;
    const WString empty("");
    EXPECT_FALSE(none == empty);  // the first has no buffer
    EXPECT_FALSE(none == "");
    EXPECT_TRUE(empty == "");
    EXPECT_TRUE(WString("Abc").EqualsNoCase("aBC"));
    // A string without a buffer doesn't even equal itself.
    EXPECT_FALSE(none.EqualsNoCaseString(none));
    EXPECT_TRUE(WString("abc") != "abd");
    EXPECT_TRUE(WString("b") > WString("a"));
    // 0xE9 is 233 unsigned but -23 as a signed char, which would sort before 'a' (97).
    EXPECT_TRUE(WString("a") < WString("\xe9"));  // bytes compare unsigned
    EXPECT_FALSE(WString("a") < WString("a"));
    EXPECT_EQ(WString("42x").ToInt(), 42);
    EXPECT_FLOAT_EQ(WString("2.5").ToFloat(), 2.5f);
}

TEST(WString, NewStrings) {
    WString withBuffer(10);  // a buffer, but length 0
    const WString right("xy");
    EXPECT_STREQ((withBuffer + right).Text(), "xy");
    EXPECT_STREQ((WString("ab") + right).Text(), "abxy");
    EXPECT_STREQ((WString("ab") + 'c').Text(), "abc");
    EXPECT_STREQ((WString("n=") + 12).Text(), "n=12");
    EXPECT_STREQ((WString() + "t").Text(), "t");
    EXPECT_STREQ(WString('z', 3).Text(), "zzz");
    EXPECT_FALSE(WString(-1).HasBuffer());
}

TEST(WString, BufferIsReusedAndNeverShrinks) {
    WString s("a long enough text");
    const char* buffer = s.Data();
    s = "short";
    // Five characters fit the existing capacity of 18, so the same buffer must be kept.
    EXPECT_EQ(s.Data(), buffer);
    EXPECT_EQ(s.Capacity(), 18);
    s = WString("a text longer than before");
    // Capacity grows to exactly the new text's 25 characters, the terminator not counted.
    EXPECT_EQ(s.Capacity(), 25);
}

TEST(WString, LockBuffer) {
    WString s(8);
    char* buffer = s.LockBuffer();
    ASSERT_NE(buffer, nullptr);
    // A second lock is refused while the first is held.
    EXPECT_EQ(s.LockBuffer(), nullptr);
    std::memcpy(buffer, "12345678", 8);  // no NUL written: the length stops at the capacity
    // This unlock ends the lock and sets the length; the next one finds nothing locked and returns
    // 1.
    EXPECT_EQ(s.UnlockBuffer(), 0);
    EXPECT_EQ(s.Length(), 8);
    EXPECT_EQ(s.UnlockBuffer(), 1);
}

// Formatting is bounded: a long argument is cut at 511 characters, never written
// past the 512-byte buffer.
TEST(WString, FormatIsCutAtTheBuffer) {
    const std::string longText(600, 'q');
    WString s;
    // The full result would be 602 characters, so the closing '>' is lost.
    s.Format("<%s>", longText.c_str());
    EXPECT_EQ(s.Length(), 511);
    EXPECT_EQ(s[0], '<');

    const char* temp = FormatTemp("%s%d", longText.c_str(), 7);
    EXPECT_EQ(std::strlen(temp), 511u);
    EXPECT_STREQ(FormatTemp("%d-%s", 3, "x"), "3-x");
}

}  // namespace
