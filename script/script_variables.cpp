#include "script/script_variables.h"

#include "database/archive.h"

namespace {

uint32_t HashOf(int32_t name) {
    return static_cast<uint32_t>(name) * 2654435761u;
}

}  // namespace

ScriptVariables::Slot* ScriptVariables::Locate(Atom name, bool make) {
    const size_t mask = index_.size() - 1;
    for (size_t at = HashOf(name) & mask;; at = (at + 1) & mask) {
        Slot& slot = index_[at];
        if (slot.name == name.Value()) return &slot;
        if (slot.name != Atom::kNone) continue;
        if (!make) return nullptr;
        slot.name = name.Value();
        ++indexUsed_;
        return &slot;
    }
}

void ScriptVariables::NoteIndexed() {
    indexedOwn_ = valueNames_.Data();
    indexedBound_ = boundNames_.Data();
    indexedOwnCount_ = valueNames_.Count();
    indexedBoundCount_ = boundNames_.Count();
}

uint64_t ScriptVariables::PresenceBit(Atom name) {
    return uint64_t{1} << (HashOf(name) >> 26);
}

bool ScriptVariables::IsKnownAbsent(Atom name) const {
    bool found = false;
    for (const int32_t absent : absent_)
        found |= absent == name.Value();
    return found;
}

void ScriptVariables::ForgetAbsent(Atom name) {
    for (int32_t& absent : absent_) {
        if (absent == name.Value()) absent = Atom::kNone;
    }
}

void ScriptVariables::EnsureIndex() {
    // Unless the lists were handed out, they change only here, and the index
    // follows every change: the check reads nothing but the store itself.
    if (indexed_ &&
        (!handedOut_ ||
         (indexedOwn_ == valueNames_.Data() && indexedBound_ == boundNames_.Data() &&
          indexedOwnCount_ == valueNames_.Count() && indexedBoundCount_ == boundNames_.Count()))) {
        return;
    }
    size_t size = 16;
    while (size < 2 * static_cast<size_t>(valueNames_.Count() + boundNames_.Count() +
                                          savedNames_.Count()) +
                      2)
        size *= 2;
    index_.assign(size, Slot());
    indexUsed_ = 0;
    present_ = 0;
    for (int32_t& name : absent_)
        name = Atom::kNone;
    indexed_ = true;
    // The first of equal names wins: later ones leave their slot as it is.
    for (int i = 0; i < valueNames_.Count(); ++i) {
        if (valueNames_[i] == Atom()) continue;  // -1 marks the empty slots
        Slot* slot = Locate(valueNames_[i], true);
        if (slot->own < 0) slot->own = i;
        present_ |= PresenceBit(valueNames_[i]);
    }
    for (int i = 0; i < boundNames_.Count(); ++i) {
        if (boundNames_[i] == Atom()) continue;
        Slot* slot = Locate(boundNames_[i], true);
        if (slot->bound < 0) slot->bound = i;
        present_ |= PresenceBit(boundNames_[i]);
    }
    for (const Atom name : savedNames_) {
        if (name != Atom()) Locate(name, true)->saved = true;
    }
    NoteIndexed();
}

void ScriptVariables::IndexAppended(Atom name, int32_t at, bool own) {
    ForgetAbsent(name);
    if (!indexed_) return;
    // The index must have been up to date before this one name came.
    const bool current =
        own ? indexedOwnCount_ + 1 == valueNames_.Count() && indexedBound_ == boundNames_.Data() &&
                  indexedBoundCount_ == boundNames_.Count()
            : indexedBoundCount_ + 1 == boundNames_.Count() && indexedOwn_ == valueNames_.Data() &&
                  indexedOwnCount_ == valueNames_.Count();
    if (!current || name == Atom() || 2 * static_cast<size_t>(indexUsed_ + 1) > index_.size()) {
        DropIndex();
        return;
    }
    Slot* slot = Locate(name, true);
    int32_t& first = own ? slot->own : slot->bound;
    if (first < 0) first = at;
    present_ |= PresenceBit(name);
    NoteIndexed();
}

void ScriptVariables::FirstOf(Atom name, int32_t& own, int32_t& bound) {
    if (name == Atom()) {
        // The empty name is not indexed (it marks the index's free slots).
        own = valueNames_.IndexOf(name);
        bound = boundNames_.IndexOf(name);
        return;
    }
    EnsureIndex();
    own = -1;
    bound = -1;
    if ((present_ & PresenceBit(name)) == 0) return;
    if (!handedOut_ && IsKnownAbsent(name)) return;
    const Slot* slot = Locate(name, false);
    if (slot) {
        own = slot->own;
        bound = slot->bound;
    }
    // A slot that only marks a saved name holds no variable either.
    if (!handedOut_ && own < 0 && bound < 0) {
        absent_[absentNext_] = name.Value();
        absentNext_ = (absentNext_ + 1) % kAbsentCount;
    }
}

bool ScriptVariables::IsSaved(Atom name) {
    if (name == Atom()) return savedNames_.IndexOf(name) >= 0;
    EnsureIndex();
    const Slot* slot = Locate(name, false);
    return slot && slot->saved;
}

void ScriptVariables::AddSaved(Atom name) {
    if (IsSaved(name)) return;
    *savedNames_.AppendOne() = name;
    if (name == Atom()) return;
    // IsSaved made the index; the new name is marked in it, or the index is
    // made again when full.
    if (2 * static_cast<size_t>(indexUsed_ + 1) > index_.size()) {
        DropIndex();
        return;
    }
    Locate(name, true)->saved = true;
}

TypedValue ScriptVariables::Find(Atom name) {
    int32_t own = -1, bound = -1;
    FirstOf(name, own, bound);
    if (own >= 0) return values_[own].View();
    if (bound >= 0) return bound_[bound];
    return TypedValue();
}

TypedValue ScriptVariables::FindOrCreate(Atom name, int32_t kind) {
    int32_t own = -1, bound = -1;
    FirstOf(name, own, bound);
    if (own >= 0) return values_[own].View();
    if (bound >= 0 && bound_[bound].kind != kTypeInvalid) return bound_[bound];

    ScriptValue value;
    switch (kind) {
        case kTypeFloat:
            value = ScriptValue::Float(0.0f);
            break;
        case kTypeAtom:
        case kTypeReference:
            value = ScriptValue::FromAtom(Atom());
            break;
        default:
            value = ScriptValue::Integer(0);
            break;
    }
    const int at = values_.Count();
    values_.Resize(at + 1);
    values_[at] = value;
    valueNames_.Resize(at + 1);
    valueNames_[at] = name;
    IndexAppended(name, at, true);
    return values_[at].View();
}

void ScriptVariables::Remove(Atom name) {
    const int own = valueNames_.IndexOf(name);
    if (own < 0) return;
    values_.RemoveRange(own, 1);
    valueNames_.RemoveRange(own, 1);
    DropIndex();  // the later variables moved
    const int saved = savedNames_.IndexOf(name);
    if (saved >= 0) savedNames_.RemoveRange(saved, 1);
}

void ScriptVariables::Bind(Atom name, const TypedValue& view, bool saved) {
    if (view.kind == kTypeInvalid) return;
    // The first bound view of the name is replaced.
    int32_t own = -1, at = -1;
    FirstOf(name, own, at);
    if (at >= 0) {
        bound_[at] = view;
    } else {
        const int n = bound_.Count();
        bound_.Resize(n + 1);
        bound_[n] = view;
        boundNames_.Resize(n + 1);
        boundNames_[n] = name;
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
            if (at >= 0) savedNames_.RemoveRange(at, 1);
            continue;
        }
        EnsureIndex();
        Slot* slot = Locate(name, false);
        if (slot && slot->saved) {
            slot->saved = false;
            unmarked = true;
        }
    }
    if (!unmarked) return;
    int kept = 0;
    for (int i = 0; i < savedNames_.Count(); ++i) {
        const Atom name = savedNames_[i];
        const Slot* slot = name == Atom() ? nullptr : Locate(name, false);
        if (name == Atom() || (slot && slot->saved)) savedNames_[kept++] = name;
    }
    savedNames_.Resize(kept);
}

bool ScriptVariables::Save(Archive& archive) {
    ArchiveRecord outer;
    outer.id = Atom();
    if (!archive.BeginRecord(outer)) return false;
    for (int i = 0; i < savedNames_.Count(); ++i) {
        const Atom name = savedNames_[i];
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
    if (!archive.BeginRecord(outer)) return archive.BytesLeft() == 0;
    ArchiveRecord inner;
    while (archive.BeginRecord(inner)) {
        const TypedValue view = FindOrCreate(inner.id, inner.extra);
        if (view.kind != kTypeInvalid && !ReadConverted(archive, inner.extra, view)) {
            return false;
        }
        if (!archive.EndRecord(inner)) return false;
    }
    if (archive.BytesLeft() > 0) return false;
    return archive.EndRecord(outer);
}
