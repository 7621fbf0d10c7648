#pragma once
// Class factories of the class registry: every framework class that can be made by
// name has one static factory, registered at module load by a static registrar,
// under a class name and a plug-in name (one plug-in name may group several classes).

#include "foundation/symbol.h"

#include <new>

class PluginFactory;

// The base of every object the registry creates (WObject derives from it): it keeps
// the factory that made the object, through which the object answers its class and
// plug-in name. Null for objects made otherwise.
class PluginObject {
public:
    virtual ~PluginObject() = default;
    PluginFactory* Factory() const { return factory_; }
    void SetFactory(PluginFactory* factory) { factory_ = factory; }

private:
    PluginFactory* factory_ = nullptr;
};

// A class factory. Factories are static objects and are never deleted.
class PluginFactory {
public:
    // A new object of the class, or null when the allocation fails.
    virtual PluginObject* Create() = 0;
    virtual const Symbol* GetClassName() = 0;
    virtual const Symbol* GetPluginName() = 0;

protected:
    ~PluginFactory() = default;
};

// The usual factory: makes a T with its default constructor and keeps the two
// name symbols (interned in the global table when the factory is built).
template <class T>
class PluginFactoryFor final : public PluginFactory {
public:
    PluginFactoryFor(const char* className, const char* pluginName)
        : className_(className), pluginName_(pluginName) {}
    PluginObject* Create() override { return new (std::nothrow) T(); }
    const Symbol* GetClassName() override { return &className_; }
    const Symbol* GetPluginName() override { return &pluginName_; }

private:
    Symbol className_;
    Symbol pluginName_;
};

// A static object whose construction registers one factory with the global registry.
class PluginRegistrar {
public:
    explicit PluginRegistrar(PluginFactory* factory);
};
