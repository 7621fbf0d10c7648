#include "foundation/seam.h"

#include <cstdio>
#include <cstring>

void NoteEmptySeamEntry(const char* name) {
    if (name == nullptr) name = "";
    // The names noted so far (entry names are string literals). Plain storage that
    // needs no destruction: an entry may be asked for while the statics go, and the
    // module may be unloaded with nothing left behind.
    static const char* noted[512];
    static size_t count = 0;
    for (size_t i = 0; i < count; ++i) {
        if (std::strcmp(noted[i], name) == 0) return;
    }
    // Beyond the store every use is logged: more lines, never fewer.
    if (count < sizeof noted / sizeof noted[0]) noted[count++] = name;
    // The standard error, where the host shows what the module tells it: the
    // loggers keep no file unless a developer attaches one.
    std::fprintf(stderr, "SeamEntry: %s is empty; its callers give their quiet result\n", name);
    std::fflush(stderr);
}
