/*
 * Converts between live records and their {id, number} names; the way back goes through the
 * registry's find-or-create, so it may make a record.
 */
#include "database/object_handle.h"

#include "database/db_ops.h"
#include "database/db_root.h"

ObjectHandle::ObjectHandle(const DbRoot* record)
    : id(record ? record->Id() : Atom()), number(record ? record->Number() : -1) {}

ObjectHandle ObjectHandle::FromRecord(const DbRoot* record) {
    if (!record) return ObjectHandle(Atom(), 0);
    return ObjectHandle(record);
}

bool ObjectHandle::Refers(const DbRoot* record) const {
    // Only the id is tested, so both null forms, {-1, -1} and {-1, 0}, match a null record.
    if (!record) return id < 0;
    return id == record->Id() && number == record->Number();
}

SharedString ObjectHandle::Format(Atom name, int32_t number) {
    if (!name.IsValid()) return SharedString("");
    if (number == 0) return SharedString(name.Text());
    SharedString text;
    // Number 3 of "wolf" gives "wolf.3".
    SharedString::Format(text, "%s.%i", name.Text(), number);
    return text;
}

Atom ObjectHandle::NameAtom(const ObjectHandle& handle) {
    // Number 0 needs no formatting or interning, and {-1, 0} simply gives back the id -1.
    if (handle.number == 0) return handle.id;
    return AtomTable::InternString(Format(handle.id, handle.number));
}

ObjectPtr::ObjectPtr(Atom id, int32_t number) {
    record_ = DbFindOrCreate(ObjectHandle(id, number));
}

Atom ObjectPtr::Id() const {
    return record_ ? record_->Id() : Atom();
}

int32_t ObjectPtr::Number() const {
    return record_ ? record_->Number() : -1;
}

Atom ObjectPtr::Kind() const {
    return record_ ? record_->GetKind() : Atom();
}

Atom ObjectPtr::Family() const {
    return record_ ? record_->GetFamily() : Atom();
}

void ObjectPtr::Destroy() {
    if (!record_) return;
    record_->Destroy();
    record_ = nullptr;
}

void ObjectPtr::Delete() {
    // Deleting null does nothing, so no test is needed; other copies of this pointer are not
    // cleared.
    delete record_;
    record_ = nullptr;
}
