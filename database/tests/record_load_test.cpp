// DbRoot::Load against the field-by-field load it replaces: the same bytes give
// the same fields, the same answer and leave the archive at the same place.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "database/archive.h"
#include "database/db_generator.h"
#include "database/db_ops.h"
#include "database/db_root.h"
#include "database/db_schema.h"
#include "database/schema_fields.h"
#include "database/tests/registry_support.h"
#include "foundation/memory_stream.h"
#include "testing/at_scope_end.h"

namespace {

Atom A(const char* text) {
    return AtomTable::Intern(text);
}

// A field of every kind, a definition field first.
class LoadRecord : public DbObject {
public:
    DB_SCHEMA_DECLARE();
    void OnInstantiated() override { ++created; }

    Atom name;
    int32_t count = 0;
    float real = 0.0f;
    Atom word;
    DbObject* link = nullptr;
    IntArray ints;
    FloatArray floats;
    AtomArray atoms;
    RecordArray records;
    int created = 0;
};

const FieldRow LoadRecord::kFields[] = {
    DB_FIELD(LoadRecord, Atom, name, "Name", kDefinitionField),
    DB_FIELD(LoadRecord, Integer, count, "Count", kStateField),
    DB_FIELD(LoadRecord, Float, real, "Real", kStateField),
    DB_FIELD(LoadRecord, Atom, word, "Word", kStateField),
    DB_FIELD(LoadRecord, Reference, link, "Link", kStateField),
    DB_FIELD(LoadRecord, Integers, ints, "Ints", kStateField),
    DB_FIELD(LoadRecord, Floats, floats, "Floats", kStateField),
    DB_FIELD(LoadRecord, Atoms, atoms, "Atoms", kStateField),
    DB_FIELD(LoadRecord, References, records, "Records", kStateField),
};
DB_SCHEMA_DEFINE(LoadRecord, DbObject)

// Repeats names of its base's fields: "Count" as FLOAT, "Name" as a state
// field, and a definition field of its own.
class LoadRepeated : public LoadRecord {
public:
    DB_SCHEMA_DECLARE();
    int32_t level = 0;
    float countAgain = 0.0f;
    Atom nameAgain;
};

const FieldRow LoadRepeated::kFields[] = {
    DB_FIELD(LoadRepeated, Integer, level, "Level", kDefinitionField),
    DB_FIELD(LoadRepeated, Float, countAgain, "Count", kStateField),
    DB_FIELD(LoadRepeated, Atom, nameAgain, "Name", kStateField),
};
DB_SCHEMA_DEFINE(LoadRepeated, LoadRecord)

// Records whose DbRoot part does not start the object, of classes without
// rows of their own: they share their base's fields and must find them at the
// same place from their DbRoot part, whichever record a class meets first.
struct Ahead {
    virtual ~Ahead() = default;
    int64_t padding[3] = {1, 2, 3};
};
class LoadBehind : public Ahead, public LoadRecord {};
class LoadRepeatedBehind : public Ahead, public LoadRepeated {};

// A class met first through a record whose DbRoot part does not start it.
class LoadSolo : public DbObject {
public:
    DB_SCHEMA_DECLARE();
    Atom tag;
    int32_t solo = 0;
    float soloReal = 0.0f;
};

const FieldRow LoadSolo::kFields[] = {
    DB_FIELD(LoadSolo, Atom, tag, "Tag", kStateField),
    DB_FIELD(LoadSolo, Integer, solo, "Solo", kStateField),
    DB_FIELD(LoadSolo, Float, soloReal, "SoloReal", kStateField),
};
DB_SCHEMA_DEFINE(LoadSolo, DbObject)
class LoadSoloBehind : public Ahead, public LoadSolo {};

// The live record (id, number). The records references name are (LoadTarget, 2)
// and (LoadOther, 0), live during each test (RecordLoadTest); any other is
// refused.
DbObject* TargetRecord(Atom id, int32_t number) {
    return DbFindObject(id, number);
}

// The load before in-place reading: each field record begun, the first
// field of its name and kind (found by asking the record) read through
// TypedValue::Read, the record ended.
bool LoadFieldByField(DbRoot& record, Archive& archive, bool full) {
    record.Reset();
    int32_t flags = 0;
    if (!archive.ReadInt32(flags)) return false;
    record.SetGenerated((flags & 1) != 0);
    record.SetFlagB((flags & 2) != 0);
    const bool withDefinition = full || record.IsGenerated();
    ArchiveRecord header;
    while (archive.BeginRecord(header)) {
        for (int32_t i = 0; i < record.GetFieldCount(); ++i) {
            if (record.GetFieldName(i) != header.id) continue;
            if (!withDefinition && record.IsDefinitionField(i)) continue;
            const TypedValue field = record.GetField(i);
            if (field.kind != header.extra) continue;
            if (!field.Read(archive)) return false;
            break;
        }
        if (!archive.EndRecord(header)) return false;
    }
    if (archive.BytesLeft() > 0) return false;
    record.OnCreated();
    return true;
}

// Writes a body: the flags, then the field records the case writes, inside
// an enclosing record, and a record after it (so that reads running past a
// field or the body land on real bytes).
class BodyWriter {
public:
    explicit BodyWriter(Archive& out) : out_(out) {}

    // A field record {name, 0, kind} with these words as its contents.
    void Field(const char* name, int32_t kind, const std::vector<int32_t>& words) {
        ArchiveRecord header{A(name), 0, kind};
        out_.BeginRecord(header);
        for (int32_t word : words)
            out_.WriteInt32(word);
        out_.EndRecord(header);
    }
    // The table index of an atom the file enters before the body (kCaseAtoms).
    int32_t Index(const char* text) {
        const int at = out_.Atoms().IndexOf(A(text));
        EXPECT_GE(at, 0) << text << " is not entered before the body";
        return at;
    }
    // Words written as they are (a header made by hand).
    void Raw(const std::vector<int32_t>& words) {
        for (int32_t word : words)
            out_.WriteInt32(word);
    }
    void Byte(int32_t value) { out_.WriteByte(value); }
    // The body position where the next write goes.
    int32_t At() { return out_.BodySize(); }

private:
    Archive& out_;
};

struct LoadCase {
    const char* what;
    int32_t flags;
    std::function<void(BodyWriter&)> fields;
    bool last = false;  // no record after the body: the file ends with it
};

// The atoms the cases store as values ("": the none atom).
const char* const kCaseAtoms[] = {
    "",          "StoredName",    "StoredWord",   "LoadTarget", "TrailedWord",
    "StateName", "GeneratedName", "RepeatedName", "BackWord",   "Kept",
    "Real",
};

// Writes the case's file: a record that enters the atoms the cases use
// (so that their indices are known), the body, then a record after it.
std::vector<uint8_t> CaseFile(const LoadCase& c) {
    MemoryStream file;
    Archive out;
    out.BeginWrite(file);
    ArchiveRecord atoms{A("Atoms"), 0, 0};
    out.BeginRecord(atoms);
    for (const char* text : kCaseAtoms)
        out.WriteAtom(A(text));
    out.EndRecord(atoms);
    BodyWriter writer(out);
    ArchiveRecord body{A("LoadCase"), 0, 0};
    out.BeginRecord(body);
    out.WriteInt32(c.flags);
    c.fields(writer);
    out.EndRecord(body);
    if (!c.last) {
        ArchiveRecord after{A("After"), 0, 0};
        out.BeginRecord(after);
        out.WriteInt32(0x7FFF0001);
        out.WriteInt32(3);
        out.EndRecord(after);
    }
    EXPECT_TRUE(out.FinishWrite());
    const PageBuffer& bytes = file.Bytes();
    return std::vector<uint8_t>(bytes.Data(), bytes.Data() + bytes.Count());
}

// An archive open on the file, inside the body's record.
struct CaseReader {
    explicit CaseReader(const std::vector<uint8_t>& bytes) {
        PageBuffer buffer;
        buffer.ResetSize(static_cast<int>(bytes.size()));
        std::memcpy(buffer.Data(), bytes.data(), bytes.size());
        stream.AssignBytes(buffer);
        EXPECT_TRUE(archive.OpenRead(stream));
        EXPECT_TRUE(archive.BeginRecord(header));
        EXPECT_TRUE(archive.EndRecord(header));
        EXPECT_TRUE(archive.BeginRecord(header));
    }
    MemoryStream stream;
    Archive archive;
    ArchiveRecord header;
};

// The record's whole state as a full save writes it.
std::vector<std::string> Saved(DbRoot& record) {
    MemoryStream file;
    Archive out;
    out.BeginWrite(file);
    EXPECT_TRUE(record.Save(out, true));
    const PageBuffer& bytes = out.BodyBytes();
    std::vector<std::string> saved;
    for (int i = 0; i + 4 <= bytes.Count(); i += 4) {
        int32_t word = 0;
        std::memcpy(&word, bytes.Data() + i, 4);
        saved.push_back(std::to_string(word));
    }
    for (Atom atom : out.Atoms())
        saved.push_back(atom.IsValid() ? atom.Text() : "-");
    return saved;
}

// Gives the record a state unlike any stored one, so that every field a load
// changes shows.
void Prefill(LoadRecord& record) {
    record.name = A("OldName");
    record.count = 41;
    record.real = -3.5f;
    record.word = A("OldWord");
    record.link = TargetRecord(A("LoadOther"), 0);
    record.ints = IntArray(2);
    record.ints[0] = 8;
    record.floats = FloatArray(1);
    record.atoms = AtomArray(1);
    record.atoms[0] = A("OldAtom");
    record.records = RecordArray(1);
    record.records[0] = record.link;
}

void Prefill(LoadRepeated& record) {
    Prefill(static_cast<LoadRecord&>(record));
    record.level = 6;
    record.countAgain = 9.25f;
    record.nameAgain = A("OldAgain");
}

int32_t Word(float value) {
    int32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

const std::vector<LoadCase>& Cases() {
    static const std::vector<LoadCase> cases = {
        {"every kind with a value", 2,
         [](BodyWriter& w) {
             const int32_t name = w.Index("StoredName");
             const int32_t word = w.Index("StoredWord");
             const int32_t target = w.Index("LoadTarget");
             w.Field("Name", kTypeAtom, {name});
             w.Field("Count", kTypeInteger, {-17});
             w.Field("Real", kTypeFloat, {Word(2.75f)});
             w.Field("Word", kTypeAtom, {word});
             w.Field("Link", kTypeReference, {2, target});
             w.Field("Ints", kTypeIntegers, {3, 1, -2, 3});
             w.Field("Floats", kTypeFloats, {2, Word(0.5f), Word(-1.0f)});
             w.Field("Atoms", kTypeAtoms, {2, word, name});
             w.Field("Records", kTypeReferences, {3, 2, target, -1, 2, target});
         }},
        {"the none reference, empty arrays, NaN and the none atom", 0,
         [](BodyWriter& w) {
             const int32_t none = w.Index("");
             w.Field("Link", kTypeReference, {-1});
             w.Field("Ints", kTypeIntegers, {0});
             w.Field("Floats", kTypeFloats, {0});
             w.Field("Atoms", kTypeAtoms, {0});
             w.Field("Records", kTypeReferences, {0});
             w.Field("Real", kTypeFloat, {0x7FC00001});
             w.Field("Word", kTypeAtom, {none});
         }},
        {"values with bytes after them", 0,
         [](BodyWriter& w) {
             const int32_t word = w.Index("TrailedWord");
             w.Field("Count", kTypeInteger, {5, 6, 7});
             w.Field("Real", kTypeFloat, {Word(1.5f), 9});
             w.Field("Word", kTypeAtom, {word, -1});
             w.Field("Link", kTypeReference, {-1, 77});
             w.Field("Ints", kTypeIntegers, {0, 12});
             w.Field("Atoms", kTypeAtoms, {1, word, 99, 98});
         }},
        {"a record without contents: the value read runs into the next record", 0,
         [](BodyWriter& w) {
             w.Field("Count", kTypeInteger, {});
             w.Field("Real", kTypeFloat, {Word(4.0f)});
             w.Field("Ints", kTypeIntegers, {});
         }},
        {"the last field's value runs past the body", 0,
         [](BodyWriter& w) { w.Field("Word", kTypeAtom, {}); }, true},
        {"a field of 2 bytes at the file's end", 0,
         [](BodyWriter& w) {
             w.Raw({w.At() + 18, w.Index("Real"), 0, kTypeFloat});
             w.Byte(0x44);
             w.Byte(0x44);
         },
         true},
        {"names the class lacks, or holds as another kind", 0,
         [](BodyWriter& w) {
             w.Field("Unknown", kTypeInteger, {3});
             w.Field("Count", kTypeFloat, {Word(2.0f)});
             w.Field("Real", kTypeInteger, {8});
             w.Field("Count", kTypeInteger, {12});
             w.Field("Ints", kTypeAtoms, {0});
             w.Field("Real", kTypeInvalid, {1});
         }},
        {"a definition field in a state load, and a generated record's", 0,
         [](BodyWriter& w) {
             w.Field("Name", kTypeAtom, {w.Index("StateName")});
             w.Field("Level", kTypeInteger, {4});
         }},
        {"a generated record carries its definition fields", 1,
         [](BodyWriter& w) {
             w.Field("Level", kTypeInteger, {4});
             w.Field("Name", kTypeAtom, {w.Index("GeneratedName")});
         }},
        {"repeated names go to the first field of their kind", 0,
         [](BodyWriter& w) {
             w.Field("Count", kTypeFloat, {Word(7.5f)});
             w.Field("Count", kTypeInteger, {70});
             w.Field("Name", kTypeAtom, {w.Index("RepeatedName")});
         }},
        {"a repeated name stored right after the field before it", 0,
         [](BodyWriter& w) {
             w.Field("Level", kTypeInteger, {2});
             w.Field("Count", kTypeFloat, {Word(1.25f)});
             w.Field("Name", kTypeAtom, {w.Index("RepeatedName")});
         }},
        {"fields out of order", 0,
         [](BodyWriter& w) {
             w.Field("Records", kTypeReferences, {0});
             w.Field("Word", kTypeAtom, {w.Index("BackWord")});
             w.Field("Count", kTypeInteger, {1});
             w.Field("Count", kTypeInteger, {2});
             w.Field("Real", kTypeFloat, {Word(0.25f)});
         }},
        {"an atom index outside the table", 0,
         [](BodyWriter& w) {
             w.Field("Count", kTypeInteger, {3});
             w.Field("Word", kTypeAtom, {4000});
             w.Field("Real", kTypeFloat, {Word(6.0f)});
         }},
        {"a negative atom index", 0, [](BodyWriter& w) { w.Field("Word", kTypeAtom, {-1}); }},
        {"a reference of a negative number", 0,
         [](BodyWriter& w) { w.Field("Link", kTypeReference, {-2}); }},
        {"a reference without its id: the id read runs into the next record", 0,
         [](BodyWriter& w) {
             w.Field("Link", kTypeReference, {2});
             w.Field("Count", kTypeInteger, {1});
         }},
        {"a reference to a record that cannot be made", 0,
         [](BodyWriter& w) {
             w.Field("Link", kTypeReference, {3, w.Index("LoadTarget")});
         }},
        {"an array count beyond the record", 0,
         [](BodyWriter& w) {
             w.Field("Ints", kTypeIntegers, {2, 1});
         }},
        {"a negative array count", 0,
         [](BodyWriter& w) {
             w.Field("Floats", kTypeFloats, {-1, 0});
         }},
        {"an array with an atom outside the table", 0,
         [](BodyWriter& w) {
             w.Field("Atoms", kTypeAtoms, {2, w.Index("Kept"), 5000});
         }},
        {"references: none, repeated, and bytes after them", 0,
         [](BodyWriter& w) {
             const int32_t target = w.Index("LoadTarget");
             w.Field("Records", kTypeReferences, {4, -1, 2, target, -1, 2, target, 9, 9});
         }},
        {"references whose last id runs into the next record", 0,
         [](BodyWriter& w) {
             w.Field("Records", kTypeReferences, {2, -1, 2});
             w.Field("Count", kTypeInteger, {1});
         }},
        {"references of a count beyond the record", 0,
         [](BodyWriter& w) {
             w.Field("Records", kTypeReferences, {3, -1, -1});
         }},
        {"references of more words than the count holds", 0,
         [](BodyWriter& w) {
             const int32_t target = w.Index("LoadTarget");
             w.Field("Records", kTypeReferences, {2, 2, target, 2, target});
         }},
        {"references of a negative count", 0,
         [](BodyWriter& w) {
             w.Field("Records", kTypeReferences, {-2, -1, -1});
         }},
        {"references with a negative number after a found record", 0,
         [](BodyWriter& w) {
             w.Field("Records", kTypeReferences, {2, 2, w.Index("LoadTarget"), -3});
         }},
        {"references with an id outside the table after a found record", 0,
         [](BodyWriter& w) {
             w.Field("Records", kTypeReferences, {2, 2, w.Index("LoadTarget"), 0, 6000});
         }},
        {"references to a record that cannot be made after a found record", 0,
         [](BodyWriter& w) {
             const int32_t target = w.Index("LoadTarget");
             w.Field("Records", kTypeReferences, {3, 2, target, 5, target, -1});
             w.Field("Count", kTypeInteger, {1});
         }},
        {"a field record ending before its own header", 0,
         [](BodyWriter& w) {
             w.Field("Count", kTypeInteger, {12});
             w.Raw({w.At(), w.Index("Real"), 0, kTypeFloat});
         }},
        {"a field record ending beyond the body", 0,
         [](BodyWriter& w) {
             w.Field("Count", kTypeInteger, {12});
             w.Raw({w.At() + 400, w.Index("Real"), 0, kTypeFloat, 0});
         }},
        {"a field header cut by the body's end", 0,
         [](BodyWriter& w) {
             w.Field("Count", kTypeInteger, {12});
             w.Raw({77, 0});
         }},
    };
    return cases;
}

class RecordLoadTest : public RegistryFixture {
protected:
    // The two records references may name are made, then their definitions
    // go, so that no other record can be made.
    void SetUp() override {
        RegistryFixture::SetUp();
        DbGenericGenerator target;
        target.SetId(A("LoadTarget"));
        target.Type = A("prop");
        DbGenericGenerator other;
        other.SetId(A("LoadOther"));
        other.Type = A("prop");
        ASSERT_TRUE(ReadBaseDefinitions({&target, &other}));
        ASSERT_NE(DbRegistry::Find(A("LoadTarget"), 2, true), nullptr);
        ASSERT_NE(DbRegistry::Find(A("LoadOther"), 0, true), nullptr);
        DbRegistry::ClearClassList();
    }

    // Loads every case into two fresh records of the class, one field by
    // field and one by DbRoot::Load, and compares them and the archives.
    template <typename Record>
    void ExpectLoadsAlike() {
        for (const LoadCase& c : Cases()) {
            for (const bool full : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + (full ? ", full" : ", state"));
                const std::vector<uint8_t> file = CaseFile(c);
                CaseReader general(file);
                CaseReader inPlace(file);
                Record expected;
                Record loaded;
                Prefill(expected);
                Prefill(loaded);
                const bool expectedResult = LoadFieldByField(expected, general.archive, full);
                EXPECT_EQ(loaded.Load(inPlace.archive, full), expectedResult);
                EXPECT_EQ(Saved(loaded), Saved(expected));
                EXPECT_EQ(loaded.created, expected.created);
                EXPECT_EQ(inPlace.archive.FileOffset(), general.archive.FileOffset());
                EXPECT_EQ(inPlace.archive.BytesLeft(), general.archive.BytesLeft());
                // The enclosing record ends alike, and what follows reads alike.
                EXPECT_EQ(inPlace.archive.EndRecord(inPlace.header),
                          general.archive.EndRecord(general.header));
                ArchiveRecord next[2];
                EXPECT_EQ(inPlace.archive.BeginRecord(next[0]),
                          general.archive.BeginRecord(next[1]));
                EXPECT_EQ(next[0].id, next[1].id);
            }
        }
    }
};

TEST_F(RecordLoadTest, EveryCaseLoadsAsFieldByField) {
    ExpectLoadsAlike<LoadRecord>();
    ExpectLoadsAlike<LoadRepeated>();
}

// Classes that share their base's fields but hold their DbRoot part further
// into the object: met after the base's records and before them.
TEST_F(RecordLoadTest, RecordsWhoseRootIsNotFirstLoadAsFieldByField) {
    ExpectLoadsAlike<LoadBehind>();
    ExpectLoadsAlike<LoadRepeatedBehind>();
    ExpectLoadsAlike<LoadRepeated>();
}

// A few cases spelled out, so that both loads agreeing is not all there is.
TEST_F(RecordLoadTest, LoadedValuesAreTheStoredOnes) {
    const std::vector<uint8_t> file = CaseFile(Cases()[0]);
    CaseReader reader(file);
    LoadRepeated record;
    Prefill(record);
    ASSERT_TRUE(record.Load(reader.archive, true));
    EXPECT_EQ(record.name, A("StoredName"));
    EXPECT_EQ(record.count, -17);
    EXPECT_EQ(record.real, 2.75f);
    EXPECT_EQ(record.word, A("StoredWord"));
    EXPECT_EQ(record.link, TargetRecord(A("LoadTarget"), 2));
    ASSERT_EQ(record.ints.Count(), 3);
    EXPECT_EQ(record.ints[1], -2);
    ASSERT_EQ(record.records.Count(), 3);
    EXPECT_EQ(record.records[1], nullptr);
    EXPECT_TRUE(record.GetFlagB());
    EXPECT_EQ(record.created, 1);

    const std::vector<uint8_t> empties = CaseFile(Cases()[1]);
    CaseReader emptyReader(empties);
    ASSERT_TRUE(record.Load(emptyReader.archive, false));
    EXPECT_EQ(record.link, nullptr);
    EXPECT_TRUE(record.ints.IsNull());
    EXPECT_TRUE(record.records.IsNull());
    EXPECT_TRUE(std::isnan(record.real));
    EXPECT_EQ(Word(record.real), 0x7FC00001);  // the bits as stored
}

// The records a REFERENCES field names are asked for in their order, and
// each one made sees the field as Read leaves it then: a fresh array of the
// count, the slots before it filled. (Making a record may look at the
// records that refer to it: here the characters' generation looks.)
LoadRecord* watched = nullptr;
std::vector<std::string>* makings = nullptr;

void WatchMaking(DbCharacterGenerator&, DbObject* made, int32_t, int32_t) {
    std::string making = std::string(made->Id().Text()) + "." + std::to_string(made->Number()) +
                         " sees " + std::to_string(watched->records.Count());
    for (int32_t i = 0; i < watched->records.Count(); ++i)
        making += watched->records[i] ? " record" : " none";
    makings->push_back(making);
}

TEST_F(RecordLoadTest, ReferencesAreAskedForAsReadAsksForThem) {
    // The id's records are made from now on (LoadTarget.2 is live already).
    DbCharacterGenerator made;
    made.SetId(A("LoadTarget"));
    made.Type = A("character");
    ASSERT_TRUE(ReadBaseDefinitions({&made}));
    GetCharacterGeneratorHooks().generate = &WatchMaking;
    const test_support::AtScopeEnd restore([] { GetCharacterGeneratorHooks().generate = nullptr; });
    const LoadCase c{"", 0, [](BodyWriter& w) {
                         const int32_t target = w.Index("LoadTarget");
                         w.Field("Records", kTypeReferences, {3, 3, target, -1, 4, target});
                     }};
    const std::vector<uint8_t> file = CaseFile(c);
    std::vector<std::string> loads[2];
    for (int way = 0; way < 2; ++way) {
        CaseReader reader(file);
        LoadRecord record;
        Prefill(record);
        watched = &record;
        makings = &loads[way];
        EXPECT_TRUE(way == 0 ? LoadFieldByField(record, reader.archive, false)
                             : record.Load(reader.archive, false));
        // Made anew by the other way.
        DbRegistry::Remove(A("LoadTarget"), 3);
        DbRegistry::Remove(A("LoadTarget"), 4);
    }
    watched = nullptr;
    makings = nullptr;
    EXPECT_EQ(loads[1], loads[0]);
    EXPECT_EQ(loads[0], (std::vector<std::string>{"LoadTarget.3 sees 3 none none none",
                                                  "LoadTarget.4 sees 3 record none none"}));
}

// A saved record loads back into the same state, and saves the same bytes.
// (A class that repeats a name with the same kind does not: both stored
// fields go to the first one.)
TEST_F(RecordLoadTest, SavedRecordsLoadBackUnchanged) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full" : "state");
        LoadRecord saved;
        Prefill(saved);
        saved.count = 123;
        saved.real = -0.125f;
        saved.link = TargetRecord(A("LoadTarget"), 2);
        saved.records = RecordArray(2);
        saved.records[0] = saved.link;
        saved.SetGenerated(!full);
        MemoryStream file;
        Archive out;
        out.BeginWrite(file);
        ArchiveRecord body{A("Saved"), 0, 0};
        out.BeginRecord(body);
        ASSERT_TRUE(saved.Save(out, full));
        out.EndRecord(body);
        ASSERT_TRUE(out.FinishWrite());
        file.Seek(0);
        Archive in;
        ASSERT_TRUE(in.OpenRead(file));
        ArchiveRecord read;
        ASSERT_TRUE(in.BeginRecord(read));
        LoadRecord loaded;
        ASSERT_TRUE(loaded.Load(in, full));
        EXPECT_EQ(Saved(loaded), Saved(saved));
    }
}

// Many more schemas than the recent tables have places, asked for in turn
// and out of turn: each ask answers the one table of that schema, with that
// schema's fields, whichever schemas took its place in between.
TEST(SchemaFieldsTest, EverySchemaAnswersItsOwnTable) {
    constexpr int kSchemas = 300;
    static const RecordSchema* bases[] = {&LoadRecord::Schema(), &LoadSolo::Schema(),
                                          &LoadRepeated::Schema()};
    static std::vector<RecordSchema> schemas = [] {
        std::vector<RecordSchema> made;
        made.reserve(kSchemas);
        for (int i = 0; i < kSchemas; ++i)
            made.emplace_back(bases[i % 3]);
        return made;
    }();
    std::vector<const SchemaFields*> first(kSchemas);
    for (int round = 0; round < 3; ++round) {
        for (int step = 0; step < kSchemas; ++step) {
            // In order, backwards, then striding through them.
            const int i = round == 0   ? step
                          : round == 1 ? kSchemas - 1 - step
                                       : step * 7 % kSchemas;
            const RecordSchema& schema = schemas[static_cast<size_t>(i)];
            const SchemaFields& fields = SchemaFieldsOf(schema);
            if (round == 0) first[static_cast<size_t>(i)] = &fields;
            ASSERT_EQ(&fields, first[static_cast<size_t>(i)]) << "schema " << i;
            ASSERT_EQ(fields.Count(), schema.Count()) << "schema " << i;
            for (int32_t f = 0; f < fields.Count(); ++f)
                ASSERT_EQ(fields.Row(f).Name(), schema.Name(f)) << "schema " << i;
        }
        // The class schemas keep their own tables among them.
        for (const RecordSchema* base : bases)
            EXPECT_EQ(SchemaFieldsOf(*base).Count(), base->Count());
    }
}

// Zeroing the numbers reaches them from the record's DbRoot part, wherever
// that part lies in the object, whichever layout its class meets first.
TEST_F(RecordLoadTest, ZeroNumberFieldsFindsTheNumbersOfEveryLayout) {
    LoadSoloBehind soloBehind;  // the first record of its class
    LoadSolo solo;
    for (LoadSolo* record : {static_cast<LoadSolo*>(&soloBehind), &solo}) {
        record->tag = A("Kept");
        record->solo = 5;
        record->soloReal = -1.0f;
        record->ZeroNumberFields();
        EXPECT_EQ(record->solo, 0);
        EXPECT_EQ(record->soloReal, 0.0f);
        EXPECT_FALSE(std::signbit(record->soloReal));
        EXPECT_EQ(record->tag, A("Kept"));
    }
    EXPECT_EQ(soloBehind.padding[2], 3);

    LoadRepeated plain;
    LoadRepeatedBehind behind;
    for (LoadRepeated* record : {static_cast<LoadRepeated*>(&behind), &plain}) {
        Prefill(*record);
        record->ZeroNumberFields();
        EXPECT_EQ(record->count, 0);
        EXPECT_EQ(record->real, 0.0f);
        EXPECT_FALSE(std::signbit(record->real));
        EXPECT_EQ(record->level, 0);
        EXPECT_EQ(record->countAgain, 0.0f);
        EXPECT_EQ(record->word, A("OldWord"));
        EXPECT_EQ(record->nameAgain, A("OldAgain"));
        EXPECT_EQ(record->ints.Count(), 2);
    }
    EXPECT_EQ(behind.padding[2], 3);
}

}  // namespace
