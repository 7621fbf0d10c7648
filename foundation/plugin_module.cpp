/*
 * Keeps at most one library loaded per object: a successful load releases the previous one, a
 * failed load leaves it in place.
 */
#include "foundation/plugin_module.h"

PluginModule::~PluginModule() {
    if (handle_ != nullptr) platform::win::FreeLibrary(handle_);
    handle_ = nullptr;
}

int PluginModule::Load(const char* path) {
    platform::win::HMODULE handle = platform::win::LoadLibraryA(path);
    if (handle == nullptr) return -1;
    if (handle_ != nullptr) platform::win::FreeLibrary(handle_);
    handle_ = handle;
    name_ = path;
    return 0;
}
