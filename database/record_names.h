#pragma once
// Record names and record paths. A record is named by its handle {id,
// instance number} (database/object_handle.h prints it: the id alone for
// number 0, else "id.number"). A record path is a text of parts separated by
// '@', each part a printed handle: "CHA_Guard@Weapon" is the record held by
// the REFERENCE field "Weapon" of the record CHA_Guard. Beside them: the two
// filters of record lists by kind, and the relay of action-log lines to the
// players.

#include <cstdint>

#include "database/object_handle.h"
#include "database/typed_value.h"
#include "foundation/atom.h"
#include "foundation/seam.h"
#include "foundation/shared_array.h"

class DbObject;

using ObjectHandleArray = SharedArray<ObjectHandle, 8>;

// Splits the text at its first '.': the part before it, interned, is the id
// (-1 for an empty part); the number is the text after the '.' read as atoi
// reads it (a second '.' ends it; no digits give 0), 0 when there is no '.'.
// Parsing a printed handle gives the handle back. A null text gives {-1, 0}.
ObjectHandle ParseObjectHandle(const char* text);

// The handles of the parts of a path, in order; runs of '@' make no empty
// parts.
ObjectHandleArray ParseRecordPath(const char* text);

// Walks a path. Without a start record the first part names the record (made
// from its definition when that instance does not exist yet); with one, the
// first part is already a field name. Every further part names a REFERENCE
// field of the record reached so far (its number is not used).
// The record at the end of the path; null when any part fails. An empty path
// gives the start record.
DbObject* ResolveRecordPath(DbObject* start, const char* path);
// Walks as far as the path resolves and answers the last record reached (null
// only when the first record cannot be had). The id of `firstLink` becomes -1
// and `secondLink` {-1, 0}; when the walk stopped early, `secondLink` is the
// first part that did not resolve, and when a part follows it, the id of
// `firstLink` becomes that part's id and `secondLink` the part after it.
DbObject* ResolveRecordPathPartial(DbObject* start, const char* path, ObjectHandle& firstLink,
                                   ObjectHandle& secondLink);

// How a walk without a start record looks up the record its first part names:
// found, or made from its definition when that instance does not exist yet;
// or only found (a missing instance ends the walk and nothing is made).
enum class RecordLookup { kFindOrCreate, kFindOnly };

// The walks above on parts already parsed.
DbObject* ResolveRecordPath(DbObject* start, const ObjectHandleArray& parts,
                            RecordLookup lookup = RecordLookup::kFindOrCreate);
// `group` becomes the id of `firstLink` above, `link` is `secondLink`.
DbObject* ResolveRecordPathPartial(DbObject* start, const ObjectHandleArray& parts, Atom& group,
                                   ObjectHandle& link,
                                   RecordLookup lookup = RecordLookup::kFindOrCreate);

// The non-null records of the list, in order, whose kind, id or family is one
// of the atoms (DbObject::MatchesAnyKind) / is none of them.
RecordArray FilterRecordsByKind(const RecordArray& records, const AtomArray& kinds);
RecordArray FilterRecordsNotOfKind(const RecordArray& records, const AtomArray& kinds);

// Where a player's action-log lines go: the characters fill it with the player's
// relay to its interface record. While it is empty the lines go nowhere. A line
// is about a record, with three words.
struct ActionLogHooks {
    SeamEntry<void(DbObject* player, DbObject* record, Atom word1, Atom word2, Atom word3)>
        logToPlayer{"ActionLogHooks::logToPlayer"};
};
ActionLogHooks& GetActionLogHooks();

// Relays one action-log line about `record`. With a player: to it when its
// kind is "player", else to nobody. With null: to every player of the current
// game record's player list, in list order.
void LogActionToPlayers(DbObject* player, DbObject* record, Atom word1, Atom word2, Atom word3);
