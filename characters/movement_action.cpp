#include "characters/movement_action.h"

#include "characters/combat_brain.h"
#include "database/db_action.h"
#include "database/record_services.h"

void MovementAction::Perform(DbActionMove&, DbCharacter*, ActionRequest&) {}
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
