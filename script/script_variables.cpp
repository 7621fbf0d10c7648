#include "script/script_variables.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "database/archive.h"
#include "database/field_record_writer.h"
#include "database/typed_value_in_place.h"

namespace {

uint32_t HashOf(int32_t name) {
    return static_cast<uint32_t>(name) * 2654435761u;
}

// The first of the first `count` names equal to the name; -1 when none.
int32_t IndexIn(const AtomArray& names, int32_t count, Atom name) {
    for (int32_t i = 0; i < count; ++i) {
        if (names[i] == name) return i;
    }
    return -1;
}

// The value a new own variable of that kind starts with.
ScriptValue InitialValue(int32_t kind) {
    switch (kind) {
        case kTypeFloat:
            return ScriptValue::Float(0.0f);
        case kTypeAtom:
        case kTypeReference:
            return ScriptValue::FromAtom(Atom());
        default:
            return ScriptValue::Integer(0);
    }
}

// The address a step's word holds.
void* AddressOfWord(uint64_t word) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(word));
}

}  // namespace

// ---------------------------------------------------------------------------
// The index

inline int32_t ScriptVariables::IndexSizeFor(int32_t names) {
    int32_t size = 16;
    while (size < 2 * static_cast<int64_t>(names) + 2)
        size *= 2;
    return size;
}

void ScriptVariables::AllocateIndex(int32_t size) {
    FreeIndex();
    const size_t bytes = static_cast<size_t>(size) * sizeof(Slot);
    index_ = static_cast<Slot*>(block_pool::AllocateBlock(bytes));
    // A free slot is one whose name is Atom::kNone (all bits set); its other
    // fields are written when a name takes it.
    static_assert(Atom::kNone == -1, "free slots are filled with set bits");
    std::memset(static_cast<void*>(index_), 0xff, bytes);
    indexSize_ = size;
    indexUsed_ = 0;
}

void ScriptVariables::FreeIndex() {
    if (IndexShared()) {
        layoutIndex_.Release();
    } else if (index_) {
        block_pool::FreeBlock(index_, static_cast<size_t>(indexSize_) * sizeof(Slot));
    }
    index_ = nullptr;
    indexSize_ = 0;
    indexUsed_ = 0;
}

inline ScriptVariables::Slot* ScriptVariables::Locate(Atom name, bool make) {
    const uint32_t mask = static_cast<uint32_t>(indexSize_) - 1;
    for (uint32_t at = HashOf(name) & mask;; at = (at + 1) & mask) {
        Slot& slot = index_[at];
        if (slot.name == name.Value()) return &slot;
        if (slot.name != Atom::kNone) continue;
        if (!make) return nullptr;
        if (IndexShared()) OwnIndex();
        Slot& free = index_[at];
        free = Slot{name.Value(), -1, -1, false};
        ++indexUsed_;
        return &free;
    }
}

void ScriptVariables::OwnIndex() {
    const size_t bytes = static_cast<size_t>(indexSize_) * sizeof(Slot);
    auto* own = static_cast<Slot*>(block_pool::AllocateBlock(bytes));
    std::memcpy(static_cast<void*>(own), index_, bytes);
    layoutIndex_.Release();
    index_ = own;
}

void ScriptVariables::GrowIndex(int32_t names) {
    const int32_t size = IndexSizeFor(names);
    if (size <= indexSize_) return;
    Slot* const old = index_;
    const int32_t oldSize = indexSize_;
    const int32_t used = indexUsed_;
    // The old slots stay until they are copied: a layout's shared slots are
    // held by this handle, the store's own are freed below.
    const SharedArray<Slot, 16> shared = std::move(layoutIndex_);
    index_ = nullptr;  // AllocateIndex must not free the old slots yet
    AllocateIndex(size);
    // Every name is in the old index once: each goes to the first free slot
    // of its probe sequence, with its fields as they were.
    const uint32_t mask = static_cast<uint32_t>(size) - 1;
    for (int32_t i = 0; i < oldSize; ++i) {
        const Slot& slot = old[i];
        if (slot.name == Atom::kNone) continue;
        uint32_t at = HashOf(slot.name) & mask;
        while (index_[at].name != Atom::kNone)
            at = (at + 1) & mask;
        index_[at] = slot;
    }
    indexUsed_ = used;
    if (old && shared.IsNull()) {
        block_pool::FreeBlock(old, static_cast<size_t>(oldSize) * sizeof(Slot));
    }
}

void ScriptVariables::NoteIndexed() {
    indexedOwn_ = valueNames_.Data();
    indexedBound_ = boundNames_.Data();
    indexedOwnCount_ = valueNames_.Count();
    indexedBoundCount_ = boundNames_.Count();
}

void ScriptVariables::EnsureIndex(int32_t extra) {
    // Unless the lists were handed out, they change only here, and the index
    // follows every change: the check reads nothing but the store itself.
    if (indexed_ &&
        (!handedOut_ ||
         (indexedOwn_ == valueNames_.Data() && indexedBound_ == boundNames_.Data() &&
          indexedOwnCount_ == valueNames_.Count() && indexedBoundCount_ == boundNames_.Count()))) {
        return;
    }
    const int32_t ownCount = OwnCount();
    const int32_t boundCount = BoundCount();
    const int32_t size = IndexSizeFor(ownCount + boundCount + savedNames_.Count() + extra);
    if (size <= indexSize_ && !IndexShared()) {
        std::memset(static_cast<void*>(index_), 0xff,
                    static_cast<size_t>(indexSize_) * sizeof(Slot));
        indexUsed_ = 0;
    } else {
        AllocateIndex(size);
    }
    indexed_ = true;
    // The first of equal names wins: later ones leave their slot as it is.
    for (int32_t i = 0; i < ownCount; ++i) {
        if (valueNames_[i] == Atom()) continue;  // -1 marks the free slots
        Slot* slot = Locate(valueNames_[i], true);
        if (slot->own < 0) slot->own = i;
    }
    for (int32_t i = 0; i < boundCount; ++i) {
        if (boundNames_[i] == Atom()) continue;
        Slot* slot = Locate(boundNames_[i], true);
        if (slot->bound < 0) slot->bound = i;
    }
    for (const Atom name : savedNames_) {
        if (name != Atom()) Locate(name, true)->saved = true;
    }
    NoteIndexed();
}

inline ScriptVariables::Slot* ScriptVariables::LocateForInsert(Atom name) {
    if (!indexed_) EnsureIndex();
    if (2 * (indexUsed_ + 1) > indexSize_) GrowIndex(indexUsed_ + 1);
    return Locate(name, true);
}

void ScriptVariables::IndexAppended(Atom name, int32_t at, bool own) {
    // The empty name is not indexed. Before the lists are handed out only it
    // comes this way, and the index stays as it is.
    if (!handedOut_) return;
    if (!indexed_) return;
    // The index must have been up to date before this one name came.
    const bool current =
        own ? indexedOwnCount_ + 1 == valueNames_.Count() && indexedBound_ == boundNames_.Data() &&
                  indexedBoundCount_ == boundNames_.Count()
            : indexedBoundCount_ + 1 == boundNames_.Count() && indexedOwn_ == valueNames_.Data() &&
                  indexedOwnCount_ == valueNames_.Count();
    if (!current || name == Atom()) {
        DropIndex();
        return;
    }
    if (2 * (indexUsed_ + 1) > indexSize_) GrowIndex(indexUsed_ + 1);
    Slot* slot = Writable(Locate(name, true));
    int32_t& first = own ? slot->own : slot->bound;
    if (first < 0) first = at;
    NoteIndexed();
}

inline void ScriptVariables::FirstOf(Atom name, int32_t& own, int32_t& bound) {
    if (name == Atom()) {
        // The empty name is not indexed (it marks the index's free slots).
        own = IndexIn(valueNames_, OwnCount(), name);
        bound = IndexIn(boundNames_, BoundCount(), name);
        return;
    }
    EnsureIndex();
    // A slot that only marks a saved name holds no variable: -1 for both.
    const Slot* slot = Locate(name, false);
    own = slot ? slot->own : -1;
    bound = slot ? slot->bound : -1;
}

bool ScriptVariables::IsSaved(Atom name) {
    if (name == Atom()) return savedNames_.IndexOf(name) >= 0;
    EnsureIndex();
    const Slot* slot = Locate(name, false);
    return slot && slot->saved;
}

void ScriptVariables::AddSaved(Atom name) {
    if (IsSaved(name)) return;
    savedNames_.MakeUnique();  // the names may be a layout's (ApplyLayout)
    *savedNames_.AppendOne() = name;
    if (name == Atom()) return;
    // IsSaved made the index; the new name is marked in it.
    if (2 * (indexUsed_ + 1) > indexSize_) GrowIndex(indexUsed_ + 1);
    Writable(Locate(name, true))->saved = true;
}

// ---------------------------------------------------------------------------
// The lists

namespace {

// The room an array pair grows to from `room` slots for at least `need`: the
// first storage exactly (a reserve, or a single variable), then doubling, in
// whole granules of both arrays (8 and 16 elements) so that none is wasted.
int32_t GrownRoom(int32_t room, int32_t need) {
    if (room == 0) return need;
    return (std::max(need, 2 * room) + 15) & ~15;
}

}  // namespace

void ScriptVariables::GrowOwn(int32_t room) {
    const int32_t grown = GrownRoom(ownRoom_, room);
    values_.Resize(grown);
    valueNames_.MakeUnique();  // the names may be a layout's (ApplyLayout)
    valueNames_.Resize(grown);
    ownRoom_ = grown;
}

void ScriptVariables::GrowBound(int32_t room) {
    const int32_t grown = GrownRoom(boundRoom_, room);
    bound_.Resize(grown);
    boundNames_.MakeUnique();  // the names may be a layout's (ApplyLayout)
    boundNames_.Resize(grown);
    boundRoom_ = grown;
}

int32_t ScriptVariables::AppendOwn(Atom name, const ScriptValue& value) {
    if (!handedOut_) return AppendSpareOwn(name, value);
    const int32_t at = values_.Count();
    values_.Resize(at + 1);
    values_[at] = value;
    valueNames_.Resize(at + 1);
    valueNames_[at] = name;
    return at;
}

inline int32_t ScriptVariables::AppendSpareOwn(Atom name, const ScriptValue& value) {
    const int32_t at = ownCount_;
    if (at == ownRoom_) GrowOwn(at + 1);
    values_[at] = value;
    valueNames_[at] = name;
    ownCount_ = at + 1;
    return at;
}

int32_t ScriptVariables::AppendBound(Atom name, const TypedValue& view) {
    if (!handedOut_) return AppendSpareBound(name, view);
    const int32_t at = bound_.Count();
    bound_.Resize(at + 1);
    bound_[at] = view;
    boundNames_.Resize(at + 1);
    boundNames_[at] = name;
    return at;
}

inline int32_t ScriptVariables::AppendSpareBound(Atom name, const TypedValue& view) {
    const int32_t at = boundCount_;
    if (at == boundRoom_) GrowBound(at + 1);
    bound_[at] = view;
    boundNames_[at] = name;
    boundCount_ = at + 1;
    return at;
}

void ScriptVariables::HandOut() {
    if (!handedOut_) {
        // The caller may change the name lists: they become the store's own
        // when they are a layout's (ApplyLayout).
        valueNames_.MakeUnique();
        boundNames_.MakeUnique();
        // The spare slots go: the caller sees exactly the variables there are.
        if (ownRoom_ != ownCount_) {
            values_.Resize(ownCount_);
            valueNames_.Resize(ownCount_);
        }
        if (boundRoom_ != boundCount_) {
            bound_.Resize(boundCount_);
            boundNames_.Resize(boundCount_);
        }
        ownRoom_ = ownCount_;
        boundRoom_ = boundCount_;
        handedOut_ = true;
    }
    DropIndex();
}

void ScriptVariables::Reserve(int32_t own, int32_t bound) {
    if (handedOut_) return;
    own = std::max(own, 0);
    bound = std::max(bound, 0);
    if (ownCount_ + own > ownRoom_) GrowOwn(ownCount_ + own);
    if (boundCount_ + bound > boundRoom_) GrowBound(boundCount_ + bound);
    if (!indexed_) {
        EnsureIndex(own + bound);
    } else if (2 * (indexUsed_ + own + bound) + 2 > indexSize_) {
        GrowIndex(indexUsed_ + own + bound);
    }
}

// ---------------------------------------------------------------------------
// Batches

// What a sequence of steps makes of a fresh store: the names of the own
// variables and the bound views, the own variables' first values, the saved
// names and the index of all of them, and what each step writes. Every fresh
// store given the same sequence (names, operations and kinds) ends up with
// the same names and index; only the views and the values differ.
struct ScriptVariables::Layout {
    // What a step does to an own variable of a store that took the layout:
    // store its integer, float or atom into an own variable of the value's
    // type (what the view's assignment does), or assign its value to an own
    // variable of another type.
    enum Action : int32_t { kStoreInteger, kStoreFloat, kStoreAtom, kAssignOwn };
    struct Write {
        Action action;
        // The own variable.
        int32_t at;
        // The step whose word is the value, and the value's type.
        int32_t step;
        int32_t type;
    };
    // A view as the step that binds it last: a bound view's kind and the
    // step whose word is its address.
    struct View {
        int32_t step;
        int32_t kind;
    };
    // A value assigned through a bound view: the view as it is bound at that
    // step, and the step whose word is the value.
    struct Assign {
        View view;
        int32_t step;
        int32_t type;
    };

    // The sequence: each step's Key().
    std::vector<uint64_t> key;
    // Each bound view in order: the step that binds it last. Binding writes
    // no memory, so only the last bind of a view counts.
    std::vector<View> views;
    // What the steps write to the own variables, in the steps' order.
    std::vector<Write> ownWrites;
    // What the steps assign through bound views, in the steps' order.
    std::vector<Assign> assigns;
    std::vector<Atom> ownNames;
    std::vector<ScriptValue> ownValues;
    std::vector<Atom> boundNames;
    // The same names as the arrays every store that takes the layout shares
    // until it changes them (each change of a store's name arrays makes them
    // its own first: GrowOwn, GrowBound, Remove, HandOut).
    AtomArray sharedOwnNames;
    AtomArray sharedBoundNames;
    // The saved names and the index, shared the same way (AddSaved, Remove
    // and MarkSaved make the names the store's own first; every write to the
    // index makes the index its own first: Writable, Locate, GrowIndex,
    // EnsureIndex).
    AtomArray savedNames;
    SharedArray<Slot, 16> index;
    int32_t indexUsed = 0;

    static Action StoreOf(int32_t type) {
        return type == kTypeAtom ? kStoreAtom : type == kTypeFloat ? kStoreFloat : kStoreInteger;
    }
    bool Matches(const uint64_t* keys, int32_t count) const {
        if (static_cast<size_t>(count) != key.size()) return false;
        return std::memcmp(keys, key.data(), key.size() * sizeof(uint64_t)) == 0;
    }
    // The layout of the steps' keys; null when a step is not one a layout
    // takes: the empty name (not indexed), or a value of another type than
    // INTEGER, FLOAT or ATOM.
    static std::unique_ptr<Layout> Make(const uint64_t* keys, int32_t count);
};

std::unique_ptr<ScriptVariables::Layout> ScriptVariables::Layout::Make(const uint64_t* keys,
                                                                       int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (ScriptVariableStep::NameOfKey(keys[i]) == Atom()) return nullptr;
        const int32_t kind = ScriptVariableStep::KindOfKey(keys[i]);
        if (ScriptVariableStep::OpOfKey(keys[i]) == ScriptVariableStep::kSet &&
            kind != kTypeInteger && kind != kTypeFloat && kind != kTypeAtom) {
            return nullptr;
        }
    }
    auto layout = std::make_unique<Layout>();
    // The calls' rules on a fresh store, where each name is at most once
    // among the own variables and once among the bound views: a bind
    // replaces the name's view or appends one; a set finds the own variable,
    // else the bound view, else appends an own variable of the value's kind.
    struct Where {
        int32_t own = -1;
        int32_t bound = -1;
        bool saved = false;
    };
    std::unordered_map<int32_t, Where> where;
    std::vector<Atom> savedNames;
    for (int32_t i = 0; i < count; ++i) {
        const uint64_t key = keys[i];
        const Atom name = ScriptVariableStep::NameOfKey(key);
        const ScriptVariableStep::Op op = ScriptVariableStep::OpOfKey(key);
        const int32_t kind = ScriptVariableStep::KindOfKey(key);
        layout->key.push_back(key);
        Where& at = where[name.Value()];
        if (op != ScriptVariableStep::kSet) {
            // A view of kind 0 binds nothing.
            if (kind == kTypeInvalid) continue;
            if (at.bound < 0) {
                at.bound = static_cast<int32_t>(layout->boundNames.size());
                layout->boundNames.push_back(name);
                layout->views.push_back({i, kind});
            } else {
                layout->views[static_cast<size_t>(at.bound)] = {i, kind};
            }
            if (op == ScriptVariableStep::kBindSaved && !at.saved) {
                at.saved = true;
                savedNames.push_back(name);
            }
        } else if (at.own >= 0) {
            const bool same = layout->ownValues[static_cast<size_t>(at.own)].type == kind;
            layout->ownWrites.push_back({same ? StoreOf(kind) : kAssignOwn, at.own, i, kind});
        } else if (at.bound >= 0) {
            layout->assigns.push_back({layout->views[static_cast<size_t>(at.bound)], i, kind});
        } else {
            at.own = static_cast<int32_t>(layout->ownNames.size());
            layout->ownNames.push_back(name);
            layout->ownValues.push_back(InitialValue(kind));
            layout->ownWrites.push_back({StoreOf(kind), at.own, i, kind});
        }
    }
    // The index as a store holding these names makes it.
    ScriptVariables store;
    const auto own = static_cast<int32_t>(layout->ownNames.size());
    const auto bound = static_cast<int32_t>(layout->boundNames.size());
    if (own > 0) store.GrowOwn(own);
    if (bound > 0) store.GrowBound(bound);
    for (int32_t i = 0; i < own; ++i) {
        store.valueNames_[i] = layout->ownNames[static_cast<size_t>(i)];
        store.values_[i] = layout->ownValues[static_cast<size_t>(i)];
    }
    for (int32_t i = 0; i < bound; ++i)
        store.boundNames_[i] = layout->boundNames[static_cast<size_t>(i)];
    store.ownCount_ = own;
    store.boundCount_ = bound;
    if (!savedNames.empty()) {
        layout->savedNames = AtomArray(static_cast<int32_t>(savedNames.size()));
        std::copy(savedNames.begin(), savedNames.end(), layout->savedNames.begin());
    }
    store.savedNames_ = layout->savedNames;
    store.EnsureIndex();
    layout->index = SharedArray<Slot, 16>(store.indexSize_);
    std::memcpy(static_cast<void*>(layout->index.Data()), store.index_,
                static_cast<size_t>(store.indexSize_) * sizeof(Slot));
    if (own > 0) {
        layout->sharedOwnNames = AtomArray(own);
        for (int32_t i = 0; i < own; ++i)
            layout->sharedOwnNames[i] = layout->ownNames[static_cast<size_t>(i)];
    }
    if (bound > 0) {
        layout->sharedBoundNames = AtomArray(bound);
        for (int32_t i = 0; i < bound; ++i)
            layout->sharedBoundNames[i] = layout->boundNames[static_cast<size_t>(i)];
    }
    layout->indexUsed = store.indexUsed_;
    return layout;
}

inline bool ScriptVariables::IsFresh() const {
    return !handedOut_ && !indexed_ && index_ == nullptr && ownRoom_ == 0 && boundRoom_ == 0 &&
           savedNames_.Count() == 0;
}

namespace {

// The value stored through the view: as it is into a view of its own kind
// (`own`, the view's member of that kind), else through conversion.
template <typename T>
void AssignThrough(const TypedValue& view, T* own, T value, TypedValue (*bind)(T*)) {
    if (own) {
        *own = value;
        return;
    }
    view.Assign(bind(&value));
}

}  // namespace

void ScriptVariables::AssignValue(const TypedValue& view, const ScriptValue& value) {
    switch (value.type) {
        case kTypeInteger:
            AssignThrough(view, view.AsInteger(), value.integer, &TypedValue::BindInteger);
            return;
        case kTypeFloat:
            AssignThrough(view, view.AsFloat(), value.real, &TypedValue::BindFloat);
            return;
        case kTypeAtom:
            AssignThrough(view, view.AsAtom(), value.atom, &TypedValue::BindAtom);
            return;
        default:
            return;
    }
}

ScriptVariableStep ScriptVariableStep::FromWord(uint64_t key, uint64_t word) {
    ScriptVariableStep step;
    step.name = NameOfKey(key);
    step.op = OpOfKey(key);
    const int32_t kind = KindOfKey(key);
    if (step.op == kSet) {
        step.value = ValueOfWord(kind, word);
    } else {
        step.view = TypedValue(kind, AddressOfWord(word));
    }
    return step;
}

ScriptValue ScriptVariableStep::ValueOfWord(int32_t type, uint64_t word) {
    const auto bits = static_cast<uint32_t>(word);
    switch (type) {
        case kTypeFloat: {
            float real;
            std::memcpy(&real, &bits, sizeof(real));
            return ScriptValue::Float(real);
        }
        case kTypeAtom:
            return ScriptValue::FromAtom(Atom(static_cast<int32_t>(bits)));
        default:
            return ScriptValue::Integer(static_cast<int32_t>(bits));
    }
}

void ScriptVariables::ApplyStep(const ScriptVariableStep& step) {
    if (step.op == ScriptVariableStep::kSet) {
        AssignValue(FindOrCreate(step.name, step.value.type), step.value);
    } else {
        Bind(step.name, step.view, step.op == ScriptVariableStep::kBindSaved);
    }
}

const ScriptVariables::Layout* ScriptVariables::FindLayout(const uint64_t* keys, int32_t count) {
    // The layouts of the few sequences world objects give (one per class and
    // shape), the one used last tried first. LoadSlot/50000: 24 % faster with
    // them, SaveSlot/50000: 19 %.
    static std::vector<std::unique_ptr<Layout>> layouts;
    static size_t last = 0;
    constexpr size_t kMostLayouts = 16;
    if (last < layouts.size() && layouts[last]->Matches(keys, count)) return layouts[last].get();
    for (size_t i = 0; i < layouts.size(); ++i) {
        if (layouts[i]->Matches(keys, count)) {
            last = i;
            return layouts[i].get();
        }
    }
    std::unique_ptr<Layout> made = Layout::Make(keys, count);
    if (!made) return nullptr;
    if (layouts.size() < kMostLayouts) {
        last = layouts.size();
        layouts.push_back(std::move(made));
    } else {
        last = (last + 1) % kMostLayouts;
        layouts[last] = std::move(made);
    }
    return layouts[last].get();
}

void ScriptVariables::Apply(const uint64_t* keys, const uint64_t* words, int32_t count) {
    if (count <= 0) return;
    if (IsFresh()) {
        if (const Layout* layout = FindLayout(keys, count)) {
            ApplyLayout(*layout, words);
            return;
        }
    }
    for (int32_t i = 0; i < count; ++i)
        ApplyStep(ScriptVariableStep::FromWord(keys[i], words[i]));
}

void ScriptVariables::ApplyLayout(const Layout& layout, const uint64_t* words) {
    const auto own = static_cast<int32_t>(layout.ownNames.size());
    const auto bound = static_cast<int32_t>(layout.boundNames.size());
    if (own > 0) {
        values_.ResetSizeForOverwrite(own);
        std::memcpy(static_cast<void*>(values_.Data()), layout.ownValues.data(),
                    static_cast<size_t>(own) * sizeof(ScriptValue));
    }
    // The name arrays, the saved names and the index are the layout's,
    // shared until the store changes them.
    valueNames_ = layout.sharedOwnNames;
    boundNames_ = layout.sharedBoundNames;
    if (!layout.savedNames.IsNull()) savedNames_ = layout.savedNames;
    // Every view is written by its step below.
    if (bound > 0) bound_.ResetSizeForOverwrite(bound);
    ownCount_ = ownRoom_ = own;
    boundCount_ = boundRoom_ = bound;
    layoutIndex_ = layout.index;
    index_ = layoutIndex_.Data();
    indexSize_ = layout.index.Count();
    indexUsed_ = layout.indexUsed;
    indexed_ = true;
    NoteIndexed();
    // The views, then the own variables' values and the values assigned
    // through views, each in the steps' order: a set through a bound view
    // writes through the view bound at that point, and no view points into
    // the store's own fresh values.
    TypedValue* views = bound_.Data();
    for (const Layout::View& view : layout.views)
        *views++ = TypedValue(view.kind, AddressOfWord(words[view.step]));
    ScriptValue* values = values_.Data();
    for (const Layout::Write& write : layout.ownWrites) {
        const uint64_t word = words[write.step];
        switch (write.action) {
            case Layout::kStoreInteger:
            case Layout::kStoreFloat: {
                // The number's 32 bits, whichever member of the union.
                const auto bits = static_cast<uint32_t>(word);
                std::memcpy(&values[write.at].integer, &bits, sizeof(bits));
                break;
            }
            case Layout::kStoreAtom:
                values[write.at].atom = Atom(static_cast<int32_t>(word));
                break;
            case Layout::kAssignOwn:
                AssignValue(values[write.at].View(),
                            ScriptVariableStep::ValueOfWord(write.type, word));
                break;
        }
    }
    for (const Layout::Assign& assign : layout.assigns) {
        AssignValue(TypedValue(assign.view.kind, AddressOfWord(words[assign.view.step])),
                    ScriptVariableStep::ValueOfWord(assign.type, words[assign.step]));
    }
}

// ---------------------------------------------------------------------------
// Lookups

TypedValue ScriptVariables::Find(Atom name) {
    int32_t own = -1, bound = -1;
    FirstOf(name, own, bound);
    if (own >= 0) return values_[own].View();
    if (bound >= 0) return bound_[bound];
    return TypedValue();
}

inline bool ScriptVariables::InsertReady(Atom name) const {
    return indexed_ && !handedOut_ && name != Atom() && 2 * (indexUsed_ + 1) <= indexSize_;
}

TypedValue ScriptVariables::FindOrCreate(Atom name, int32_t kind) {
    // The common case (an index with room, a spare own slot) takes no call
    // but for the new value's view.
    if (!InsertReady(name) || ownCount_ == ownRoom_) return FindOrCreateGrowing(name, kind);
    // Own and bound names are each unique here (the index is the only way a
    // variable is appended), so the slot holds the first of each.
    Slot* slot = Locate(name, true);
    if (slot->own >= 0) return values_[slot->own].View();
    if (slot->bound >= 0 && bound_[slot->bound].kind != kTypeInvalid) return bound_[slot->bound];
    const int32_t at = AppendSpareOwn(name, InitialValue(kind));
    Writable(slot)->own = at;
    return values_[at].View();
}

TypedValue ScriptVariables::FindOrCreateGrowing(Atom name, int32_t kind) {
    if (handedOut_ || name == Atom()) return FindOrCreateChecked(name, kind);
    Slot* slot = LocateForInsert(name);
    if (slot->own >= 0) return values_[slot->own].View();
    if (slot->bound >= 0 && bound_[slot->bound].kind != kTypeInvalid) return bound_[slot->bound];
    const int32_t at = AppendSpareOwn(name, InitialValue(kind));
    Writable(slot)->own = at;
    return values_[at].View();
}

TypedValue ScriptVariables::FindOrCreateChecked(Atom name, int32_t kind) {
    int32_t own = -1, bound = -1;
    FirstOf(name, own, bound);
    if (own >= 0) return values_[own].View();
    if (bound >= 0 && bound_[bound].kind != kTypeInvalid) return bound_[bound];
    const int32_t at = AppendOwn(name, InitialValue(kind));
    IndexAppended(name, at, true);
    return values_[at].View();
}

void ScriptVariables::Remove(Atom name) {
    const int32_t count = OwnCount();
    const int32_t own = IndexIn(valueNames_, count, name);
    if (own < 0) return;
    if (handedOut_) {
        values_.RemoveRange(own, 1);
        valueNames_.RemoveRange(own, 1);
    } else {
        // The later variables move down; the freed slot is spare again.
        valueNames_.MakeUnique();  // the names may be a layout's (ApplyLayout)
        for (int32_t i = own + 1; i < count; ++i) {
            values_[i - 1] = values_[i];
            valueNames_[i - 1] = valueNames_[i];
        }
        values_[count - 1] = ScriptValue();
        valueNames_[count - 1] = Atom();
        ownCount_ = count - 1;
    }
    DropIndex();  // the later variables moved
    const int saved = savedNames_.IndexOf(name);
    if (saved >= 0) {
        savedNames_.MakeUnique();  // the names may be a layout's (ApplyLayout)
        savedNames_.RemoveRange(saved, 1);
    }
}

inline void ScriptVariables::BindReady(Atom name, const TypedValue& view) {
    // The first bound view of the name is replaced (bound names are unique
    // here, see FindOrCreate).
    Slot* slot = Locate(name, true);
    if (slot->bound >= 0) {
        bound_[slot->bound] = view;
        return;
    }
    const int32_t at = AppendSpareBound(name, view);
    Writable(slot)->bound = at;
}

void ScriptVariables::Bind(Atom name, const TypedValue& view, bool saved) {
    if (view.kind == kTypeInvalid) return;
    // The common case (a name not saved, an index with room, a spare bound
    // slot) takes no call.
    if (saved || !InsertReady(name) || boundCount_ == boundRoom_) {
        BindGrowing(name, view, saved);
        return;
    }
    BindReady(name, view);
}

void ScriptVariables::BindAll(const ScriptVariableRow* rows, int32_t count) {
    if (handedOut_) {
        for (int32_t i = 0; i < count; ++i)
            Bind(rows[i].name, rows[i].view, false);
        return;
    }
    if (count <= 0) return;
    // Room for every row first; then no row needs more.
    if (!indexed_) EnsureIndex(count);
    if (2 * (indexUsed_ + count) + 2 > indexSize_) GrowIndex(indexUsed_ + count);
    if (boundCount_ + count > boundRoom_) GrowBound(boundCount_ + count);
    for (int32_t i = 0; i < count; ++i) {
        const ScriptVariableRow& row = rows[i];
        if (row.view.kind == kTypeInvalid) continue;
        if (row.name == Atom()) {
            BindChecked(row.name, row.view, false);
            continue;
        }
        BindReady(row.name, row.view);
    }
}

void ScriptVariables::BindGrowing(Atom name, const TypedValue& view, bool saved) {
    if (handedOut_ || name == Atom()) {
        BindChecked(name, view, saved);
        return;
    }
    Slot* slot = LocateForInsert(name);
    if (slot->bound >= 0) {
        bound_[slot->bound] = view;
    } else {
        const int32_t at = AppendSpareBound(name, view);
        slot = Writable(slot);
        slot->bound = at;
    }
    if (saved && !slot->saved) {
        Writable(slot)->saved = true;
        savedNames_.MakeUnique();  // the names may be a layout's (ApplyLayout)
        *savedNames_.AppendOne() = name;
    }
}

void ScriptVariables::BindChecked(Atom name, const TypedValue& view, bool saved) {
    int32_t own = -1, at = -1;
    FirstOf(name, own, at);
    if (at >= 0) {
        bound_[at] = view;
    } else {
        const int32_t n = AppendBound(name, view);
        IndexAppended(name, n, false);
    }
    if (saved) AddSaved(name);
}

void ScriptVariables::MarkSaved(const AtomArray& names, bool on) {
    if (on) {
        for (Atom name : names)
            AddSaved(name);
        return;
    }
    // The names' marks are cleared first, then the saved names are kept in
    // order without the unmarked ones, in one pass.
    bool unmarked = false;
    for (Atom name : names) {
        if (name == Atom()) {  // not indexed
            const int at = savedNames_.IndexOf(name);
            if (at >= 0) {
                savedNames_.MakeUnique();  // the names may be a layout's (ApplyLayout)
                savedNames_.RemoveRange(at, 1);
            }
            continue;
        }
        EnsureIndex();
        Slot* slot = Locate(name, false);
        if (slot && slot->saved) {
            Writable(slot)->saved = false;
            unmarked = true;
        }
    }
    if (!unmarked) return;
    savedNames_.MakeUnique();  // the names may be a layout's (ApplyLayout)
    int kept = 0;
    for (int i = 0; i < savedNames_.Count(); ++i) {
        const Atom name = savedNames_[i];
        const Slot* slot = name == Atom() ? nullptr : Locate(name, false);
        if (name == Atom() || (slot && slot->saved)) savedNames_[kept++] = name;
    }
    savedNames_.Resize(kept);
}

bool ScriptVariables::Save(Archive& archive) {
    // A reading archive has no body to write to: the records are walked as
    // they always were (a reading archive reads them).
    if (!archive.IsWriting()) return SaveRecords(archive);
    ArchiveRecord outer;
    outer.id = Atom();
    if (!archive.BeginRecord(outer)) return false;
    // Each saved variable's record put straight into the body.
    FieldRecordWriter writer(archive);
    for (const Atom name : savedNames_) {
        const TypedValue view = SavedView(name);
        if (view.kind == kTypeInvalid || !view.address) continue;
        if (!writer.WriteOne(name, view.kind, view.address)) return false;
    }
    writer.Close();
    return archive.EndRecord(outer);
}

TypedValue ScriptVariables::SavedView(Atom name) {
    // Find without its shortcuts for missing names: a saved name has a slot
    // of its own in the index (the empty name is not indexed).
    if (name == Atom()) return Find(name);
    // (An index that is there and not checked against the lists is current.)
    if (!indexed_ || handedOut_) EnsureIndex();
    const Slot* slot = Locate(name, false);
    if (slot == nullptr) return TypedValue();
    if (slot->own >= 0) return values_[slot->own].View();
    if (slot->bound >= 0) return bound_[slot->bound];
    return TypedValue();
}

bool ScriptVariables::SaveRecords(Archive& archive) {
    ArchiveRecord outer;
    outer.id = Atom();
    if (!archive.BeginRecord(outer)) return false;
    for (const Atom name : savedNames_) {
        const TypedValue view = Find(name);
        if (view.kind == kTypeInvalid || !view.address) continue;
        ArchiveRecord inner;
        inner.id = name;
        inner.extra = view.kind;
        if (!archive.BeginRecord(inner)) return false;
        if (!view.Write(archive)) return false;
        if (!archive.EndRecord(inner)) return false;
    }
    return archive.EndRecord(outer);
}

namespace {

// Reads a value stored in the form of kind `stored` and assigns it, converted,
// to the variable's view. A variable of another kind than the stored one (a
// REFERENCE saved from a bound member comes back as an ATOM variable) must not
// read the stored bytes in its own form.
bool ReadConverted(Archive& archive, int32_t stored, const TypedValue& view) {
    if (stored == view.kind) return view.Read(archive);
    int32_t integer = 0;
    float real = 0.0f;
    Atom atom;
    DbObject* record = nullptr;
    IntArray integers;
    FloatArray reals;
    AtomArray atoms;
    RecordArray records;
    TypedValue temp;
    switch (stored) {
        case kTypeInteger:
            temp = TypedValue::BindInteger(&integer);
            break;
        case kTypeFloat:
            temp = TypedValue::BindFloat(&real);
            break;
        case kTypeAtom:
            temp = TypedValue::BindAtom(&atom);
            break;
        case kTypeReference:
            temp = TypedValue::BindReference(&record);
            break;
        case kTypeIntegers:
            temp = TypedValue::BindIntegers(&integers);
            break;
        case kTypeFloats:
            temp = TypedValue::BindFloats(&reals);
            break;
        case kTypeAtoms:
            temp = TypedValue::BindAtoms(&atoms);
            break;
        case kTypeReferences:
            temp = TypedValue::BindReferences(&records);
            break;
        default:
            return false;
    }
    if (!temp.Read(archive)) return false;
    if (stored == kTypeReference && view.kind == kTypeAtom) {
        // A record held by a script variable is its printed name.
        *view.AsAtom() = ScriptValue::FromRecord(record).atom;
        return true;
    }
    view.Assign(temp);
    return true;
}

}  // namespace

bool ScriptVariables::Load(Archive& archive) {
    // A slot written without the variables' record ends where it would
    // begin; any other bytes there that do not make a record are damage.
    ArchiveRecord outer;
    if (!archive.BeginReadRecord(outer)) return archive.BytesLeft() == 0;
    ArchiveRecord inner;
    // Each record creates or finds its variable; a value of the variable's
    // own kind that its record holds whole is taken in place, any other is
    // read (and converted) through the archive.
    TypedValue view;
    const auto take = [&](const ArchiveRecord& record, const uint8_t* contents, int32_t size) {
        view = FindOrCreate(record.id, record.extra);
        if (view.kind == kTypeInvalid) return true;
        return record.extra == view.kind && TakeValueInPlace(view, contents, size, archive);
    };
    const auto read = [&](ArchiveRecord& record) {
        return ReadConverted(archive, record.extra, view);
    };
    if (!archive.ReadRecordsInPlace(inner, take, read)) return false;
    if (archive.BytesLeft() > 0) return false;
    return archive.EndReadRecord(outer);
}
