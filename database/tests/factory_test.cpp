/*
 * Checks what the record factory builds for a given kind text and id: the kind and family a record
 * answers, its field count, the starting value of its fields and the field table of its class.
 * Most tests go through Make, which interns both texts, calls CreateRecord and owns the result.
 * Tests that need to cover the whole factory walk it by index with RecordKindCount and
 * RecordKindText. The "interface" kind depends on a hook in state shared by the whole process, so
 * tests that set the hook put it back or clear it at their end.
 */
#include "database/record_factory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "database/db_generator.h"
#include "database/db_root.h"
#include "database/schema_fields.h"

namespace {

Atom A(const char* text) {
    return AtomTable::Intern(text);
}

// Takes ownership of the new record; a null from the factory becomes an empty pointer, so tests
// can compare the result with nullptr. The default id serves tests where the id makes no
// difference, while the weapon tests pass one that changes the class built.
std::unique_ptr<DbRoot> Make(const char* kind, const char* id = "ANY_Id") {
    return std::unique_ptr<DbRoot>(CreateRecord(A(kind), A(id)));
}

TEST(FactoryTest, EveryKindAnswersItsKindAndFamily) {
    struct Row {
        const char* kind;
        const char* answers;
        const char* family;
    };
    // The first two columns differ in one row: "action_move" gives a record that answers
    // "action_generic". "interface" has no row because its record comes from a hook.
    const Row rows[] = {
        {"weapon", "weapon", "item"},
        {"potion", "potion", "item"},
        {"clothing", "clothing", "item"},
        {"utility", "utility", "item"},
        {"trinket", "trinket", "item"},
        {"arrow", "arrow", "item"},
        {"reagent", "reagent", "item"},
        {"focus", "focus", "item"},
        {"note", "note", "item"},
        {"gem", "gem", "item"},
        {"prop", "prop", "prop"},
        {"character", "character", "character"},
        {"player", "player", "character"},
        {"monster", "monster", "character"},
        {"crowd", "crowd", "crowd"},
        {"skill", "skill", "action"},
        {"spell", "spell", "action"},
        {"strike", "strike", "action"},
        {"action_generic", "action_generic", "action"},
        {"action_move", "action_generic", "action"},
        {"arena", "arena", "object"},
        {"dialog", "dialog", "object"},
        {"shop", "shop", "control"},
        {"condition", "condition", "trigger"},
        {"trigger", "trigger", "trigger"},
        {"episode", "episode", "object"},
        {"location", "location", "location"},
        {"exit", "exit", "exit"},
        {"event", "event", "trigger"},
        {"cost", "cost", "function"},
        {"reward", "reward", "trigger"},
        {"modifier", "modifier", "object"},
        {"quest", "quest", "object"},
        {"interaction", "interaction", "action"},
        {"quest_log", "quest_log", "object"},
        {"game", "game", "control"},
        {"weather", "weather", "object"},
        {"F_character", "F_character", "factory"},
        {"F_generic", "F_generic", "factory"},
        {"F_item", "F_item", "factory"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        auto record = Make(row.kind);
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->GetKind().Text(), row.answers);
        EXPECT_STREQ(record->GetFamily().Text(), row.family);
        EXPECT_EQ(record->Id(), Atom());  // the caller names it
        EXPECT_EQ(record->Number(), 0);
    }
}

TEST(FactoryTest, UnknownKindsGiveNull) {
    // Kind texts must match exactly. A change of case or a trailing space is refused, and so is a
    // family name such as "item" or "control", which records answer but which cannot be asked for.
    for (const char* kind :
         {"Weapon", "item", "action", "object", "factory", "control", "", "weapon ", "F_Item"}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(Make(kind), nullptr);
    }
}

// The id takes part in choosing the class: the exact scythe id gives a weapon with 37 fields, and
// the same id with a "2" added gives one with 33. Both answer the same kind, so GetKind cannot
// tell them apart.
TEST(FactoryTest, OnlyTheScytheIsTheRosetteWeapon) {
    auto rosette = Make("weapon", "ITM_SharpnessOfScythe");
    auto plain = Make("weapon", "ITM_SharpnessOfScythe2");
    ASSERT_NE(rosette, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(rosette->GetFieldCount(), 37);
    EXPECT_EQ(plain->GetFieldCount(), 33);
    EXPECT_EQ(rosette->GetKind(), plain->GetKind());
}

// Once made, the record keeps no trace of the "action_move" it was asked for: it answers no to the
// skill, spell and strike checks and has no fields of its own to inspect.
TEST(FactoryTest, MoveActionCannotBeToldFromAGenericOne) {
    auto move = Make("action_move");
    ASSERT_NE(move, nullptr);
    auto* record = static_cast<DbObject*>(move.get());
    EXPECT_FALSE(IsSkill(record));
    EXPECT_FALSE(IsSpell(record));
    EXPECT_EQ(AsStrike(record), nullptr);
    EXPECT_EQ(record->GetFieldCount(), 0);
}

DbObject* MakeFakeInterface() {
    auto* record = new DbObject();
    record->SetNumber(77);  // marks where it came from
    return record;
}

TEST(FactoryTest, InterfaceGoesThroughItsFactory) {
    RecordFactoryHooks& hooks = GetRecordFactoryHooks();
    // This has to be a copy, since hooks refers to the shared object that the next lines change;
    // the last line writes the copy back for later tests.
    const RecordFactoryHooks saved = hooks;
    hooks.createInterface = nullptr;
    EXPECT_EQ(Make("interface"), nullptr);
    hooks.createInterface = &MakeFakeInterface;
    auto record = Make("interface");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Number(), 77);
    hooks = saved;
}

// CreateObjectRecord refuses the three F_ kinds that CreateRecord accepts. A generator's Create
// shows the same limit: with Type "F_generic" or no Type it gives null, and with "prop" it gives a
// prop that the caller must delete.
TEST(FactoryTest, TemplatesNeverMakeTemplates) {
    for (const char* kind : {"F_character", "F_generic", "F_item"}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(CreateObjectRecord(A(kind), A("X")), nullptr);
    }
    std::unique_ptr<DbObject> potion(CreateObjectRecord(A("potion"), A("X")));
    ASSERT_NE(potion, nullptr);
    EXPECT_EQ(potion->GetKind(), A("potion"));

    DbGenericGenerator generator;
    generator.SetId(A("GEN_Loop"));
    generator.Type = A("F_generic");
    EXPECT_EQ(generator.Create(0, 0), nullptr);
    generator.Type = Atom();
    EXPECT_EQ(generator.Create(0, 0), nullptr);
    generator.Type = A("prop");
    std::unique_ptr<DbObject> made(generator.Create(0, 0));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetKind(), A("prop"));
}

TEST(FactoryTest, NewRecordsHoldTheConstructorDefaultsAndZeroNumbers) {
    // Walks every kind the factory knows and every field of each.
    GetRecordFactoryHooks().createInterface = &MakeFakeInterface;
    // The hook has to be set before this loop, because "interface" is among the kinds walked and
    // gives null without it.
    for (int32_t k = 0; k < RecordKindCount(); ++k) {
        const char* kind = RecordKindText(k);
        SCOPED_TRACE(kind);
        // The second id brings in the larger weapon class, which the kind text alone does not
        // reach.
        for (const char* id : {"ANY_Id", "ITM_SharpnessOfScythe"}) {
            auto record = Make(kind, id);
            ASSERT_NE(record, nullptr);
            for (int32_t i = 0; i < record->GetFieldCount(); ++i) {
                SCOPED_TRACE(record->GetFieldName(i).Text());
                const TypedValue field = record->GetField(i);
                ASSERT_NE(field.address, nullptr);
                switch (field.kind) {
                    case kTypeInteger:
                        EXPECT_EQ(*field.AsInteger(), 0);
                        break;
                    case kTypeFloat:
                        EXPECT_EQ(*field.AsFloat(), 0.0f);
                        break;
                    case kTypeAtom:
                        EXPECT_EQ(*field.AsAtom(), Atom());
                        break;
                    default:
                        EXPECT_FALSE(field.ToBool());
                        break;  // null, empty handles
                }
            }
        }
    }
    GetRecordFactoryHooks().createInterface = nullptr;
}

// Every kind's field table, asked for in turns (more classes than the tables
// kept at hand, so that classes take each other's places there), forwards
// and backwards: each answer is its own class's table, the one the record's
// fields give one by one, and the same table each time.
TEST(FactoryTest, EveryKindsFieldTableIsItsOwnInAnyOrder) {
    GetRecordFactoryHooks().createInterface = &MakeFakeInterface;
    std::vector<std::unique_ptr<DbRoot>> records;
    for (int32_t k = 0; k < RecordKindCount(); ++k) {
        records.push_back(Make(RecordKindText(k)));
        ASSERT_NE(records.back(), nullptr) << RecordKindText(k);
    }
    // Kinds that share a place among the recent tables make the asks below
    // find a place that holds another kind's table; whether any do depends
    // on where the loader put the schemas (SchemaFieldsTest's hundreds of
    // schemas always share places).
    std::vector<const SchemaFields*> first(records.size(), nullptr);
    for (int pass = 0; pass < 4; ++pass) {
        for (size_t n = 0; n < records.size(); ++n) {
            // Even passes go up and odd passes go down: with 42 records, n = 0 is record 0 on pass
            // 0 and record 41 on pass 1.
            const size_t k = pass % 2 == 0 ? n : records.size() - 1 - n;
            DbRoot* record = records[k].get();
            SCOPED_TRACE(RecordKindText(static_cast<int32_t>(k)));
            const SchemaFields& fields = SchemaFieldsOf(record->FieldSchema());
            // The first pass records each table's address, and the three later passes must get
            // that same address back.
            if (!first[k]) first[k] = &fields;
            EXPECT_EQ(&fields, first[k]);
            // The counts must agree before the loop below, which uses one index for both the table
            // and the record.
            ASSERT_EQ(fields.Count(), record->GetFieldCount());
            const SchemaFields::Place* places = fields.Places(record);
            for (int32_t i = 0; i < fields.Count(); ++i) {
                const TypedValue field = record->GetField(i);
                EXPECT_EQ(places[i].name, record->GetFieldName(i));
                EXPECT_EQ(places[i].kind, field.kind);
                EXPECT_EQ(places[i].In(record), field.address);
            }
        }
    }
    records.clear();
    GetRecordFactoryHooks().createInterface = nullptr;
}

// The factory leaves the number fields to the constructors: a record made
// where one of its kind lay before (the record pool hands the same memory
// back) holds zero bits in each, whatever the earlier record held there.
TEST(FactoryTest, NumberFieldsStartAsZeroBitsInReusedMemory) {
    for (int32_t k = 0; k < RecordKindCount(); ++k) {
        const char* kind = RecordKindText(k);
        // Interface records come from the hook, which this test does not set, so Make could return
        // null here.
        if (std::strcmp(kind, "interface") == 0) continue;
        SCOPED_TRACE(kind);
        for (const char* id : {"ANY_Id", "ITM_SharpnessOfScythe"}) {
            auto dirty = Make(kind, id);
            ASSERT_NE(dirty, nullptr);
            for (int32_t i = 0; i < dirty->GetFieldCount(); ++i) {
                const TypedValue field = dirty->GetField(i);
                // Only plain numbers are overwritten. Lists and references keep their valid
                // contents, because the record's destructor still has to run over them.
                if (field.kind == kTypeInteger || field.kind == kTypeFloat)
                    std::memset(field.address, 0xA5, 4);
            }
            // The first record must be gone before the next is made, or its memory could not be
            // handed out again.
            dirty.reset();
            auto record = Make(kind, id);
            ASSERT_NE(record, nullptr);
            for (int32_t i = 0; i < record->GetFieldCount(); ++i) {
                const TypedValue field = record->GetField(i);
                if (field.kind != kTypeInteger && field.kind != kTypeFloat) continue;
                SCOPED_TRACE(record->GetFieldName(i).Text());
                // Starting at 1 means a zero can only come from the copy. Comparing bits is
                // stricter than comparing floats: -0.0f equals 0.0f but has its top bit set.
                uint32_t bits = 1;
                std::memcpy(&bits, field.address, 4);
                EXPECT_EQ(bits, 0u);
            }
        }
    }
}

TEST(FactoryTest, KindListIsTheFactoryOrder) {
    // The 42 entries are the 40 kinds in the table of the first test, a second "weapon" entry and
    // "interface".
    ASSERT_EQ(RecordKindCount(), 42);
    EXPECT_STREQ(RecordKindText(0), "weapon");
    EXPECT_STREQ(RecordKindText(1), "weapon");
    EXPECT_STREQ(RecordKindText(41), "interface");
    // One index past the last entry gives an empty text, not a null pointer.
    EXPECT_STREQ(RecordKindText(42), "");
}

}  // namespace
