/*
 * Binds the interface record's four state fields to their stored names, answers its kind word, and
 * makes blank instances, giving null instead of throwing when memory runs out.
 */
#include "database/db_interface_base.h"

#include <new>

const FieldRow DbInterfaceBase::kFields[] = {
    DB_FIELD(DbInterfaceBase, Reference, Player, "Player", kStateField),
    DB_FIELD(DbInterfaceBase, Reference, Dialog, "Dialog", kStateField),
    DB_FIELD(DbInterfaceBase, Reference, DialogPartner, "DialogPartner", kStateField),
    DB_FIELD(DbInterfaceBase, References, DialogAnswers, "DialogAnswers", kStateField),
};
DB_SCHEMA_DEFINE(DbInterfaceBase, DbObject)

DbObject* DbInterfaceBase::Create() {
    return new (std::nothrow) DbInterfaceBase();
}

Atom DbInterfaceBase::GetKind() const {
    return AtomOf<"interface">();
}
