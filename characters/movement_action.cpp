#include "characters/movement_action.h"

#include "characters/combat_brain.h"
#include "database/db_action.h"
#include "database/db_character.h"
#include "database/record_services.h"
#include "foundation/float_to_int.h"
#include "world/character_proxy.h"
#include "world/record_proxy.h"
#include "world/world_proxy.h"

namespace {

// The turn still to make, in degrees, beyond which a facing request turns.
constexpr float kDefaultTurnLimit = 10.0f;

void Finished(ActionRequest& request, bool success) {
    request.progress = 100.0f;
    request.routineRunning = success ? 1 : 0;
}

// The reach class of a movement request: its reach truncated (a reach that is
// not a number gives class 0). Every class below 0 reads the brain's own
// radius (CombatBrain::GetReach), so a reach of -2.0 or below never indexes
// the perception bands.
int32_t ReachClass(float reach) {
    return FloatToInt(reach);
}

bool SamePoint(const Vec3& a, const Vec3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

}  // namespace

void MovementAction::Perform(DbActionMove& action, DbCharacter* owner, ActionRequest& request) {
    WorldProxy* proxy = owner ? ProxyOfRecord(owner) : nullptr;
    if (!proxy) {
        Finished(request, false);
        return;
    }
    CombatBrain& brain = GetCombatBrain(*owner);
    // While a move the brain made itself runs (a strike, a defence ...), wait.
    if (brain.runningPriority != 0 && brain.runningPriority != 1) return;

    const bool approach = (request.count & 1) != 0;
    const bool face = (request.count & 2) != 0;
    const bool first = request.progress == 0.0f;
    request.progress = 1.0f;
    const Vec3 old = request.point1;
    if (!request.ResolveTargetPlace(owner)) {
        Finished(request, false);
        return;
    }

    if (!first) {
        // The path move ended, was stopped, or now goes elsewhere.
        if (brain.travelling == 0 || !SamePoint(old, brain.travelTarget)) {
            Finished(request, false);
            return;
        }
        Vec3 moved = request.point1;
        moved -= old;
        if (moved.Length() <= brain.GetReach(ReachClass(request.reach))) {
            // The target stayed near: keep walking to the old destination.
            request.point1 = old;
            return;
        }
        // The target moved too far: plan again from where it is now.
    }

    if (approach && !request.IsApproachPointInReach(owner)) {
        brain.MoveTo(request.point1, request.reach, action.Id());
        if (brain.travelling != 0) {
            request.point1 = brain.travelTarget;
            return;
        }
        Finished(request, false);
        return;
    }
    if (face) {
        if (auto* body = CharacterBodyOf(proxy)) body->TurnTo(request.point2);
        float limit = kDefaultTurnLimit;
        if (!owner->GetVarFloat(AtomOf<"aiTurnLimitTurn">(), limit)) limit = kDefaultTurnLimit;
        brain.TurnStep(limit);
        if (brain.runningPriority == kPriorityMove) return;  // still turning
    }
    Finished(request, true);
}

void MovementAction::Finish(DbActionMove&, DbCharacter* owner, ActionRequest&) {
    if (owner) GetCombatBrain(*owner).travelling = 0;
}

void InstallMovementAction() {
    RecordServices& services = GetRecordServices();
    services.performMove = [](DbActionMove* action, DbCharacter* owner, ActionRequest& request) {
        if (action) MovementAction::Perform(*action, owner, request);
    };
    services.finishMove = [](DbActionMove* action, DbCharacter* owner, ActionRequest& request) {
        if (action) MovementAction::Finish(*action, owner, request);
    };
}
