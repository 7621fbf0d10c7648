#include "tools/dbtool/pack_command.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "database/base_records.h"
#include "database/db_generator.h"
#include "database/db_root.h"
#include "database/record_factory.h"
#include "database/storage_paths.h"
#include "database/text_table.h"
#include "database/typed_value.h"
#include "foundation/atom.h"
#include "platform/win/file_service.h"
#include "tools/dbtool/outputs.h"
#include "tools/dbtool/source_reader.h"
#include "tools/dbtool/source_values.h"
#include "tools/dbtool/text_blocks.h"

namespace fs = std::filesystem;

namespace {

constexpr char kHelp[] =
    "dbtool pack SOURCE_DIR OUT_DIR\n"
    "  Compiles the record sources of a folder into the base files of a database\n"
    "  source: OUT_DIR/duskwold.hxf (the definitions) and OUT_DIR/duskwold.hxs (the\n"
    "  text table), both stored scrambled as the game reads them. Every .hxm file\n"
    "  under SOURCE_DIR is read, sub-folders too, in path order; include lines\n"
    "  ('@ file') are refused, since every file is read anyway. A .hxm that cannot\n"
    "  be read (a pipe, a device, a link to nothing, a file without read\n"
    "  permission) is an error: every such file is named and nothing is written.\n"
    "\n"
    "  Each block defines one id (the block's name):\n"
    "  - a block of a record kind (\"player\", \"location\", \"exit\", \"weapon\" ...)\n"
    "    defines a record of that kind. Each entry sets one field of the kind's\n"
    "    field list: the entry's type is the field's value kind, INTEGER, FLOAT,\n"
    "    ATOM, REFERENCE (a record id), or one of the lists INTEGERS, FLOATS, ATOMS,\n"
    "    REFERENCES; a single-value kind takes exactly one value. The block is\n"
    "    stored as an \"F_generic\" template of that Type, each entry in the\n"
    "    template's property list of its kind.\n"
    "  - a block of a generator kind (\"F_generic\", \"F_character\", \"F_item\") is\n"
    "    stored as that template, its entries setting the template's own fields;\n"
    "    its \"Type\" must name a record kind, its paired lists (names and values,\n"
    "    names and counts) must have equal lengths, and the counts must add up to\n"
    "    the values.\n"
    "  - a block of the kind \"text\" is one text table key, as 'dbtool text' reads\n"
    "    it (entries \"Text\", one per text, and \"Flag\"; '~' is a blank, '@' a line\n"
    "    feed).\n"
    "  An unknown kind or field, a value of the wrong kind or out of its kind's\n"
    "  range, a field set twice, an id or a text key defined twice or a malformed\n"
    "  line is an error that names the file, the line and the field; the command\n"
    "  then writes nothing and exits with 1. A reference to an id that no source of\n"
    "  the folder defines is a warning (another database source may define it).\n"
    "\n"
    "    BEGIN  player  CHA_00_Edrith\n"
    "      ATOM        STR_Name     = NAME_Edrith\n"
    "      FLOAT       Strength     = 14.5\n"
    "      INTEGER     LockSave     = 1\n"
    "      REFERENCE   Location     = LOC_Village\n"
    "      ATOMS       AbilityNames = SKL_Defense SPE_Spark\n"
    "      FLOATS      AbilityProfs = 120 45.5\n"
    "    END\n"
    "\n"
    "    BEGIN  F_item  ITM_Sword\n"
    "      ATOM    Type              = weapon\n"
    "      ATOMS   FloatPropertyName = Damage\n"
    "      FLOATS  FloatPropertyMin  = 4\n"
    "      FLOATS  FloatPropertyMax  = 7\n"
    "    END\n"
    "\n"
    "    BEGIN  text  NAME_Edrith\n"
    "      STRING  Text = Edrith\n"
    "    END\n";

// Warning lines printed in full; the rest are counted.
constexpr size_t kWarningLinesShown = 20;

// Every .hxm file under the folder, in path order. A ".hxm" entry that is not a
// folder and cannot be read as a regular file (a pipe, a device, a dangling
// link, a file without read permission) fails the listing: every such entry is
// named, one a line, so that no source is left out of the base files unseen.
bool ListSourceFiles(const std::string& folder, std::vector<std::string>& files,
                     std::string& error) {
    std::error_code code;
    if (!fs::is_directory(folder, code)) {
        error = folder + ": not a folder";
        return false;
    }
    std::vector<std::string> unreadable;
    fs::recursive_directory_iterator it(folder, code), end;
    for (; !code && it != end; it.increment(code)) {
        std::string extension = it->path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension != ".hxm") continue;
        std::error_code kind;
        if (it->is_directory(kind)) continue;
        const std::string path = it->path().generic_string();
        std::string why;
        const int descriptor = platform::win::OpenRegularForReading(path.c_str(), &why);
        if (descriptor < 0) {
            std::error_code target;
            const bool dangling = it->is_symlink(kind) && !fs::exists(it->path(), target);
            unreadable.push_back(dangling ? "'" + path + "': a link to nothing" : why);
            continue;
        }
        platform::win::CloseFile(descriptor);
        files.push_back(path);
    }
    if (code) {
        error = folder + ": " + code.message();
        return false;
    }
    if (!unreadable.empty()) {
        error = std::to_string(unreadable.size()) +
                (unreadable.size() == 1 ? " source cannot be read:" : " sources cannot be read:");
        for (const std::string& line : unreadable)
            error += "\n  " + line;
        return false;
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        error = folder + ": no .hxm files";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Values

ValueRead ReadAtom(const std::string& token, Atom& out) {
    if (token.size() > static_cast<size_t>(kMaxAtomTextLength)) return ValueRead::kTooLong;
    out = AtomTable::Intern(token.c_str());
    return ValueRead::kOk;
}

// The kind of one element of a field of the kind: int, float or atom (record
// ids are atoms in the templates).
int32_t ElementKind(int32_t kind) {
    switch (kind) {
        case kTypeInteger:
        case kTypeIntegers:
            return kTypeInteger;
        case kTypeFloat:
        case kTypeFloats:
            return kTypeFloat;
        default:
            return kTypeAtom;
    }
}

// Why a token cannot be a value of the field.
std::string ValueProblem(ValueRead read, const std::string& field, int32_t kind,
                         const std::string& token) {
    const std::string what = "field '" + field + "' (" + TypedKindName(kind) + ")";
    switch (read) {
        case ValueRead::kOutOfRange:
            return what + ": '" + token + "' is out of range (" +
                   (ElementKind(kind) == kTypeInteger
                        ? "-2147483648 to 2147483647"
                        : "a FLOAT is 0 or of a magnitude from 1.4e-45 to 3.4e+38") +
                   ")";
        case ValueRead::kTooLong:
            return what + ": a value of " + std::to_string(token.size()) +
                   " characters; an atom holds at most " + std::to_string(kMaxAtomTextLength);
        default:
            return what + " cannot take the value '" + token + "'";
    }
}

// Appends the tokens to an INTEGERS, FLOATS or ATOMS array, read as the element
// kind asks; the array grows once. At a token that is no such value, answers
// its problem with the token's index in `bad` (the array is cut back to its
// old count).
ValueRead AppendTokens(const TypedValue& list, int32_t elementKind,
                       const std::vector<std::string>& tokens, size_t& bad) {
    const int n = static_cast<int>(tokens.size());
    auto fill = [&](auto* array, auto read) {
        const int at = array->Count();
        array->Resize(at + n);
        for (int i = 0; i < n; ++i) {
            const ValueRead result = read(tokens[static_cast<size_t>(i)], (*array)[at + i]);
            if (result != ValueRead::kOk) {
                bad = static_cast<size_t>(i);
                array->Resize(at);
                return result;
            }
        }
        return ValueRead::kOk;
    };
    bad = 0;
    if (n == 0) return ValueRead::kOk;
    switch (elementKind) {
        case kTypeInteger:
            return list.AsIntegers() ? fill(list.AsIntegers(), ReadInteger) : ValueRead::kWrongKind;
        case kTypeFloat:
            return list.AsFloats() ? fill(list.AsFloats(), ReadFloat) : ValueRead::kWrongKind;
        default:
            return list.AsAtoms() ? fill(list.AsAtoms(), ReadAtom) : ValueRead::kWrongKind;
    }
}

// ---------------------------------------------------------------------------
// Field lookup

// The index and the name atom of each field name of a record class, the
// first field of a name winning, built once per class (so no field name is
// interned again for every record).
class FieldTables {
public:
    struct Slot {
        int32_t index;
        Atom name;
    };

    // The slot of the record's field of that name; null when it has none.
    const Slot* Find(DbRoot& record, const std::string& name) {
        const std::type_index type(typeid(record));
        if (!last_ || lastType_ != type) {
            last_ = &tables_[type];
            lastType_ = type;
            if (last_->empty()) {
                for (int32_t i = 0, n = record.GetFieldCount(); i < n; ++i) {
                    const Atom field = record.GetFieldName(i);
                    last_->emplace(field.Text(), Slot{i, field});
                }
            }
        }
        const auto found = last_->find(name);
        return found == last_->end() ? nullptr : &found->second;
    }
    // The record's field of that name; {INVALID, null} when it has none.
    TypedValue Field(DbRoot& record, const std::string& name) {
        const Slot* slot = Find(record, name);
        return slot ? record.GetField(slot->index) : TypedValue();
    }

private:
    using Table = std::unordered_map<std::string, Slot>;
    std::unordered_map<std::type_index, Table> tables_;
    Table* last_ = nullptr;
    std::type_index lastType_ = std::type_index(typeid(void));
};

// ---------------------------------------------------------------------------
// Building definitions

// A record id named by a value, checked against the defined ids at the end.
struct PendingReference {
    Atom id;
    const std::string* file;
    int line;
    Atom field;
};

// Where the generic template keeps the properties of each value kind: the
// names, the per-name counts (list kinds) and the values.
struct PropertyLists {
    int32_t kind;
    const char* names;
    const char* counts;
    const char* values;
};

const PropertyLists kPropertyLists[] = {
    {kTypeInteger, "IntegerPropertyName", nullptr, "IntegerPropertyValue"},
    {kTypeFloat, "FloatPropertyName", nullptr, "FloatPropertyValue"},
    {kTypeAtom, "AtomPropertyName", nullptr, "AtomPropertyValue"},
    {kTypeReference, "ReferencePropertyName", nullptr, "ReferencePropertyValue"},
    {kTypeAtoms, "LAtomPropertyName", "LAtomPropertyCount", "LAtomPropertyValues"},
    {kTypeReferences, "LReferencePropertyName", "LReferencePropertyCount",
     "LReferencePropertyValues"},
    {kTypeIntegers, "LIntegerPropertyName", "LIntegerPropertyCount", "LIntegerPropertyValues"},
    {kTypeFloats, "LFloatPropertyName", "LFloatPropertyCount", "LFloatPropertyValues"},
};

// Lists of a template that pair by position and must be of one length.
const char* const kPairedLists[][2] = {
    {"FloatPropertyName", "FloatPropertyMin"},
    {"FloatPropertyName", "FloatPropertyMax"},
    {"AtomPropertyName", "AtomPropertyValue"},
    {"ReferencePropertyName", "ReferencePropertyValue"},
    {"ModNames", "ModFactors"},
};

// Template lists whose elements are record ids.
const char* const kReferenceLists[] = {"ReferencePropertyValue", "LReferencePropertyValues"};

bool IsKnownRecordKind(const std::string& kind) {
    for (int32_t i = 0; i < RecordKindCount(); ++i) {
        if (kind == RecordKindText(i)) return true;
    }
    return false;
}

int32_t ListCount(const TypedValue& list) {
    if (list.AsIntegers()) return list.AsIntegers()->Count();
    if (list.AsFloats()) return list.AsFloats()->Count();
    if (list.AsAtoms()) return list.AsAtoms()->Count();
    if (list.AsReferences()) return list.AsReferences()->Count();
    return 0;
}

// A record or a template being built, with where its fields were set.
class DefinitionBuilder {
public:
    // `file` is the block's file name as kept for the whole pack.
    DefinitionBuilder(const SourceBlock& block, const std::string* file, FieldTables& fields,
                      std::vector<PendingReference>& references, std::string& error)
        : block_(block), file_(file), fields_(fields), references_(references), error_(error) {}

    // The template of the block; null with the error set.
    std::unique_ptr<DbRoot> Build();

private:
    bool Fail(int line, const std::string& message) {
        error_ = SourceAt(block_.file, line, message);
        return false;
    }
    // The field of `record` the entry names, its kind checked against the
    // entry's type and its value count against the kind.
    bool FindField(DbRoot& record, const SourceEntry& entry, TypedValue& field);
    bool SetTemplateField(DbRoot& generator, const SourceEntry& entry);
    bool AddRecordField(DbRoot& record, DbGenericGenerator& generator, const SourceEntry& entry);
    // The checks of a whole template: its Type, its paired lists, the names
    // of its property lists; and the record ids it names.
    bool CheckTemplate(DbRoot& made);
    bool CheckPropertyNames(DbGenericGenerator& generator, DbRoot& sample);
    // The entry's values (record ids) and the field's name.
    void NoteReferences(const SourceEntry& entry, Atom field);
    // The line of the entry that set the field; the block's line when none did.
    int LineOf(const std::string& field) const {
        const auto found = seen_.find(field);
        return found == seen_.end() ? block_.line : found->second;
    }

    const SourceBlock& block_;
    const std::string* file_;
    FieldTables& fields_;
    std::vector<PendingReference>& references_;
    std::string& error_;
    std::unordered_map<std::string, int> seen_;
};

bool DefinitionBuilder::FindField(DbRoot& record, const SourceEntry& entry, TypedValue& field) {
    const auto [earlier, isNew] = seen_.emplace(entry.name, entry.line);
    if (!isNew) {
        return Fail(entry.line, "field '" + entry.name + "' is set twice (first on line " +
                                    std::to_string(earlier->second) + ")");
    }
    field = fields_.Field(record, entry.name);
    if (field.kind == kTypeInvalid) {
        return Fail(entry.line,
                    "'" + entry.name + "' is not a field of the kind '" + block_.kind + "'");
    }
    if (entry.type != TypedKindName(field.kind)) {
        return Fail(entry.line, "field '" + entry.name + "' is " + TypedKindName(field.kind) +
                                    ", not " + entry.type);
    }
    if (!IsArrayKind(field.kind) && entry.values.size() != 1) {
        return Fail(entry.line, "field '" + entry.name + "' takes one value, not " +
                                    std::to_string(entry.values.size()));
    }
    return true;
}

void DefinitionBuilder::NoteReferences(const SourceEntry& entry, Atom field) {
    for (const std::string& id : entry.values)
        references_.push_back({AtomTable::Intern(id.c_str()), file_, entry.line, field});
}

bool DefinitionBuilder::SetTemplateField(DbRoot& generator, const SourceEntry& entry) {
    TypedValue field;
    if (!FindField(generator, entry, field)) return false;
    if (field.kind == kTypeReference || field.kind == kTypeReferences) {
        return Fail(entry.line, "field '" + entry.name + "': templates hold no record references");
    }
    // A single value goes through a one-element list of its kind.
    IntArray ints;
    FloatArray floats;
    AtomArray atoms;
    const int32_t element = ElementKind(field.kind);
    TypedValue list = field;
    if (!IsArrayKind(field.kind)) {
        list = element == kTypeInteger ? TypedValue::BindIntegers(&ints)
               : element == kTypeFloat ? TypedValue::BindFloats(&floats)
                                       : TypedValue::BindAtoms(&atoms);
    }
    list.Reset();
    size_t bad = 0;
    const ValueRead read = AppendTokens(list, element, entry.values, bad);
    if (read != ValueRead::kOk)
        return Fail(entry.line, ValueProblem(read, entry.name, field.kind, entry.values[bad]));
    if (field.AsInteger()) *field.AsInteger() = ints[0];
    if (field.AsFloat()) *field.AsFloat() = floats[0];
    if (field.AsAtom()) *field.AsAtom() = atoms[0];
    for (const char* name : kReferenceLists) {
        if (entry.name == name) NoteReferences(entry, fields_.Find(generator, entry.name)->name);
    }
    return true;
}

bool DefinitionBuilder::AddRecordField(DbRoot& record, DbGenericGenerator& generator,
                                       const SourceEntry& entry) {
    TypedValue field;
    if (!FindField(record, entry, field)) return false;
    const PropertyLists* lists = nullptr;
    for (const PropertyLists& row : kPropertyLists) {
        if (row.kind == field.kind) lists = &row;
    }
    if (!lists) return Fail(entry.line, "field '" + entry.name + "' has no value kind");
    const TypedValue values = fields_.Field(generator, lists->values);
    size_t bad = 0;
    const ValueRead read = AppendTokens(values, ElementKind(field.kind), entry.values, bad);
    if (read != ValueRead::kOk)
        return Fail(entry.line, ValueProblem(read, entry.name, field.kind, entry.values[bad]));
    const Atom name = fields_.Find(record, entry.name)->name;
    *fields_.Field(generator, lists->names).AsAtoms()->AppendOne() = name;
    if (lists->counts) {
        *fields_.Field(generator, lists->counts).AsIntegers()->AppendOne() =
            static_cast<int32_t>(entry.values.size());
    }
    if (field.kind == kTypeReference || field.kind == kTypeReferences) NoteReferences(entry, name);
    return true;
}

bool DefinitionBuilder::CheckPropertyNames(DbGenericGenerator& generator, DbRoot& sample) {
    for (const PropertyLists& row : kPropertyLists) {
        const AtomArray* names = fields_.Field(generator, row.names).AsAtoms();
        if (!names) continue;
        for (const Atom name : *names) {
            const TypedValue field = fields_.Field(sample, name.Text());
            if (field.kind != row.kind) {
                return Fail(LineOf(row.names),
                            std::string("template '") + block_.name + "': '" + name.Text() +
                                "' in '" + row.names + "' is not a " + TypedKindName(row.kind) +
                                " field of the kind '" + sample.GetKind().Text() + "'");
            }
        }
        // Names pair with values (single kinds) or with counts whose sum is
        // the number of values (list kinds).
        const TypedValue values = fields_.Field(generator, row.values);
        const char* partner = row.counts ? row.counts : row.values;
        const TypedValue pairs = fields_.Field(generator, partner);
        if (ListCount(pairs) != names->Count()) {
            return Fail(LineOf(partner),
                        std::string("template '") + block_.name + "': '" + partner + "' has " +
                            std::to_string(ListCount(pairs)) + " entries but '" + row.names +
                            "' has " + std::to_string(names->Count()) + " (they pair by position)");
        }
        if (!row.counts) continue;
        int64_t total = 0;
        for (const int32_t count : *pairs.AsIntegers()) {
            if (count < 0) {
                return Fail(LineOf(row.counts), std::string("template '") + block_.name + "': '" +
                                                    row.counts + "' holds the negative count " +
                                                    std::to_string(count));
            }
            total += count;
        }
        if (total != ListCount(values)) {
            return Fail(LineOf(row.counts), std::string("template '") + block_.name +
                                                "': the counts of '" + row.counts + "' add up to " +
                                                std::to_string(total) + " but '" + row.values +
                                                "' holds " + std::to_string(ListCount(values)) +
                                                " values");
        }
    }
    return true;
}

bool DefinitionBuilder::CheckTemplate(DbRoot& made) {
    const TypedValue type = fields_.Field(made, "Type");
    const Atom typeKind = type.AsAtom() ? *type.AsAtom() : Atom();
    std::unique_ptr<DbObject> sample(CreateObjectRecord(typeKind, made.Id()));
    if (!sample) {
        return Fail(block_.line, "template '" + block_.name + "': its field 'Type' (" +
                                     (typeKind.IsValid() ? typeKind.Text() : "not set") +
                                     ") names no record kind");
    }
    for (const auto& [first, second] : kPairedLists) {
        const TypedValue a = fields_.Field(made, first);
        const TypedValue b = fields_.Field(made, second);
        if (a.kind == kTypeInvalid || b.kind == kTypeInvalid) continue;
        if (ListCount(a) != ListCount(b)) {
            return Fail(LineOf(ListCount(b) > ListCount(a) ? second : first),
                        "template '" + block_.name + "': '" + second + "' has " +
                            std::to_string(ListCount(b)) + " entries but '" + first + "' has " +
                            std::to_string(ListCount(a)) + " (they pair by position)");
        }
    }
    if (auto* generic = dynamic_cast<DbGenericGenerator*>(&made))
        return CheckPropertyNames(*generic, *sample);
    return true;
}

std::unique_ptr<DbRoot> DefinitionBuilder::Build() {
    if (block_.name.size() > static_cast<size_t>(kMaxAtomTextLength)) {
        Fail(block_.line, "the id is " + std::to_string(block_.name.size()) +
                              " characters long; an id holds at most " +
                              std::to_string(kMaxAtomTextLength));
        return nullptr;
    }
    const Atom kind = AtomTable::Intern(block_.kind.c_str());
    const Atom id = AtomTable::Intern(block_.name.c_str());
    std::unique_ptr<DbRoot> made(CreateRecord(kind, id));
    if (!made) {
        Fail(block_.line,
             IsKnownRecordKind(block_.kind)
                 ? "records of the kind '" + block_.kind + "' cannot be defined in base files"
                 : "'" + block_.kind + "' is not a record kind, a generator kind or \"text\"");
        return nullptr;
    }
    made->SetId(id);
    made->ZeroNumberFields();

    if (made->GetFamily().IsText("factory")) {
        for (const SourceEntry& entry : block_.entries) {
            if (!SetTemplateField(*made, entry)) return nullptr;
        }
        if (!CheckTemplate(*made)) return nullptr;
        return made;
    }

    // A record: stored as a generic template of its kind.
    auto generator = std::make_unique<DbGenericGenerator>();
    generator->SetId(id);
    generator->Type = kind;
    for (const SourceEntry& entry : block_.entries) {
        if (!AddRecordField(*made, *generator, entry)) return nullptr;
    }
    return generator;
}

// ---------------------------------------------------------------------------
// Packing

// Where an id or a text key was defined.
struct Place {
    const std::string* file;
    int line;
};

std::string PlaceText(const Place& place) {
    return *place.file + ":" + std::to_string(place.line);
}

// The system's reason of the last failed write on this thread.
std::string WriteReason() {
    const std::string& reason = platform::win::ThreadWriteFailures().lastReason;
    return reason.empty() ? std::string("the write failed") : reason;
}

class Packer {
public:
    Packer(const std::string& recordsPath, std::string& error, std::vector<std::string>& warnings)
        : writer_(recordsPath.c_str()), error_(error), warnings_(warnings) {}

    // Reads one source file and adds its definitions and texts.
    bool AddFile(const std::string& path);
    // Writes the definitions file (to the path given at construction) and the
    // text table file; notes the dangling references as warnings.
    // The names are the files the user asked for, for the messages.
    bool Finish(const std::string& textsPath, const std::string& recordsName,
                const std::string& textsName);

private:
    bool AddBlock(const SourceBlock& block);

    BaseRecordsWriter writer_;
    std::string& error_;
    std::vector<std::string>& warnings_;
    FieldTables fields_;
    // The file names, kept for the places that point at them.
    std::vector<std::unique_ptr<std::string>> files_;
    std::unordered_map<std::string, Place> ids_;
    std::unordered_map<std::string, Place> textKeys_;
    std::vector<TextTableEntry> texts_;
    std::vector<PendingReference> references_;
    // The atoms of the ids defined so far, for the reference check.
    std::unordered_set<int32_t> definedIds_;
};

bool Packer::AddFile(const std::string& path) {
    std::vector<SourceBlock> blocks;
    if (!ReadSourceBlocks(path, SourceIncludes{}, blocks, error_, warnings_)) return false;
    files_.push_back(std::make_unique<std::string>(path));
    for (const SourceBlock& block : blocks) {
        if (!AddBlock(block)) return false;
    }
    return true;
}

bool Packer::AddBlock(const SourceBlock& block) {
    const Place place{files_.back().get(), block.line};
    if (block.kind == "text") {
        const auto [earlier, isNew] = textKeys_.emplace(block.name, place);
        if (!isNew) {
            error_ = SourceAt(block.file, block.line,
                              "text key '" + block.name + "' is defined twice (first at " +
                                  PlaceText(earlier->second) + ")");
            return false;
        }
        return TextEntryFromBlock(block, texts_.emplace_back(), error_);
    }
    const auto [earlier, isNew] = ids_.emplace(block.name, place);
    if (!isNew) {
        error_ = SourceAt(
            block.file, block.line,
            "'" + block.name + "' is defined twice (first at " + PlaceText(earlier->second) + ")");
        return false;
    }
    // Each definition goes into the file's body as soon as it is built, so
    // only one is held at a time.
    const std::unique_ptr<DbRoot> definition =
        DefinitionBuilder(block, place.file, fields_, references_, error_).Build();
    if (!definition) return false;
    definedIds_.insert(definition->Id().Value());
    if (!writer_.Add(*definition)) {
        error_ = SourceAt(block.file, block.line, "'" + block.name + "' cannot be stored");
        return false;
    }
    return true;
}

bool Packer::Finish(const std::string& textsPath, const std::string& recordsName,
                    const std::string& textsName) {
    size_t dangling = 0;
    for (const PendingReference& reference : references_) {
        if (definedIds_.count(reference.id.Value()) != 0) continue;
        if (++dangling <= kWarningLinesShown) {
            warnings_.push_back(SourceAt(*reference.file, reference.line,
                                         std::string("field '") + reference.field.Text() +
                                             "': no source here defines '" + reference.id.Text() +
                                             "' (the game leaves the reference empty unless "
                                             "another database source defines it)"));
        }
    }
    if (dangling > kWarningLinesShown) {
        warnings_.push_back(std::to_string(dangling - kWarningLinesShown) +
                            " more references to ids that no source here defines");
    }
    if (!writer_.Finish()) {
        error_ = "cannot write '" + recordsName + "': " + WriteReason();
        return false;
    }
    TextTableEntryArray entries;
    AppendTextTableEntries(entries, texts_);
    if (!WriteTextTableFile(textsPath.c_str(), entries)) {
        error_ = "cannot write '" + textsName + "': " + WriteReason();
        return false;
    }
    return true;
}

}  // namespace

bool PackRecordSources(const std::string& sourceFolder, const std::string& outFolder,
                       std::string& error, std::vector<std::string>& warnings) {
    std::vector<std::string> files;
    if (!ListSourceFiles(sourceFolder, files, error)) return false;
    const std::string records = outFolder + "/" + kBaseRecordsFileName;
    const std::string textTable = outFolder + "/" + kBaseTextsFileName;
    for (const std::string& output : {records, textTable}) {
        const std::string input = InputThatIsOutput(output, files);
        if (!input.empty()) {
            error = OutputIsInputMessage(output, input);
            return false;
        }
    }
    std::error_code code;
    fs::create_directories(outFolder, code);
    // Both files are written under temporary names, flushed to the disk, and
    // renamed into place only when both are whole, so a failure leaves the
    // folder as it was.
    platform::win::FileReplacement recordsFile(records.c_str());
    platform::win::FileReplacement textsFile(textTable.c_str());
    for (const platform::win::FileReplacement* file : {&recordsFile, &textsFile}) {
        if (!file->IsOpen()) {
            error = file->Error();
            return false;
        }
    }
    const unsigned long failedBefore = platform::win::ThreadWriteFailures().count;
    bool written = true;
    {
        Packer packer(recordsFile.Temporary(), error, warnings);
        for (size_t i = 0; written && i < files.size(); ++i)
            written = packer.AddFile(files[i]);
        written = written && packer.Finish(textsFile.Temporary(), records, textTable);
    }
    if (written && platform::win::ThreadWriteFailures().count != failedBefore) {
        error = "cannot write into '" + outFolder + "': " + WriteReason();
        written = false;
    }
    if (!written) return false;
    for (platform::win::FileReplacement* file : {&recordsFile, &textsFile}) {
        if (!file->Sync()) {
            error = file->Error();
            return false;
        }
    }
    // Both are whole on the disk: only the renames in their own folder are
    // left, and the folder's flush once both are done.
    if (!textsFile.Rename() || !recordsFile.Rename()) {
        error = !textsFile.Error().empty() ? textsFile.Error() : recordsFile.Error();
        return false;
    }
    if (!recordsFile.FlushFolder()) {
        error = recordsFile.Error();
        return false;
    }
    return true;
}

const char* PackCommandHelp() {
    return kHelp;
}

int RunPackCommand(int argc, char** argv) {
    if (argc != 2) {
        std::fputs(kHelp, stderr);
        return 2;
    }
    std::string error;
    std::vector<std::string> warnings;
    const bool ok = PackRecordSources(argv[0], argv[1], error, warnings);
    for (const std::string& warning : warnings)
        std::fprintf(stderr, "dbtool pack: warning: %s\n", warning.c_str());
    if (!ok) {
        std::fprintf(stderr, "dbtool pack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
