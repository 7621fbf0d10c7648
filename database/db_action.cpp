/*
 * Gives the action records their field tables, kind and family atoms, and the bodies of the action
 * protocol. The records do almost no work themselves: an operation passes the record, the owner
 * and the request on to a function from GetRecordServices(), and anything that changes during a
 * run goes into the request. Services that are tested first have a fallback here, while those
 * called without a test, such as performSpell, must be set before the first action runs. DbAction
 * supplies the defaults and each kind overrides only the operations in which it differs.
 */
#include "database/db_action.h"

#include "database/record_services.h"

// Each row names its member twice, as the member and as text; keep the two equal and the type word
// in step with the member's declared type. The row order is the 0-8 numbering given in the header.
const FieldRow DbInteraction::kFields[] = {
    DB_FIELD(DbInteraction, Atom, STR_Name, "STR_Name", kDefinitionField),
    DB_FIELD(DbInteraction, Atom, STR_Desc, "STR_Desc", kDefinitionField),
    DB_FIELD(DbInteraction, Atom, STR_Desc_Grayed, "STR_Desc_Grayed", kDefinitionField),
    DB_FIELD(DbInteraction, Atom, PRE_Image, "PRE_Image", kDefinitionField),
    DB_FIELD(DbInteraction, Atom, PRE_Image_Grayed, "PRE_Image_Grayed", kDefinitionField),
    DB_FIELD(DbInteraction, Reference, ConditionVisibility, "ConditionVisibility",
             kDefinitionField),
    DB_FIELD(DbInteraction, Reference, Condition, "Condition", kDefinitionField),
    DB_FIELD(DbInteraction, References, Events, "Events", kDefinitionField),
    DB_FIELD(DbInteraction, Atom, PropInteraction, "PropInteraction", kDefinitionField),
};
DB_SCHEMA_DEFINE(DbInteraction, DbAction)

const FieldRow DbSkill::kFields[] = {
    DB_FIELD(DbSkill, Atom, Class, "Class", kDefinitionField),
    DB_FIELD(DbSkill, Atom, Aspect, "Aspect", kDefinitionField),
    DB_FIELD(DbSkill, Atom, AttributeBase, "AttributeBase", kDefinitionField),
};
// The base named here, DbAbility, declares no schema of its own, and neither does DbAction, which
// is why the header numbers the fields of each ability kind from 0.
DB_SCHEMA_DEFINE(DbSkill, DbAbility)

const FieldRow DbSpell::kFields[] = {
    DB_FIELD(DbSpell, Atom, STR_Desc, "STR_Desc", kDefinitionField),
    DB_FIELD(DbSpell, Float, Threshold_1, "Threshold_1", kDefinitionField),
    DB_FIELD(DbSpell, Float, Threshold_2, "Threshold_2", kDefinitionField),
    DB_FIELD(DbSpell, Float, Threshold_3, "Threshold_3", kDefinitionField),
    DB_FIELD(DbSpell, Atoms, EffectMacro_0, "EffectMacro_0", kDefinitionField),
    DB_FIELD(DbSpell, Atoms, EffectMacro_1, "EffectMacro_1", kDefinitionField),
    DB_FIELD(DbSpell, Atoms, EffectMacro_2, "EffectMacro_2", kDefinitionField),
    DB_FIELD(DbSpell, Atoms, EffectMacro_3, "EffectMacro_3", kDefinitionField),
    DB_FIELD(DbSpell, Atoms, EffectMacro_4, "EffectMacro_4", kDefinitionField),
    DB_FIELD(DbSpell, Atoms, EffectMacro_5, "EffectMacro_5", kDefinitionField),
    DB_FIELD(DbSpell, Float, EffectPower_0, "EffectPower_0", kDefinitionField),
    DB_FIELD(DbSpell, Float, EffectPower_1, "EffectPower_1", kDefinitionField),
    DB_FIELD(DbSpell, Float, EffectPower_2, "EffectPower_2", kDefinitionField),
    DB_FIELD(DbSpell, Float, EffectPower_3, "EffectPower_3", kDefinitionField),
    DB_FIELD(DbSpell, Float, EffectPower_4, "EffectPower_4", kDefinitionField),
    DB_FIELD(DbSpell, Float, EffectPower_5, "EffectPower_5", kDefinitionField),
    DB_FIELD(DbSpell, Integer, IsAggressive, "IsAggressive", kDefinitionField),
    DB_FIELD(DbSpell, Atom, Realm, "Realm", kDefinitionField),
    DB_FIELD(DbSpell, Atom, School, "School", kDefinitionField),
    DB_FIELD(DbSpell, Atom, Sphere, "Sphere", kDefinitionField),
    DB_FIELD(DbSpell, Float, StaminaBurn, "StaminaBurn", kDefinitionField),
    DB_FIELD(DbSpell, Float, StaminaLimitBurn, "StaminaLimitBurn", kDefinitionField),
    DB_FIELD(DbSpell, Float, HealthBurn, "HealthBurn", kDefinitionField),
    DB_FIELD(DbSpell, Float, ConcentrationBurn, "ConcentrationBurn", kDefinitionField),
    DB_FIELD(DbSpell, Float, Alignment, "Alignment", kDefinitionField),
};
DB_SCHEMA_DEFINE(DbSpell, DbAbility)

const FieldRow DbStrike::kFields[] = {
    DB_FIELD(DbStrike, Atoms, WeaponTypes, "WeaponTypes", kDefinitionField),
};
DB_SCHEMA_DEFINE(DbStrike, DbAbility)

// ---------------------------------------------------------------------------
// DbAction: the protocol's defaults. The request is a type of the combat
// code, so the defaults that change or test a request are its hooks.

Atom DbAction::GetFamily() const {
    // No class in the header overrides this, so every action record answers the same family and
    // only GetKind separates them.
    return AtomOf<"action">();
}

// DbSkill overrides none of these three, so performing a skill does nothing. DbSpell and DbStrike
// replace Perform but keep the empty Finish.
void DbAction::ActionHook(DbCharacter*, ActionRequest&) {}
void DbAction::Perform(DbCharacter*, ActionRequest&) {}
void DbAction::Finish(DbCharacter*, ActionRequest&) {}

// The request is overwritten in place, so callers must pass a copy and not the request they are
// running. Moves, skills, spells and strikes keep this default.
void DbAction::GetPrerequisite(DbCharacter*, ActionRequest& request) {
    MakeEmptyRequest(request);
}

void DbAction::GetFollowUp(DbCharacter*, ActionRequest& request) {
    MakeEmptyRequest(request);
}

// With no service set the answer is false, the same as being too far away.
bool DbAction::IsInReach(DbCharacter* owner, ActionRequest& request) {
    auto inReach = GetRecordServices().isInReach;
    return inReach ? inReach(this, owner, request) : false;
}

// Without the service, approach keeps whatever the caller put in it.
void DbAction::MakeApproachRequest(DbCharacter* owner, ActionRequest& request,
                                   ActionRequest& approach) {
    if (auto make = GetRecordServices().makeApproachRequest) make(this, owner, request, approach);
}

// Both defaults above and the fallbacks of the two GetPrerequisite overrides below end here, and
// the request is emptied only if the service is set.
void DbAction::MakeEmptyRequest(ActionRequest& request) {
    if (auto empty = GetRecordServices().makeEmptyRequest) empty(request);
}

// ---------------------------------------------------------------------------
// The kinds.

Atom DbActionGeneric::GetKind() const {
    return AtomOf<"action_generic">();
}
// Replaces the inherited operation with nothing. DbInteraction has no such override and keeps the
// inherited one.
void DbActionGeneric::Destroy() {}
void DbActionGeneric::Perform(DbCharacter* owner, ActionRequest& request) {
    GetRecordServices().performGeneric(this, owner, request);
}
void DbActionGeneric::Finish(DbCharacter* owner, ActionRequest& request) {
    GetRecordServices().finishGeneric(this, owner, request);
}
// Unlike perform and finish, this service is optional: without it the result is the same as
// DbAction's default.
void DbActionGeneric::GetPrerequisite(DbCharacter* owner, ActionRequest& request) {
    RecordServices& services = GetRecordServices();
    if (services.genericPrerequisite)
        services.genericPrerequisite(this, owner, request);
    else
        MakeEmptyRequest(request);
}

// The same answer as DbActionGeneric, so the kind cannot tell the two apart; they differ in the
// services that Perform and Finish call.
Atom DbActionMove::GetKind() const {
    return AtomOf<"action_generic">();
}
void DbActionMove::Destroy() {}
void DbActionMove::Perform(DbCharacter* owner, ActionRequest& request) {
    GetRecordServices().performMove(this, owner, request);
}
void DbActionMove::Finish(DbCharacter* owner, ActionRequest& request) {
    GetRecordServices().finishMove(this, owner, request);
}

Atom DbInteraction::GetKind() const {
    return AtomOf<"interaction">();
}
// An interaction with no STR_Name is looked up under its own id, so the key is usable as long as
// the record has an id.
Atom DbInteraction::GetNameKey() {
    return STR_Name.IsValid() ? STR_Name : Id();
}
void DbInteraction::ActionHook(DbCharacter*, ActionRequest&) {}
void DbInteraction::Finish(DbCharacter*, ActionRequest&) {}
void DbInteraction::Perform(DbCharacter* owner, ActionRequest& request) {
    GetRecordServices().performInteraction(this, owner, request);
}
void DbInteraction::GetPrerequisite(DbCharacter* owner, ActionRequest& request) {
    RecordServices& services = GetRecordServices();
    if (services.interactionPrerequisite)
        services.interactionPrerequisite(this, owner, request);
    else
        MakeEmptyRequest(request);
}

// One body serves skills, spells and strikes, since none of them overrides it.
void DbAbility::Destroy() {}
void DbAbility::AbilityHook(DbCharacter*, ActionRequest&) {}

Atom DbSkill::GetKind() const {
    return AtomOf<"skill">();
}
Atom DbSpell::GetKind() const {
    return AtomOf<"spell">();
}
// The base hook runs first, so the rebuild sees the record as DbObject::OnCreated leaves it.
// Nothing else here rebuilds the effect list; code that changes the effect fields later must call
// the service again.
void DbSpell::OnCreated() {
    DbObject::OnCreated();
    GetRecordServices().rebuildMagicEffects(this);
}
void DbSpell::Perform(DbCharacter* owner, ActionRequest& request) {
    GetRecordServices().performSpell(this, owner, request);
}
Atom DbStrike::GetKind() const {
    return AtomOf<"strike">();
}
void DbStrike::Perform(DbCharacter* owner, ActionRequest& request) {
    GetRecordServices().performStrike(this, owner, request);
}
