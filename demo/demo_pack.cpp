// demo_pack SOURCE_DIR OUT_DIR: the data tool's "pack" for the demo game, with
// the player interface's record kind known as well. The data tool alone links
// only the record database, in which the kind "interface" has no maker (the
// player interface registers it), so it cannot define the hero's interface
// record; this program registers it first and then packs as "dbtool pack" does.

#include "interface/db_interface.h"
#include "tools/dbtool/pack_command.h"

int main(int argc, char** argv) {
    RegisterInterfaceRecordFactory();
    return RunPackCommand(argc - 1, argv + 1);
}
