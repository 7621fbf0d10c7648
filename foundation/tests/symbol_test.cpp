#include "foundation/symbol.h"

#include "foundation/wfile_base.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A read-only file over a byte string.
class BytesFile : public WFileBase {
public:
    explicit BytesFile(std::string bytes) : bytes_(std::move(bytes)) {}
    int32_t Open(const char*, int32_t) override { return 0; }
    int32_t Close() override { return 0; }
    bool IsOpen() override { return true; }
    int32_t Write(const void*, int32_t) override { return -1; }
    int32_t Read(void* bytes, int32_t n) override {
        const auto left = static_cast<int32_t>(bytes_.size() - at_);
        const int32_t count = n < left ? n : left;
        std::memcpy(bytes, bytes_.data() + at_, static_cast<std::size_t>(count));
        at_ += static_cast<std::size_t>(count);
        return count;
    }

private:
    std::string bytes_;
    std::size_t at_ = 0;
};

std::string StreamForm(int16_t length, const std::string& chars) {
    const auto word = static_cast<uint16_t>(length);
    std::string bytes{static_cast<char>(word & 0xff), static_cast<char>(word >> 8)};
    return bytes + chars;
}

TEST(SymbolTable, FreedIdsAreReusedLastFreedFirst) {
    SymbolTable table;
    EXPECT_EQ(table.Intern("A"), 0);
    EXPECT_EQ(table.Intern("B"), 1);
    {
        Symbol a(&table, "A");  // binding and releasing the only handle frees id 0
        EXPECT_EQ(a.Id(), 0);
    }
    EXPECT_EQ(table.Find("A"), nullptr);
    EXPECT_EQ(table.Intern("C"), 0);
    EXPECT_EQ(table.Intern("D"), 2);

    {
        Symbol c(&table, "C");
        Symbol d(&table, "D");
        d = Symbol(&table, "B");  // frees id 2, then id 1 goes with the temporaries
        c = Symbol();             // frees id 0
    }
    // Freed in the order 2, 0, 1 (B's last handle went last): reused 1, 0, 2.
    EXPECT_EQ(table.Intern("E"), 1);
    EXPECT_EQ(table.Intern("F"), 0);
    EXPECT_EQ(table.Intern("G"), 2);
    EXPECT_EQ(table.Intern("H"), 3);
}

TEST(SymbolTable, HandlesShareAndCountTheirEntry) {
    SymbolTable table;
    Symbol first(&table, "name");
    {
        Symbol second(first);
        EXPECT_EQ(second, first);
        EXPECT_EQ(table.RefCount(first.Id()), 2);
    }
    EXPECT_EQ(table.RefCount(first.Id()), 1);
    EXPECT_STREQ(first.Text(), "name");

    // Assigning a handle to itself or to a handle of the same entry takes no reference.
    Symbol same(first);
    first = first;
    first = same;
    EXPECT_EQ(table.RefCount(first.Id()), 2);

    // Texts that differ only in case are different symbols; the empty text is a real entry.
    const Symbol upper(&table, "NAME");
    const Symbol empty(&table, "");
    EXPECT_NE(upper, first);
    EXPECT_NE(empty.Id(), -1);
    EXPECT_NE(empty.Id(), first.Id());

    // Find never adds.
    EXPECT_EQ(table.Find("absent"), nullptr);
    EXPECT_EQ(table.FindEntry("absent"), nullptr);
    EXPECT_EQ(table.Find("name")->Id(), first.Id());
}

TEST(Symbol, EmptyHandlesAndTables) {
    SymbolTable table;
    const Symbol none;
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(none.Table(), &GlobalSymbolTable());
    EXPECT_STREQ(none.Text(), "");

    Symbol local(&table, "x");
    local = Symbol(&table, WString());  // a string without text makes the empty symbol
    const Symbol copy(local);
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(copy.Table(), &table);

    // Assigning text keeps the handle's own table.
    local = WString("y");
    EXPECT_EQ(local.Table(), &table);
    EXPECT_EQ(table.Find("y")->Id(), local.Id());
    EXPECT_EQ(GlobalSymbolTable().Find("y"), nullptr);
}

TEST(Symbol, ReadStreamForm) {
    struct Row {
        std::string bytes;
        int result;
        std::string text;  // "old": the handle keeps its old text
        const char* what;
    };
    const std::string longest(511, 'm');
    const Row rows[] = {
        {StreamForm(3, "abc"), 0, "abc", "whole"},
        {StreamForm(3, "ab"), 1, "ab", "short read keeps what arrived"},
        {StreamForm(0, ""), 0, "", "empty text"},
        {StreamForm(511, longest), 0, longest, "longest text"},
        {StreamForm(600, std::string(600, 'm')), 1, "old", "length above 511"},
        {StreamForm(-5, "abcde"), 1, "old", "negative length"},
        {std::string(1, '\x03'), 1, "old", "no length"},
    };
    for (const Row& row : rows) {
        SymbolTable table;
        Symbol symbol(&table, "old");
        BytesFile file(row.bytes);
        EXPECT_EQ(symbol.Read(file), row.result) << row.what;
        EXPECT_EQ(symbol.Text(), row.text) << row.what;
        EXPECT_EQ(symbol.Table(), &table) << row.what;
    }
}

}  // namespace
