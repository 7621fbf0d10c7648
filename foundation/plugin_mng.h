#pragma once
// The class registry: framework objects are made by class name (and plug-in name)
// through the factories registered at module load, and plug-in modules are loaded
// by path. There is one registry for the module, GlobalPluginMng().

#include "foundation/dynarray.h"
#include "foundation/plugin_factory.h"
#include "foundation/plugin_module.h"

class APluginMng {
public:
    APluginMng();
    // Frees every module still held (each frees its library); factories stay.
    virtual ~APluginMng();
    APluginMng(const APluginMng&) = delete;
    APluginMng& operator=(const APluginMng&) = delete;

    // Appends the factory (no duplicate test: of two factories with one class name
    // the later one wins in lookups) and logs "APluginMng::RegisterPlugin( '%s:%s' )".
    virtual void RegisterPlugin(PluginFactory* factory);
    // A new object of the class, with its factory recorded; null when no factory
    // carries the name or the allocation fails.
    virtual PluginObject* CreateByClass(const char* className);
    virtual PluginObject* CreateByPlugin(const char* className, const char* pluginName);
    virtual int GetPluginCount() const;
    // The factory at index in registration order; null for an index out of range.
    virtual PluginFactory* GetPlugin(int index) const;
    // The last registered factory with the class name (and plug-in name), or null.
    // Names are compared whole, byte-wise and case-sensitively.
    virtual PluginFactory* FindFactory(const char* className);
    virtual PluginFactory* FindPluginFactory(const char* className, const char* pluginName);
    // 0 when the module is loaded now or already was; -1 when it cannot be loaded.
    virtual int LoadModule(const char* path);
    // Index of the module loaded from path in load order, or -1.
    virtual int FindModule(const char* path);
    // Takes the module out of the list: 0, or -1 when it is not loaded. Objects of
    // its classes may still exist, so its library stays loaded until the registry
    // itself is destroyed.
    virtual int UnloadModule(const char* path);

    int GetModuleCount() const { return modules_.Count(); }

private:
    // Names of at most kCacheNameMax characters are remembered with their answer; a
    // longer name is looked up every time.
    static constexpr int kCacheNameMax = 511;
    struct ClassCache {
        bool valid = false;
        char className[kCacheNameMax + 1] = {};
        PluginFactory* factory = nullptr;
    };
    struct PairCache {
        bool valid = false;
        char className[kCacheNameMax + 1] = {};
        char pluginName[kCacheNameMax + 1] = {};
        PluginFactory* factory = nullptr;
    };

    PluginFactory* SearchFactories(const char* className, const char* pluginName) const;
    void ForgetLookups();

    DynArray<PluginFactory*> factories_;
    DynArray<PluginModule*> modules_;
    // Modules taken out by UnloadModule, kept loaded until the registry goes.
    DynArray<PluginModule*> unloaded_;
    ClassCache classCache_;
    PairCache pairCache_;
};

// The module's registry, built on first use (before any registrar runs) after the
// global symbol table, and torn down before it.
APluginMng& GlobalPluginMng();
