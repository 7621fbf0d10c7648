#pragma once
// Dynamic module loading (the Windows LoadLibraryA / FreeLibrary / GetProcAddress
// calls) written over the POSIX dynamic loader.

namespace platform::win {

// A loaded module; null when none.
using HMODULE = void*;

// Loads the module at path (a file path; loading it again answers the same module and
// counts one more use). Null when the path is null or the module cannot be loaded.
HMODULE LoadLibraryA(const char* path);

// Drops one use of a module; the module goes when its last use is dropped. True on
// success, false for a null module or a loader failure.
bool FreeLibrary(HMODULE module);

// The address of an exported symbol of the module; null when the module or the
// name is null or the symbol is not exported.
void* GetProcAddress(HMODULE module, const char* name);

}  // namespace platform::win
