#pragma once
// The record factory: turns a kind name into a new, empty record of the class
// that stands for that kind. It is the only place where record classes are
// named; the kinds are a table of rows (kind text -> creator) compared in a
// fixed order, case-sensitively and in full. A new record has its constructor
// defaults (ATOM fields -1, REFERENCE fields null, arrays empty) and every
// INTEGER and FLOAT field zero; its id is still -1 (the caller sets id and
// number and registers it).

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/seam.h"

class DbObject;
class DbRoot;

// A new record of the kind, or null for a kind the factory does not know
// (family names such as "item" or "factory", another case such as "Weapon").
// The id only chooses the rosette weapon for "weapon" with the id
// "ITM_SharpnessOfScythe". "interface" is made by the interface record's
// factory (null until the player interface registers it). Generation templates
// ("F_character", "F_generic", "F_item") are made too: they are DbRoots, not
// DbObjects.
DbRoot* CreateRecord(Atom kind, Atom id);

// The same for a kind whose records take part in the game: the kinds of the
// generation templates (family "factory") give null, so a template can never
// make a record that is not a DbObject. Templates make their records with it.
DbObject* CreateObjectRecord(Atom kind, Atom id);

// The interface record's factory: the player interface fills it with its record
// class when its library loads (RegisterInterfaceRecordFactory, at static
// initialisation); a program without the player interface fills it with the
// stored form, DbInterfaceBase::Create (db_interface_base.h). While it is empty
// "interface" makes no record.
struct RecordFactoryHooks {
    SeamEntry<DbObject*()> createInterface{"RecordFactoryHooks::createInterface"};
};
RecordFactoryHooks& GetRecordFactoryHooks();

// The kind texts the factory knows, in the order it compares them (a kind
// that appears twice, "weapon", is listed twice).
int32_t RecordKindCount();
const char* RecordKindText(int32_t index);
