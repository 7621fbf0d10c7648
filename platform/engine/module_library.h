#pragma once
// A game module loaded from its shared library, with its two exports.

#include <string>

#include "platform/engine/api/class_def.h"

namespace platform::engine {

class ModuleLibrary {
public:
    ModuleLibrary() = default;
    ~ModuleLibrary() { Close(); }
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    // Loads the library and looks up both exports. False with Error() set when the
    // library cannot be loaded or lacks an export (the library is then not kept).
    bool Open(const std::string& path);
    // Unloads the library (its statics are destroyed).
    void Close();

    ObjectDLLSetupFn Setup() const { return setup_; }
    SetMasterDatabaseFn SetMaster() const { return setMaster_; }
    const std::string& Error() const { return error_; }

private:
    void* handle_ = nullptr;
    ObjectDLLSetupFn setup_ = nullptr;
    SetMasterDatabaseFn setMaster_ = nullptr;
    std::string error_;
};

}  // namespace platform::engine
