/*
 * Pins down the bytes a UI document writes and how its setters, comparison and copying behave. A
 * document is bound to a schema by name, filled with empty lists by Reset, and then given values
 * by field name. The written form has three sections, for ints, floats and strings; each starts
 * with its field count, and each field follows as a value count and its values. The fixture
 * registers the schemas before a test creates documents, and setters take effect only after Reset.
 */
#include "interface/ui_document.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/memory_stream.h"
#include "interface/ui_schema.h"
#include "testing/bytes.h"

namespace {

using test_support::Bytes;

Atom A(const char* text) {
    return AtomTable::Intern(text);
}

// Writes the document to a memory stream and copies the bytes out, so that the result outlives the
// stream. A failed write is recorded with EXPECT_TRUE, because the ASSERT macros cannot be used in
// a function that returns a value.
std::vector<uint8_t> WireOf(const UiDocument& document) {
    MemoryStream stream;
    EXPECT_TRUE(document.Write(stream));
    const PageBuffer& bytes = stream.Bytes();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

class UiDocumentTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterUiSchemas(); }
};

TEST_F(UiDocumentTest, UnknownOrUnfilledDocumentsWriteThreeZeroCounts) {
    UiDocument unknown(A("CSheetMain"));
    EXPECT_EQ(unknown.GetSchemaName(), Atom());
    // Without a schema there are no fields to create, so Reset leaves the document unfilled.
    unknown.Reset();
    EXPECT_FALSE(unknown.IsFilled());
    EXPECT_EQ(WireOf(unknown), Bytes().I32(0).I32(0).I32(0).data);

    // Bound but never Reset: every setter is ignored.
    UiDocument health(A("UHealth"));
    EXPECT_TRUE(health.SchemaIs(A("UHealth")));
    health.SetInt(A("Health"), 7);
    EXPECT_EQ(WireOf(health), Bytes().I32(0).I32(0).I32(0).data);
}

TEST_F(UiDocumentTest, ResetGivesEveryFieldAnEmptyListInSchemaOrder) {
    UiDocument health(A("UHealth"));
    health.Reset();
    EXPECT_TRUE(health.IsFilled());
    // Read as four int fields with empty lists, one float field with an empty list, and no string
    // fields.
    EXPECT_EQ(WireOf(health), Bytes().I32(4).I32(0).I32(0).I32(0).I32(0).I32(1).I32(0).I32(0).data);

    health.SetInt(A("Health"), 12);
    // A name that the schema does not list for that type is ignored, so only the 12 appears in the
    // bytes below.
    health.SetInt(A("NoSuchField"), 5);
    health.SetFloat(A("Health"), 1.0f);  // UHealth has no float "Health"
    EXPECT_EQ(WireOf(health),
              Bytes().I32(4).I32(1).I32(12).I32(0).I32(0).I32(0).I32(1).I32(0).I32(0).data);
}

TEST_F(UiDocumentTest, SameNameInTwoListsIsTwoFields) {
    UiDocument item(A("IItem"));
    item.Reset();
    // Each setter looks only in the list of its own type, so the two values under one name do not
    // replace each other.
    item.SetString(A("Props"), "x");
    item.SetInt(A("Props"), -3);
    Bytes expected;
    expected.I32(2).I32(1).I32(-3).I32(0);  // ints: Props, Mods
    expected.I32(3).I32(0).I32(0).I32(0);   // floats: SSolar, SLunar, STerran
    expected.I32(10);                       // strings: Props is the ninth
    // The eight string fields ahead of Props each write only a value count of 0.
    for (int i = 0; i < 8; ++i)
        expected.I32(0);
    expected.I32(1).WireString("x").I32(0);
    EXPECT_EQ(WireOf(item), expected.data);

    UiDocument chart(A("CChart"));
    chart.Reset();
    chart.SetFloat(A("aspects"), 0.5f);
    chart.SetString(A("aspects"), "a");
    EXPECT_EQ(WireOf(chart),
              Bytes().I32(0).I32(1).I32(1).F32(0.5f).I32(1).I32(1).WireString("a").data);
}

TEST_F(UiDocumentTest, StringsCountTheirZeroAndEmptySlotsWriteNothing) {
    UiDocument info(A("HInfo"));
    info.Reset();
    info.SetString(A("Text"), "");
    // Reading the 21 bytes in fours gives no ints, no floats, one string field, one value and a
    // length of 1, and then the closing zero that this length counts.
    EXPECT_EQ(WireOf(info), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0,
                                                  0, 1, 0, 0, 0, 1, 0, 0, 0, 0}));

    SharedStringArray slots(2);  // two slots that hold no string
    info.SetStringList(A("Text"), slots);
    // The list count is 2, and each slot without a string adds a length of 0 and no bytes, not
    // even a closing zero.
    EXPECT_EQ(WireOf(info), Bytes().I32(0).I32(0).I32(1).I32(2).I32(0).I32(0).data);
}

TEST_F(UiDocumentTest, ListSettersShareTheCallersBlock) {
    UiDocument action(A("UAction"));
    action.Reset();
    IntArray states(2);
    states[0] = 1;
    states[1] = 2;
    action.SetIntList(A("actState"), states);
    // The setter keeps a reference to the caller's block instead of copying its elements.
    EXPECT_TRUE(action.IntValues()[0].SharesWith(states));
}

TEST_F(UiDocumentTest, OneValueAndListSettersReplaceEachOther) {
    UiDocument date(A("UDate"));  // ints: Year Month Date Day; strings: Month Day
    date.Reset();
    IntArray list(2);
    list[0] = 5;
    list[1] = 6;
    date.SetInt(A("Year"), 1012);
    date.SetIntList(A("Month"), list);
    // Year holds one value and Month two, Date and Day are empty, there are no float fields, and
    // both string fields are empty.
    EXPECT_EQ(WireOf(date), Bytes().I32s({4, 1, 1012, 2, 5, 6, 0, 0, 0, 2, 0, 0}).data);
    date.SetIntList(A("Year"), list);
    date.SetInt(A("Month"), 7);
    // The two fields have swapped kinds: Year is now 2, 5, 6 and Month is 1, 7, with nothing left
    // over from before.
    EXPECT_EQ(WireOf(date), Bytes().I32s({4, 2, 5, 6, 1, 7, 0, 0, 0, 2, 0, 0}).data);
    EXPECT_TRUE(date.IntValues()[0].SharesWith(list));
    EXPECT_EQ(date.IntValues()[1].Count(), 1);
    EXPECT_EQ(date.IntValues()[1][0], 7);

    // A value set alone equals the same value set as a one-element list, and
    // a copy keeps both kinds of field.
    UiDocument other(A("UDate"));
    other.Reset();
    IntArray seven(1);
    seven[0] = 7;
    other.SetInt(A("Year"), 5);
    other.SetIntList(A("Month"), seven);
    // Month already matches; Year is the list 5, 6 on one side and the single value 5 on the
    // other.
    EXPECT_FALSE(date.Equals(other));
    other.SetIntList(A("Year"), list);
    EXPECT_TRUE(date.Equals(other));
    EXPECT_TRUE(other.Equals(date));
    // The copy starts without a schema and takes it over from the source, along with the values.
    UiDocument copy;
    copy.Assign(date);
    EXPECT_TRUE(copy.Equals(other));
    // Unlike a list setter, Assign makes its own blocks.
    EXPECT_FALSE(copy.IntValues()[0].SharesWith(list));
    EXPECT_EQ(WireOf(copy), WireOf(date));
}

TEST_F(UiDocumentTest, EqualsComparesValuesAndAssignCopiesThem) {
    UiDocument a(A("UFocus"));
    UiDocument b(A("UFocus"));
    a.Reset();
    b.Reset();
    for (UiDocument* d : {&a, &b}) {
        d->SetString(A("Name"), "wolf");
        d->SetInt(A("Type"), 1);
        d->SetFloat(A("Health"), 40.0f);
    }
    EXPECT_TRUE(a.Equals(b));
    // One differing value in one field is enough to make the documents unequal.
    b.SetFloat(A("Health"), 41.0f);
    EXPECT_FALSE(a.Equals(b));

    UiDocument copy;
    copy.Assign(a);
    EXPECT_TRUE(a.Equals(copy));
    EXPECT_FALSE(copy.FloatValues()[0].SharesWith(a.FloatValues()[0]));
    a.SetFloat(A("Health"), 1.0f);  // refilling the live document leaves the copy
    EXPECT_EQ(copy.FloatValues()[0][0], 40.0f);

    // A string slot without a string differs from everything, even its own copy; a
    // missing string on the other side reads as "".
    UiDocument holes(A("UFocus"));
    holes.Reset();
    holes.SetStringList(A("Name"), SharedStringArray(1));
    UiDocument holesCopy;
    holesCopy.Assign(holes);
    EXPECT_FALSE(holes.Equals(holesCopy));
    UiDocument empty(A("UFocus"));
    empty.Reset();
    empty.SetString(A("Name"), "");
    // The order of the operands matters here: the document whose slot has no string must be on the
    // right for the two to match.
    EXPECT_TRUE(empty.Equals(holes));

    // Different schema or filled flag: unequal.
    UiDocument other(A("UHealth"));
    other.Reset();
    EXPECT_FALSE(empty.Equals(other));
    UiDocument cleared(A("UFocus"));
    // Both are bound to UFocus, but this one was never Reset, so only the filled flag differs.
    EXPECT_FALSE(cleared.Equals(empty));
}

TEST_F(UiDocumentTest, ClearAndSetSchemaDropValues) {
    UiDocument date(A("UDate"));
    date.Reset();
    date.SetInt(A("Year"), 1012);
    date.Clear();
    EXPECT_FALSE(date.IsFilled());
    EXPECT_TRUE(date.SchemaIs(A("UDate")));
    // The schema is still bound, yet an unfilled document writes no field counts.
    EXPECT_EQ(WireOf(date), Bytes().I32(0).I32(0).I32(0).data);

    date.Reset();
    // Binding another schema drops the filled state as well, so the document needs a new Reset
    // before its setters work.
    date.SetSchema(A("UStatus"));
    EXPECT_TRUE(date.SchemaIs(A("UStatus")));
    EXPECT_FALSE(date.IsFilled());
}

}  // namespace
