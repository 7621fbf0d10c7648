/*
 * Checks how records save and load their fields, answer reads and writes by field name, drop
 * references, pass invalidation on and report their size. The helpers at the top build a body by
 * hand, reopen written bytes for reading, and fill or compare fields through typed views whose
 * kind decides which accessor applies. A round trip goes from a writing archive over one memory
 * stream, through finishing, to a reading archive over a second stream. The remaining tests work
 * on records in memory, mostly on the stack, and look at results through the record's own members.
 */
#include "database/record_body.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "database/archive.h"
#include "database/db_character.h"
#include "database/db_generator.h"
#include "database/db_item.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/db_schema.h"
#include "database/record_services.h"
#include "database/tests/registry_support.h"
#include "foundation/memory_stream.h"

namespace {

Atom A(const char* text) {
    return AtomTable::Intern(text);
}

// A record that counts its invalidations into a shared log.
class Tracked : public DbObject {
public:
    // The id doubles as the text that goes into the log, so an expected log reads as a list of
    // record names.
    Tracked(const char* name, std::vector<std::string>* log) : log_(log) { SetId(A(name)); }
    bool Invalidate() override {
        log_->push_back(Id().Text());
        return true;
    }

private:
    // Borrowed from the test, which declares the log ahead of the records so that it outlives
    // them.
    std::vector<std::string>* log_;
};

// A field value written into `archive` as one field record of a body.
template <typename Write>
void WriteField(Archive& archive, const char* name, int32_t kind, Write write) {
    // The kind goes into the record header rather than the contents, so a loader can tell a
    // mismatch before it reads any value.
    ArchiveRecord field{A(name), 0, kind};
    ASSERT_TRUE(archive.BeginRecord(field));
    write();
    ASSERT_TRUE(archive.EndRecord(field));
}

// Opens what the writer wrote as a reading archive.
void Reopen(MemoryStream& file, Archive& writer, MemoryStream& stored, Archive& reader) {
    // The writer has to finish before the bytes are taken, since the reader opens exactly what is
    // in the file at that moment.
    ASSERT_TRUE(writer.FinishWrite());
    stored.AssignBytes(file.Bytes());
    ASSERT_TRUE(reader.OpenRead(stored));
}

// True when the two views hold equal values (arrays element by element).
bool SameValue(const TypedValue& a, const TypedValue& b) {
    // Kinds are compared first because the accessor picked from a.kind is then used on both views.
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case kTypeInteger:
            return *a.AsInteger() == *b.AsInteger();
        case kTypeFloat:
            return *a.AsFloat() == *b.AsFloat();
        case kTypeAtom:
            return *a.AsAtom() == *b.AsAtom();
        case kTypeReference:
            // References are equal only when they point at the same object, so a loaded reference
            // must resolve to the original record and not to a lookalike.
            return *a.AsReference() == *b.AsReference();
        case kTypeIntegers:
            // Comparing copies as vectors checks the length as well as the elements, so a list
            // that came back shorter or longer is unequal.
            return std::vector<int32_t>(a.AsIntegers()->begin(), a.AsIntegers()->end()) ==
                   std::vector<int32_t>(b.AsIntegers()->begin(), b.AsIntegers()->end());
        case kTypeFloats:
            return std::vector<float>(a.AsFloats()->begin(), a.AsFloats()->end()) ==
                   std::vector<float>(b.AsFloats()->begin(), b.AsFloats()->end());
        case kTypeAtoms:
            return std::vector<Atom>(a.AsAtoms()->begin(), a.AsAtoms()->end()) ==
                   std::vector<Atom>(b.AsAtoms()->begin(), b.AsAtoms()->end());
        case kTypeReferences:
            return std::vector<DbObject*>(a.AsReferences()->begin(), a.AsReferences()->end()) ==
                   std::vector<DbObject*>(b.AsReferences()->begin(), b.AsReferences()->end());
        // Two views of the same kind without a case above count as equal; a new field kind needs
        // its own case here or its values go uncompared.
        default:
            return true;
    }
}

// Gives field i of the record a value of its kind that tells the field apart.
void FillField(const TypedValue& field, int32_t i, DbObject* target) {
    // For i = 7 an integer becomes 1007, a float 7.5 and an atom "value_7", so a value loaded into
    // the wrong field of the same kind shows up as a difference.
    const std::string text = "value_" + std::to_string(i);
    switch (field.kind) {
        case kTypeInteger:
            *field.AsInteger() = 1000 + i;
            break;
        case kTypeFloat:
            *field.AsFloat() = 0.5f + static_cast<float>(i);
            break;
        case kTypeAtom:
            *field.AsAtom() = A(text.c_str());
            break;
        case kTypeReference:
            *field.AsReference() = target;
            break;
        case kTypeIntegers:
            *field.AsIntegers() = IntArray(2);
            (*field.AsIntegers())[1] = i;
            break;
        case kTypeFloats:
            *field.AsFloats() = FloatArray(1);
            (*field.AsFloats())[0] = -static_cast<float>(i);
            break;
        case kTypeAtoms:
            *field.AsAtoms() = AtomArray(2);
            (*field.AsAtoms())[0] = A(text.c_str());
            break;
        // Only the first and last elements are set, so the round trip must also keep the untouched
        // middle one in its position.
        case kTypeReferences:
            *field.AsReferences() = RecordArray(3);
            (*field.AsReferences())[0] = target;
            (*field.AsReferences())[2] = target;
            break;
        default:
            break;
    }
}

class RecordBodyTest : public RegistryFixture {
protected:
    // Registers a generic template `id` making records of the kind `type`.
    static void Define(const char* id, const char* type) {
        DbGenericGenerator definition;
        definition.SetId(A(id));
        definition.Type = A(type);
        ASSERT_TRUE(ReadBaseDefinitions({&definition}));
    }
};

// The two bad fields come first on purpose: the loader must step over the whole contents of each
// to find the two good ones behind them.
TEST_F(RecordBodyTest, AStoredFieldOfAnotherKindIsSkippedAndTheNextOnesLoad) {
    MemoryStream file;
    Archive writer;
    writer.BeginWrite(file);
    // A body opens with a flags word ahead of its field records; 0 here means the record is not
    // generated.
    writer.WriteInt32(0);
    // "PenaltyTurns" is an INTEGER field of a character; this body holds it as
    // a FLOAT, followed by a field the character lacks and two good fields.
    WriteField(writer, "PenaltyTurns", kTypeFloat, [&] { writer.WriteInt32(0x40200000); });
    WriteField(writer, "NoSuchField", kTypeInteger, [&] { writer.WriteInt32(9); });
    WriteField(writer, "InventoryCash", kTypeInteger, [&] { writer.WriteInt32(77); });
    WriteField(writer, "Class", kTypeAtom, [&] { writer.WriteAtom(A("boss")); });

    MemoryStream stored;
    Archive reader;
    Reopen(file, writer, stored, reader);
    DbCharacter character;
    // The preset 5 tells a skipped field from one that was zeroed or overwritten with the raw bits
    // of the stored FLOAT.
    character.PenaltyTurns = 5;
    ASSERT_TRUE(character.Load(reader, false));
    EXPECT_EQ(character.PenaltyTurns, 5);
    EXPECT_EQ(character.InventoryCash, 77);
    EXPECT_EQ(character.Class, A("boss"));
}

TEST_F(RecordBodyTest, AMonsterBodyRestoresEveryCharacterField) {
    Define("PRP_Target", "prop");
    // The target has to exist in the registry, because the loaded references are expected to come
    // back as this very object.
    DbObject* target = DbFindOrCreate(ObjectHandle(A("PRP_Target"), 0));
    ASSERT_NE(target, nullptr);

    DbMonster monster;
    // The counts here and below are exact, so adding a field to either class means updating them.
    // Of the monster's 137 fields the first 130 line up with the character's by index, and the
    // other 7 are unknown to the character and get skipped on load.
    ASSERT_EQ(monster.GetFieldCount(), 137);
    for (int32_t i = 0; i < monster.GetFieldCount(); ++i)
        FillField(monster.GetField(i), i, target);
    // Without this flag a save with false would leave out the definition fields, and the
    // comparison over all 130 fields would fail.
    monster.SetGenerated(true);

    MemoryStream file;
    Archive writer;
    writer.BeginWrite(file);
    ASSERT_TRUE(monster.Save(writer, false));
    MemoryStream stored;
    Archive reader;
    Reopen(file, writer, stored, reader);

    DbCharacter character;
    ASSERT_EQ(character.GetFieldCount(), 130);
    ASSERT_TRUE(character.Load(reader, false));
    EXPECT_TRUE(character.IsGenerated());
    for (int32_t i = 0; i < 130; ++i) {
        EXPECT_TRUE(SameValue(character.GetField(i), monster.GetField(i)))
            << i << " " << character.GetFieldName(i).Text();
    }
}

// Saves the same character three ways and counts the field records in each body. With 58 state
// fields out of 130, the other 72 are definition fields, which appear when either the full
// argument or the generated flag is set.
TEST_F(RecordBodyTest, OnlyAFullOrGeneratedSaveWritesDefinitionFields) {
    DbCharacter character;
    int32_t stateFields = 0;
    for (int32_t i = 0; i < character.GetFieldCount(); ++i)
        stateFields += character.IsDefinitionField(i) ? 0 : 1;
    ASSERT_EQ(stateFields, 58);

    struct Case {
        bool full;
        bool generated;
        int32_t fields;
    };
    for (const Case& c : {Case{false, false, 58}, Case{true, false, 130}, Case{false, true, 130}}) {
        character.SetGenerated(c.generated);
        MemoryStream file;
        Archive writer;
        writer.BeginWrite(file);
        ASSERT_TRUE(character.Save(writer, c.full));
        MemoryStream stored;
        Archive reader;
        Reopen(file, writer, stored, reader);

        // Starting at -1 makes a read that stores nothing fail the check, since the expected flags
        // are 0 or 1.
        int32_t flags = -1;
        ASSERT_TRUE(reader.ReadInt32(flags));
        EXPECT_EQ(flags, c.generated ? 1 : 0);
        int32_t count = 0;
        ArchiveRecord field;
        // Failing to begin another record marks the end of the body, so the loop needs no stored
        // field count.
        while (reader.BeginRecord(field)) {
            int32_t index = -1;
            for (int32_t i = 0; i < character.GetFieldCount() && index < 0; ++i)
                if (character.GetFieldName(i) == field.id) index = i;
            ASSERT_GE(index, 0);
            if (!c.full && !c.generated) {
                EXPECT_FALSE(character.IsDefinitionField(index)) << field.id.Text();
            }
            // The header's extra value carries the field's kind, which is what lets a loader
            // reject a field of another kind.
            EXPECT_EQ(field.extra, character.GetField(index).kind);
            ++count;
            // The contents are never read here, so ending the record must itself move on to the
            // next header.
            ASSERT_TRUE(reader.EndRecord(field));
        }
        EXPECT_EQ(count, c.fields) << c.full << c.generated;
    }
}

// The inventory starts as going, other, going, going, other. The two adjacent entries matter: a
// removal loop that steps forward after closing a gap would miss the second one.
TEST_F(RecordBodyTest, ForgetRecordRemovesEveryOccurrence) {
    DbCharacter holder;
    DbCharacter going;
    DbCharacter other;
    holder.Inventory = RecordArray(5);
    holder.Inventory[0] = &going;
    holder.Inventory[1] = &other;
    holder.Inventory[2] = &going;
    holder.Inventory[3] = &going;
    holder.Inventory[4] = &other;
    holder.Weapon = &going;
    holder.Shield = &other;
    *holder.Dependents().AppendOne() = &going;
    *holder.Dependents().AppendOne() = &other;

    holder.ForgetRecord(&going);
    // Lists close up and keep their order, leaving two entries, whereas a single reference such as
    // Weapon is set to null.
    EXPECT_EQ(std::vector<DbObject*>(holder.Inventory.begin(), holder.Inventory.end()),
              (std::vector<DbObject*>{&other, &other}));
    EXPECT_EQ(holder.Weapon, nullptr);
    EXPECT_EQ(holder.Shield, &other);
    EXPECT_EQ(holder.Dependents().IndexOf(&going), -1);
    EXPECT_EQ(holder.Dependents().Count(), 1);
    EXPECT_FALSE(RefersTo(&holder, &going, false));
    EXPECT_TRUE(RefersTo(&holder, &other, false));
}

TEST_F(RecordBodyTest, AccessByNameTakesOnlyItsOwnKind) {
    DbCharacter character;
    DbCharacter other;
    character.InventoryCash = 12;
    character.Health = 3.5f;
    character.Weapon = &other;

    // A getter gives its type's zero value for a missing name, another kind or a null record
    // alike, so a caller that must tell these from a stored zero has to look at the kind from
    // GetProperty.
    EXPECT_EQ(GetIntProperty(&character, A("InventoryCash")), 12);
    EXPECT_EQ(GetIntProperty(&character, A("Health")), 0);  // FLOAT: no conversion
    EXPECT_EQ(GetIntProperty(&character, A("Missing")), 0);
    EXPECT_EQ(GetIntProperty(nullptr, A("InventoryCash")), 0);
    EXPECT_EQ(GetFloatProperty(&character, A("Health")), 3.5f);
    EXPECT_EQ(GetFloatProperty(&character, A("InventoryCash")), 0.0f);
    EXPECT_EQ(GetReferenceProperty(&character, A("Weapon")), &other);
    // Inventory is a list of references, a different kind from a single reference, so no first
    // element is picked out of it.
    EXPECT_EQ(GetReferenceProperty(&character, A("Inventory")), nullptr);
    EXPECT_EQ(GetProperty(&character, A("Missing")).kind, kTypeInvalid);
    EXPECT_EQ(GetProperty(&character, A("Inventory")).kind, kTypeReferences);

    EXPECT_TRUE(SetIntProperty(&character, A("InventoryCash"), 40));
    EXPECT_FALSE(SetIntProperty(&character, A("Health"), 40));
    EXPECT_TRUE(SetFloatProperty(&character, A("Health"), 9.0f));
    EXPECT_FALSE(SetFloatProperty(&character, A("Class"), 9.0f));
    EXPECT_TRUE(SetAtomProperty(&character, A("Class"), A("boss")));
    EXPECT_FALSE(SetAtomProperty(&character, A("Weapon"), A("boss")));
    EXPECT_TRUE(SetReferenceProperty(&character, A("Shield"), &other));
    EXPECT_FALSE(SetReferenceProperty(&character, A("Nothing"), &other));
    EXPECT_FALSE(SetIntProperty(nullptr, A("InventoryCash"), 1));
    // Values set by accepted calls stand, and the refused ones left no trace: Health is 9, not the
    // 40 offered as an integer.
    EXPECT_EQ(character.InventoryCash, 40);
    EXPECT_EQ(character.Health, 9.0f);
    EXPECT_EQ(character.Class, A("boss"));
    EXPECT_EQ(character.Shield, &other);

    // Copy by name: same name and kind only.
    other.InventoryCash = 3;
    other.WayptRoles = AtomArray(1);
    other.WayptRoles[0] = A("guard");
    DbGenericGenerator definition;
    EXPECT_TRUE(CopyPropertyFrom(&character, A("InventoryCash"), &other));
    EXPECT_TRUE(CopyPropertyFrom(&character, A("WayptRoles"), &other));
    EXPECT_FALSE(CopyPropertyFrom(&character, A("Missing"), &other));
    EXPECT_FALSE(CopyPropertyFrom(&character, A("Type"), &definition));
    EXPECT_EQ(character.InventoryCash, 3);
    ASSERT_EQ(character.WayptRoles.Count(), 1);
    // The copied list has storage of its own, so changing one record's list afterwards does not
    // alter the other's.
    EXPECT_FALSE(character.WayptRoles.SharesWith(other.WayptRoles));
}

TEST_F(RecordBodyTest, AccessByNameFindsEachClassItsOwnFieldEveryTime) {
    // The same names asked in turn of records of different classes (the
    // field's index differs between them) and of several records of a class.
    DbCharacter character;
    DbMonster monster;
    DbMonster second;
    DbWeapon item;
    DbGenericGenerator definition;
    DbCharacter place;
    character.Location = &place;
    monster.Location = &character;
    second.Location = &monster;
    item.Location = &second;
    monster.Controller = &second;
    // Rounds are repeated and classes interleaved because a lookup that remembered an index by
    // name alone could pass the first time and then read the wrong field for the next class.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(GetReferenceProperty(&character, A("Location")), &place);
        EXPECT_EQ(GetReferenceProperty(&item, A("Location")), &second);
        EXPECT_EQ(GetReferenceProperty(&monster, A("Location")), &character);
        EXPECT_EQ(GetReferenceProperty(&second, A("Location")), &monster);
        EXPECT_EQ(GetReferenceProperty(&monster, A("Controller")), &second);
        EXPECT_EQ(GetReferenceProperty(&character, A("Controller")), nullptr);
        EXPECT_EQ(GetProperty(&definition, A("Location")).kind, kTypeInvalid);
        EXPECT_EQ(GetProperty(&item, A("Missing")).kind, kTypeInvalid);
        // Compares addresses, not values: the view points into the record itself, which is why
        // writing through it changes the field.
        EXPECT_EQ(GetProperty(&monster, A("Health")).AsFloat(), &monster.Health);
    }
}

TEST_F(RecordBodyTest, RefersToSeesAtomsOnlyWhenAsked) {
    DbCharacter holder;
    DbCharacter other;
    // Atoms are matched against the target's id, so the target needs one before any atom can count
    // as a reference to it.
    other.SetId(A("CHA_Other"));
    holder.WayptLocations = AtomArray(2);
    holder.WayptLocations[1] = A("CHA_Other");
    EXPECT_FALSE(RefersTo(&holder, &other, false));
    EXPECT_TRUE(RefersTo(&holder, &other, true));

    // Emptied so that the next check can succeed only through the single atom in Class.
    holder.WayptLocations.Release();
    holder.Class = A("CHA_Other");
    EXPECT_TRUE(RefersTo(&holder, &other, true));
    holder.Class = Atom();
    EXPECT_FALSE(RefersTo(&holder, &other, true));
    // A null target is held by every empty reference and by every none atom.
    EXPECT_TRUE(RefersTo(&holder, nullptr, false));
    EXPECT_FALSE(RefersTo(nullptr, &other, true));
}

// A record first marks all its direct dependents, then descends into each in turn. From root that
// marks a and b, goes through a to c and d, then through b to c and d again.
TEST_F(RecordBodyTest, InvalidationGoesDownTheDependentsDepthFirst) {
    std::vector<std::string> log;
    Tracked root("root", &log), a("a", &log), b("b", &log), c("c", &log), d("d", &log);
    *root.Dependents().AppendOne() = &a;
    *root.Dependents().AppendOne() = &b;
    *a.Dependents().AppendOne() = &c;
    *b.Dependents().AppendOne() = &c;
    *c.Dependents().AppendOne() = &d;

    InvalidateTree(&root);
    // The second "c", "d" shows that a record reached by two paths is handled twice; only a record
    // already on the current path stops the descent.
    EXPECT_EQ(log, (std::vector<std::string>{"root", "a", "b", "c", "d", "c", "d"}));
    log.clear();
    // The starting record is left out of the log, unlike with InvalidateTree.
    InvalidateChildren(&a);
    EXPECT_EQ(log, (std::vector<std::string>{"c", "d"}));

    // A cycle written in the data ends at the record that closes it, which is
    // marked again but not descended into; so does a record its own dependent.
    log.clear();
    b.Dependents().Release();
    *d.Dependents().AppendOne() = &root;
    InvalidateTree(&root);
    EXPECT_EQ(log, (std::vector<std::string>{"root", "a", "b", "c", "d", "root"}));
    log.clear();
    *b.Dependents().AppendOne() = &b;
    // The starting record counts as being on the path although it was not marked itself, so b is
    // marked once as its own dependent and the walk stops.
    InvalidateChildren(&b);
    EXPECT_EQ(log, (std::vector<std::string>{"b"}));
}

TEST_F(RecordBodyTest, MemorySizeCountsEachFieldByKind) {
    DbGenericGenerator definition;
    // The root's size, one ATOM and twenty empty lists.
    const int32_t empty = definition.BaseSize() + 4 + 20 * 4;
    // An empty list still costs 4 bytes, the amount the later checks subtract once a list has
    // storage.
    EXPECT_EQ(MemorySize(&definition), empty);

    definition.AtomPropertyName = AtomArray(3);  // one granule block: granule field 0
    EXPECT_EQ(MemorySize(&definition), empty - 4 + 20);
    definition.AtomPropertyName.Resize(40);  // three granules of 16
    // Forty atoms need three granules of 16, each 16 * 4 = 64 bytes, so 192 bytes are added to the
    // list's 20. The elements count only after the resize; the freshly made list above added just
    // the 20.
    EXPECT_EQ(MemorySize(&definition), empty - 4 + 20 + 3 * 64);

    DbCharacter character;
    const int32_t before = MemorySize(&character);
    character.Inventory = RecordArray(9);  // REFERENCES count 32 per granule
    character.Inventory.Resize(17);        // three granules of 8
    // Seventeen references round up to three granules of 8, adding 96 bytes at 4 bytes per
    // reference.
    EXPECT_EQ(MemorySize(&character), before - 4 + 20 + 3 * 32);
    EXPECT_EQ(MemorySize(nullptr), 0);
}

}  // namespace
