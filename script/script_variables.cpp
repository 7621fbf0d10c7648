#include "script/script_variables.h"

#include "database/archive.h"

TypedValue ScriptVariables::Find(Atom name) {
    const int own = valueNames_.IndexOf(name);
    if (own >= 0) return values_[own].View();
    const int bound = boundNames_.IndexOf(name);
    if (bound >= 0) return bound_[bound];
    return TypedValue();
}

TypedValue ScriptVariables::FindOrCreate(Atom name, int32_t kind) {
    const int own = valueNames_.IndexOf(name);
    if (own >= 0) return values_[own].View();
    const int bound = boundNames_.IndexOf(name);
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
    return values_[at].View();
}

void ScriptVariables::Remove(Atom name) {
    const int own = valueNames_.IndexOf(name);
    if (own < 0) return;
    values_.RemoveRange(own, 1);
    valueNames_.RemoveRange(own, 1);
    const int saved = savedNames_.IndexOf(name);
    if (saved >= 0) savedNames_.RemoveRange(saved, 1);
}

void ScriptVariables::Bind(Atom name, const TypedValue& view, bool saved) {
    if (view.kind == kTypeInvalid) return;
    const int at = boundNames_.IndexOf(name);
    if (at >= 0) {
        bound_[at] = view;
    } else {
        const int n = bound_.Count();
        bound_.Resize(n + 1);
        bound_[n] = view;
        boundNames_.Resize(n + 1);
        boundNames_[n] = name;
    }
    if (saved) savedNames_.AddUnique(name);
}

void ScriptVariables::MarkSaved(const AtomArray& names, bool on) {
    for (Atom name : names) {
        if (on) {
            savedNames_.AddUnique(name);
        } else {
            const int at = savedNames_.IndexOf(name);
            if (at >= 0) savedNames_.RemoveRange(at, 1);
        }
    }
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
