#include "tools/dbtool/text_command.h"

#include <cstdio>

#include "database/text_table.h"

namespace {

constexpr char kTextHelp[] =
    "dbtool text SOURCE.hxm OUT.hxs\n"
    "  Compiles a text table source into a text table file (the localized texts a\n"
    "  database source keeps in \"duskwold.hxs\"), stored scrambled like the game's\n"
    "  base files. Each block of the kind \"text\" is one key, named by the block;\n"
    "  its entries named \"Text\" are the key's texts, index 0, 1, ... in order; an\n"
    "  entry \"Flag\" with a non-zero value sets the key's stored flag. Other blocks\n"
    "  and entries are ignored; includes ('@ file.hxm') work as in every .hxm file.\n"
    "  Values are joined with single blanks: write '~' for a blank that must stay\n"
    "  and '@' for a line feed (the game turns them into those when it loads).\n"
    "  A key defined twice keeps both entries; the game reads the first.\n"
    "\n"
    "    BEGIN  text  MSG_AutoSave\n"
    "      STRING  Text = Game~saved.\n"
    "      STRING  Text = First~line@second~line\n"
    "      INTEGER Flag = 1\n"
    "    END\n";

constexpr char kTextDumpHelp[] =
    "dbtool text-dump FILE.hxs\n"
    "  Prints a text table file in the source form of 'dbtool text', keys in file\n"
    "  order, texts as stored ('@' and '~' kept).\n";

void PrintEntry(const TextTableEntry& entry) {
    std::printf("BEGIN  text  %s\n", entry.key.Text());
    for (const SharedString& text : entry.texts) {
        if (text.IsEmpty()) {
            std::printf("  STRING  Text =\n");
        } else {
            std::printf("  STRING  Text = %s\n", text.CStr());
        }
    }
    if (entry.flag) std::printf("  INTEGER Flag = 1\n");
    std::printf("END\n\n");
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
    SharedString error;
    if (!CompileTextTable(argv[0], argv[1], error)) {
        std::fprintf(stderr, "dbtool text: %s\n", error.CStr());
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
    const bool ok = ReadTextTableFile(argv[0], entries);
    for (const TextTableEntry& entry : entries)
        PrintEntry(entry);
    if (!ok) {
        std::fprintf(stderr,
                     "dbtool text-dump: '%s' is not a readable text table (%d entries read)\n",
                     argv[0], entries.Count());
        return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
