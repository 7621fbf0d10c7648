#pragma once
// A plug-in module: a library loaded by path for the class registry.

#include "foundation/symbol.h"
#include "platform/win/dynlib.h"

class PluginModule {
public:
    PluginModule() = default;
    // Frees the library when one is loaded; the name is released.
    virtual ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // Loads the library at path: 0, and the name becomes the path's symbol in the
    // global table; -1 when it cannot be loaded (nothing kept).
    int Load(const char* path);

    // The path's symbol; the empty symbol until loaded.
    const Symbol& Name() const { return name_; }
    platform::win::HMODULE Handle() const { return handle_; }

private:
    Symbol name_;
    platform::win::HMODULE handle_ = nullptr;
};
