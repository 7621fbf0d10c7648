/*
 * Turns a folder's base files back into source text, all or nothing. RunDumpCommand calls the
 * one-argument Dump, which lets the two-argument Dump write into a memory buffer and copies that
 * to standard output only on status 0. The inner Dump passes the definitions and then the texts to
 * one Dumper, which prints them and remembers the first thing it cannot express. Printing carries
 * on after such a problem, because the buffer is thrown away in the end.
 */
#include "tools/dbtool/dump_command.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "database/base_records.h"
#include "database/db_generator.h"
#include "database/db_registry.h"
#include "database/db_root.h"
#include "database/storage_paths.h"
#include "database/text_table.h"
#include "database/typed_value.h"
#include "tools/dbtool/text_blocks.h"

namespace {

constexpr char kHelp[] =
    "dbtool dump DIR\n"
    "  Prints the base files of DIR (duskwold.hxf and, when present, duskwold.hxs)\n"
    "  as sources that 'dbtool pack' accepts: every definition as its template\n"
    "  kind with the fields that differ from their defaults, then the text keys.\n"
    "  Packing the output again gives identical files. Exits with 1 when a file\n"
    "  cannot be read or holds something the source form cannot express (a float\n"
    "  that is not finite, an atom or a text key with blanks, a text with ';' or\n"
    "  control characters, an id or a text key defined twice), and then prints\n"
    "  nothing but the error.\n";

// A float in a text that reads back as the same float.
bool FormatFloat(float value, std::string& out) {
    // Infinities and NaN are refused here, before they could be printed as words such as "inf".
    if (!std::isfinite(value)) return false;
    char text[48];
    // Nine significant digits are enough to tell any two floats apart: 0.1f gives 0.100000001,
    // which reads back as the same bits. Fewer digits would merge neighbouring values.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    out = text;
    return true;
}

class Dumper {
public:
    explicit Dumper(FILE* out) : out_(out) {}

    void Definition(DbRoot& definition);
    void Text(const TextTableEntry& entry);
    // The first thing that cannot be written as source; empty when none.
    const std::string& Problem() const { return problem_; }

private:
    bool Value(const TypedValue& field, std::string& text);
    // Keeps the first problem and drops later ones, so the message names the earliest fault in
    // dump order.
    void Note(const std::string& what) {
        if (problem_.empty()) problem_ = what;
    }

    FILE* out_;
    std::string problem_;
    // The atom values of the ids and text keys met so far. They are separate sets, so an id and a
    // text key may share a name.
    std::unordered_set<int32_t> ids_;
    std::unordered_set<int32_t> keys_;
};

// The field's value as source tokens; false when it cannot be written so.
// Values that equal their defaults give the empty text.
bool Dumper::Value(const TypedValue& field, std::string& text) {
    // Two results must be kept apart: true with an empty text means the field is left out, while
    // false means it cannot be expressed. After false, text may still hold the tokens added before
    // the failing one.
    text.clear();
    auto add = [&text](const std::string& token) {
        if (!text.empty()) text += ' ';
        text += token;
    };
    auto atom = [&](Atom value) {
        if (!IsOneSourceToken(value.Text())) return false;
        add(value.Text());
        return true;
    };
    auto real = [&](float value) {
        std::string number;
        if (!FormatFloat(value, number)) return false;
        add(number);
        return true;
    };
    switch (field.kind) {
        case kTypeInteger:
            if (*field.AsInteger() != 0) text = std::to_string(*field.AsInteger());
            return true;
        case kTypeFloat: {
            // -0.0 is not the default: only a float whose bits are all 0 is left out.
            uint32_t bits;
            // The bits are compared because -0.0f == 0.0f is true; a plain comparison would drop
            // the sign.
            std::memcpy(&bits, field.AsFloat(), sizeof bits);
            return bits == 0 || real(*field.AsFloat());
        }
        case kTypeAtom:
            return !field.AsAtom()->IsValid() || atom(*field.AsAtom());
        case kTypeIntegers:
            // Zeros inside a list are written, since they count towards its length: 0, 5, 0 gives
            // "0 5 0". Only a list without elements leaves the text empty.
            for (const int32_t value : *field.AsIntegers())
                add(std::to_string(value));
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
        // A kind without a case above fails even when the field holds its default.
        default:
            return false;
    }
}

void Dumper::Definition(DbRoot& definition) {
    // insert answers false in second when the id is already there. The block is still printed, but
    // the noted problem makes the whole dump fail.
    if (!ids_.insert(definition.Id().Value()).second) {
        Note(std::string("'") + definition.Id().Text() +
             "' is defined twice; the game reads the first, and pack refuses the second");
    }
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
    if (!keys_.insert(entry.key.Value()).second) {
        Note(std::string("text key '") + entry.key.Text() +
             "' is defined twice; the game reads the first, and pack refuses the second");
    }
    std::string problem;
    if (!PrintTextBlock(out_, entry, problem)) Note(problem);
}

// Dumps the folder's base files into `out`; 0 when the dump is whole, else 1
// with the errors on standard error.
int Dump(const std::string& folder, FILE* out) {
    const std::string records = folder + "/" + kBaseRecordsFileName;
    const std::string textTable = folder + "/" + kBaseTextsFileName;
    Dumper dumper(out);
    std::fprintf(out, "; dbtool dump %s\n\n", folder.c_str());

    // The registry reads the definitions as the game does.
    DbRegistry::ClearClassList();
    BaseFileFault recordsFault = BaseFileFault::kNone;
    const bool recordsRead = LoadBaseRecords(records.c_str(), &recordsFault);
    const DbClassList& classes = DbRegistry::ClassList();
    // The definitions belong to the registry's list, so this loop must finish before the list is
    // cleared.
    for (int32_t i = 0; i < classes.Count(); ++i)
        dumper.Definition(*classes[i].definition);
    DbRegistry::ClearClassList();

    bool textsRead = true;
    BaseFileFault textsFault = BaseFileFault::kNone;
    // The text table is optional: when it is absent, textsRead stays true and the dump can still
    // succeed.
    if (FileExists(textTable.c_str())) {
        TextTableEntryArray entries;
        textsRead = ReadTextTableFile(textTable.c_str(), entries, &textsFault);
        for (const TextTableEntry& entry : entries)
            dumper.Text(entry);
    }

    // The checks are independent, so one run can report an unreadable base file, an unreadable
    // text table and a source problem together.
    int status = 0;
    if (!recordsRead) {
        std::fprintf(stderr, "dbtool dump: %s: not a readable base file%s\n", records.c_str(),
                     BaseFileFaultHint(recordsFault));
        status = 1;
    }
    if (!textsRead) {
        std::fprintf(stderr, "dbtool dump: %s: not a readable text table%s\n", textTable.c_str(),
                     BaseFileFaultHint(textsFault));
        status = 1;
    }
    if (!dumper.Problem().empty()) {
        std::fprintf(stderr, "dbtool dump: %s\n", dumper.Problem().c_str());
        status = 1;
    }
    return status;
}

// The dump goes to standard output only when it is whole: a failed dump prints
// its errors alone, so that no half source is taken for a whole one.
int Dump(const std::string& folder) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (out == nullptr) {
        std::fprintf(stderr, "dbtool dump: no memory for the dump\n");
        return 1;
    }
    int status = Dump(folder, out);
    // The stream must be closed before text and size are used: closing flushes it and brings both
    // up to date. A failure here means the buffer may be incomplete.
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "dbtool dump: no memory for the dump\n");
        status = 1;
    }
    // The flush brings out an error that buffered output would otherwise show only after the exit
    // status was chosen.
    if (status == 0 && (std::fwrite(text, 1, size, stdout) != size || std::fflush(stdout) != 0)) {
        std::fprintf(stderr, "dbtool dump: cannot write the standard output\n");
        status = 1;
    }
    // The buffer of open_memstream belongs to the caller and outlives the stream, so it is freed
    // on success and failure alike.
    std::free(text);
    return status;
}

}  // namespace

const char* DumpCommandHelp() {
    return kHelp;
}

int RunDumpCommand(int argc, char** argv) {
    if (argc != 1) {
        std::fputs(kHelp, stderr);
        return 2;
    }
    return Dump(argv[0]);
}
