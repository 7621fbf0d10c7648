/*
 * Keeps the list of class factories and the loaded plug-in modules, and creates objects by looking
 * up a factory by name. Registrars add factories through the one global registry; lookups search
 * that list from its end and remember the last answer in two one-entry caches, which each
 * registration clears. Factories are borrowed, while modules are owned and sit in either the
 * loaded or the unloaded list until the registry is destroyed.
 */
#include "foundation/plugin_mng.h"

#include "foundation/log.h"

#include <cstring>

namespace {

// Copies a name into a cache buffer; false (nothing copied) when it does not fit.
template <std::size_t N>
bool CopyName(char (&buffer)[N], const char* name) {
    const std::size_t length = std::strlen(name);
    if (length >= N) return false;
    std::memcpy(buffer, name, length + 1);
    return true;
}

}  // namespace

PluginRegistrar::PluginRegistrar(PluginFactory* factory) {
    // Registration calls the factory's virtual name getters at once, so the factory must be fully
    // built before its registrar.
    GlobalPluginMng().RegisterPlugin(factory);
}

APluginMng& GlobalPluginMng() {
    // A function-local static is built on the first call, so registrars in other files can run in
    // whatever order their statics start.
    static APluginMng registry;
    return registry;
}

APluginMng::APluginMng() {
    // Touching the symbol table here completes its construction before the registry's, so it is
    // destroyed after it.
    GlobalSymbolTable();
}

APluginMng::~APluginMng() {
    // UnloadModule moves a pointer from one list to the other, so no module is deleted twice.
    for (PluginModule* module : modules_)
        delete module;
    for (PluginModule* module : unloaded_)
        delete module;
    modules_.Release();
    unloaded_.Release();
    factories_.Release();
}

void APluginMng::RegisterPlugin(PluginFactory* factory) {
    if (factory == nullptr) return;
    MainLog.Printf("APluginMng::RegisterPlugin( '%s:%s' )", factory->GetClassName()->Text(),
                   factory->GetPluginName()->Text());
    factories_.Append(factory);
    // A remembered answer (a miss, or an earlier factory of the same name) may be
    // out of date now.
    ForgetLookups();
}

void APluginMng::ForgetLookups() {
    classCache_.valid = false;
    pairCache_.valid = false;
}

PluginObject* APluginMng::CreateByClass(const char* className) {
    PluginFactory* factory = FindFactory(className);
    if (factory == nullptr) return nullptr;
    PluginObject* object = factory->Create();
    // The factory is recorded only after construction, so the constructor of T still sees a null
    // Factory().
    if (object != nullptr) object->SetFactory(factory);
    return object;
}

PluginObject* APluginMng::CreateByPlugin(const char* className, const char* pluginName) {
    PluginFactory* factory = FindPluginFactory(className, pluginName);
    if (factory == nullptr) return nullptr;
    PluginObject* object = factory->Create();
    if (object != nullptr) object->SetFactory(factory);
    return object;
}

int APluginMng::GetPluginCount() const {
    return factories_.Count();
}

PluginFactory* APluginMng::GetPlugin(int index) const {
    if (index < 0 || index >= factories_.Count()) return nullptr;
    return factories_[index];
}

PluginFactory* APluginMng::SearchFactories(const char* className, const char* pluginName) const {
    // Walking backwards makes the newest registration win: with A, B, A registered, a search for A
    // returns index 2. A null plug-in name matches every plug-in.
    for (int i = factories_.Count() - 1; i >= 0; --i) {
        PluginFactory* factory = factories_[i];
        if (std::strcmp(factory->GetClassName()->Text(), className) != 0) continue;
        if (pluginName != nullptr &&
            std::strcmp(factory->GetPluginName()->Text(), pluginName) != 0) {
            continue;
        }
        return factory;
    }
    return nullptr;
}

PluginFactory* APluginMng::FindFactory(const char* className) {
    if (className == nullptr) return nullptr;
    if (classCache_.valid && std::strcmp(classCache_.className, className) == 0) {
        return classCache_.factory;
    }
    // A miss is cached too, as a null factory, so repeated requests for an unknown class skip the
    // search until the next registration.
    PluginFactory* factory = SearchFactories(className, nullptr);
    // A name too long for the cache is not remembered; the cache keeps its old,
    // still correct, entry.
    if (CopyName(classCache_.className, className)) {
        classCache_.factory = factory;
        classCache_.valid = true;
    }
    return factory;
}

PluginFactory* APluginMng::FindPluginFactory(const char* className, const char* pluginName) {
    if (className == nullptr || pluginName == nullptr) return nullptr;
    if (pairCache_.valid && std::strcmp(pairCache_.className, className) == 0 &&
        std::strcmp(pairCache_.pluginName, pluginName) == 0) {
        return pairCache_.factory;
    }
    PluginFactory* factory = SearchFactories(className, pluginName);
    // Both lengths are tested before either copy. Otherwise a short class name with an overlong
    // plug-in name would overwrite half the entry and leave it paired with the old plug-in name
    // and factory.
    if (std::strlen(className) <= kCacheNameMax && std::strlen(pluginName) <= kCacheNameMax) {
        CopyName(pairCache_.className, className);
        CopyName(pairCache_.pluginName, pluginName);
        pairCache_.factory = factory;
        pairCache_.valid = true;
    }
    return factory;
}

int APluginMng::LoadModule(const char* path) {
    if (path == nullptr) return -1;
    // Only the loaded list is searched, so a path that was unloaded earlier gets a new
    // PluginModule while the old one stays in unloaded_.
    if (FindModule(path) != -1) return 0;
    auto* module = new PluginModule;
    if (module->Load(path) != 0) {
        delete module;
        return -1;
    }
    modules_.Append(module);
    return 0;
}

int APluginMng::FindModule(const char* path) {
    if (path == nullptr) return -1;
    const Symbol name(path);
    for (int i = 0; i < modules_.Count(); ++i) {
        if (modules_[i]->Name() == name) return i;
    }
    return -1;
}

int APluginMng::UnloadModule(const char* path) {
    const int index = FindModule(path);
    if (index == -1) return -1;
    // The pointer must be saved before RemoveAt drops it from modules_. Registered factories and
    // cached lookups are left as they are, so an unloaded module's library has to remain in
    // memory.
    unloaded_.Append(modules_[index]);
    modules_.RemoveAt(index);
    return 0;
}
