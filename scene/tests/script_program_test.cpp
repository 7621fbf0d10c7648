/*
 * Checks the loader of compiled script programs, the lookups on a loaded program, the validation
 * of its native functions and the node trees that hold command bodies. Most tests build a file
 * byte by byte or from a described program, load it into a fresh SScriptProgram and compare the
 * result code and tables. The files are read in a fixed order: magic, version, debug flag, names,
 * types, functions, commands and, with the flag set, the debug tables. Damaged files and very deep
 * trees get the closest attention, since counts in a file decide how much memory is claimed and
 * how far the reader descends.
 */
#include "scene/script_program.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/plugin_mng.h"
#include "foundation/wfile.h"
#include "scene/script_mng.h"
#include "testing/bytes.h"
#include "testing/heap_peak.h"
#include "testing/temp_folder.h"
#include "tovelbin_writer.h"

namespace {

using script_test::LoadBytes;
using script_test::MatchesTree;
using test_support::Bytes;

// One program with every table filled: a command whose body has two children (one
// of them with a child of its own) and a leaf command.
script_test::Program SampleProgram(uint32_t debug) {
    script_test::Program p;
    p.debug = debug;
    p.names = {"alpha", "beta"};
    p.types = {"function", "thread", "Vec"};
    // The eight bytes of the first entry all differ, so a wrong byte order would show when they
    // are compared after loading.
    p.functions = {{16, "if", {}}, {0, "bar", {0x0102030405060708ull, 42}}};
    script_test::Node body{1, 2, 300, 10, {}};
    body.children.push_back({3, 4, -5, 11, {}});
    body.children.push_back({6, 7, 8, 12, {{9, 10, 11, 13, {}}}});
    p.commands = {{"Main", body}, {"Other", {0xFFFE, 0, 7, 20, {}}}};
    p.debugNames = {"main.tsc"};
    p.debugEntries = {7, 0xFFFFFFFF00000001ull};
    return p;
}

// Turns symbols into plain strings, so that a whole table can be compared with a vector at once,
// order and length included.
std::vector<std::string> Texts(const DynArray<Symbol>& symbols) {
    std::vector<std::string> texts;
    for (const Symbol& symbol : symbols)
        texts.emplace_back(symbol.Text());
    return texts;
}

TEST(ScriptProgram, PlainAndDebugBuildsLoadToTheSameProgramApartFromLines) {
    test_support::TempFolder folder("script_program");
    for (uint32_t debug : {0u, 1u}) {
        SCOPED_TRACE(debug);
        const script_test::Program written = SampleProgram(debug);
        SScriptProgram program;
        const std::string path =
            script_test::WriteFile(folder, "sample.tbin", script_test::WriteTovelBin(written));
        WFile file(path.c_str(), WFileBase::kModeRead);
        ASSERT_EQ(program.Load(file), SScriptProgram::kLoadOk);

        EXPECT_STREQ(program.name.Text(), path.c_str());
        EXPECT_EQ(Texts(program.names), written.names);
        // The file lists three types, yet seven come out: the first four built-ins stay in front
        // and the file's own follow from index 4.
        EXPECT_EQ(Texts(program.types), (std::vector<std::string>{"void", "int", "float", "string",
                                                                  "function", "thread", "Vec"}));
        ASSERT_EQ(program.functions.Count(), 2);
        EXPECT_EQ(program.functions[0].flags, 16u);
        EXPECT_STREQ(program.functions[1].name.Text(), "bar");
        ASSERT_EQ(program.functions[1].entries.Count(), 2);
        // The value is stored with its lowest byte first, so 0x0102030405060708 starts with 8.
        const uint8_t firstEntry[8] = {8, 7, 6, 5, 4, 3, 2, 1};
        EXPECT_EQ(std::memcmp(program.functions[1].entries[0].bytes, firstEntry, 8), 0);

        ASSERT_EQ(program.commands.Count(), 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_STREQ(program.commands[i].name.Text(), written.commands[i].name.c_str());
            // The debug flag is passed along because source lines are carried by debug builds
            // alone.
            EXPECT_TRUE(MatchesTree(program.commands[i].body, written.commands[i].body, debug));
        }
        // A plain file has no debug tables, so both must stay empty even though the described
        // program has entries for them.
        EXPECT_EQ(Texts(program.debugNames),
                  debug ? written.debugNames : std::vector<std::string>{});
        EXPECT_EQ(program.debugEntries.Count(), debug ? 2 : 0);
    }
}

TEST(ScriptProgram, TypeTableReplacesTheBuiltInsAfterTheFourth) {
    test_support::TempFolder folder("script_program");
    script_test::Program written;
    SScriptProgram program;
    // A new program knows six types, "thread" being the last. Loading a file with an empty type
    // table cuts them back to four, so the same lookup then gives -1.
    EXPECT_EQ(program.FindType("thread"), 5);
    ASSERT_EQ(LoadBytes(folder, script_test::WriteTovelBin(written), program), 0);
    EXPECT_EQ(Texts(program.types), (std::vector<std::string>{"void", "int", "float", "string"}));
    EXPECT_EQ(program.FindType("thread"), -1);
    // An unknown type is appended and its new index returned, here 4. A known one is not added
    // again: "int" answers its index 1, and the count ends at 5.
    EXPECT_EQ(program.AddType("thread"), 4);
    EXPECT_EQ(program.AddType("int"), 1);
    EXPECT_EQ(program.types.Count(), 5);
}

TEST(ScriptProgram, WrongMagicOrVersionIsRefusedBeforeAnyTable) {
    test_support::TempFolder folder("script_program");
    // The tables behind the header are cut short: reading any of them would fail
    // differently.
    const struct {
        // The magic is judged before the version: a wrong magic gives 1, a wrong version 2.
        // Versions just below and just above 1000 are both refused.
        const char* magic;
        uint32_t version;
        int result;
    } cases[] = {{"TovelBin", 999, 2}, {"TovelBin", 1001, 2}, {"TovelBix", 1000, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        SScriptProgram program;
        // The last number announces nine names with nothing behind it, so a reader that went on
        // past the header would fail with the result for damage.
        EXPECT_EQ(
            LoadBytes(folder, Bytes().Raw(c.magic).U32(c.version).U32(0).U32(9).data, program),
            c.result);
        // The refused load leaves the program as constructed, with its six built-in types.
        EXPECT_EQ(program.types.Count(), 6);
        EXPECT_TRUE(program.names.IsEmpty());
    }
}

TEST(ScriptProgram, CommandsAreFoundBySymbolSoCaseCounts) {
    test_support::TempFolder folder("script_program");
    SScriptProgram program;
    ASSERT_EQ(LoadBytes(folder, script_test::WriteTovelBin(SampleProgram(0)), program), 0);
    ASSERT_NE(program.FindCommand("Other"), nullptr);
    EXPECT_EQ(program.FindCommand("Other")->body.value, 7);
    // The lookup returns a pointer into the program's own table, not a copy, so it is good only
    // while that table stays in place.
    EXPECT_EQ(program.FindCommand(Symbol("Main")), &program.commands[0]);
    EXPECT_EQ(program.FindCommand("main"), nullptr);
    EXPECT_EQ(program.FindCommand("OTHER"), nullptr);
    EXPECT_EQ(program.FindCommand("Missing"), nullptr);
}

// A factory that is only looked up, never asked to create.
class NoObjects final : public PluginFactory {
public:
    NoObjects(const char* className, const char* pluginName)
        : className_(className), pluginName_(pluginName) {}
    PluginObject* Create() override { return nullptr; }
    // Both names are handed out as pointers to members, so they are valid just as long as the
    // factory lives.
    const Symbol* GetClassName() override { return &className_; }
    const Symbol* GetPluginName() override { return &pluginName_; }

private:
    Symbol className_;
    Symbol pluginName_;
};

// The flag 16 alone decides what is native. "foo" has 16 | 1 = 17 and counts as native despite the
// extra bit, while "Lone" has 15, with the four lower bits set but not 16, and does not.
TEST(ScriptProgram, NativeFunctionsNeedACommandClassExceptIf) {
    test_support::TempFolder folder("script_program");
    script_test::Program written;
    // "if" is native but exempt; "bar" and "Lone" are not native and need no class.
    written.functions = {{16, "if", {}}, {16 | 1, "foo", {}}, {0, "bar", {}}, {15, "Lone", {}}};
    SScriptProgram program;
    ASSERT_EQ(LoadBytes(folder, script_test::WriteTovelBin(written), program), 0);

    APluginMng registry;
    // The class looked for is the function's name with "SC" in front. Here it is registered under
    // the wrong plug-in, which must not satisfy the check.
    NoObjects otherPlugin("SCfoo", "OtherPlugin");
    registry.RegisterPlugin(&otherPlugin);
    {
        // The block ends this capture before the second one below starts, so each sees just its
        // own validation.
        script_test::ScriptLogCapture log;
        EXPECT_EQ(ValidateNatives(program, registry), 1);
        EXPECT_EQ(log.Text(), "     0|    function 'foo' unregistered.\n");
    }
    NoObjects command("SCfoo", "ScriptCommandPlugin");
    registry.RegisterPlugin(&command);
    script_test::ScriptLogCapture log;
    EXPECT_EQ(ValidateNatives(program, registry), 0);
    EXPECT_EQ(log.Text(), "");
}

// A chain of nodes nested depth levels deep (a command's body and its descendants).
std::vector<uint8_t> Chain(int depth) {
    Bytes out;
    out.data = script_test::HeaderUpToCommands(1);
    // A name is stored as a 16-bit length followed by its characters, without a terminator.
    out.U16(4).Raw("Deep");
    for (int level = 1; level <= depth; ++level)
        out.U16(1).U16(2).I32(level).U32(level < depth ? 1 : 0);
    return out.data;
}

// The command's body counts as level 1, so a chain of 256 nodes still loads and the 257th level is
// refused.
TEST(ScriptProgram, NestingIsLimitedTo256Levels) {
    test_support::TempFolder folder("script_program");
    const struct {
        int depth;
        int result;
    } cases[] = {{256, 0}, {257, 3}, {10000, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        SScriptProgram program;
        EXPECT_EQ(LoadBytes(folder, Chain(c.depth), program), c.result);
    }
}

TEST(ScriptProgram, DamagedFilesAreRefusedWithoutReadingPastTheEnd) {
    test_support::TempFolder folder("script_program");
    const std::vector<uint8_t> header = Bytes().Raw("TovelBin").U32(1000).U32(0).data;
    const std::vector<uint8_t> debugHeader = Bytes().Raw("TovelBin").U32(1000).U32(1).data;
    // Three zero counts stand for empty name, type and function tables; the next number written
    // after them is the command count.
    const std::vector<uint8_t> emptyTables = Bytes().U32(0).U32(0).U32(0).data;
    // The rows are well formed up to the damage they name. Some counts are large enough to upset
    // 32-bit arithmetic: 0x40000000 entries of 8 bytes make 2^33 bytes, which is 0 in 32 bits, so
    // a size check done that way would let the count pass.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"no debug flag", Bytes().Raw("TovelBin").U32(1000).data},
        {"name count past the end", Bytes().Raw(header).U32(0x10000000).U16(1).Raw("a").data},
        {"largest name count", Bytes().Raw(header).U32(0xFFFFFFFF).data},
        {"name length -1", Bytes().Raw(header).U32(1).U16(0xFFFF).Raw("abc").data},
        {"name length 600", Bytes().Raw(header).U32(1).U16(600).Raw(std::string(600, 'n')).data},
        {"name past the end", Bytes().Raw(header).U32(1).U16(10).Raw("short").data},
        {"type count past the end", Bytes().Raw(header).U32(0).U32(0x7FFFFFFF).data},
        {"function count past the end",
         Bytes().Raw(header).U32(0).U32(0).U32(0x20000000).U32(0).data},
        {"entry count past the end",
         Bytes().Raw(header).U32(0).U32(0).U32(1).U32(0).U16(1).Raw("f").U32(0x40000000).data},
        {"command count past the end",
         Bytes().Raw(script_test::HeaderUpToCommands(0x7FFFFFF0)).data},
        {"child count past the end", Bytes()
                                         .Raw(script_test::HeaderUpToCommands(1))
                                         .U16(1)
                                         .Raw("C")
                                         .U16(0)
                                         .U16(0)
                                         .I32(0)
                                         .U32(0x10000000)
                                         .data},
        {"command cut short",
         Bytes().Raw(script_test::HeaderUpToCommands(1)).U16(1).Raw("C").U16(0).U16(0).data},
        {"debug entry count past the end",
         Bytes().Raw(debugHeader).Raw(emptyTables).U32(0).U32(0).U32(0x30000000).U32(1).data},
        {"debug tables missing", Bytes().Raw(debugHeader).Raw(emptyTables).U32(0).data},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SScriptProgram program;
        EXPECT_EQ(LoadBytes(folder, c.bytes, program), SScriptProgram::kLoadDamaged);
    }
}

TEST(ScriptProgram, ChildCountsClaimNoMoreThanTheRestOfTheFileHolds) {
    // 4 MB of 250 nested nodes, each claiming (bytes left) / 12 children: a reader
    // that checks each count against the bytes left alone would size 250 arrays of a
    // million nodes (gigabytes); the counts before it already owe nearly all of them.
    test_support::TempFolder folder("script_program");
    constexpr size_t kSize = 4 << 20;
    const std::string path =
        script_test::WriteFile(folder, "claims.tbin", script_test::NestedClaims(kSize, 250));
    SScriptProgram program;
    WFile file(path.c_str(), WFileBase::kModeRead);
    {
        // The measurement lives in this block with the load, and must be read before the block
        // ends.
        const test_support::HeapPeak peak("loading the nested claims", int64_t{256} << 20);
        EXPECT_EQ(program.Load(file), SScriptProgram::kLoadDamaged);
        // The bound is 16 MB for a file of 4 MB, which leaves room for nodes being larger in
        // memory than on disk but not for trusting the nested counts.
        EXPECT_LT(peak.Bytes(), static_cast<int64_t>(4 * kSize));
    }

    // The same claims from siblings: a root of two children, the first of which
    // claims everything that is left; the second is owed 12 bytes of it.
    const std::vector<uint8_t> head =
        Bytes().Raw(script_test::HeaderUpToCommands(1)).U16(1).Raw("C").data;
    // Writes a root and its first child, then 48 zero bytes, enough for four childless nodes of 12
    // bytes. With 3 children claimed by the first, those and the root's second child use the 48
    // bytes exactly. With 4 claimed, five nodes or 60 bytes are needed; the claim fits the
    // remaining bytes by itself, but not with the sibling still owed.
    const auto claim = [&](uint32_t rootChildren, uint32_t firstChildren) {
        Bytes bytes;
        bytes.Raw(head).U16(0).U16(0).I32(0).U32(rootChildren);
        bytes.U16(0).U16(0).I32(0).U32(firstChildren);
        bytes.data.resize(bytes.data.size() + 12 * 4);
        return bytes.data;
    };
    const struct {
        uint32_t firstChildren;
        int result;
    } cases[] = {{3, SScriptProgram::kLoadOk}, {4, SScriptProgram::kLoadDamaged}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstChildren);
        SScriptProgram siblings;
        EXPECT_EQ(LoadBytes(folder, claim(2, c.firstChildren), siblings), c.result);
    }
}

// A chain of nodes built in memory, deeper than any call stack would hold level by
// level.
constexpr int kDeepChain = 200000;

// Goes down with a pointer instead of calling itself, as the chain is too deep for recursion. A
// level gets its depth as value and that plus one as line, the pattern ChainDepth checks.
void BuildChain(SScriptNode& root, int depth) {
    SScriptNode* at = &root;
    for (int level = 0; level < depth; ++level) {
        at->value = level;
        at->line = level + 1;
        if (level + 1 < depth) {
            at->children.Resize(1);
            // The array is sized before the address is taken and not resized afterwards, so the
            // pointer stays valid.
            at = &at->children[0];
        }
    }
}

// The depth of the chain whose levels carry the values 0, 1, 2 ..., or -1 when a
// level is wrong.
int ChainDepth(const SScriptNode& root) {
    int depth = 0;
    // The loop has no condition of its own: it ends at a wrong level with -1, or at the first node
    // without children with the number of levels counted.
    for (const SScriptNode* at = &root;; at = &at->children[0]) {
        if (at->value != depth || at->line != depth + 1) return -1;
        ++depth;
        if (at->children.IsEmpty()) return depth;
    }
}

TEST(ScriptNode, DeepTreesCopyMoveAndFreeWithoutRecursion) {
    // Held by a pointer, so that the test can choose the moment at which the whole tree is freed.
    auto original = std::make_unique<SScriptNode>();
    BuildChain(*original, kDeepChain);
    auto copy = std::make_unique<SScriptNode>(*original);
    EXPECT_EQ(ChainDepth(*copy), kDeepChain);
    // Different storage shows that the copy has its own children and does not share the
    // original's.
    EXPECT_NE(copy->children.Data(), original->children.Data());

    // Freeing 200000 levels must not exhaust the stack, and the copy is measured again to show
    // that it did not depend on the original.
    original.reset();
    EXPECT_EQ(ChainDepth(*copy), kDeepChain);

    // A node replaced by its own child: the child is taken over before the old
    // children go.
    SScriptNode moved;
    moved = *copy;
    moved = std::move(moved.children[0]);
    // The old root had value 0. The node now holds what was level 1, with level 2 as its single
    // child.
    EXPECT_EQ(moved.value, 1);
    EXPECT_EQ(moved.children.Count(), 1);
    EXPECT_EQ(moved.children[0].value, 2);
    copy.reset();
}

}  // namespace
