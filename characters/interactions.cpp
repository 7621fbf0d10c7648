#include "characters/interactions.h"

#include "characters/action_protocol.h"
#include "characters/character_attributes.h"
#include "characters/character_belongings.h"
#include "characters/combat_brain.h"
#include "database/db_action.h"
#include "database/db_character.h"
#include "database/db_logic.h"
#include "database/db_world.h"
#include "database/record_services.h"
#include "rules/logic_events.h"

namespace {

// The record as a logic record (family "trigger"); null for anything else.
DbLogic* AsLogic(DbObject* record) {
    return IsTrigger(record) ? static_cast<DbLogic*>(record) : nullptr;
}

// False only for a logic record whose test for the actor fails.
bool Holds(DbObject* record, DbCharacter* actor) {
    DbLogic* logic = AsLogic(record);
    return !logic || logic->TestFor(actor);
}

// The record as an event; null for any other kind.
DbEvent* AsEvent(DbObject* record) {
    return ObjectPtr(record).IsKind(AtomOf<"event">()) ? static_cast<DbEvent*>(record) : nullptr;
}

// The largest cost of the interaction's events by the given measure; 0
// without events.
int32_t LargestEventCost(DbInteraction& interaction, DbCharacter* actor,
                         int32_t (*measure)(DbEvent&, DbCharacter*)) {
    int32_t largest = 0;
    const RecordArray events = interaction.Events;  // a cost may change the list
    for (DbObject* entry : events) {
        if (DbEvent* event = AsEvent(entry)) {
            const int32_t cost = measure(*event, actor);
            if (cost > largest) largest = cost;
        }
    }
    return largest;
}

void FireFor(DbObject* record, DbCharacter* actor) {
    if (DbLogic* logic = AsLogic(record)) logic->FireFor(actor);
}

// Whether the request's target lies beyond what the owner reaches without a
// walk: its own location, what it owns and the monsters of its gems are at
// hand; no target needs no walk either.
bool NeedsReach(DbCharacter* owner, DbObject* target) {
    if (!target || !owner) return false;
    if (target == owner->Location) return false;
    return !CharacterBelongings::Owns(*owner, target) &&
           !CharacterBelongings::HasGemOf(*owner, target);
}

}  // namespace

bool InteractionRecord::IsVisible(DbInteraction& interaction, DbCharacter* actor) {
    return Holds(interaction.ConditionVisibility, actor);
}

bool InteractionRecord::IsGrayed(DbInteraction& interaction, DbCharacter* actor) {
    return !Holds(interaction.Condition, actor);
}

bool InteractionRecord::IsAvailable(DbInteraction& interaction, DbCharacter* actor) {
    if (!Holds(interaction.Condition, actor)) return false;
    const RecordArray events = interaction.Events;  // a test may change the list
    for (DbObject* entry : events)
        if (!Holds(entry, actor)) return false;
    return true;
}

int32_t InteractionRecord::MaxEventCost(DbInteraction& interaction, DbCharacter* actor) {
    return LargestEventCost(interaction, actor, &EventRules::EvaluateCosts);
}

int32_t InteractionRecord::MaxEventBaseCost(DbInteraction& interaction, DbCharacter* actor) {
    return LargestEventCost(interaction, actor, &EventRules::EvaluateBaseCosts);
}

bool InteractionRecord::IsAnyEventOutOfTime(DbInteraction& interaction, DbCharacter* actor) {
    const RecordArray events = interaction.Events;
    for (DbObject* entry : events) {
        DbEvent* event = AsEvent(entry);
        if (event && EventRules::IsOutOfTime(*event, actor)) return true;
    }
    return false;
}

void InteractionRecord::Perform(DbInteraction& interaction, DbCharacter* owner,
                                ActionRequest& request) {
    // One step always ends it; the result stays as it was (0 for a new
    // request): the interaction's effect is its records', not a verdict.
    request.progress = 100.0f;
    if (!owner) return;
    if (!IsAvailable(interaction, owner)) return;
    if (NeedsReach(owner, request.target) && !interaction.IsInReach(owner, request)) return;
    if (interaction.PropInteraction == AtomOf<"unlock">() &&
        ObjectPtr(request.target).IsFamily(AtomOf<"prop">()))
        static_cast<DbProp*>(request.target)->IsLocked = 0;
    FireFor(interaction.Condition, owner);
    FireFor(interaction.ConditionVisibility, owner);
    const RecordArray events = interaction.Events;
    if (events.Count() == 0) return;
    const int32_t drawn = CharacterAttributes::RollLuckyIndex(*owner, events.Count());
    if (drawn >= 0 && drawn < events.Count()) FireFor(events[drawn], owner);
}

void InteractionRecord::GetPrerequisite(DbInteraction& interaction, DbCharacter* owner,
                                        ActionRequest& request) {
    ApproachPrerequisite(interaction, owner, request, NeedsReach(owner, request.target));
}

void InstallInteractions() {
    RecordServices& services = GetRecordServices();
    services.performInteraction = [](DbInteraction* interaction, DbCharacter* owner,
                                     ActionRequest& request) {
        if (interaction) InteractionRecord::Perform(*interaction, owner, request);
    };
    services.interactionPrerequisite = [](DbInteraction* interaction, DbCharacter* owner,
                                          ActionRequest& request) {
        if (interaction) InteractionRecord::GetPrerequisite(*interaction, owner, request);
    };
}
