#include "rules/location_rules.h"

#include <cstdint>

#include "database/db_logic.h"
#include "database/db_world.h"
#include "database/record_body.h"
#include "rules/game_clock.h"
#include "rules/logic_lists.h"

namespace {

bool IsFamily(DbObject* record, Atom family) {
    return ObjectPtr(record).IsFamily(family);
}

// The REFERENCES field "Props" / "Exits" of a record; null when it has none.
RecordArray* ListOf(DbObject* record, Atom field) {
    return record ? GetProperty(record, field).AsReferences() : nullptr;
}

// Whether bit `part` of the flags is set; a part outside the flags' bits
// (a damaged calendar) finds none set.
bool PartOfDayOpen(int32_t flags, int32_t part) {
    if (part < 0 || part >= 32) return false;
    return ((static_cast<uint32_t>(flags) >> part) & 1u) != 0;
}

// Steps 1 and 2 of the exit test, which do not depend on a character: the
// travel lock and the time of day.
bool ClosedByLockOrTime(DbExit& exit) {
    DbGame* game = CurrentGame();
    if (IsFamily(exit.Destination, AtomOf<"location">()) && game &&
        GameClock::IsOutsideLockSpace(*game, exit.Destination)) {
        return true;
    }
    return !PartOfDayOpen(exit.TimeFlags, game ? game->Time : 0);
}

// Steps 3 to 5, given whether a condition holds; `holds` is asked only when
// the exit has a condition record.
template <typename Holds>
bool ClosedByConditionOrDoor(DbExit& exit, Holds holds) {
    const bool hasDoor = IsFamily(exit.Prop, AtomOf<"prop">());
    if (ObjectPtr(exit.Condition).IsKind(AtomOf<"condition">())) {
        if (holds(static_cast<DbLogic*>(exit.Condition))) return false;
        if (!hasDoor) return true;
    }
    if (hasDoor) return GetIntProperty(exit.Prop, AtomOf<"IsLocked">()) != 0;
    return false;
}

}  // namespace

bool LocationRules::Contains(DbLocation& location, DbObject* record) {
    if (!record) return false;
    const ObjectPtr r(record);
    if (r.IsFamily(AtomOf<"character">()) || r.IsFamily(AtomOf<"item">())) {
        return GetReferenceProperty(record, AtomOf<"Location">()) == &location;
    }
    if (r.IsFamily(AtomOf<"prop">())) return location.Props.IndexOf(record) >= 0;
    if (r.IsFamily(AtomOf<"exit">())) return location.Exits.IndexOf(record) >= 0;
    return false;
}

bool LocationRules::IsBlockedFor(DbExit& exit, DbCharacter* character) {
    if (ClosedByLockOrTime(exit)) return true;
    return ClosedByConditionOrDoor(
        exit, [character](DbLogic* condition) { return condition->TestFor(character); });
}

bool LocationRules::IsBlocked(DbExit& exit) {
    if (ClosedByLockOrTime(exit)) return true;
    // Refresh answers the current value, re-evaluated first when marked.
    return ClosedByConditionOrDoor(exit, [](DbLogic* condition) { return condition->Refresh(); });
}

void LocationRules::MoveTo(DbProp& prop, DbObject* location) {
    if (IsFamily(prop.Location, AtomOf<"location">())) prop.Location->UnlinkRecord(&prop);
    prop.Location = location;
    if (!IsFamily(location, AtomOf<"location">())) return;
    if (RecordArray* props = ListOf(location, AtomOf<"Props">())) AddRecordOnce(*props, &prop);
    prop.ShowProxy(!location->IsProxyHidden());
}

DbObject* LocationRules::FindExit(DbProp& prop) {
    if (!IsFamily(prop.Location, AtomOf<"location">())) return nullptr;
    RecordArray* exits = ListOf(prop.Location, AtomOf<"Exits">());
    if (!exits) return nullptr;
    for (DbObject* exit : *exits) {
        if (IsFamily(exit, AtomOf<"exit">()) &&
            GetReferenceProperty(exit, AtomOf<"Prop">()) == &prop) {
            return exit;
        }
    }
    return nullptr;
}

void InstallLocationRules() {
    PlaceRecordHooks& hooks = GetPlaceRecordHooks();
    hooks.contains = &LocationRules::Contains;
    hooks.isBlockedFor = &LocationRules::IsBlockedFor;
    hooks.isBlocked = &LocationRules::IsBlocked;
    hooks.moveTo = &LocationRules::MoveTo;
    hooks.findExit = &LocationRules::FindExit;
}
