// DbInterface: the player's input: action keys, turning, per-frame movement,
// picks, touches and go-to points. What the interface record keeps (stance,
// attack lock, action-key flag, go-to target and position) is kept here; the
// orders themselves reach the player character as action requests and combat
// brain flags of the characters' actions.

#include <cstdint>

#include "database/db_character.h"
#include "database/db_ops.h"
#include "interface/db_interface.h"

namespace {

Atom Word(const char* text) {
    return AtomTable::Intern(text);
}

// One stance key: the stance it sets (null: no stance; `keep` leaves the
// stance, the attack lock and the flag alone) and how the action-key flag
// follows: 1 takes the key state, 0 clears it.
struct StanceKey {
    int32_t code;
    const char* stance;
    bool keep;
    bool flagFollowsKey;
};

const StanceKey kStanceKeys[] = {
    {150, "strafeL", false, true},  {151, "strafeR", false, true}, {152, "attack", false, false},
    {153, "retreat", false, false}, {154, nullptr, true, false},   {155, nullptr, true, false},
    {156, "defend", false, false},  {157, nullptr, false, false},
};

}  // namespace

void DbInterface::OnActionKey(int32_t code, int32_t keyState) {
    for (const StanceKey& key : kStanceKeys) {
        if (key.code != code) continue;
        if (key.keep) return;
        // Clearing the action queue and the brain's requests for a new stance
        // is the characters' part.
        stance_ = key.stance ? Word(key.stance) : Atom();
        actionKeyFlag_ = key.flagFollowsKey ? static_cast<uint8_t>(keyState) : 0;
        attackLock_ = 0;
        return;
    }
    if (keyState != 0) return;
    if (code >= 10 && code <= 13) {
        UseTradeSlot(code - 10);
        return;
    }

    DbCharacter* player = Character();
    if (code == 9 && player && player->IsDead != 0) {
        Notify(Word("interface"), Word("tomeGame"), Atom());
        return;
    }
    // The other action codes (teleport skip, menu and cancel for a living
    // player, the action-bar slots, the spell schools and casts, the brain's
    // player commands) act through the player's combat brain and action
    // queue.
}

void DbInterface::OnTurnKey(float) {
    // Turning moves the player's world object and asks its combat brain for a
    // turn animation; neither exists for the interface to use.
}

void DbInterface::UpdateMovement() {
    // A held stance becomes a step of the player's move controller through
    // its world object and combat brain; neither exists for the interface to
    // use.
}

void DbInterface::MoveToPoint(float, float, float, Atom) {
    // The run order is the player character's move request, queued on it.
}

void DbInterface::PickTarget(int32_t objectId) {
    if (objectId != 0) {
        // A clicked world object is first turned into its record by the world
        // objects; nothing is picked without them.
        return;
    }
    // Nothing clicked: the attack ends; dropping the focus and refilling the
    // action bar follow through the combat brain.
    attackLock_ = 0;
    UpdateActionBar();
}

int32_t DbInterface::Touch(int32_t objectId) {
    if (objectId != 0) {
        // A world object under the pointer is turned into its record by the
        // world objects; without them nothing is touched.
        return -1;
    }
    DbObject* touched =
        goToTarget_.id.IsValid() ? DbFindObject(goToTarget_.id, goToTarget_.number) : nullptr;
    if (touched) touched->FireEventWith(Word("OFF"), Word("PlayerTouch"), Player);
    goToTarget_ = ObjectHandle(Atom(), 0);
    return -1;
}

int32_t DbInterface::OnGoTo(float x, float y, float z) {
    Touch(0);
    goToPosition_[0] = x;
    goToPosition_[1] = y;
    goToPosition_[2] = z;
    return Word("GoTo").Value();
}
