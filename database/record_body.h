#pragma once
// What every record can do on its field reflection alone, without knowing its
// class: typed access to a field by its name, reference tests, invalidation of
// its dependents and a memory estimate. (The record body itself, saved into
// and loaded from an archive, and the field copies are record operations of
// DbRoot.)
//
// Access by name scans the fields in index order and takes the first whose
// name atom equals the given one; a caller that needs a field often keeps its
// TypedValue. Every function takes a null record quietly: the getters answer
// the neutral value, the setters false.

#include <cstdint>

#include "database/typed_value.h"
#include "foundation/atom.h"

class DbObject;
class DbRoot;

// The field's view; {INVALID, null} when the record has no field of that name.
TypedValue GetProperty(DbRoot* record, Atom name);
// The INTEGER / FLOAT / REFERENCE field's value; 0, 0.0 or null when the field
// is absent or of another kind (no conversion: a FLOAT field gives 0 here).
int32_t GetIntProperty(DbRoot* record, Atom name);
float GetFloatProperty(DbRoot* record, Atom name);
DbObject* GetReferenceProperty(DbRoot* record, Atom name);

// Store into an INTEGER / FLOAT / ATOM / REFERENCE field; false when the field
// is absent or of another kind (nothing is created).
bool SetIntProperty(DbRoot* record, Atom name, int32_t value);
bool SetFloatProperty(DbRoot* record, Atom name, float value);
bool SetAtomProperty(DbRoot* record, Atom name, Atom value);
bool SetReferenceProperty(DbRoot* record, Atom name, DbObject* value);

// Copies the other record's field of that name into this record's field of
// that name when both exist with the same kind (not INVALID); false otherwise.
bool CopyPropertyFrom(DbRoot* record, Atom name, DbRoot* other);

// True when a REFERENCE field holds the target or a REFERENCES field contains
// it; with `atoms` set, also when an ATOM field holds the target's id (-1 for a
// null target) or an ATOMS field contains it.
bool RefersTo(DbRoot* record, const DbRoot* target, bool atoms);

// Calls the record's Invalidate, then InvalidateChildren.
void InvalidateTree(DbRoot* record);
// Calls Invalidate of each dependent, then InvalidateChildren of each
// dependent, depth first. A record reached along two paths is invalidated
// twice. Dependents are meant to form no cycle; a cycle written in the data
// ends at the record that closes it (one line to the module log per record),
// and a chain deeper than kMaxInvalidateDepth levels is cut there.
void InvalidateChildren(DbRoot* record);
inline constexpr int32_t kMaxInvalidateDepth = 256;

// The record's base size (its BaseSize operation) plus, per field: 4 for
// INTEGER, FLOAT, ATOM and REFERENCE; for an array 4 when its handle is empty,
// else 20 + its granule field x 64 (x 32 for REFERENCES); 0 for INVALID.
int32_t MemorySize(DbRoot* record);
