#pragma once
// DbInterfaceBase: the player's interface record as the record database knows it
// (kind "interface", family "object"): its kind and its one reflected field,
// "Player", a state REFERENCE to the player character. The player interface's
// record class (DbInterface, interface/db_interface.h) derives from it and adds the
// run-time state of what the player sees; the record factory makes that class once
// the player interface has registered it (RecordFactoryHooks). A program
// without the player interface (the data tool) registers DbInterfaceBase::Create
// instead, and reads and writes interface records with the same kind and fields.

#include "database/db_root.h"
#include "database/db_schema.h"
#include "foundation/atom.h"

class DbInterfaceBase : public DbObject {
public:
    DbInterfaceBase() = default;

    // A new record of this class for the record factory; null when allocation fails.
    static DbObject* Create();

    Atom GetKind() const override;  // "interface"
    DB_SCHEMA_DECLARE();

    // The record's one field: the player character.
    DbObject* Player = nullptr;
};
