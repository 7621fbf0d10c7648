/*
 * Compiles text table sources and dumps text tables back to source form. Compiling reads all the
 * blocks, gathers the files they came from, refuses an output that is one of them, and only then
 * writes the table. Dumping prints entry by entry and carries on past those the source form cannot
 * hold. A wrong argument count gives status 2, other failures 1.
 */
#include "tools/dbtool/text_command.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "database/storage_paths.h"
#include "database/text_table.h"
#include "tools/dbtool/outputs.h"
#include "tools/dbtool/source_reader.h"
#include "tools/dbtool/text_blocks.h"

namespace {

// The limit of 1024 is spelled out here, while TextEntryFromBlock tests kMaxAtomTextLength; a
// change to that constant has to be repeated in this text.
constexpr char kTextHelp[] =
    "dbtool text SOURCE.hxm OUT.hxs\n"
    "  Compiles a text table source into a text table file (the localized texts a\n"
    "  database source keeps in \"duskwold.hxs\"), stored scrambled like the game's\n"
    "  base files. Each block of the kind \"text\" is one key, named by the block;\n"
    "  its entries \"STRING Text\" are the key's texts, index 0, 1, ... in order; an\n"
    "  entry \"INTEGER Flag\" with a non-zero value sets the key's stored flag. Any\n"
    "  other entry in a text block is an error; other blocks are ignored; includes\n"
    "  ('@ file.hxm', relative to the including file) are read in place.\n"
    "  Values are joined with single blanks: write '~' for a blank that must stay\n"
    "  and '@' for a line feed (the game turns them into those when it loads).\n"
    "  Lines are read whole: a text is never cut, however long ('dbtool pack'\n"
    "  reads text blocks the same way). A key holds at most 1024 characters.\n"
    "  A key defined twice keeps both entries; the game reads the first.\n"
    "  OUT.hxs is written under a temporary name and replaced only when whole.\n"
    "\n"
    "    BEGIN  text  MSG_AutoSave\n"
    "      STRING  Text = Game~saved.\n"
    "      STRING  Text = First~line@second~line\n"
    "      INTEGER Flag = 1\n"
    "    END\n";

// The reasons listed for leaving an entry out follow IsOneSourceToken for keys and IsTokenSequence
// for texts, so a change to either check belongs here too.
constexpr char kTextDumpHelp[] =
    "dbtool text-dump FILE.hxs\n"
    "  Prints a text table file in the source form of 'dbtool text', keys in file\n"
    "  order, texts as stored ('@' and '~' kept). A key or text the source form\n"
    "  cannot give back exactly (a key that is empty or holds blanks or ';', a\n"
    "  text with ';', control characters, a leading or trailing blank or two\n"
    "  blanks in a row) is left out with an error line, and the status is 1: a\n"
    "  dump that exits with 0 compiles back to the same file.\n";

// The entries of the source's text blocks; false with a located message.
bool ReadTextSource(const std::string& path, std::vector<TextTableEntry>& entries,
                    std::vector<std::string>& inputs, std::string& error,
                    std::vector<std::string>& warnings) {
    SourceIncludes includes;
    includes.follow = true;
    std::vector<SourceBlock> blocks;
    // The main source goes in first, so it counts as an input even when it holds only include
    // lines and no block names it.
    inputs.push_back(path);
    if (!ReadSourceBlocks(path, includes, blocks, error, warnings)) return false;
    for (const SourceBlock& block : blocks) {
        // Each file once, however often the includes come back to it.
        if (std::find(inputs.begin(), inputs.end(), block.file) == inputs.end())
            inputs.push_back(block.file);
        // This test comes after the file is recorded: a file whose blocks are all of other kinds
        // is still an input that the output must not replace.
        if (block.kind != "text") continue;
        // The entry is added before it is filled, so a failing block leaves an unfinished one at
        // the end; RunTextCommand writes nothing after false.
        if (!TextEntryFromBlock(block, entries.emplace_back(), error)) return false;
    }
    // Failing here keeps a source without texts from replacing an earlier table with an empty one.
    if (entries.empty()) {
        error = "the source '" + path + "' holds no \"text\" block";
        return false;
    }
    return true;
}

// Writes the table under a temporary name beside the target and renames it
// into place, so a failure leaves an earlier file as it was.
bool WriteTable(const std::string& path, std::vector<TextTableEntry>& read, std::string& error) {
    TextTableEntryArray entries;
    AppendTextTableEntries(entries, read);
    return WriteFileByRename(
        path.c_str(), [&](const char* temporary) { return WriteTextTableFile(temporary, entries); },
        &error);
}

}  // namespace

const char* TextCommandHelp() {
    return kTextHelp;
}

const char* TextDumpCommandHelp() {
    return kTextDumpHelp;
}

int RunTextCommand(int argc, char** argv) {
    if (argc != 2) {
        std::fputs(kTextHelp, stderr);
        return 2;
    }
    std::string error;
    std::vector<std::string> warnings;
    std::vector<TextTableEntry> entries;
    std::vector<std::string> inputs;
    bool ok = ReadTextSource(argv[0], entries, inputs, error, warnings);
    // The list of inputs is complete only after a successful read. After a failed one the empty
    // string skips the refusal, and the read's own error is printed below.
    const std::string input = ok ? InputThatIsOutput(argv[1], inputs) : std::string();
    if (!input.empty()) {
        std::fprintf(stderr, "dbtool text: %s\n", OutputIsInputMessage(argv[1], input).c_str());
        return 1;
    }
    // A failed read stops here without touching the output, and error still holds the reader's
    // message.
    ok = ok && WriteTable(argv[1], entries, error);
    // Warnings are printed before the outcome is looked at, so they also appear ahead of a read or
    // write error.
    for (const std::string& warning : warnings)
        std::fprintf(stderr, "dbtool text: warning: %s\n", warning.c_str());
    if (!ok) {
        std::fprintf(stderr, "dbtool text: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int RunTextDumpCommand(int argc, char** argv) {
    if (argc != 1) {
        std::fputs(kTextDumpHelp, stderr);
        return 2;
    }
    TextTableEntryArray entries;
    BaseFileFault fault = BaseFileFault::kNone;
    // A failure is not answered at once: the entries read before the fault are still printed, then
    // the error line follows with their count and the status is 1.
    const bool ok = ReadTextTableFile(argv[0], entries, &fault);
    int status = 0;
    for (const TextTableEntry& entry : entries) {
        std::string problem;
        if (!PrintTextBlock(stdout, entry, problem)) {
            std::fprintf(stderr, "dbtool text-dump: %s; left out\n", problem.c_str());
            // Remembered rather than returned, so one entry that cannot be printed does not cost
            // the user the rest of the dump.
            status = 1;
        }
    }
    if (!ok) {
        std::fprintf(stderr,
                     "dbtool text-dump: '%s' is not a readable text table (%d entries read)%s\n",
                     argv[0], entries.Count(), BaseFileFaultHint(fault));
        return 1;
    }
    // Buffered output may fail only when it is flushed, for instance on a full disk, so a failed
    // flush gives 1 even if each entry was printed.
    return std::fflush(stdout) == 0 ? status : 1;
}
