#pragma once
// A placed world object for the action tests: a character's body at a
// position that writes down the events fired at it (with the value "$" set
// just before), answers whether an event is still pending as the test says,
// remembers the facing it was told to take and has the actions the test names.

#include <string>
#include <vector>

#include "database/db_character.h"
#include "world/record_proxy.h"

namespace characters_test {

class ActorProxy : public world::RecordProxy<DbCharacter> {
public:
    ActorProxy(DbObject* record, const Vec3& at) : world::RecordProxy<DbCharacter>(record) {
        this->position = at;
    }
    void SetVarReference(Atom name, DbObject* record) override {
        if (name.IsText("$")) dollar = record ? AtomTable::Text(record->Id()) : "null";
    }
    void SetVarAtom(Atom name, Atom value) override {
        if (name.IsText("$")) dollar = value.IsValid() ? AtomTable::Text(value) : "";
    }
    bool FireEvent(Atom event, Atom param, float) override {
        events.push_back(std::string(AtomTable::Text(event)) + " " + AtomTable::Text(param) +
                         (dollar.empty() ? "" : " $=" + dollar));
        return true;
    }
    bool IsEventPending(Atom, Atom) override { return pending; }
    void TurnTo(const Vec3& angles) override { facing = angles; }
    bool HasAction(Atom name) override { return actions.IndexOf(name) >= 0; }

    std::vector<std::string> events;
    std::string dollar;
    bool pending = false;
    Vec3 facing;
    AtomArray actions;
};

// Gives the character a new ActorProxy at the position; answers it.
inline ActorProxy* PlaceActor(DbObject* record, const Vec3& at) {
    auto* proxy = new ActorProxy(record, at);
    record->SetProxy(proxy);
    return proxy;
}

}  // namespace characters_test
