/*
 * Checks how Script text becomes tables of handlers, how a host picks a handler from them, and who
 * keeps a table alive. Lines of text go through ScriptDocument and ScriptTable::Parse; the result
 * is inspected directly or put in ScriptTableCache, from which BuildTables lists tables by node
 * name for FindHandler to search. A node has to be cached before BuildTables asks for it. The
 * cache is static state, so the fixture empties it after each test.
 */
#include "script/script_table.h"
#include "script/tests/script_test_support.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "foundation/text_document.h"
#include "script/script_host.h"
#include "script/script_model_part.h"
#include "testing/atoms.h"

namespace {

using test_support::A;

// Parses the lines as the Script node `node` and enters it in the cache.
void CacheNode(const char* node, std::initializer_list<const char*> lines) {
    TextDocument document = ScriptDocument(std::vector<const char*>(lines));
    ScriptTableCache::Add(ScriptTable::Parse(A(node), document));
}

AtomArray Ids(std::initializer_list<const char*> names) {
    // Sized up front, so the indexed writes below stay in range; names keep their order, which
    // becomes the tables' order.
    AtomArray ids(static_cast<int>(names.size()));
    int i = 0;
    for (const char* name : names)
        ids[i++] = A(name);
    return ids;
}

class ScriptTableTest : public ::testing::Test {
protected:
    // The cache outlives the fixture: without this, a node cached by one test would still be found
    // by BuildTables in the next.
    void TearDown() override { ScriptTableCache::Clear(); }

    // Declared before host_, which is given its address: members are built in this order and
    // destroyed in reverse, so the model outlives the host.
    ScriptModelPart model_;
    ScriptHost host_{&model_, A("Object"), A("PRP_TABLE"), "Props", SharedString("PRP_TABLE")};
};

TEST_F(ScriptTableTest, ArgumentsAreFloatsWhenTheyAreNumbersAndAtomsOtherwise) {
    // The start of the text decides: "5e" reads as 5 and "1-2" as 1, the rest being ignored, while
    // "e5", "-" and "+." do not start with a number and stay atoms.
    const struct {
        const char* text;
        int32_t type;
        // Compared for kTypeFloat rows only; in atom rows it is a filler.
        float real;
    } rows[] = {
        {"-5", kTypeFloat, -5.0f}, {"e5", kTypeAtom, 0.0f},    {"E5", kTypeAtom, 0.0f},
        {"5e", kTypeFloat, 5.0f},  {"12", kTypeFloat, 12.0f},  {"1.5", kTypeFloat, 1.5f},
        {"+3", kTypeFloat, 3.0f},  {"2e1", kTypeFloat, 20.0f}, {"-", kTypeAtom, 0.0f},
        {"+.", kTypeAtom, 0.0f},   {"door", kTypeAtom, 0.0f},  {"1-2", kTypeFloat, 1.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // Kept in a named string because the document is built from its c_str() pointer. For "5e"
        // the line is "SET v = 5e": keyword SET, subWord v and one value.
        const std::string entry = std::string("  SET v = ") + row.text;
        TextDocument document = ScriptDocument({"BEGIN ON x", entry.c_str(), "END"});
        const ScriptTableRef table = ScriptTable::Parse(A("SCR_NUM"), document);
        ASSERT_EQ(table->handlers.Count(), 1);
        ASSERT_EQ(table->handlers[0].commands.Count(), 1);
        const ScriptCommand& command = table->handlers[0].commands[0];
        EXPECT_EQ(command.keyword, A("SET"));
        EXPECT_EQ(command.subWord, A("v"));
        ASSERT_EQ(command.values.Count(), 1);
        EXPECT_EQ(command.values[0].type, row.type);
        // An atom keeps the whole text, sign and point included, so "+." must equal the atom of
        // "+.".
        if (row.type == kTypeFloat) {
            EXPECT_FLOAT_EQ(command.values[0].real, row.real);
        } else {
            EXPECT_EQ(command.values[0].atom, A(row.text));
        }
    }
}

TEST_F(ScriptTableTest, BlocksBecomeHandlersAndTheNameVarTakesAnyParameter) {
    TextDocument document = ScriptDocument({"BEGIN ON door", "  A b = 1", "  C d = x y", "END",
                                            "BEGIN TIMER VAR", "END", "BEGIN ON VARS", "END"});
    const ScriptTableRef table = ScriptTable::Parse(A("SCR_BLOCKS"), document);
    EXPECT_EQ(table->nodeId, A("SCR_BLOCKS"));
    ASSERT_EQ(table->handlers.Count(), 3);
    EXPECT_EQ(table->handlers[0].event, A("ON"));
    EXPECT_EQ(table->handlers[0].param, A("door"));
    ASSERT_EQ(table->handlers[0].commands.Count(), 2);
    // The text after "=" splits at the space: "x y" gives two values.
    EXPECT_EQ(table->handlers[0].commands[1].values.Count(), 2);
    EXPECT_EQ(table->handlers[1].event, A("TIMER"));
    // VAR is stored as the empty atom, not as an atom with the text "VAR".
    EXPECT_EQ(table->handlers[1].param, Atom());
    // A block without lines still makes a handler, one with no commands.
    EXPECT_EQ(table->handlers[1].commands.Count(), 0);
    // Only the exact text "VAR" is the wildcard.
    EXPECT_EQ(table->handlers[2].param, A("VARS"));
}

TEST_F(ScriptTableTest, TheFirstMatchingHandlerWinsSoAWildcardFirstHidesASpecificOne) {
    CacheNode("SCR_SPECIFIC_FIRST", {"BEGIN ON P", "END", "BEGIN ON VAR", "END"});
    CacheNode("SCR_WILDCARD_FIRST", {"BEGIN ON VAR", "END", "BEGIN ON P", "END"});
    const struct {
        const char* node;
        const char* param;
        // Position of the expected handler within its table, in the order of the blocks.
        int handler;
    } rows[] = {
        {"SCR_SPECIFIC_FIRST", "P", 0},
        {"SCR_SPECIFIC_FIRST", "Q", 1},
        {"SCR_WILDCARD_FIRST", "P", 0},
        {"SCR_WILDCARD_FIRST", "Q", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.node) + " " + row.param);
        // Each build replaces the list of the row before, so table 0 is this row's node.
        host_.BuildTables(Ids({row.node}));
        int32_t index = -1;
        const ScriptHandler* handler = host_.FindHandler(A("ON"), A(row.param), index);
        ASSERT_NE(handler, nullptr);
        // The index written back is that of the table, not of the handler inside it.
        EXPECT_EQ(index, 0);
        // Comparing addresses shows which block matched, and that the result points into the table
        // itself rather than at a copy.
        EXPECT_EQ(handler, &host_.Tables()[0]->handlers[row.handler]);
    }
}

TEST_F(ScriptTableTest, TheSearchStartsAtTheGivenTableAndWritesBackWhereItFound) {
    CacheNode("SCR_T0", {"BEGIN ON a", "END", "BEGIN ON both", "END"});
    CacheNode("SCR_T1", {"BEGIN ON b", "END", "BEGIN ON both", "END"});
    host_.BuildTables(Ids({"SCR_T0", "SCR_T1"}));
    // With two tables, -1 and 0 both start at the first. "both" is found in table 0 from 0 but in
    // table 1 from 1. The search does not wrap round, so "a" from 1 fails; a failed search leaves
    // the index as it was, even for starts past the end such as 2 and 7.
    const struct {
        const char* param;
        int32_t start;
        bool found;
        int32_t index;  // after the search
    } rows[] = {
        {"a", -1, true, 0}, {"a", 0, true, 0},     {"a", 1, false, 1},
        {"b", -1, true, 1}, {"both", 0, true, 0},  {"both", 1, true, 1},
        {"b", 2, false, 2}, {"both", 7, false, 7}, {"none", -1, false, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.param) + " from " + std::to_string(row.start));
        // A copy, because FindHandler changes the index it is given and the row is const.
        int32_t index = row.start;
        const ScriptHandler* handler = host_.FindHandler(A("ON"), A(row.param), index);
        EXPECT_EQ(handler != nullptr, row.found);
        EXPECT_EQ(index, row.index);
    }
}

TEST_F(ScriptTableTest, AMissingNodeGivesNoTableAndTheOthersCloseUp) {
    CacheNode("SCR_FIRST", {"BEGIN ON a", "END"});
    CacheNode("SCR_THIRD", {"BEGIN ON c", "END"});
    AtomArray ids = Ids({"SCR_FIRST", "SCR_NOWHERE", "SCR_THIRD"});
    host_.BuildTables(ids);
    ASSERT_EQ(host_.Tables().Count(), 2);
    // Index -1 has the empty name, while any index from the count upwards, here 2 and 9, gives
    // OUT_OF_LIST. SCR_THIRD, third among the ids, is table 1 because the missing node takes no
    // place.
    const struct {
        int32_t index;
        Atom name;
    } rows[] = {
        {-1, Atom()},          {0, A("SCR_FIRST")},   {1, A("SCR_THIRD")},
        {2, A("OUT_OF_LIST")}, {9, A("OUT_OF_LIST")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(host_.TableName(row.index), row.name);
    }
    int32_t index = -1;
    ASSERT_NE(host_.FindHandler(A("ON"), A("c"), index), nullptr);
    EXPECT_EQ(index, 1);

    // A negative id is skipped too; a rebuild replaces the list.
    ids[0] = Atom();
    // Of the three ids only SCR_THIRD now yields a table, so it moves from index 1 to 0.
    host_.BuildTables(ids);
    ASSERT_EQ(host_.Tables().Count(), 1);
    EXPECT_EQ(host_.TableName(0), A("SCR_THIRD"));
    host_.ReleaseTables();
    EXPECT_EQ(host_.Tables().Count(), 0);
    EXPECT_EQ(host_.TableName(0), A("OUT_OF_LIST"));
}

TEST_F(ScriptTableTest, TablesAreSharedByTheCacheAndTheHostsThatListThem) {
    CacheNode("SCR_SHARED", {"BEGIN ON a", "END"});
    ScriptModelPart otherModel;
    ScriptHost other(&otherModel, A("Object"), A("PRP_OTHER"), "Props", SharedString("PRP_OTHER"));
    host_.BuildTables(Ids({"SCR_SHARED"}));
    other.BuildTables(Ids({"SCR_SHARED"}));
    ASSERT_EQ(host_.Tables().Count(), 1);
    ASSERT_EQ(other.Tables().Count(), 1);
    // The same address, not merely equal contents: both hosts hold the one parsed table.
    EXPECT_EQ(host_.Tables()[0].get(), other.Tables()[0].get());
    EXPECT_EQ(ScriptTableCache::Count(), 1);

    // Emptying the cache leaves the hosts' tables alive; the next build no
    // longer finds the node (no database source holds it).
    ScriptTableCache::Clear();
    EXPECT_EQ(ScriptTableCache::Count(), 0);
    EXPECT_EQ(host_.Tables()[0]->nodeId, A("SCR_SHARED"));
    // The rebuild gives up the table this host still held, while the other host, not rebuilt,
    // keeps its own hold on it.
    host_.BuildTables(Ids({"SCR_SHARED"}));
    EXPECT_EQ(host_.Tables().Count(), 0);
    EXPECT_EQ(other.Tables().Count(), 1);
}

}  // namespace
