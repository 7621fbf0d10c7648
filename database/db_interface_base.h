#pragma once
// DbInterfaceBase: the player's interface record as the record database knows it
// (kind "interface", family "object"): its kind and its state fields. "Player", a
// REFERENCE to the player character, and the dialog the player has open, so that a
// save taken during a dialog loads with the dialog still open: "Dialog" (the dialog
// record running, null when none), "DialogPartner" (the record the player talks
// to) and "DialogAnswers" (the follow-up dialog of each answer the dialog panel
// last offered). A save of the older form, which holds "Player" alone, loads with no
// dialog open. The player interface's record class (DbInterface,
// interface/db_interface.h) derives from it and adds the run-time state of what the
// player sees; the record factory makes that class once the player interface has
// registered it (RecordFactoryHooks). A program without the player interface (the
// data tool) registers DbInterfaceBase::Create instead, and reads and writes
// interface records with the same kind and fields.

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

    // The player character.
    DbObject* Player = nullptr;
    // The dialog open: the running dialog record, its partner and the follow-up
    // of each answer offered.
    DbObject* Dialog = nullptr;
    DbObject* DialogPartner = nullptr;
    RecordArray DialogAnswers;
};
