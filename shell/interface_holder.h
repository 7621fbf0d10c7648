#pragma once
// InterfaceHolder: a static object that receives one named engine interface into a
// variable of the module. It registers itself when it is built, so its variable
// holds the interface as soon as an implementation of its name and version is
// current, and null again when the last one goes or the holder is destroyed.
//
//   ILTServer* EngineServer = nullptr;
//   InterfaceHolder<ILTServer> serverHolder("ILTServer.Default", 202, &EngineServer);

#include <cstdint>

#include "platform/engine/api/interface_table.h"
#include "shell/engine_interface_database.h"

template <class T>
class InterfaceHolder final : public InterfaceHolderBase {
public:
    InterfaceHolder(const char* name, uint32_t version, T** variable)
        : InterfaceHolderBase(name, version), variable_(variable) {
        InterfaceDatabase::AddRef();
        *variable_ = nullptr;
        InterfaceDatabase::AddRef();
        RegisterInterfaceHolder(this);
    }
    ~InterfaceHolder() override {
        *variable_ = nullptr;
        UnregisterInterfaceHolder(this);
        InterfaceDatabase::Release();
        InterfaceDatabase::Release();
    }

    void Clear() override { *variable_ = nullptr; }
    void Set(InterfaceImplementation* implementation) override {
        *variable_ = static_cast<T*>(implementation);
    }
    InterfaceImplementation* Get() const override { return *variable_; }

private:
    T** variable_;
};
