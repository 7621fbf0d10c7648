// The OBJECT command family: the host's default list read as object names,
// copied to and from record properties, filtered, turned into new records,
// and handed to the Contacts, Invoke, Craft and Queue families.

#include "script/script_object.h"

#include <unordered_set>

#include "database/db_character.h"
#include "database/db_ops.h"
#include "database/record_body.h"
#include "database/record_names.h"
#include "script/script_craft.h"
#include "script/script_host.h"

ObjectCommandServices& GetObjectCommandServices() {
    static ObjectCommandServices services;
    return services;
}

DbObject* ScriptValueToRecord(const ScriptValue& item, DbObject* base) {
    if (item.type != kTypeAtom || !item.atom.IsValid()) return nullptr;
    // A relative path starts at the base record; without one, and for any
    // other path, at the database root.
    const char* text = item.atom.Text();
    return ResolveRecordPath(text[0] == '@' ? base : nullptr, ParseRecordPath(text));
}

namespace {

// The records, filtered by the kinds: a leading "-" keeps those of none of
// the remaining kinds, else those of any; no kinds (or "-" alone) keep all.
RecordArray FilterByKinds(const RecordArray& records, const AtomArray& kinds) {
    if (kinds.Count() == 0) return records;
    if (kinds[0] == AtomOf<"-">()) {
        AtomArray rest(kinds.Count() - 1);
        for (int32_t i = 1; i < kinds.Count(); ++i)
            rest[i - 1] = kinds[i];
        return FilterRecordsNotOfKind(records, rest);
    }
    return FilterRecordsByKind(records, kinds);
}

ScriptValueList RecordNames(const RecordArray& records) {
    ScriptValueList names;
    for (DbObject* record : records) {
        if (record) *names.AppendOne() = ScriptValue::FromRecord(record);
    }
    return names;
}

AtomArray AtomsOf(const TypedValueArray& arguments, int32_t start) {
    AtomArray atoms;
    for (int32_t i = start; i < arguments.Count(); ++i)
        *atoms.AppendOne() = arguments[i].ToAtom();
    return atoms;
}

// The record the variable "$" names, from the own record.
DbObject* DollarRecord(ScriptHost& host, DbObject* own) {
    return ScriptValueToRecord(ScriptValue::FromAtom(host.GetVarAtom(AtomOf<"$">())), own);
}

// Each item's view converted to the array's element.
template <typename Array, typename Element>
Array ConvertEach(ScriptValueList& items, Element (TypedValue::*convert)() const) {
    Array values(items.Count());
    for (int32_t i = 0; i < items.Count(); ++i)
        values[i] = (items[i].View().*convert)();
    return values;
}

// Each element of the array as a value at the end of the list.
template <typename Array, typename Element>
void AppendEach(ScriptValueList& list, const Array& values, ScriptValue (*make)(Element)) {
    for (Element value : values)
        *list.AppendOne() = make(value);
}

void UploadToProperty(const TypedValue& view, const ScriptValueList& list, DbObject* own) {
    if (!view.IsValid()) return;
    if (list.Count() == 0) {
        view.Reset();
        return;
    }
    ScriptValueList items = CopyScriptValueList(list);
    const int32_t count = items.Count();
    switch (view.kind) {
        case kTypeInteger:
        case kTypeFloat:
        case kTypeAtom:
            view.Assign(items[0].View());
            break;
        case kTypeReference:
            *view.AsReference() = ScriptValueToRecord(items[0], own);
            break;
        case kTypeIntegers:
            *view.AsIntegers() = ConvertEach<IntArray>(items, &TypedValue::ToInt);
            break;
        case kTypeFloats:
            *view.AsFloats() = ConvertEach<FloatArray>(items, &TypedValue::ToFloat);
            break;
        case kTypeAtoms:
            *view.AsAtoms() = ConvertEach<AtomArray>(items, &TypedValue::ToAtom);
            break;
        case kTypeReferences: {
            // Duplicates are dropped through a set, so a long list costs
            // linear time.
            RecordArray records;
            std::unordered_set<DbObject*> seen;
            seen.reserve(static_cast<size_t>(count));
            for (int32_t i = 0; i < count; ++i) {
                DbObject* record = ScriptValueToRecord(items[i], own);
                if (record && seen.insert(record).second) *records.AppendOne() = record;
            }
            *view.AsReferences() = records;
            break;
        }
        default:
            break;
    }
}

ScriptValueList DownloadProperty(DbObject* target, Atom name, const AtomArray& kinds) {
    ScriptValueList list;
    if (!target) return list;
    TypedValue view = GetProperty(target, name);
    RecordArray equipment;
    if (!view.IsValid() && name == AtomOf<"Equipment">() &&
        ObjectPtr(target).IsFamily(AtomOf<"character">())) {
        equipment = GetObjectCommandServices().equippedItems(static_cast<DbCharacter*>(target));
        view = TypedValue::BindReferences(&equipment);
    }
    if (!view.IsValid()) return list;
    switch (view.kind) {
        case kTypeInteger:
        case kTypeFloat:
        case kTypeAtom:
            *list.AppendOne() = ScriptValue::FromView(view);
            break;
        case kTypeIntegers:
            AppendEach(list, *view.AsIntegers(), &ScriptValue::Integer);
            break;
        case kTypeFloats:
            AppendEach(list, *view.AsFloats(), &ScriptValue::Float);
            break;
        case kTypeAtoms:
            AppendEach(list, *view.AsAtoms(), &ScriptValue::FromAtom);
            break;
        case kTypeReference: {
            RecordArray one(1);
            one[0] = *view.AsReference();
            list = RecordNames(FilterByKinds(one, kinds));
            break;
        }
        case kTypeReferences:
            list = RecordNames(FilterByKinds(*view.AsReferences(), kinds));
            break;
        default:
            break;
    }
    return list;
}

// Upload and Download: the target record (the own, or with "$" the one it
// names) and the index of the property name among the arguments; false when
// the command has nothing to work on.
bool PropertyTarget(const TypedValueArray& arguments, ScriptHost& host, DbObject*& target,
                    int32_t& nameAt) {
    if (arguments.Count() == 0) return false;
    DbObject* own = host.GetRecord();
    target = own;
    nameAt = 0;
    if (arguments[0].ToAtom() == AtomOf<"$">()) {
        if (arguments.Count() < 2) return false;
        target = DollarRecord(host, own);
        nameAt = 1;
    }
    return target != nullptr;
}

// Gives the new object a private copy of the creator's list "Create".
void PassCreateList(RecordProxy* proxy, ScriptHost& creator) {
    if (!proxy) return;
    ScriptHost* created = GetScriptHostServices().hostOfProxy(proxy);
    if (!created) return;
    const ScriptValueList* list = creator.FindList(AtomOf<"Create">());
    if (!list) return;
    if (created == &creator) return;  // the creator's own list stays its own
    const ScriptValueList copy = CopyScriptValueList(*list);
    *created->FindOrCreateList(AtomOf<"Create">()) = copy;
}

// Every ATOM item of the default list becomes what `make` gives for its atom
// (its printed handle, or the ATOM -1 when nothing is made); other items
// become empty values. The list keeps its length.
template <typename Make>
void MakeFromNames(ScriptHost& host, Make make) {
    const ScriptValueList names = CopyScriptValueList(host.DefaultList());
    ScriptValueList made(names.Count());
    for (int32_t i = 0; i < names.Count(); ++i) {
        if (names[i].type != kTypeAtom) continue;
        DbObject* record = make(names[i].atom);
        if (record) PassCreateList(record->GetProxy(), host);
        made[i] = ScriptValue::FromRecord(record);
    }
    host.DefaultList() = made;
}

// The record of the world object a path names from the host's object; null
// when none or it has no record.
DbObject* NamedObjectRecord(ScriptHost& host, Atom path) {
    RecordProxy* object = host.ResolveObject(path);
    ScriptHost* other = object ? GetScriptHostServices().hostOfProxy(object) : nullptr;
    return other ? other->GetRecord() : nullptr;
}

}  // namespace

bool RunObjectCommand(Atom subWord, const TypedValueArray& arguments, ScriptHost& host) {
    DbObject* own = host.GetRecord();
    const int32_t count = arguments.Count();
    ObjectCommandServices& services = GetObjectCommandServices();

    if (subWord == AtomOf<"Upload">()) {
        DbObject* target = nullptr;
        int32_t nameAt = 0;
        if (PropertyTarget(arguments, host, target, nameAt))
            UploadToProperty(GetProperty(target, arguments[nameAt].ToAtom()), host.DefaultList(),
                             own);
    } else if (subWord == AtomOf<"Download">()) {
        // Without "$" the own record is read, and a host without one gets an
        // empty list; a "$" that names no record leaves the list as it is.
        DbObject* target = nullptr;
        int32_t nameAt = 0;
        const bool fromOwn = count > 0 && arguments[0].ToAtom() != AtomOf<"$">();
        if (PropertyTarget(arguments, host, target, nameAt) || fromOwn)
            host.DefaultList() = DownloadProperty(target, arguments[nameAt].ToAtom(),
                                                  AtomsOf(arguments, nameAt + 1));
    } else if (subWord == AtomOf<"Contacts">()) {
        host.DefaultList() = RunContactsCommand(host.BuildValueList(arguments, 0), host);
    } else if (subWord == AtomOf<"Select">()) {
        ScriptValueList values = host.BuildValueList(arguments, 0);
        AtomArray kinds(values.Count());
        for (int32_t i = 0; i < values.Count(); ++i)
            kinds[i] = values[i].View().ToAtom();
        RecordArray records;
        for (const ScriptValue& item : host.DefaultList()) {
            if (DbObject* record = ScriptValueToRecord(item, own)) *records.AppendOne() = record;
        }
        host.DefaultList() = RecordNames(FilterByKinds(records, kinds));
    } else if (subWord == AtomOf<"Forge">()) {
        TypedValue parameter;
        FloatArray floats;
        DbObject* character = nullptr;
        if (count >= 6) {
            floats.ResetSize(6);
            for (int32_t i = 0; i < 6; ++i)
                floats[i] = arguments[i].ToFloat();
            parameter = TypedValue::BindFloats(&floats);
        } else if (count >= 1 && arguments[0].kind == kTypeAtom) {
            character = NamedObjectRecord(host, arguments[0].ToAtom());
            if (ObjectPtr(character).IsFamily(AtomOf<"character">()))
                parameter = TypedValue::BindReference(&character);
        }
        MakeFromNames(host, [&](Atom name) { return services.generateItem(name, parameter); });
    } else if (subWord == AtomOf<"Summon">()) {
        float single = count >= 1 ? arguments[0].ToFloat() : 0.0f;
        FloatArray floats;
        TypedValue parameter = TypedValue::BindFloat(&single);
        if (count >= 3) {
            floats.ResetSize(3);
            for (int32_t i = 0; i < 3; ++i)
                floats[i] = arguments[i].ToFloat();
            parameter = TypedValue::BindFloats(&floats);
        }
        MakeFromNames(host, [&](Atom name) { return services.createInstance(name, parameter); });
    } else if (subWord == AtomOf<"Craft">()) {
        const ScriptValueList list = CopyScriptValueList(host.DefaultList());
        RunCraftCommand(list, arguments, host);
    } else if (subWord == AtomOf<"Create">()) {
        const int32_t number = count >= 1 && arguments[0].IsValid() ? 1 : 0;
        MakeFromNames(host,
                      [number](Atom name) { return DbFindOrCreate(ObjectHandle(name, number)); });
    } else if (subWord == AtomOf<"Replicate">()) {
        const TypedValue parameter = count >= 1 ? arguments[0] : TypedValue();
        MakeFromNames(host, [&](Atom name) { return services.createInstance(name, parameter); });
    } else if (subWord == AtomOf<"Invoke">()) {
        if (count < 1) return true;
        const ScriptValueList values = host.BuildValueList(arguments, 0);
        const ScriptValueList items = CopyScriptValueList(host.DefaultList());
        ScriptValueList results(items.Count());
        for (int32_t i = 0; i < items.Count(); ++i) {
            DbObject* target = ScriptValueToRecord(items[i], own);
            results[i] = target ? RunInvokeCommand(target, items[i], values, own) : items[i];
        }
        host.DefaultList() = results;
    } else if (subWord == AtomOf<"Queue">()) {
        if (count < 1) return true;
        const ScriptValueList values = host.BuildValueList(arguments, 0);
        const ScriptValueList items = CopyScriptValueList(host.DefaultList());
        for (const ScriptValue& item : items) {
            if (DbObject* target = ScriptValueToRecord(item, own))
                RunQueueCommand(target, values, own);
        }
    } else {
        return false;
    }
    return true;
}
