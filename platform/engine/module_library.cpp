/*
 * Loads a module with the dynamic loader and hands out its two entry points as typed function
 * pointers, which are non-null only while the library is open and both exports were found.
 */
#include "platform/engine/module_library.h"

#include <dlfcn.h>

namespace platform::engine {

bool ModuleLibrary::Open(const std::string& path) {
    Close();
    error_.clear();
    // RTLD_NOW makes an unresolved function symbol fail here, with a reason from dlerror, and not
    // at some later call into the module.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* reason = dlerror();
        error_ = "cannot load module '" + path + "': " + (reason != nullptr ? reason : "unknown");
        return false;
    }
    void* setup = dlsym(handle_, kObjectDLLSetupName);
    void* setMaster = dlsym(handle_, kSetMasterDatabaseName);
    if (setup == nullptr || setMaster == nullptr) {
        error_ = "module '" + path + "' lacks the export '" +
                 (setup == nullptr ? kObjectDLLSetupName : kSetMasterDatabaseName) + "'";
        Close();
        return false;
    }
    setup_ = reinterpret_cast<ObjectDLLSetupFn>(setup);
    setMaster_ = reinterpret_cast<SetMasterDatabaseFn>(setMaster);
    return true;
}

void ModuleLibrary::Close() {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = nullptr;
    setup_ = nullptr;
    setMaster_ = nullptr;
}

}  // namespace platform::engine
