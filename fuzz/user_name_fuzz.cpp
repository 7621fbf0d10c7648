// The game's read of "user.txt" (the user name, whose folder under "Users" the game
// plays in): the input is the file, read in a working folder of its own as the game
// reads it from its folder.

#include <unistd.h>

#include <cstdlib>

#include "database/storage_user.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > fuzz::kMaxInputBytes) return 0;
    static const bool ready = [] {
        if (chdir(fuzz::ScratchFolder().c_str()) != 0) std::abort();
        return true;
    }();
    (void)ready;
    fuzz::WriteScratchFile("user.txt", {reinterpret_cast<const char*>(data), size});
    const SharedString name = ReadUserName();
    (void)IsUsableUserName(name.CStr());
    return 0;
}
