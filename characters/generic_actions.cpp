#include "characters/generic_actions.h"

#include "characters/combat_brain.h"
#include "database/db_action.h"
#include "database/record_services.h"

bool IsExit(ObjectPtr record) {
    return record.IsFamily(AtomOf<"exit">());
}

void GenericActions::Perform(DbActionGeneric&, DbCharacter*, ActionRequest&) {}
void GenericActions::Finish(DbActionGeneric&, DbCharacter*, ActionRequest&) {}
void GenericActions::GetPrerequisite(DbActionGeneric&, DbCharacter*, ActionRequest& request) {
    request = ActionRequest();
}

void InstallGenericActions() {
    RecordServices& services = GetRecordServices();
    services.performGeneric = [](DbActionGeneric* action, DbCharacter* owner,
                                 ActionRequest& request) {
        if (action) GenericActions::Perform(*action, owner, request);
    };
    services.finishGeneric = [](DbActionGeneric* action, DbCharacter* owner,
                                ActionRequest& request) {
        if (action) GenericActions::Finish(*action, owner, request);
    };
    services.genericPrerequisite = [](DbActionGeneric* action, DbCharacter* owner,
                                      ActionRequest& request) {
        if (action) GenericActions::GetPrerequisite(*action, owner, request);
    };
}
