#include "scene/model_mng.h"

#include <cstdint>
#include <cstring>

#include "foundation/plugin_mng.h"
#include "foundation/symbol.h"
#include "scene/list_removal.h"
#include "scene/model.h"
#include "scene/model_instance.h"
#include "shell/wnode.h"

namespace {

// The registered symbol of the text, null when it was never interned (then nothing
// can be named so).
const Symbol* KnownSymbol(const char* text) {
    return GlobalSymbolTable().Find(text != nullptr ? text : "");
}

// Deletes every entry from the last; each one's destructor takes it off the list, and
// one that does not is taken off here, so the loop always ends.
template <class T>
void DeleteFromLast(PositionedList<T>& list) {
    while (!list.IsEmpty()) {
        const int count = list.Count();
        delete list.Last();
        if (list.Count() == count) list.RemoveSwapLast(count - 1);
    }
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
    const int result = model->Load(fileName);
    Index(model);
    return result == 0 ? model : nullptr;
}

AModel* WModelMng::GetModel(const char* name) {
    if (AModel* found = FindModel(name)) return found;
    auto* model = new AModel(Symbol(name));
    models_.Add(model);
    Index(model);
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
    if (symbol == nullptr || symbol->IsEmpty()) return nullptr;
    const auto found = byName_.find(symbol->Id());
    return found != byName_.end() ? found->second : nullptr;
}

void WModelMng::Index(AModel* model) {
    // Names are unique among the models: a model is made only when none has its name.
    // A model without a name (its file did not open) is never found.
    if (!model->Name().IsEmpty()) byName_.emplace(model->Name().Id(), model);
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
    return instances_.Add(instance);
}

void WModelMng::RemoveInstance(AModelInstance* instance, bool deleteIt) {
    instances_.RemoveSwap(instance);
    if (deleteIt) delete instance;
}

void WModelMng::RemoveModel(AModel* model, bool deleteIt) {
    if (model != nullptr && !model->Name().IsEmpty()) {
        const auto found = byName_.find(model->Name().Id());
        if (found != byName_.end() && found->second == model) byName_.erase(found);
        NumberFreed(model->Name().Text());
    }
    models_.RemoveSwap(model);
    if (deleteIt) delete model;
}

void WModelMng::DeleteAll() {
    DeleteFromLast(instances_);
    DeleteFromLast(models_);
    byName_.clear();
    numbers_.clear();
}

std::string WModelMng::UniqueName(const char* name) {
    const std::string base = name != nullptr ? name : "";
    if (FindModel(base.c_str()) == nullptr) return base;
    NameNumbers& numbers = numbers_[base];
    const auto numbered = [&base](int32_t number) { return base + "#" + std::to_string(number); };
    // The lowest freed number still free is the smallest free one: every other
    // number below `unseen` is taken.
    while (!numbers.freed.empty()) {
        std::string candidate = numbered(*numbers.freed.begin());
        if (FindModel(candidate.c_str()) == nullptr) return candidate;
        numbers.freed.erase(numbers.freed.begin());
    }
    for (;; ++numbers.unseen) {
        std::string candidate = numbered(numbers.unseen);
        if (FindModel(candidate.c_str()) == nullptr) return candidate;
    }
}

void WModelMng::NumberFreed(const char* name) {
    // "<base>#<digits>": the number is free again.
    const char* mark = std::strrchr(name, '#');
    if (mark == nullptr || mark[1] == '\0') return;
    int64_t number = 0;
    for (const char* c = mark + 1; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9' || number > INT32_MAX / 10) return;
        number = number * 10 + (*c - '0');
    }
    // Numbers below 2, and "<name>#02" for 2, are none UniqueName gives.
    if (number < 2 || mark[1] == '0') return;
    const auto found = numbers_.find(std::string(name, mark));
    // A number from `unseen` on is found by trying it.
    if (found != numbers_.end() && number < found->second.unseen)
        found->second.freed.insert(static_cast<int32_t>(number));
}

void WModelMng::SyncAll() {
    for (int i = 0; i < instances_.Count(); ++i)
        instances_[i]->SyncTransform();
}
