#pragma once
// Doubles of the two sides of an interface table, for tests of the tables
// themselves: an implementation that answers a given class name, and a holder that
// keeps what the table gives it without registering itself anywhere.

#include <cstdint>

#include "platform/engine/api/interface_table.h"

namespace test_support {

struct NamedImplementation final : InterfaceImplementation {
    explicit NamedImplementation(const char* n) : name(n) {}
    const char* GetClassName() const override { return name; }
    const char* name;
};

struct ValueHolder final : InterfaceHolderBase {
    ValueHolder(const char* name, uint32_t version) : InterfaceHolderBase(name, version) {}
    void Clear() override { value = nullptr; }
    void Set(InterfaceImplementation* implementation) override { value = implementation; }
    InterfaceImplementation* Get() const override { return value; }
    InterfaceImplementation* value = nullptr;
};

}  // namespace test_support
