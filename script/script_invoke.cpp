// The Invoke command: one word run on a record that a script list names, the
// list item replaced by its result.

#include "database/db_character.h"
#include "database/db_logic.h"
#include "database/record_names.h"
#include "script/script_object.h"

namespace {

// The item with its atom word set to -1 (ATOM -1), its number word kept.
ScriptValue Failed(const ScriptValue& item) {
    ScriptValue failed = item;
    failed.type = kTypeAtom;
    failed.atom = Atom();
    return failed;
}

bool IsTriggerFamily(DbObject* record) {
    return ObjectPtr(record).IsFamily(AtomOf<"trigger">());
}

// The character the second value names; null when none.
DbCharacter* NamedCharacter(const ScriptValueList& values, DbObject* own) {
    if (values.Count() < 2) return nullptr;
    DbObject* record = ScriptValueToRecord(values[1], own);
    if (!ObjectPtr(record).IsFamily(AtomOf<"character">())) return nullptr;
    return static_cast<DbCharacter*>(record);
}

// "GO" path: the target uses the record the path reaches from the own
// record and takes the spot its left-over parts name.
void GoTo(DbObject* target, const ScriptValueList& values, DbObject* own) {
    if (values.Count() < 2 || values[1].type != kTypeAtom || !values[1].atom.IsValid()) return;
    if (!own) return;
    const char* text = values[1].atom.Text();
    const bool relative = text[0] == '@';
    Atom group;
    ObjectHandle link(Atom(), 0);
    DbObject* reached =
        ResolveRecordPathPartial(relative ? own : nullptr, ParseRecordPath(text), group, link);
    if (reached && reached->GetProxy()) target->Use(reached);
    if (link.id.IsValid() && !group.IsValid()) group = target->Id();
    if (!group.IsValid()) return;
    if (link.number != 0) {
        target->TakeSpot(group, link.id, link.number);
    } else {
        target->TakeFreeSpot(group, link.id);
    }
}

ScriptValue QueryAnswer(const TypedValue& answer, const ScriptValue& item) {
    ScriptValue result = item;
    switch (answer.kind) {
        case kTypeInteger:
            if (answer.address) return ScriptValue::Integer(*answer.AsInteger());
            break;
        case kTypeFloat:
            if (answer.address) return ScriptValue::Float(*answer.AsFloat());
            break;
        case kTypeAtom:
            if (answer.address) {
                result.type = kTypeAtom;
                result.atom = *answer.AsAtom();
                return result;
            }
            break;
        case kTypeReference:
            if (answer.address) {
                result.type = kTypeAtom;
                result.atom = ScriptValue::FromRecord(*answer.AsReference()).atom;
                return result;
            }
            break;
        default:
            break;
    }
    result.type = 0;
    result.atom = Atom();
    return result;
}

}  // namespace

ScriptValue RunInvokeCommand(DbObject* target, const ScriptValue& item,
                             const ScriptValueList& arguments, DbObject* own) {
    if (!target || arguments.Count() == 0) return item;
    ScriptValueList values = CopyScriptValueList(arguments);
    const Atom word = values[0].View().ToAtom();

    if (word == AtomOf<"Diverge">()) {
        target->SetGenerated(true);
        return item;
    }
    if (word == AtomOf<"BEGIN">()) {
        // A world object released meanwhile while its own handler runs is
        // deleted once the commands in progress end.
        target->OnCreated();
        return item;
    }
    if (word == AtomOf<"GO">()) {
        GoTo(target, values, own);
        return item;
    }
    if (word == AtomOf<"Test">()) {
        if (!IsTriggerFamily(target)) return Failed(item);
        return static_cast<DbLogic*>(target)->Refresh() ? item : Failed(item);
    }
    if (word == AtomOf<"TestFor">()) {
        DbCharacter* character = NamedCharacter(values, own);
        if (!character || !IsTriggerFamily(target)) return Failed(item);
        return static_cast<DbLogic*>(target)->TestFor(character) ? item : Failed(item);
    }
    if (word == AtomOf<"Trigger">()) {
        if (!IsTriggerFamily(target)) return Failed(item);
        return static_cast<DbLogic*>(target)->Fire() ? item : Failed(item);
    }
    if (word == AtomOf<"TriggerFor">()) {
        DbCharacter* character = NamedCharacter(values, own);
        if (!character || !IsTriggerFamily(target)) return Failed(item);
        return static_cast<DbLogic*>(target)->FireFor(character) ? item : Failed(item);
    }
    if (word == AtomOf<"UnTrigger">()) {
        if (ObjectPtr(target).IsKind(AtomOf<"trigger">()))
            static_cast<DbTrigger*>(target)->Untrigger();
        return item;
    }
    if (word == AtomOf<"END">()) {
        // The running object's own record is never destroyed.
        if (target == own) return ScriptValue::Integer(0);
        ObjectPtr(target).Destroy();
        return ScriptValue::Integer(1);
    }
    TypedValueArray query(values.Count() - 1);
    for (int32_t i = 1; i < values.Count(); ++i)
        query[i - 1] = values[i].View();
    return QueryAnswer(target->ScriptQuery(word, query, own), item);
}
