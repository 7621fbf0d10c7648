/*
 * Carries out Windows-style module calls with dlopen, dlclose and dlsym, turning null arguments
 * away first.
 */
#include "platform/win/dynlib.h"

#include <dlfcn.h>

namespace platform::win {

HMODULE LoadLibraryA(const char* path) {
    // dlopen would answer a null path with the main program's handle.
    if (path == nullptr) return nullptr;
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

bool FreeLibrary(HMODULE module) {
    if (module == nullptr) return false;
    return dlclose(module) == 0;
}

void* GetProcAddress(HMODULE module, const char* name) {
    if (module == nullptr || name == nullptr) return nullptr;
    return dlsym(module, name);
}

}  // namespace platform::win
