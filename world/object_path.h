#pragma once
// ObjectPath: a text naming a world object or a record, parsed into its parts.
//
//   path := [ "@" ] part { "@" part }      part := name [ "." number ]
//
// A leading "@" makes the path relative: every part, the first included, is
// the name of a REFERENCE field followed from a starting record. In an
// absolute path the first part is a record's handle {id, instance number} and
// every further part a REFERENCE field. Runs of "@" and a trailing "@" add no
// part. The number is read as atoi reads it, saturating at the int32 range.
//
// Parts left over when a walk stops are an anchor on the object reached: one
// part left is the link {name, number} without a group; with two or more the
// first left part's name is the group and the second the link (the rest is
// ignored). Spot operations read the link as {spot name, spot index}; the
// group "socket" names a model socket, "access" the access point.
//
// Resolving an absolute path whose first part names an instance that does not
// exist yet makes it from its definition. LookupRecordByPath only finds.

#include <cstdint>

#include "database/object_handle.h"
#include "database/record_names.h"
#include "foundation/atom.h"

class DbObject;
class WorldProxy;

struct ObjectPath {
    ObjectPath() = default;
    explicit ObjectPath(const char* text) { Parse(text); }

    // Replaces the parts by those of the text; a null text gives an empty,
    // absolute path, "@" an empty relative one.
    void Parse(const char* text);
    int32_t Count() const { return parts.Count(); }

    ObjectHandleArray parts;
    uint8_t relative = 0;  // 1 when the text began with "@"
};

// The record at the end of the path walked from the database root (the
// relative flag is ignored); null when any part does not resolve.
DbObject* FindRecordByPath(const ObjectPath& path);
// The world object of FindRecordByPath; null when it has none.
WorldProxy* FindProxyByPath(const ObjectPath& path);
// Walks from the root as far as the path resolves and answers the world
// object of the record reached (null when none was reached or it has no world
// object); `group` and `link` receive the anchor of the parts left over
// ({-1} and {-1, 0} when every part was used).
WorldProxy* FindProxyByPathWithLinks(const ObjectPath& path, Atom& group, ObjectHandle& link);
// The record at the end of the path: a relative path is walked from the
// record, any other from the root. A null record resolves every path from the
// root. Null when any part does not resolve.
DbObject* ResolvePath(DbObject* record, const ObjectPath& path);
// ResolvePath of the atom's text; null for the atom -1.
DbObject* ResolveRecordPathAtom(Atom atom, DbObject* record);
// As ResolvePath, but a missing instance is never made: the lookup for a
// caller that only wants to look.
DbObject* LookupRecordByPath(DbObject* record, const ObjectPath& path);

// Lets the script hosts name world objects by path (ScriptHost::
// ResolveObjectPath): a relative path from the host's own world object (null
// without one), any other from the root.
void InstallObjectPathServices();
