// DbInterface: the player's input: action and stance keys, turning and
// per-frame movement by keys, picks, touches, go-to points and run orders,
// spell casting by school and sphere, and the queueing of the player's
// requests. What the interface record keeps (stance, attack lock, action-key
// flag, selections, go-to target and position) is kept here; the orders
// themselves reach the player character as action requests and as flags and
// calls on its combat brain.
//
// The brain's fields as the input reads them: its busy flag is the travelling
// state (a path move or teleport under way) and the teleport destination its
// travel target; the pending and current school slot and variant are
// requestedSlot/requestedHand and schoolSlot/schoolHand; the player-command
// flags are commandFlags. A request's facing is the yaw of point2 and its
// positioning mode the count bits the movement action reads (1 approach,
// 2 face).

#include <cmath>
#include <cstdint>

#include "characters/brain_tick.h"
#include "characters/character_attitude.h"
#include "characters/character_attributes.h"
#include "characters/combat_brain.h"
#include "characters/interaction_requests.h"
#include "characters/player_record.h"
#include "database/db_character.h"
#include "database/db_ops.h"
#include "database/db_world.h"
#include "foundation/angles.h"
#include "interface/db_interface.h"
#include "rules/game_clock.h"
#include "script/script_host.h"
#include "world/placed_proxy.h"
#include "world/world_proxy.h"

namespace {

// One stance key: the stance it sets (null: no stance), how the queue and the
// brain are cleared (kForced also cancels every brain request with force)
// and whether the action-key flag follows the key (else it is cleared).
enum StanceClear { kNothing, kQueue, kForced };
struct StanceKey {
    int32_t code;
    const char* stance;
    StanceClear clear;
    bool flagFollowsKey;
};

const StanceKey kStanceKeys[] = {
    {150, "strafeL", kForced, true}, {151, "strafeR", kForced, true},
    {152, "attack", kQueue, false},  {153, "retreat", kForced, false},
    {156, "defend", kQueue, false},  {157, nullptr, kNothing, false},
};

// The step of a stance while it is held: the move controller's direction and
// whether it runs (the retreat steps back without an animation word).
struct StanceStep {
    Atom stance;
    int32_t direction;
    bool run;
};

// The sphere words of the cast keys 15-17 and 19-21.
Atom SphereOfKey(int32_t offset) {
    switch (offset) {
        case 0:
            return AtomOf<"terran">();
        case 1:
            return AtomOf<"lunar">();
        default:
            return AtomOf<"solar">();
    }
}

// The next index of a cycled selection: back to 0 at the end of the list.
int32_t NextSelection(int32_t selection, int32_t count) {
    const int32_t next = selection + 1;
    return next < 0 || next >= count ? 0 : next;
}

// The player's run to a clicked point (MoveToPoint): a "Run" or "Escape"
// with no target and no place to look up, which heads for its point.
bool IsRunToPoint(const ActionRequest& request) {
    if (request.IsEmpty() || request.target || request.key2.IsValid()) return false;
    const Atom word = request.action->Id();
    return word == AtomOf<"Run">() || word == AtomOf<"Escape">();
}

bool IsFinitePoint(float x, float y, float z) {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

}  // namespace

CombatBrain* DbInterface::Brain() const {
    DbCharacter* player = Character();
    return player ? &GetCombatBrain(*player) : nullptr;
}

void DbInterface::OnActionKey(int32_t code, int32_t keyState) {
    DbCharacter* player = Character();
    for (const StanceKey& key : kStanceKeys) {
        if (key.code != code) continue;
        stance_ = key.stance ? AtomTable::Intern(key.stance) : Atom();
        actionKeyFlag_ = key.flagFollowsKey ? static_cast<uint8_t>(keyState != 0 ? 1 : 0) : 0;
        attackLock_ = 0;
        if (player && key.clear != kNothing) {
            CharacterActionQueue::ClearActionQueueAndBrain(*player);
            if (key.clear == kForced) Brain()->CancelActions(true);
        }
        return;
    }
    // 154 and 155 leave everything as it is; the action codes act when the
    // key goes up.
    if (keyState != 0 || !player) return;
    CombatBrain& brain = *Brain();
    if (code >= 10 && code <= 13) {
        UseActionBarSlot(code - 10);
    } else if (code >= 15 && code <= 17) {
        CastSelectedSchool(false, SphereOfKey(code - 15));
    } else if (code >= 19 && code <= 21) {
        CastSelectedSchool(true, SphereOfKey(code - 19));
    } else if (code == 8) {
        // Skip a teleport: the world object is put at its destination.
        if (brain.travelling == 0) return;
        if (PlacedProxy* placed = FindVisualComponent(ProxyOfRecord(player))) {
            placed->position = brain.travelTarget;
            placed->ApplyPlacement();
        }
    } else if (code == 9) {
        if (player->IsDead != 0) {
            Notify(AtomOf<"interface">(), AtomOf<"tomeGame">(), Atom());
        } else if ((brain.runningPriority == 0 || brain.runningPriority == 1) &&
                   brain.current.IsEmpty()) {
            if (player->Focus) {
                PickTarget(nullptr);
            } else {
                Notify(AtomOf<"interface">(), AtomOf<"tomeGame">(), Atom());
            }
        } else {
            brain.CancelActions(false);
            CharacterActionQueue::ClearActionQueue(*player);
            attackLock_ = 0;
        }
    } else if (code == 14) {
        thirdSelection_ = NextSelection(thirdSelection_, player->AggressiveSchools.Count());
    } else if (code == 18) {
        secondSelection_ = NextSelection(secondSelection_, player->SpellSchools.Count());
    } else if (code == 31) {
        brain.commandFlags ^= kCommandSwapWeaponSets;
    } else if (code == 32) {
        brain.requestedHand = brain.schoolHand == 0 ? 1 : 0;
        brain.commandFlags |= 2u;
    } else if (code == 33) {
        brain.commandFlags ^= 8u;
    }
}

void DbInterface::UseActionBarSlot(int32_t slot) {
    if (slot >= actionBar_.Count()) return;
    const ActionRequest request = actionBar_[slot];
    const ObjectPtr action(request.action);
    if (action.IsKind(AtomOf<"strike">())) {
        Brain()->SetPlayerCommand(slot);
        return;
    }
    if (request.action && action.IdIs(AtomOf<"Trade">())) {
        UseTradeSlot();
        return;
    }
    // While a shop is open every other slot does nothing.
    if (openShop_) return;
    if (request.flagA != 0) QueueRequest(request, true);
}

void DbInterface::UseTradeSlot() {
    if (openShop_) {
        openShop_ = nullptr;
        Notify(AtomOf<"interface">(), AtomOf<"shop_off">(), Atom());
        return;
    }
    DbCharacter* player = Character();
    DbGame* game = CurrentGame();
    // Without a location there is no shop at it (a shop whose Location is
    // unset is at no place either).
    if (!player || !player->Location || !game) return;
    openShop_ = GameClock::FindShopAt(*game, player->Location);
    if (!openShop_) return;
    Notify(AtomOf<"interface">(), AtomOf<"shop_on">(), Atom());
    player->FireEventWith(AtomOf<"ON">(), AtomOf<"ShopEnter">(), openShop_);
}

void DbInterface::CastSelectedSchool(bool passive, Atom sphere) {
    DbCharacter* player = Character();
    if (!player) return;
    const AtomArray& schools = passive ? player->SpellSchools : player->AggressiveSchools;
    const int32_t selection = passive ? secondSelection_ : thirdSelection_;
    if (selection < 0 || selection >= schools.Count()) return;
    CastSchoolSpell(passive, schools[selection], sphere);
}

void DbInterface::CastSchoolSpell(bool passive, Atom school, Atom sphere) {
    DbCharacter* player = Character();
    if (!player) return;
    CombatBrain& brain = *Brain();
    if (brain.IsStriking() && CharacterAttributes::CanChainAction(*player, passive)) {
        brain.AddFollowUp(school, sphere);
        return;
    }
    brain.CancelActions(false);
    CharacterActionQueue::ClearActionQueue(*player);
    brain.QueueAbility(school, sphere);
}

void DbInterface::QueueRequest(ActionRequest request, bool keepRunning) {
    DbCharacter* player = Character();
    if (!player) return;
    if (keepRunning) {
        Brain()->CancelActions(false);
        CharacterActionQueue::ClearActionQueue(*player);
    } else {
        CharacterActionQueue::ClearActionQueueAndBrain(*player);
    }
    CharacterActionQueue::QueueAction(*player, request, 0);
}

// ---- picks, touches and points

void DbInterface::PickTarget(WorldProxy* object) {
    DbCharacter* player = Character();
    if (!player) return;
    CombatBrain& brain = *Brain();
    DbObject* record = object ? object->GetRecord() : nullptr;
    if (record && record == player->Focus) {
        // A second click on the focused target.
        const Atom relation = ClassifyTarget(*player, record);
        if (relation == AtomOf<"Enemy">()) {
            CharacterActionQueue::ClearActionQueueAndBrain(*player);
            attackLock_ = 1;
        } else if (!relation.IsValid() || relation == AtomOf<"Ally">()) {
            if (actionBar_.Count() > 0 && actionBar_[0].flagA != 0)
                QueueRequest(actionBar_[0], true);
        }
        return;
    }
    attackLock_ = 0;
    // What the click leaves: the request aimed at the focus, and the run to a
    // point, which heads for the point where a request aimed at the focus
    // would head for the focus (MoveToPoint); so it ends whether or not a
    // focus was set.
    const bool atFocus = player->Focus && brain.current.target == player->Focus;
    if (!brain.current.IsEmpty() && (atFocus || IsRunToPoint(brain.current))) {
        brain.CancelActions(false);
        CharacterActionQueue::ClearActionQueue(*player);
    }
    brain.FocusOnProxy(object);
    UpdateActionBar();
}

int32_t DbInterface::Touch(WorldProxy* object) {
    DbObject* record = object ? object->GetRecord() : nullptr;
    DbObject* touched =
        goToTarget_.id.IsValid() ? DbFindObject(goToTarget_.id, goToTarget_.number) : nullptr;
    const Atom touch = AtomOf<"PlayerTouch">();
    if (!record) {
        if (touched) touched->FireEventWith(AtomOf<"OFF">(), touch, Player);
        goToTarget_ = ObjectHandle(Atom(), 0);
        return -1;
    }
    if (touched != record) {
        if (touched) touched->FireEventWith(AtomOf<"OFF">(), touch, Player);
        record->FireEventWith(AtomOf<"ON">(), touch, Player);
    }
    goToTarget_ = ObjectHandle(record);

    DbCharacter* player = Character();
    if (!player) return -1;
    const Atom relation = ClassifyTarget(*player, record);
    if (relation == AtomOf<"Enemy">()) return AtomOf<"COMBAT">().Value();
    if (relation == AtomOf<"Ally">()) return -1;
    const ActionRequestArray offered = InteractionRequests::GetInteractionsFor(*player, record);
    if (offered.Count() == 0 || !offered[0].action) return -1;
    return offered[0].action->Id().Value();
}

int32_t DbInterface::OnGoTo(float x, float y, float z) {
    if (!IsFinitePoint(x, y, z)) return -1;
    Touch(nullptr);
    goToPosition_[0] = x;
    goToPosition_[1] = y;
    goToPosition_[2] = z;
    return AtomOf<"GoTo">().Value();
}

void DbInterface::MoveToPoint(float x, float y, float z) {
    if (!IsFinitePoint(x, y, z)) return;
    DbCharacter* player = Character();
    if (!player) return;
    CombatBrain& brain = *Brain();
    const bool escape = brain.inCombat != 0 && stance_ == AtomOf<"retreat">();
    const Vec3 point(x, y, z);
    ActionRequest request = InteractionRequests::MakeDirectedRequest(
        *player, escape ? AtomOf<"Escape">() : AtomOf<"Run">(), point, Vec3());
    // The builder aims the request at the Focus, whose place the move would
    // then head for; the run goes to the clicked point. A click on another
    // object still ends it, as it ends a request aimed at the focus
    // (PickTarget).
    request.target = nullptr;
    WorldProxy* proxy = ProxyOfRecord(player);
    request.point2.y = proxy ? static_cast<float>(proxy->YawTo(point)) : 0.0f;
    request.count = 3;
    request.reach = 1.5f * brain.GetReach(-1);
    QueueRequest(request, true);
}

// ---- movement and turning by keys

bool DbInterface::IsKeyMovementBlocked(DbCharacter& player) {
    const CombatBrain& brain = *Brain();
    return brain.HasEnemy() || brain.travelling != 0 || IsInDialog() || openShop_ != nullptr ||
           (player.LockInteraction & 1) != 0;
}

void DbInterface::UpdateMovement() {
    if (gameInputActive_ == 0 || !clientLink_) return;
    DbCharacter* player = Character();
    if (!player || !stance_.IsValid()) return;
    static const StanceStep kSteps[] = {
        {AtomOf<"attack">(), 0, true},
        {AtomOf<"strafeR">(), 2, true},
        {AtomOf<"retreat">(), 4, false},
        {AtomOf<"strafeL">(), 6, true},
    };
    const StanceStep* step = nullptr;
    for (const StanceStep& row : kSteps) {
        if (row.stance == stance_) step = &row;
    }
    // Any other stance ("defend") does nothing; so does a blocked player.
    if (!step || IsKeyMovementBlocked(*player)) return;
    int32_t lockRunning = 0;
    const bool walk = player->Location &&
                      player->Location->GetVarInt(AtomOf<"lockRunning">(), lockRunning) &&
                      lockRunning != 0;
    const Atom runWord = walk ? AtomOf<"Key">() : AtomOf<"KeyRun">();
    CombatBrain& brain = *Brain();
    brain.StopWalking();
    brain.CancelActions(true);
    brain.motion.TryDirection(step->direction, step->run ? runWord : Atom());
}

void DbInterface::OnTurnKey(float yaw) {
    if (!std::isfinite(yaw)) return;
    DbCharacter* player = Character();
    if (gameInputActive_ == 0 || !player || player->IsDead != 0) return;
    if (IsKeyMovementBlocked(*player)) return;
    PlacedProxy* placed = FindVisualComponent(ProxyOfRecord(player));
    if (!placed) return;
    CombatBrain& brain = *Brain();
    brain.StopWalking();
    const float delta = AngleDelta(placed->orientation.y, yaw);
    placed->orientation.y = yaw;
    placed->ApplyPlacement();
    if (brain.runningPriority != 0 && brain.runningPriority != 1) return;
    if (delta > 15.0f) {
        brain.MoveInDirection(AtomOf<"TR_K">());
    } else if (delta < -15.0f) {
        brain.MoveInDirection(AtomOf<"TL_K">());
    }
}

// ---- the player's focus for scripts

namespace {

// The interface record behind a record of the kind "interface"; null otherwise.
DbInterface* AsInterface(DbObject* record) {
    return ObjectPtr(record).IsKind(AtomOf<"interface">()) ? static_cast<DbInterface*>(record)
                                                           : nullptr;
}

}  // namespace

Vec3 GetPlayerFocusPosition(WorldProxy* object) {
    DbObject* record = object ? object->GetRecord() : nullptr;
    if (!ObjectPtr(record).IsKind(AtomOf<"player">())) return Vec3();
    DbInterface* interface = AsInterface(static_cast<DbPlayer*>(record)->Interface);
    if (!interface) return Vec3();
    float position[3];
    interface->GetGoToPosition(position);
    return Vec3(position[0], position[1], position[2]);
}

void InstallInterfaceServices() {
    GetScriptHostServices().playerFocusPosition = [](ScriptHost& host) {
        return GetPlayerFocusPosition(static_cast<WorldProxy*>(host.GetProxy()));
    };
    // What the player record and the dialogs ask of the player's interface
    // record.
    PlayerInterfaceLinks& player = GetPlayerInterfaceLinks();
    player.logAction = [](DbObject* record, DbObject* about, Atom word1, Atom word2, Atom word3) {
        if (DbInterface* interface = AsInterface(record))
            interface->LogAction(about, word1, word2, word3);
    };
    player.notify = [](DbObject* record, Atom target, Atom event, Atom value) {
        if (DbInterface* interface = AsInterface(record)) interface->Notify(target, event, value);
    };
    player.isInDialog = [](DbObject* record) {
        DbInterface* interface = AsInterface(record);
        return interface && interface->IsInDialog();
    };
    player.dialogOn = [](DbObject* record, DbObject* dialog, DbObject* partner) {
        if (DbInterface* interface = AsInterface(record)) interface->DialogOn(dialog, partner);
    };
    player.dialogOff = [](DbObject* record) {
        if (DbInterface* interface = AsInterface(record)) interface->DialogOff();
    };
}
