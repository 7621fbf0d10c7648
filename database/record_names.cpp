/*
 * Turns printed record names into handles, walks paths of them from record to record, filters
 * record lists by kind and relays action-log lines. Path text goes through ParseRecordPath and
 * ParseObjectHandle into a handle array; both resolvers then run the same WalkPath on it and
 * differ in how they report a walk that stopped early. The static hook set is the one piece of
 * state kept here.
 */
#include "database/record_names.h"

#include <cstring>

#include "database/db_ops.h"
#include "database/db_root.h"
#include "database/db_world.h"
#include "database/record_body.h"
#include "foundation/shared_string.h"
#include "foundation/text_document_tokenizer.h"

namespace {

// The record a walk ended at and how many parts resolved.
struct PathWalk {
    DbObject* record = nullptr;
    int32_t resolved = 0;
};

// The live record the handle names; with kFindOnly nothing is made.
DbObject* LookUp(const ObjectHandle& handle, RecordLookup lookup) {
    if (lookup == RecordLookup::kFindOrCreate) return ObjectPtr::FromHandle(handle).Get();
    return DbFindObject(handle.id, handle.number);
}

// The resolved count doubles as the index of the next part to try, so after an early stop it
// points at the part that failed. With no start, "CHA_Guard@Weapon" spends part 0 on the lookup
// and part 1 on the field, ending at 2; if the field gives null it ends at 1 with the guard still
// as the record.
PathWalk WalkPath(DbObject* start, const ObjectHandleArray& parts, RecordLookup lookup) {
    PathWalk walk;
    walk.record = start;
    const int32_t n = parts.Count();
    // Zero parts with zero resolved counts as a complete walk, and parts[0] below is not read from
    // an empty array.
    if (n == 0) return walk;
    if (!start) {
        walk.record = LookUp(parts[0], lookup);
        if (!walk.record) return walk;
        walk.resolved = 1;
    }
    while (walk.resolved < n) {
        DbObject* next = GetReferenceProperty(walk.record, parts[walk.resolved].id);
        if (!next) break;
        walk.record = next;
        ++walk.resolved;
    }
    return walk;
}

RecordArray Filter(const RecordArray& records, const AtomArray& kinds, bool wanted) {
    RecordArray kept;
    for (DbObject* record : records) {
        // Null entries are dropped before the comparison, so they appear in neither the wanted nor
        // the unwanted result.
        if (record && record->MatchesAnyKind(kinds) == wanted) *kept.AppendOne() = record;
    }
    return kept;
}

}  // namespace

ObjectHandle ParseObjectHandle(const char* text) {
    if (!text) return ObjectHandle(Atom(), 0);
    const char* dot = std::strchr(text, '.');
    if (!dot) return ObjectHandle(AtomTable::Intern(text), 0);
    // For "CHA_Guard.2" the dot is at offset 9, so the name takes 9 characters and the number is
    // read from "2".
    const SharedString name(text, static_cast<int>(dot - text));
    return ObjectHandle(AtomTable::InternString(name), TextToInt(dot + 1));
}

ObjectHandleArray ParseRecordPath(const char* text) {
    ObjectHandleArray parts;
    if (!text) return parts;
    const char* part = text;
    for (const char* at = text;; ++at) {
        if (*at != '@' && *at != '\0') continue;
        // The terminator is handled like a separator, so the last part is stored before the loop
        // ends; "A@@B" gives A and B.
        if (at > part)
            *parts.AppendOne() =
                ParseObjectHandle(SharedString(part, static_cast<int>(at - part)).CStr());
        if (*at == '\0') break;
        part = at + 1;
    }
    return parts;
}

DbObject* ResolveRecordPath(DbObject* start, const char* path) {
    return ResolveRecordPath(start, ParseRecordPath(path));
}

DbObject* ResolveRecordPathPartial(DbObject* start, const char* path, ObjectHandle& firstLink,
                                   ObjectHandle& secondLink) {
    // Just the id of firstLink is handed on, so its number keeps the value the caller had.
    return ResolveRecordPathPartial(start, ParseRecordPath(path), firstLink.id, secondLink);
}

DbObject* ResolveRecordPath(DbObject* start, const ObjectHandleArray& parts, RecordLookup lookup) {
    const PathWalk walk = WalkPath(start, parts, lookup);
    return walk.resolved == parts.Count() ? walk.record : nullptr;
}

DbObject* ResolveRecordPathPartial(DbObject* start, const ObjectHandleArray& parts, Atom& group,
                                   ObjectHandle& link, RecordLookup lookup) {
    group = Atom();
    link = ObjectHandle(Atom(), 0);
    const PathWalk walk = WalkPath(start, parts, lookup);
    const int32_t n = parts.Count();
    if (walk.resolved < n) {
        link = parts[walk.resolved];
        // With three parts and one resolved, group is the id of part 1 and link is part 2; with
        // two resolved, group stays -1 and link is part 2.
        if (walk.resolved + 1 < n) {
            group = parts[walk.resolved].id;
            link = parts[walk.resolved + 1];
        }
    }
    return walk.record;
}

RecordArray FilterRecordsByKind(const RecordArray& records, const AtomArray& kinds) {
    return Filter(records, kinds, true);
}

RecordArray FilterRecordsNotOfKind(const RecordArray& records, const AtomArray& kinds) {
    return Filter(records, kinds, false);
}

ActionLogHooks& GetActionLogHooks() {
    static ActionLogHooks hooks;
    return hooks;
}

void LogActionToPlayers(DbObject* player, DbObject* record, Atom word1, Atom word2, Atom word3) {
    const ActionLogHooks& hooks = GetActionLogHooks();
    if (!hooks.logToPlayer) return;
    if (player) {
        if (player->GetKind().IsText("player"))
            hooks.logToPlayer(player, record, word1, word2, word3);
        return;
    }
    DbGame* game = CurrentGame();
    if (!game) return;
    // A private copy: a relayed line may change the list.
    RecordArray players = game->Players;
    players.MakeUnique();
    for (DbObject* entry : players) {
        if (entry) hooks.logToPlayer(entry, record, word1, word2, word3);
    }
}
