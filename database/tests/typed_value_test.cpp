/*
 * Checks views that pair a kind number with the address of a variable: conversions read the
 * variable, while assignment, reset and reading from an archive change it through the view. The
 * fixture's AddRecord supplies live records for references, and RoundTrip stores one value in an
 * archive record and reads it into a second view. Damaged values are stored by hand and must make
 * Read answer false. The last tests cover handles, which name a record by id and number, and
 * record pointers, and need no fixture.
 */
#include "database/typed_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "database/archive.h"
#include "database/db_generator.h"
#include "database/db_root.h"
#include "database/object_handle.h"
#include "database/tests/one_record_archive.h"
#include "database/tests/registry_support.h"
#include "foundation/memory_stream.h"

namespace {

// References resolve to the live records of the registry.
class TypedValueTest : public RegistryFixture {
protected:
    // The live record (id, number), its definition (a prop) read first when the
    // test has not read one for the id yet.
    DbObject* AddRecord(const char* id, int32_t number) {
        const Atom atom = AtomTable::Intern(id);
        // One id may be added under several numbers, as ITM_Sword is with 0 and 3, so its
        // definition is read just the first time.
        if (!DbRegistry::FindDefinition(atom)) {
            DbGenericGenerator definition;
            definition.SetId(atom);
            definition.Type = AtomTable::Intern("prop");
            EXPECT_TRUE(ReadBaseDefinitions({&definition}));
        }
        // A definition alone does not give an instance such as number 3; this lookup, with true as
        // its last argument, has to bring it about.
        DbObject* record = DbRegistry::Find(atom, number, true);
        EXPECT_NE(record, nullptr);
        return record;
    }

    // Writes one value into an archive record and reads it back into `into`.
    static bool RoundTrip(const TypedValue& from, const TypedValue& into) {
        MemoryStream file;
        Archive out;
        out.BeginWrite(file);
        ArchiveRecord header;
        EXPECT_TRUE(out.BeginRecord(header));
        EXPECT_TRUE(from.Write(out));
        // EndRecord needs the same header that BeginRecord filled in, and the record must be
        // closed before FinishWrite.
        EXPECT_TRUE(out.EndRecord(header));
        EXPECT_TRUE(out.FinishWrite());
        file.Seek(0);
        Archive in;
        EXPECT_TRUE(in.OpenRead(file));
        ArchiveRecord read;
        EXPECT_TRUE(in.BeginRecord(read));
        return into.Read(in);
    }
};

// The numbers just outside the range on both sides, 9 and -1, get the text of the invalid kind.
TEST_F(TypedValueTest, KindNamesAreTheNineTextsAndOthersAreInvalid) {
    EXPECT_STREQ(TypedKindName(kTypeInvalid), "INVALID");
    EXPECT_STREQ(TypedKindName(kTypeReference), "REFERENCE");
    EXPECT_STREQ(TypedKindName(kTypeReferences), "REFERENCES");
    EXPECT_STREQ(TypedKindName(9), "INVALID");
    EXPECT_STREQ(TypedKindName(-1), "INVALID");
}

// One scalar source, its kind and what each conversion gives.
struct ScalarCase {
    const char* label;
    int32_t kind;
    // The kind decides which of i, f and atomDelta is bound; the other two are left at 0.
    int32_t i;
    float f;
    int32_t atomDelta;  // for ATOM sources: the atom value (-1 or 0)
    bool toBool;
    int32_t toInt;
    float toFloat;
};

TEST_F(TypedValueTest, ScalarConversionsFollowTheKindRules) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Truth is taken from the float itself and not from its integer: 0.5 is true although ToInt
    // gives 0. ToInt cuts toward zero, so -2.9 gives -2, and 1e20, which no int32_t can hold,
    // gives INT32_MAX. A set atom converts to 1 and not to its number, which is why atom 0 gives 1
    // and the unset atom -1 gives 0.
    const ScalarCase cases[] = {
        {"INTEGER 0", kTypeInteger, 0, 0, 0, false, 0, 0.0f},
        {"INTEGER -3", kTypeInteger, -3, 0, 0, true, -3, -3.0f},
        {"FLOAT 0.5", kTypeFloat, 0, 0.5f, 0, true, 0, 0.5f},
        {"FLOAT -0.5", kTypeFloat, 0, -0.5f, 0, true, 0, -0.5f},
        {"FLOAT -2.9", kTypeFloat, 0, -2.9f, 0, true, -2, -2.9f},
        {"FLOAT 0.0", kTypeFloat, 0, 0.0f, 0, false, 0, 0.0f},
        {"FLOAT 1e20 saturates", kTypeFloat, 0, 1e20f, 0, true, INT32_MAX, 1e20f},
        {"ATOM -1", kTypeAtom, 0, 0, -1, false, 0, 0.0f},
        {"ATOM 0", kTypeAtom, 0, 0, 0, true, 1, 1.0f},
    };
    AtomTable::Intern("first atom");  // atom 0 exists in any run
    for (const ScalarCase& c : cases) {
        SCOPED_TRACE(c.label);
        int32_t i = c.i;
        float f = c.f;
        Atom a(c.atomDelta);
        // The branches are cast to void* because pointers to int, float and Atom have no common
        // type for the conditional.
        void* address = c.kind == kTypeInteger ? static_cast<void*>(&i)
                        : c.kind == kTypeFloat ? static_cast<void*>(&f)
                                               : static_cast<void*>(&a);
        const TypedValue v(c.kind, address);
        EXPECT_EQ(v.ToBool(), c.toBool);
        EXPECT_EQ(v.ToInt(), c.toInt);
        EXPECT_FLOAT_EQ(v.ToFloat(), c.toFloat);
    }
    float n = nan;
    // NaN differs from zero, so a plain f != 0 would be true for it; the rule here is that it
    // counts as false and converts to 0.
    EXPECT_FALSE(TypedValue::BindFloat(&n).ToBool());
    EXPECT_EQ(TypedValue::BindFloat(&n).ToInt(), 0);
}

TEST_F(TypedValueTest, AssignConvertsIntoTheTargetKind) {
    int32_t seven = 7;
    float two = 2.0f;
    float half = 0.5f;
    float minusHalf = -0.5f;
    Atom atom;
    int32_t integer = 99;

    // An atom takes the number's text: an integer as its digits, a float with six decimals, so
    // 2.0f becomes "2.000000".
    TypedValue::BindAtom(&atom).Assign(TypedValue::BindInteger(&seven));
    EXPECT_STREQ(atom.Text(), "7");
    TypedValue::BindAtom(&atom).Assign(TypedValue::BindFloat(&two));
    EXPECT_STREQ(atom.Text(), "2.000000");

    // The target starts at 99 so that a 0 shows the assignment took place. Both 0.5 and -0.5 are
    // cut to 0, not rounded away from it.
    TypedValue::BindInteger(&integer).Assign(TypedValue::BindFloat(&half));
    EXPECT_EQ(integer, 0);
    integer = 99;
    TypedValue::BindInteger(&integer).Assign(TypedValue::BindFloat(&minusHalf));
    EXPECT_EQ(integer, 0);

    // A source of no kind gives the neutral value.
    integer = 99;
    TypedValue::BindInteger(&integer).Assign(TypedValue());
    EXPECT_EQ(integer, 0);
}

TEST_F(TypedValueTest, ReferenceConversionsUseTheLiveRecord) {
    DbObject* sword = AddRecord("ITM_Sword", 0);
    DbObject* instance = AddRecord("ITM_Sword", 3);

    Atom name = AtomTable::Intern("ITM_Sword");
    // An atom carries no number, so it resolves to record 0 of that id and not to instance 3.
    EXPECT_EQ(TypedValue::BindAtom(&name).ToReference(), sword);

    // Of an atom array, the first element names the record.
    AtomArray names(2);
    names[0] = name;
    EXPECT_EQ(TypedValue::BindAtoms(&names).ToReference(), sword);
    // A dead record no longer resolves, though its id and number are unchanged.
    sword->SetDead(true);
    EXPECT_EQ(TypedValue::BindAtoms(&names).ToReference(), nullptr);

    DbObject* held = instance;
    // Going to an atom keeps the id and drops the number 3. As an integer, a set reference gives
    // 1, like a set atom.
    EXPECT_EQ(TypedValue::BindReference(&held).ToAtom(), name);
    EXPECT_EQ(TypedValue::BindReference(&held).ToInt(), 1);
    held = nullptr;
    EXPECT_EQ(TypedValue::BindReference(&held).ToAtom(), Atom());

    AtomArray empty;
    EXPECT_EQ(TypedValue::BindAtoms(&empty).ToReference(), nullptr);
}

TEST_F(TypedValueTest, ArrayToBoolTellsTheEmptyHandleFromAnEmptyBlock) {
    IntArray none;
    IntArray emptyBlock;
    // Resize(0) gives the handle a block without elements. Truth for arrays means having a block,
    // not having elements, so this one is true and the untouched handle is false.
    emptyBlock.Resize(0);
    EXPECT_FALSE(TypedValue::BindIntegers(&none).ToBool());
    EXPECT_TRUE(TypedValue::BindIntegers(&emptyBlock).ToBool());
}

TEST_F(TypedValueTest, ArrayAssignMakesAPrivateCopy) {
    IntArray source(3);
    source[0] = 1;
    source[1] = 2;
    source[2] = 3;
    IntArray target;
    TypedValue::BindIntegers(&target).Assign(TypedValue::BindIntegers(&source));
    ASSERT_EQ(target.Count(), 3);
    // Equal contents are not enough: the target must own its block, so that the write to target[0]
    // below leaves source[0] at 1.
    EXPECT_FALSE(target.SharesWith(source));
    target[0] = 10;
    EXPECT_EQ(source[0], 1);

    // Two views already holding one block: the target is only detached.
    IntArray shared = source;
    // Copying the handle made both hold one block, so there is nothing to copy in, but the
    // assignment must still separate them.
    TypedValue::BindIntegers(&shared).Assign(TypedValue::BindIntegers(&source));
    EXPECT_FALSE(shared.SharesWith(source));
    shared[1] = 20;
    EXPECT_EQ(source[1], 2);

    // Another kind does not touch an array.
    FloatArray floats(1);
    // The float array has one element, so a target that still counts 3 shows it was neither
    // converted nor resized.
    TypedValue::BindIntegers(&target).Assign(TypedValue::BindFloats(&floats));
    EXPECT_EQ(target.Count(), 3);

    // AssignSameKind ignores another kind altogether.
    int32_t integer = 4;
    float real = 9.0f;
    // Assign would have converted 9.0 to 9 here; the stricter call leaves the 4.
    TypedValue::BindInteger(&integer).AssignSameKind(TypedValue::BindFloat(&real));
    EXPECT_EQ(integer, 4);
}

TEST_F(TypedValueTest, ResetGivesEachKindItsNeutralValue) {
    int32_t i = 5;
    float f = 5.0f;
    Atom a(3);
    DbObject* r = AddRecord("X", 0);
    AtomArray list(2);
    TypedValue::BindInteger(&i).Reset();
    TypedValue::BindFloat(&f).Reset();
    TypedValue::BindAtom(&a).Reset();
    TypedValue::BindReference(&r).Reset();
    TypedValue::BindAtoms(&list).Reset();
    EXPECT_EQ(i, 0);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(a, Atom());
    EXPECT_EQ(r, nullptr);
    // An array goes back to the handle without a block, not to a block of no elements, so its
    // ToBool is false afterwards.
    EXPECT_TRUE(list.IsNull());
    TypedValue().Reset();  // nothing to do, no crash
    TypedValue(9, &i).Reset();
    EXPECT_EQ(i, 0);
}

TEST_F(TypedValueTest, ScalarsRoundTripThroughAnArchive) {
    int32_t i = -123456;
    float f = -2.75f;
    Atom a = AtomTable::Intern("ROUND_TRIP");
    int32_t i2 = 0;
    float f2 = 0;
    Atom a2;
    EXPECT_TRUE(RoundTrip(TypedValue::BindInteger(&i), TypedValue::BindInteger(&i2)));
    EXPECT_TRUE(RoundTrip(TypedValue::BindFloat(&f), TypedValue::BindFloat(&f2)));
    // The archive stores an index into its own atom table, and reading must turn that back into
    // the very same atom.
    EXPECT_TRUE(RoundTrip(TypedValue::BindAtom(&a), TypedValue::BindAtom(&a2)));
    EXPECT_EQ(i2, i);
    EXPECT_EQ(f2, f);
    EXPECT_EQ(a2, a);
}

TEST_F(TypedValueTest, NullReferenceIsTheMinusOneAlone) {
    DbObject* none = nullptr;
    MemoryStream file;
    Archive out;
    // No record is opened, so the body holds nothing but the value. A set reference is stored as
    // its number and then its atom; the null one is the number -1 with no atom after it, 4 bytes
    // in all.
    out.BeginWrite(file);
    ASSERT_TRUE(TypedValue::BindReference(&none).Write(out));
    ASSERT_EQ(out.BodyBytes().Count(), 4);
    int32_t word;
    std::memcpy(&word, out.BodyBytes().Data(), 4);
    EXPECT_EQ(word, -1);
    EXPECT_EQ(out.Atoms().Count(), 0);  // the atom table is not touched

    // The target begins as a live record, so the null afterwards must have come from the read.
    DbObject* target = AddRecord("Somebody", 0);
    EXPECT_TRUE(RoundTrip(TypedValue::BindReference(&none), TypedValue::BindReference(&target)));
    EXPECT_EQ(target, nullptr);
}

TEST_F(TypedValueTest, ReferencesArrayWithANullRoundTrips) {
    DbObject* a = AddRecord("CHA_A", 0);
    DbObject* b = AddRecord("CHA_B", 2);
    // The null stands in the middle because it takes one word where the others take two. The words
    // are the count 3, then 0 and an atom, then -1, then 2 and an atom; a reader expecting an atom
    // after -1 would misread the last record.
    RecordArray list(3);
    list[0] = a;
    list[1] = nullptr;
    list[2] = b;
    RecordArray back;
    ASSERT_TRUE(RoundTrip(TypedValue::BindReferences(&list), TypedValue::BindReferences(&back)));
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back[0], a);
    EXPECT_EQ(back[1], nullptr);
    EXPECT_EQ(back[2], b);
}

TEST_F(TypedValueTest, ArraysRoundTripIntoAFreshBlock) {
    FloatArray floats(2);
    floats[0] = 1.5f;
    floats[1] = -0.25f;
    AtomArray atoms(2);
    atoms[0] = AtomTable::Intern("A1");
    atoms[1] = Atom();
    FloatArray floatsBack(5);
    // A second holder of the five-element block: reading two floats must give floatsBack a new
    // block, since resizing the common one would change the count seen here.
    FloatArray sharer = floatsBack;
    AtomArray atomsBack;
    ASSERT_TRUE(RoundTrip(TypedValue::BindFloats(&floats), TypedValue::BindFloats(&floatsBack)));
    ASSERT_TRUE(RoundTrip(TypedValue::BindAtoms(&atoms), TypedValue::BindAtoms(&atomsBack)));
    ASSERT_EQ(floatsBack.Count(), 2);
    EXPECT_EQ(floatsBack[1], -0.25f);
    EXPECT_EQ(sharer.Count(), 5);  // the block it shared before is left alone
    ASSERT_EQ(atomsBack.Count(), 2);
    // The unset atom is a valid element and must come back unset, without making the read fail.
    EXPECT_EQ(atomsBack[0], atoms[0]);
    EXPECT_EQ(atomsBack[1], Atom());

    // An empty handle comes back as the empty handle.
    IntArray none;
    IntArray noneBack(2);
    ASSERT_TRUE(RoundTrip(TypedValue::BindIntegers(&none), TypedValue::BindIntegers(&noneBack)));
    EXPECT_TRUE(noneBack.IsNull());
}

TEST_F(TypedValueTest, LongArraysRoundTripEveryElement) {
    // Longer than the reading's buffer of words, and not a multiple of it.
    constexpr int kCount = 700;
    IntArray ints(kCount);
    FloatArray floats(kCount);
    AtomArray atoms(kCount);
    for (int i = 0; i < kCount; ++i) {
        // The values run from -1000 to 3893 without repeating, so an element lost or moved where
        // the buffer is refilled shows up.
        ints[i] = i * 7 - 1000;
        floats[i] = static_cast<float>(i) * 0.5f - 3.0f;
        // There are 37 different names for 700 elements, so table indices repeat: element 37 must
        // come back as the same atom as element 0.
        atoms[i] = AtomTable::Intern(("LONG" + std::to_string(i % 37)).c_str());
    }
    IntArray intsBack;
    FloatArray floatsBack;
    AtomArray atomsBack;
    ASSERT_TRUE(RoundTrip(TypedValue::BindIntegers(&ints), TypedValue::BindIntegers(&intsBack)));
    ASSERT_TRUE(RoundTrip(TypedValue::BindFloats(&floats), TypedValue::BindFloats(&floatsBack)));
    ASSERT_TRUE(RoundTrip(TypedValue::BindAtoms(&atoms), TypedValue::BindAtoms(&atomsBack)));
    ASSERT_EQ(intsBack.Count(), kCount);
    ASSERT_EQ(floatsBack.Count(), kCount);
    ASSERT_EQ(atomsBack.Count(), kCount);
    for (int i = 0; i < kCount; ++i) {
        // ASSERT stops at the first wrong element, whose index is printed, instead of reporting
        // hundreds.
        ASSERT_EQ(intsBack[i], ints[i]) << i;
        ASSERT_EQ(floatsBack[i], floats[i]) << i;
        ASSERT_EQ(atomsBack[i], atoms[i]) << i;
    }
}

TEST_F(TypedValueTest, AnAtomArrayStopsAtItsFirstBadIndex) {
    // Three atoms, the second index outside the table: the first is read, the
    // second is -1, the third is never read (the position is just after the
    // bad index).
    MemoryStream file;
    Archive in;
    OpenOneRecord(file, in, [](Archive& a) {
        a.WriteInt32(3);
        a.WriteAtom(AtomTable::Intern("GOOD"));
        a.WriteInt32(99);
        a.WriteAtom(AtomTable::Intern("LATER"));
    });
    AtomArray atoms;
    EXPECT_FALSE(TypedValue::BindAtoms(&atoms).Read(in));
    // The count is kept at the stored 3 even though the read failed, with unset atoms from the bad
    // index on.
    ASSERT_EQ(atoms.Count(), 3);
    EXPECT_EQ(atoms[0], AtomTable::Intern("GOOD"));
    EXPECT_EQ(atoms[1], Atom());
    EXPECT_EQ(atoms[2], Atom());
    // The record holds four words, 16 bytes. The count, the good index and the bad one use 12, so
    // the 4 of the last atom are left.
    EXPECT_EQ(in.BytesLeft(), 4);
}

TEST_F(TypedValueTest, BadStoredInputFailsWithoutHarm) {
    struct BadCase {
        const char* label;
        int32_t kind;
        std::function<void(Archive&)> fill;
    };
    // The huge count would get past a size check done in 32 bits: 0x7fffffff times 4 wraps to
    // 0xfffffffc, which is -4 when signed. The reference cases store the number first and the atom
    // after it. NOBODY has no definition, so no record can be made for it.
    const BadCase cases[] = {
        {"negative count", kTypeIntegers, [](Archive& a) { a.WriteInt32(-1); }},
        {"huge count", kTypeFloats,
         [](Archive& a) {
             a.WriteInt32(0x7fffffff);
             a.WriteInt32(1);
         }},
        {"count beyond the record", kTypeAtoms,
         [](Archive& a) {
             a.WriteInt32(3);
             a.WriteInt32(0);
         }},
        {"atom index outside the table", kTypeAtom, [](Archive& a) { a.WriteInt32(5); }},
        {"reference atom outside the table", kTypeReference,
         [](Archive& a) {
             a.WriteInt32(0);
             a.WriteInt32(7);
         }},
        {"reference to a record that cannot be made", kTypeReferences,
         [](Archive& a) {
             a.WriteInt32(1);
             a.WriteInt32(0);
             a.WriteAtom(AtomTable::Intern("NOBODY"));
         }},
        {"reference number below -1", kTypeReference,
         [](Archive& a) {
             a.WriteInt32(-2);
             a.WriteAtom(AtomTable::Intern("NOBODY"));
         }},
        {"truncated integer", kTypeInteger, [](Archive&) {}},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryStream file;
        Archive in;
        OpenOneRecord(file, in, c.fill);
        int32_t i = 0;
        float f = 0;
        Atom a;
        DbObject* r = nullptr;
        IntArray ints;
        FloatArray floats;
        AtomArray atoms;
        RecordArray records;
        // Indexed by kind, so the order must follow the kind numbers. Slot 0 belongs to the
        // invalid kind, which no case uses.
        void* storage[] = {nullptr, &i, &f, &a, &r, &ints, &floats, &atoms, &records};
        const TypedValue v(c.kind, storage[c.kind]);
        EXPECT_FALSE(v.Read(in));
        // A failed read must not leave a half-read reference or atom behind; both started unset.
        EXPECT_EQ(r, nullptr);
        EXPECT_EQ(a, Atom());
    }
}

TEST_F(TypedValueTest, InvalidViewsReadWriteAndConvertToNothing) {
    MemoryStream file;
    Archive out;
    out.BeginWrite(file);
    // A view of no kind is not an error: writing it succeeds and stores no bytes.
    EXPECT_TRUE(TypedValue().Write(out));
    EXPECT_EQ(out.BodyBytes().Count(), 0);
    EXPECT_FALSE(TypedValue().ToBool());
    EXPECT_EQ(TypedValue().ToAtom(), Atom());
    EXPECT_EQ(TypedValue().ToReference(), nullptr);
}

TEST(ObjectHandleTest, RefersAndNames) {
    // For the null record the handle's atom must be unset, while its number does not matter: -1
    // and 0 both refer to it.
    EXPECT_TRUE(ObjectHandle(Atom(), -1).Refers(nullptr));
    EXPECT_TRUE(ObjectHandle(Atom(), 0).Refers(nullptr));
    EXPECT_FALSE(ObjectHandle(Atom(5), 0).Refers(nullptr));
    // The cast tells the compiler which pointer type is meant. The two ways of building a handle
    // from null differ in the number: -1 here, 0 from FromRecord.
    EXPECT_EQ(ObjectHandle(static_cast<const DbRoot*>(nullptr)), ObjectHandle(Atom(), -1));
    EXPECT_EQ(ObjectHandle::FromRecord(nullptr), ObjectHandle(Atom(), 0));

    DbObject record;
    record.SetId(AtomTable::Intern("CHA_Guard"));
    record.SetNumber(3);
    // The record was never put in the registry, so the answer rests on id and number alone: 3
    // matches, 0 does not.
    EXPECT_TRUE(ObjectHandle(&record).Refers(&record));
    EXPECT_FALSE(ObjectHandle(record.Id(), 0).Refers(&record));
    // Number 0 is left out of the text, another number follows a dot, and without an id the text
    // is empty whatever the number. NameAtom follows the same form, so for number 0 it gives the
    // id itself.
    EXPECT_STREQ(ObjectHandle::Format(record.Id(), 0).CStr(), "CHA_Guard");
    EXPECT_STREQ(ObjectHandle::Format(record.Id(), 12).CStr(), "CHA_Guard.12");
    EXPECT_STREQ(ObjectHandle::Format(Atom(), 12).CStr(), "");
    EXPECT_STREQ(ObjectHandle::NameAtom(ObjectHandle(&record)).Text(), "CHA_Guard.3");
    EXPECT_EQ(ObjectHandle::NameAtom(ObjectHandle(record.Id(), 0)), record.Id());
}

TEST(ObjectPtrTest, NullPointerAnswersMinusOne) {
    ObjectPtr none;
    EXPECT_FALSE(none.IsSet());
    EXPECT_EQ(none.Id(), Atom());
    EXPECT_EQ(none.Number(), -1);
    EXPECT_EQ(none.Kind(), Atom());
    // The null pointer's kind is the unset atom, so asking for exactly that kind is true.
    EXPECT_TRUE(none.IsKind(Atom()));
    EXPECT_FALSE(none.IsFamily(AtomTable::Intern("object")));
    none.Destroy();                                                   // nothing happens
    EXPECT_FALSE(ObjectPtr(AtomTable::Intern("NOBODY"), 0).IsSet());  // no registry
}

}  // namespace
