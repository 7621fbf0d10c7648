// dbtool: the data tool. Works on the game's data files from the command line:
// each command is a row of the table below.

#include <cstdio>
#include <cstring>

#include "database/db_interface_base.h"
#include "database/record_factory.h"
#include "tools/dbtool/doc_command.h"
#include "tools/dbtool/dump_command.h"
#include "tools/dbtool/pack_command.h"
#include "tools/dbtool/path_command.h"
#include "tools/dbtool/text_command.h"

namespace {

struct Command {
    const char* name;
    const char* (*help)();
    int (*run)(int argc, char** argv);
};

const Command kCommands[] = {
    {"doc", DocCommandHelp, RunDocCommand},
    {"text", TextCommandHelp, RunTextCommand},
    {"text-dump", TextDumpCommandHelp, RunTextDumpCommand},
    {"pack", PackCommandHelp, RunPackCommand},
    {"dump", DumpCommandHelp, RunDumpCommand},
    {"path", PathCommandHelp, RunPathCommand},
};

bool IsHelp(const char* argument) {
    return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0 ||
           std::strcmp(argument, "help") == 0;
}

void PrintUsage(FILE* out) {
    std::fputs("usage: dbtool COMMAND [ARGUMENTS]\n       dbtool --help [COMMAND]\n\n", out);
    for (const Command& command : kCommands) {
        std::fputs(command.help(), out);
        std::fputc('\n', out);
    }
    std::fputs(
        "Exit status: 0 on success, 1 when a file cannot be read or written, 2 for a\n"
        "usage error.\n",
        out);
}

const Command* FindCommand(const char* name) {
    for (const Command& command : kCommands) {
        if (std::strcmp(name, command.name) == 0) return &command;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    if (IsHelp(argv[1])) {
        // "dbtool --help COMMAND" shows that command's help alone.
        if (argc < 3) {
            PrintUsage(stdout);
            return 0;
        }
        const Command* command = FindCommand(argv[2]);
        if (command == nullptr) {
            std::fprintf(stderr, "dbtool: unknown command '%s' (see dbtool --help)\n", argv[2]);
            return 2;
        }
        std::fputs(command->help(), stdout);
        return 0;
    }
    // "dbtool COMMAND --help" (or -h, help) shows that command's help too.
    if (argc == 3 && IsHelp(argv[2])) {
        if (const Command* command = FindCommand(argv[1])) {
            std::fputs(command->help(), stdout);
            return 0;
        }
    }
    // Every record kind of the game can be authored, the player's interface
    // record among them: the tool makes it in its stored form, the kind and the
    // fields that the game's interface record has too.
    GetRecordFactoryHooks().createInterface = &DbInterfaceBase::Create;
    const Command* command = FindCommand(argv[1]);
    if (command == nullptr) {
        std::fprintf(stderr, "dbtool: unknown command '%s' (see dbtool --help)\n", argv[1]);
        return 2;
    }
    return command->run(argc - 2, argv + 2);
}
