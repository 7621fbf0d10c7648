#include "scene/model_mng.h"

#include "foundation/plugin_mng.h"
#include "foundation/symbol.h"
#include "scene/model.h"
#include "scene/model_instance.h"
#include "shell/wnode.h"

namespace {

// The registered symbol of the text, null when it was never interned (then nothing
// can be named so).
const Symbol* KnownSymbol(const char* text) {
    return GlobalSymbolTable().Find(text != nullptr ? text : "");
}

template <class T>
void RemoveSwap(DynArray<T*>& list, T* entry) {
    const int index = list.IndexOf(entry);
    if (index >= 0) list.RemoveSwapLast(index);
}

}  // namespace

WModelMng::~WModelMng() {
    DeleteAll();
    models_.Release();
    instances_.Release();
}

AModel* WModelMng::LoadModel(const char* fileName) {
    if (AModel* found = FindModel(fileName)) return found;
    auto* model = new AModel();
    models_.Add(model);
    return model->Load(fileName) == 0 ? model : nullptr;
}

AModel* WModelMng::GetModel(const char* name) {
    if (AModel* found = FindModel(name)) return found;
    auto* model = new AModel(Symbol(name));
    models_.Add(model);
    return model;
}

AModelInstance* WModelMng::CreateInstance(AModel* model, const char* className) {
    PluginObject* object = GlobalPluginMng().CreateByPlugin(className, "ModelPlugin");
    if (object == nullptr) return nullptr;
    auto* instance = dynamic_cast<AModelInstance*>(object);
    if (instance == nullptr || instance->SetModel(model) != 0) {
        delete object;
        return nullptr;
    }
    instance->Initialize();
    return instance;
}

AModel* WModelMng::FindModel(const char* name) const {
    const Symbol* symbol = KnownSymbol(name);
    if (symbol == nullptr) return nullptr;
    for (AModel* model : models_) {
        if (model->Name() == *symbol) return model;
    }
    return nullptr;
}

AModelInstance* WModelMng::FindInstance(const char* name) const {
    const Symbol* symbol = KnownSymbol(name);
    if (symbol == nullptr) return nullptr;
    for (AModelInstance* instance : instances_) {
        auto* node = dynamic_cast<WNode*>(instance->Node());
        if (node != nullptr && node->Name() == *symbol) return instance;
    }
    return nullptr;
}

int WModelMng::AddInstance(AModelInstance* instance) {
    if (instance == nullptr) return -1;
    const int index = instances_.IndexOf(instance);
    if (index >= 0) return index;
    instances_.Add(instance);
    return instances_.Count() - 1;
}

void WModelMng::RemoveInstance(AModelInstance* instance, bool deleteIt) {
    RemoveSwap(instances_, instance);
    if (deleteIt) delete instance;
}

void WModelMng::RemoveModel(AModel* model, bool deleteIt) {
    RemoveSwap(models_, model);
    if (deleteIt) delete model;
}

void WModelMng::DeleteAll() {
    // Each entry is taken off before it goes, so its destructor's removal finds
    // nothing and the loop always ends.
    while (!instances_.IsEmpty()) {
        AModelInstance* instance = instances_.Last();
        instances_.RemoveSwapLast(instances_.Count() - 1);
        delete instance;
    }
    while (!models_.IsEmpty()) {
        AModel* model = models_.Last();
        models_.RemoveSwapLast(models_.Count() - 1);
        delete model;
    }
}

void WModelMng::SyncAll() {
    for (int i = 0; i < instances_.Count(); ++i)
        instances_[i]->SyncTransform();
}
