#include "characters/interaction_requests.h"

#include "database/db_action.h"
#include "database/db_character.h"

bool IsAction(ObjectPtr record) {
    return record.IsFamily(AtomOf<"action">());
}

void ActionRequest::Init(DbObject* newAction, DbObject* newTarget, const RoutineThread* thread) {
    action = newAction;
    target = newTarget;
    routine = RoutineRef(thread);
    key1 = Atom();
    key2 = Atom();
    param = 0;
    point1 = Vec3();
    point2 = Vec3();
    progress = 0.0f;
    flagA = 1;
    routineRunning = 0;
    flagC = 0;
    flagD = 0;
}

void CombatBrain::QueueAbility(Atom, Atom) {}

float InteractionRequests::GetInteractionRange(DbCharacter&, Atom, DbObject*) {
    return 100.0f;
}

ActionRequest InteractionRequests::MakeActionRequest(DbCharacter&, Atom, DbObject*) {
    return ActionRequest();
}

ActionRequest InteractionRequests::MakeFocusRequest(DbCharacter&, Atom) {
    return ActionRequest();
}

ActionRequest InteractionRequests::MakeDirectedRequest(DbCharacter&, Atom, const Vec3&,
                                                       const Vec3&) {
    return ActionRequest();
}

ActionRequest InteractionRequests::MakeUseRequest(DbCharacter&, DbObject*, Atom) {
    return ActionRequest();
}

ActionRequest InteractionRequests::MakeStrikeRequest(DbCharacter&, DbObject*) {
    return ActionRequest();
}

ActionRequest InteractionRequests::MakeAbilityRequest(DbCharacter&, Atom, Atom) {
    return ActionRequest();
}

ActionRequest InteractionRequests::MakeInteractionRequest(DbCharacter&, DbObject*, DbInteraction*,
                                                          bool) {
    return ActionRequest();
}

ActionRequestArray InteractionRequests::GetStrikeActions(DbCharacter&) {
    return ActionRequestArray();
}

ActionRequestArray InteractionRequests::GetInteractionsFor(DbCharacter&, DbObject*) {
    return ActionRequestArray();
}

void InteractionRequests::AssessRequestCost(DbCharacter&, ActionRequest&) {}

bool CharacterActionQueue::QueueAction(DbCharacter&, const ActionRequest&, uint8_t) {
    return false;
}

bool CharacterActionQueue::QueueScriptAction(DbCharacter&, const ActionRequest&) {
    return false;
}

void CharacterActionQueue::ClearActionQueue(DbCharacter&) {}

void CharacterActionQueue::CancelAllActions(DbCharacter&) {}

void CharacterActionQueue::ClearActionQueueAndBrain(DbCharacter&) {}

bool CharacterActionQueue::IsRequestValid(DbCharacter&, const ActionRequest&) {
    return true;
}

bool CharacterActionQueue::TakeQueuedRequest(DbCharacter&, ActionRequest&) {
    return false;
}

int32_t CharacterActionQueue::Count(DbCharacter&) {
    return 0;
}

void InstallInteractionRequests() {}
