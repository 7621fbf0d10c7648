#include "characters/action_protocol.h"

#include "characters/generic_actions.h"
#include "characters/interaction_requests.h"
#include "characters/interactions.h"
#include "characters/movement_action.h"
#include "characters/spells.h"
#include "database/db_action.h"
#include "database/record_services.h"
#include "foundation/angles.h"
#include "world/placed_proxy.h"
#include "world/world_proxy.h"

namespace {

// A chain of visuals longer than this is bad data (a node linked back into
// its own chain); its walk stops here.
constexpr int32_t kMaxVisualChain = 256;

// The position of the owner's world object; the origin when it has no place.
Vec3 PositionOf(WorldProxy* proxy) {
    PlacedProxy* visual = FindVisualComponent(proxy);
    return visual ? visual->position : Vec3();
}

// The world as the owner's brain reaches it; the game's own for an owner
// without a brain (none is made for it here).
BrainWorld& WorldOf(DbCharacter* owner) {
    return owner && owner->Brain ? *GetCombatBrain(*owner).brainWorld : BrainWorld::Game();
}

// Whether every node of the chain that starts at the node ran to its end.
bool ChainCompleted(BrainWorld& brainWorld, PipeAction* first) {
    int32_t walked = 0;
    for (PipeAction* node = first; node && walked < kMaxVisualChain;
         node = brainWorld.NextSibling(node), ++walked) {
        if (!brainWorld.IsCompleted(node)) return false;
    }
    return true;
}

bool DefaultIsInReach(DbAction*, DbCharacter* owner, ActionRequest& request) {
    return request.ResolveTargetPlace(owner) && request.IsApproachPointInReach(owner);
}

}  // namespace

DbAction* ActionOf(const ActionRequest& request) {
    if (!ObjectPtr(request.action).IsFamily(AtomOf<"action">())) return nullptr;
    return static_cast<DbAction*>(request.action);
}

void ActionRequest::Perform(DbCharacter* owner) {
    if (DbAction* performed = ActionOf(*this)) performed->Perform(owner, *this);
}

bool ActionRequest::ResolveTargetPlace(DbCharacter* owner) {
    WorldProxy* own = ProxyOfRecord(owner);
    if (!own) return true;
    Vec3 position;
    Vec3 orientation;
    if (!target) {
        if (!key2.IsValid()) return true;
        PlacedProxy* visual = FindVisualComponent(own);
        PlacedProxy* location = visual ? visual->GetLocation() : nullptr;
        if (!location) return false;
        // A place the location does not offer leaves the points as they are.
        if (!WorldOf(owner).SelectPlace(location, key1, key2, param, position, orientation))
            return true;
        point1 = position;
        point2.y = orientation.y;
        return true;
    }
    WorldProxy* other = ProxyOfRecord(target);
    if (!other) return false;
    PlacedProxy* visual = FindVisualComponent(other);
    if (!visual) return true;
    if (!key2.IsValid()) {
        point1 = visual->position;
        point2.y = DirectionToAngles(PositionOf(own), point1).y;
        return true;
    }
    if (!WorldOf(owner).SelectPlace(visual, key1, key2, param, position, orientation)) return false;
    point1 = position;
    point2.y = orientation.y;
    return true;
}

bool ActionRequest::IsApproachPointInReach(DbCharacter* owner) {
    WorldProxy* own = ProxyOfRecord(owner);
    if (!flagE) {
        // A location projects a point onto its ground by keeping it as it is,
        // so the approach point is the target point, fixed from now on.
        point3 = point1;
        flagE = 1;
    }
    if (reach < 0.0f) return true;
    if (!own) return false;
    Vec3 gap = PositionOf(own);
    gap -= point3;
    return gap.Length() <= reach;
}

void ActionRequest::SetVisual(DbCharacter* owner, PipeAction* node) {
    visual = node;
    if (node) WorldOf(owner).AddReference(node);
}

void ActionRequest::Release(DbCharacter* owner) {
    if (visual) {
        BrainWorld& brainWorld = WorldOf(owner);
        PipeAction* node = visual;
        visual = nullptr;
        if (owner && brainWorld.HasActionQueue(*owner)) brainWorld.Detach(*owner, node, 1);
        brainWorld.DropReference(node);
    }
    if (!action) return;
    if (DbAction* finished = ActionOf(*this)) finished->Finish(owner, *this);
    routine.Resume(routineRunning);  // clears the reference
    routineRunning = 0;
    progress = 0.0f;
    action = nullptr;
}

bool FinishWithVisual(DbCharacter* owner, ActionRequest& request, bool acceptInterrupted) {
    if (!request.visual) return false;
    BrainWorld& brainWorld = WorldOf(owner);
    if (owner && brainWorld.IsQueued(*owner, request.visual)) return false;
    const bool completed = ChainCompleted(brainWorld, request.visual);
    request.progress = 100.0f;
    request.routineRunning = completed || acceptInterrupted ? 1 : 0;
    PipeAction* node = request.visual;
    request.visual = nullptr;
    brainWorld.DropReference(node);
    return true;
}

ActionRequest MakeDefaultApproachRequest(DbAction* action, DbCharacter* owner,
                                         ActionRequest& request) {
    if (!action || !owner || action->IsInReach(owner, request)) return ActionRequest();
    ActionRequest approach =
        InteractionRequests::MakeActionRequest(*owner, AtomOf<"Run">(), request.target);
    approach.count = 3;  // approach and face
    approach.reach = request.reach;
    return approach;
}

void ApproachPrerequisite(DbAction& action, DbCharacter* owner, ActionRequest& request,
                          bool needed) {
    ActionRequest approach;
    if (needed) action.MakeApproachRequest(owner, request, approach);
    request = approach;
}

void InstallActionProtocol() {
    RecordServices& services = GetRecordServices();
    // The visual's reference is overwritten, not released: the copies the
    // brain hands over share the visual of the request they were made from.
    services.makeEmptyRequest = [](ActionRequest& request) { request = ActionRequest(); };
    services.isInReach = &DefaultIsInReach;
    services.makeApproachRequest = [](DbAction* action, DbCharacter* owner, ActionRequest& request,
                                      ActionRequest& approach) {
        approach = MakeDefaultApproachRequest(action, owner, request);
    };
    InstallGenericActions();
    InstallMovementAction();
    InstallInteractions();
    InstallSpells();
}
