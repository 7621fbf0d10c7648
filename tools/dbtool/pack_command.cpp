#include "tools/dbtool/pack_command.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "database/base_records.h"
#include "database/db_generator.h"
#include "database/db_registry.h"
#include "database/db_root.h"
#include "database/record_body.h"
#include "database/record_factory.h"
#include "database/storage_paths.h"
#include "database/text_table.h"
#include "database/typed_value.h"
#include "foundation/text_document.h"
#include "foundation/text_document_tokenizer.h"

namespace fs = std::filesystem;

namespace {

constexpr char kHelp[] =
    "dbtool pack SOURCE_DIR OUT_DIR\n"
    "  Compiles the record sources of a folder into the base files of a database\n"
    "  source: OUT_DIR/duskwold.hxf (the definitions) and OUT_DIR/duskwold.hxs (the\n"
    "  text table), both stored scrambled as the game reads them. Every .hxm file\n"
    "  under SOURCE_DIR is read, sub-folders too, in path order; include lines\n"
    "  ('@ file') are not followed, since every file is read anyway.\n"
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
    "    its \"Type\" must name a record kind.\n"
    "  - a block of the kind \"text\" is one text table key, as 'dbtool text' reads\n"
    "    it (entries \"Text\", one per text, and \"Flag\"; '~' is a blank, '@' a line\n"
    "    feed).\n"
    "  An unknown kind or field, a value of the wrong kind, a field set twice, an\n"
    "  id defined twice or a malformed line is an error that names the file, the\n"
    "  line and the field; the command then writes nothing and exits with 1.\n"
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

constexpr char kDumpHelp[] =
    "dbtool dump DIR\n"
    "  Prints the base files of DIR (duskwold.hxf and, when present, duskwold.hxs)\n"
    "  as sources that 'dbtool pack' accepts: every definition as its template\n"
    "  kind with the fields that differ from their defaults, then the text keys.\n"
    "  Packing the output again gives identical files. Exits with 1 when a file\n"
    "  cannot be read or holds a value the source form cannot express.\n";

Atom Intern(const std::string& text) {
    return AtomTable::Intern(text.c_str());
}

// ---------------------------------------------------------------------------
// Reading sources

struct SourceEntry {
    int line = 0;
    std::string type;
    std::string name;
    std::vector<std::string> values;
};

struct SourceBlock {
    std::string file;
    int line = 0;
    std::string kind;
    std::string name;
    std::vector<SourceEntry> entries;
    // The block's lines as written, for the text table's own reader.
    SharedStringArray lines;
};

// "file:line: message".
std::string At(const std::string& file, int line, const std::string& message) {
    return file + ":" + std::to_string(line) + ": " + message;
}

std::vector<std::string> Tokens(const std::string& line) {
    std::vector<std::string> tokens;
    for (const SharedString& token : TokenizeText(line.c_str()))
        tokens.emplace_back(token.CStr());
    return tokens;
}

// Reads the blocks of one source file; false with a message at the first
// malformed line.
bool ReadSourceFile(const std::string& path, std::vector<SourceBlock>& blocks, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot read the file";
        return false;
    }
    std::string line;
    int number = 0;
    SourceBlock* open = nullptr;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> tokens = Tokens(line);
        if (!open) {
            if (!line.empty() && line[0] == '@') {
                error = At(path, number,
                           "include lines are not followed (pack reads every .hxm file of the "
                           "folder)");
                return false;
            }
            if (tokens.empty() || tokens[0] == "PRAGMA") continue;
            if (tokens[0] != "BEGIN" || tokens.size() < 3) {
                error = At(path, number, "expected 'BEGIN kind name'");
                return false;
            }
            SourceBlock& block = blocks.emplace_back();
            block.file = path;
            block.line = number;
            block.kind = tokens[1];
            block.name = tokens[2];
            *block.lines.AppendOne() = SharedString(line.c_str());
            open = &block;
            continue;
        }
        if (tokens.empty()) continue;
        *open->lines.AppendOne() = SharedString(line.c_str());
        if (tokens[0] == "END") {
            open = nullptr;
            continue;
        }
        if (tokens.size() < 3 || tokens[2] != "=") {
            error = At(path, number,
                       tokens[0] == "BEGIN" ? "block '" + open->name + "' is not closed by END"
                                            : "expected 'TYPE Field = values' or END");
            return false;
        }
        SourceEntry& entry = open->entries.emplace_back();
        entry.line = number;
        entry.type = tokens[0];
        entry.name = tokens[1];
        entry.values.assign(tokens.begin() + 3, tokens.end());
    }
    if (open) {
        error = At(path, open->line, "block '" + open->name + "' is not closed by END");
        return false;
    }
    return true;
}

// Every .hxm file under the folder, in path order.
bool ListSourceFiles(const std::string& folder, std::vector<std::string>& files,
                     std::string& error) {
    std::error_code code;
    if (!fs::is_directory(folder, code)) {
        error = folder + ": not a folder";
        return false;
    }
    fs::recursive_directory_iterator it(folder, code), end;
    for (; !code && it != end; it.increment(code)) {
        if (!it->is_regular_file(code)) continue;
        std::string extension = it->path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension == ".hxm") files.push_back(it->path().generic_string());
    }
    if (code) {
        error = folder + ": " + code.message();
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
// Building definitions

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

// Appends one token to an INTEGERS, FLOATS or ATOMS array, read as the element
// kind asks. False when the token is not a value of that kind.
bool AppendToken(const TypedValue& list, int32_t elementKind, const std::string& token) {
    bool isFloat = false;
    const bool number = IsNumberText(token.c_str(), isFloat);
    switch (elementKind) {
        case kTypeInteger:
            if (!number || isFloat || !list.AsIntegers()) return false;
            *list.AsIntegers()->AppendOne() = TextToInt(token.c_str());
            return true;
        case kTypeFloat:
            if (!number || !list.AsFloats()) return false;
            *list.AsFloats()->AppendOne() = TextToFloat(token.c_str());
            return true;
        default:
            if (!list.AsAtoms()) return false;
            *list.AsAtoms()->AppendOne() = Intern(token);
            return true;
    }
}

// A record or a template being built, with where its fields were set.
class DefinitionBuilder {
public:
    DefinitionBuilder(const SourceBlock& block, std::string& error)
        : block_(block), error_(error) {}

    // The template of the block; null with the error set.
    std::unique_ptr<DbRoot> Build();

private:
    bool Fail(int line, const std::string& message) {
        error_ = At(block_.file, line, message);
        return false;
    }
    // The field of `record` the entry names, its kind checked against the
    // entry's type and its value count against the kind.
    bool FindField(DbRoot& record, const SourceEntry& entry, TypedValue& field);
    bool SetTemplateField(DbRoot& generator, const SourceEntry& entry);
    bool AddRecordField(DbRoot& record, DbGenericGenerator& generator, const SourceEntry& entry);

    const SourceBlock& block_;
    std::string& error_;
    std::vector<std::pair<std::string, int>> seen_;
};

bool DefinitionBuilder::FindField(DbRoot& record, const SourceEntry& entry, TypedValue& field) {
    for (const auto& [name, line] : seen_) {
        if (name == entry.name) {
            return Fail(entry.line, "field '" + entry.name + "' is set twice (first on line " +
                                        std::to_string(line) + ")");
        }
    }
    seen_.emplace_back(entry.name, entry.line);
    field = GetProperty(&record, Intern(entry.name));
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
    for (const std::string& token : entry.values) {
        if (!AppendToken(list, element, token)) {
            return Fail(entry.line, "field '" + entry.name + "' (" + TypedKindName(field.kind) +
                                        ") cannot take the value '" + token + "'");
        }
    }
    if (field.AsInteger()) *field.AsInteger() = ints[0];
    if (field.AsFloat()) *field.AsFloat() = floats[0];
    if (field.AsAtom()) *field.AsAtom() = atoms[0];
    return true;
}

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

bool DefinitionBuilder::AddRecordField(DbRoot& record, DbGenericGenerator& generator,
                                       const SourceEntry& entry) {
    TypedValue field;
    if (!FindField(record, entry, field)) return false;
    const PropertyLists* lists = nullptr;
    for (const PropertyLists& row : kPropertyLists) {
        if (row.kind == field.kind) lists = &row;
    }
    if (!lists) return Fail(entry.line, "field '" + entry.name + "' has no value kind");
    const TypedValue values = GetProperty(&generator, AtomTable::Intern(lists->values));
    const int32_t element = ElementKind(field.kind);
    for (const std::string& token : entry.values) {
        if (!AppendToken(values, element, token)) {
            return Fail(entry.line, "field '" + entry.name + "' (" + TypedKindName(field.kind) +
                                        ") cannot take the value '" + token + "'");
        }
    }
    *GetProperty(&generator, AtomTable::Intern(lists->names)).AsAtoms()->AppendOne() =
        Intern(entry.name);
    if (lists->counts) {
        *GetProperty(&generator, AtomTable::Intern(lists->counts)).AsIntegers()->AppendOne() =
            static_cast<int32_t>(entry.values.size());
    }
    return true;
}

bool IsKnownRecordKind(const std::string& kind) {
    for (int32_t i = 0; i < RecordKindCount(); ++i) {
        if (kind == RecordKindText(i)) return true;
    }
    return false;
}

std::unique_ptr<DbRoot> DefinitionBuilder::Build() {
    const Atom kind = Intern(block_.kind);
    const Atom id = Intern(block_.name);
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
        const TypedValue type = GetProperty(made.get(), AtomTable::Intern("Type"));
        const Atom typeKind = type.AsAtom() ? *type.AsAtom() : Atom();
        std::unique_ptr<DbObject> sample(CreateObjectRecord(typeKind, id));
        if (!sample) {
            Fail(block_.line, "template '" + block_.name + "': its field 'Type' (" +
                                  (typeKind.IsValid() ? typeKind.Text() : "not set") +
                                  ") names no record kind");
            return nullptr;
        }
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
// Writing

// Writes both files under temporary names and renames them into place, so
// that a failure leaves the folder as it was.
bool WriteBaseFiles(const std::string& folder, const DefinitionArray& definitions,
                    const TextTableEntryArray& texts, std::string& error) {
    std::error_code code;
    fs::create_directories(folder, code);
    const std::string records = folder + "/" + kBaseRecordsFileName;
    const std::string textTable = folder + "/" + kBaseTextsFileName;
    const std::string recordsTemp = records + ".tmp";
    const std::string textsTemp = textTable + ".tmp";
    bool ok = WriteBaseRecords(recordsTemp.c_str(), definitions);
    if (!ok) error = recordsTemp + ": cannot write the file";
    if (ok && !WriteTextTableFile(textsTemp.c_str(), texts)) {
        ok = false;
        error = textsTemp + ": cannot write the file";
    }
    if (ok) {
        fs::rename(recordsTemp, records, code);
        if (!code) fs::rename(textsTemp, textTable, code);
        if (code) {
            ok = false;
            error = folder + ": " + code.message();
        }
    }
    fs::remove(recordsTemp, code);
    fs::remove(textsTemp, code);
    return ok;
}

int Pack(const std::string& sourceFolder, const std::string& outFolder) {
    std::string error;
    std::vector<std::string> files;
    std::vector<SourceBlock> blocks;
    bool ok = ListSourceFiles(sourceFolder, files, error);
    for (size_t i = 0; ok && i < files.size(); ++i)
        ok = ReadSourceFile(files[i], blocks, error);

    std::vector<std::unique_ptr<DbRoot>> owned;
    DefinitionArray definitions;
    TextTableEntryArray texts;
    std::vector<const SourceBlock*> defined;
    for (size_t i = 0; ok && i < blocks.size(); ++i) {
        const SourceBlock& block = blocks[i];
        if (block.kind == "text") {
            // The text table's own reader, so that its rules are those of 'dbtool text'.
            TextDocument document;
            document.Parse(block.lines, kCombineDuplicate);
            texts.AppendAll(TextTableEntriesFromSource(document));
            continue;
        }
        for (const SourceBlock* earlier : defined) {
            if (earlier->name == block.name) {
                error = At(block.file, block.line,
                           "'" + block.name + "' is defined twice (first at " + earlier->file +
                               ":" + std::to_string(earlier->line) + ")");
                ok = false;
            }
        }
        if (!ok) break;
        defined.push_back(&block);
        std::unique_ptr<DbRoot> definition = DefinitionBuilder(block, error).Build();
        ok = definition != nullptr;
        if (ok) {
            *definitions.AppendOne() = definition.get();
            owned.push_back(std::move(definition));
        }
    }
    if (ok) ok = WriteBaseFiles(outFolder, definitions, texts, error);
    if (!ok) {
        std::fprintf(stderr, "dbtool pack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Dumping

// Whether a text reads back as exactly one token: not empty, no blanks or
// control bytes, no ';'.
bool IsOneToken(const char* text) {
    if (!text || !*text) return false;
    for (const char* p = text; *p; ++p) {
        if (static_cast<signed char>(*p) >= 0 && static_cast<signed char>(*p) <= 32) return false;
        if (*p == ';') return false;
    }
    return true;
}

// Whether a stored text reads back the same from a "Text" entry, whose
// tokens are joined with single blanks.
bool IsTokenSequence(const char* text) {
    if (!text || !*text) return true;
    const size_t length = std::strlen(text);
    if (text[0] == ' ' || text[length - 1] == ' ' || std::strstr(text, "  ")) return false;
    for (const char* p = text; *p; ++p) {
        if (*p == ' ') continue;
        if (static_cast<signed char>(*p) >= 0 && static_cast<signed char>(*p) <= 32) return false;
        if (*p == ';') return false;
    }
    return true;
}

// A float in a text that reads back as the same float.
bool FormatFloat(float value, std::string& out) {
    if (!std::isfinite(value)) return false;
    char text[48];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    out = text;
    return true;
}

class Dumper {
public:
    explicit Dumper(FILE* out) : out_(out) {}

    void Definition(DbRoot& definition);
    void Text(const TextTableEntry& entry);
    // The first value that cannot be written as source; empty when none.
    const std::string& Problem() const { return problem_; }

private:
    bool Value(const TypedValue& field, std::string& text);
    void Note(const std::string& what) {
        if (problem_.empty()) problem_ = what;
    }

    FILE* out_;
    std::string problem_;
};

// The field's value as source tokens; false when it cannot be written so.
// Values that equal their defaults give the empty text.
bool Dumper::Value(const TypedValue& field, std::string& text) {
    text.clear();
    auto atom = [&](Atom value) {
        if (!IsOneToken(value.Text())) return false;
        text += (text.empty() ? "" : " ") + std::string(value.Text());
        return true;
    };
    auto real = [&](float value) {
        std::string number;
        if (!FormatFloat(value, number)) return false;
        text += (text.empty() ? "" : " ") + number;
        return true;
    };
    switch (field.kind) {
        case kTypeInteger:
            if (*field.AsInteger() != 0) text = std::to_string(*field.AsInteger());
            return true;
        case kTypeFloat: {
            // -0.0 is not the default: only a float whose bits are all 0 is left out.
            uint32_t bits;
            std::memcpy(&bits, field.AsFloat(), sizeof bits);
            return bits == 0 || real(*field.AsFloat());
        }
        case kTypeAtom:
            return !field.AsAtom()->IsValid() || atom(*field.AsAtom());
        case kTypeIntegers:
            for (const int32_t value : *field.AsIntegers())
                text += (text.empty() ? "" : " ") + std::to_string(value);
            return true;
        case kTypeFloats:
            for (const float value : *field.AsFloats()) {
                if (!real(value)) return false;
            }
            return true;
        case kTypeAtoms:
            for (const Atom value : *field.AsAtoms()) {
                if (!atom(value)) return false;
            }
            return true;
        default:
            return false;
    }
}

void Dumper::Definition(DbRoot& definition) {
    std::fprintf(out_, "BEGIN  %s  %s\n", definition.GetKind().Text(), definition.Id().Text());
    const int32_t count = definition.GetFieldCount();
    for (int32_t i = 0; i < count; ++i) {
        const TypedValue field = definition.GetField(i);
        const char* name = definition.GetFieldName(i).Text();
        std::string text;
        if (!Value(field, text)) {
            Note(std::string(definition.Id().Text()) + ", field '" + name +
                 "': a value the source form cannot express");
            continue;
        }
        if (text.empty()) continue;
        std::fprintf(out_, "  %-10s %s = %s\n", TypedKindName(field.kind), name, text.c_str());
    }
    std::fprintf(out_, "END\n\n");
}

void Dumper::Text(const TextTableEntry& entry) {
    if (!IsOneToken(entry.key.Text())) {
        Note(std::string("text key '") + entry.key.Text() + "' cannot be written as a block name");
        return;
    }
    std::fprintf(out_, "BEGIN  text  %s\n", entry.key.Text());
    for (const SharedString& text : entry.texts) {
        if (!IsTokenSequence(text.CStr())) {
            Note(std::string("text key '") + entry.key.Text() +
                 "': a text with blanks or characters the source form cannot express");
        }
        std::fprintf(out_, "  STRING  Text =%s%s\n", text.IsEmpty() ? "" : " ", text.CStr());
    }
    if (entry.flag) std::fprintf(out_, "  INTEGER Flag = 1\n");
    std::fprintf(out_, "END\n\n");
}

int Dump(const std::string& folder) {
    const std::string records = folder + "/" + kBaseRecordsFileName;
    const std::string textTable = folder + "/" + kBaseTextsFileName;
    Dumper dumper(stdout);
    std::printf("; dbtool dump %s\n\n", folder.c_str());

    // The registry reads the definitions as the game does.
    DbRegistry::ClearClassList();
    const bool recordsRead = LoadBaseRecords(records.c_str());
    const DbClassList& classes = DbRegistry::ClassList();
    for (int32_t i = 0; i < classes.Count(); ++i)
        dumper.Definition(*classes[i].definition);
    DbRegistry::ClearClassList();

    bool textsRead = true;
    if (FileExists(textTable.c_str())) {
        TextTableEntryArray entries;
        textsRead = ReadTextTableFile(textTable.c_str(), entries);
        for (const TextTableEntry& entry : entries)
            dumper.Text(entry);
    }
    std::fflush(stdout);

    int status = 0;
    if (!recordsRead) {
        std::fprintf(stderr, "dbtool dump: %s: not a readable base file\n", records.c_str());
        status = 1;
    }
    if (!textsRead) {
        std::fprintf(stderr, "dbtool dump: %s: not a readable text table\n", textTable.c_str());
        status = 1;
    }
    if (!dumper.Problem().empty()) {
        std::fprintf(stderr, "dbtool dump: %s\n", dumper.Problem().c_str());
        status = 1;
    }
    return status;
}

}  // namespace

const char* PackCommandHelp() {
    return kHelp;
}

const char* DumpCommandHelp() {
    return kDumpHelp;
}

int RunPackCommand(int argc, char** argv) {
    if (argc != 2) {
        std::fputs(kHelp, stderr);
        return 2;
    }
    return Pack(argv[0], argv[1]);
}

int RunDumpCommand(int argc, char** argv) {
    if (argc != 1) {
        std::fputs(kDumpHelp, stderr);
        return 2;
    }
    return Dump(argv[0]);
}
