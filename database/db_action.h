#pragma once
// The action records: everything a character performs. DbAction (family
// "action", no kind, no fields) adds the action protocol's seven operations
// behind those of DbObject; DbAbility is the level shared by skills, spells and
// strikes and adds one more. The records hold only the static description (all
// their fields are definition fields); every run of an action keeps its state
// in the ActionRequest the operations are given, never in the record.
//
// Kinds: DbActionGeneric ("action_generic"), DbActionMove (made for
// "action_move" but answering "action_generic"), DbInteraction
// ("interaction"), DbSkill ("skill"), DbSpell ("spell"), DbStrike ("strike").
// Each member is named as its field.

#include <cstdint>

#include "database/db_root.h"
#include "database/db_schema.h"

class DbCharacter;
struct ActionRequest;

class DbAction : public DbObject {
public:
    Atom GetFamily() const override;  // "action"

    // The action protocol. owner is the character performing the request.
    // A hook nothing calls on an action; empty.
    virtual void ActionHook(DbCharacter* owner, ActionRequest& request);
    // One step of the request, called while it is the current request; the
    // default does nothing (the request then never finishes by itself).
    virtual void Perform(DbCharacter* owner, ActionRequest& request);
    // Called when the request is released, finished or cancelled; nothing.
    virtual void Finish(DbCharacter* owner, ActionRequest& request);
    // Turn a copy of the request into the request that must run before
    // (after) it; the default makes it the empty request (none).
    virtual void GetPrerequisite(DbCharacter* owner, ActionRequest& request);
    virtual void GetFollowUp(DbCharacter* owner, ActionRequest& request);
    // Whether the owner is close enough to the request's target place.
    virtual bool IsInReach(DbCharacter* owner, ActionRequest& request);
    // The request that takes the owner within reach of the request's target
    // (the empty request when it is in reach already), written to approach.
    virtual void MakeApproachRequest(DbCharacter* owner, ActionRequest& request,
                                     ActionRequest& approach);

    // The shared default of GetPrerequisite and GetFollowUp: every field of
    // the request takes the value of a new request.
    static void MakeEmptyRequest(ActionRequest& request);

protected:
    DbAction() = default;  // never made by itself
};

class DbActionGeneric : public DbAction {
public:
    DbActionGeneric() = default;
    Atom GetKind() const override;  // "action_generic"
    // Never queued for destruction through its own operation.
    void Destroy() override;
    // The verb's animation, its effect and the walk to the target
    // (RecordServices::performGeneric, finishGeneric, genericPrerequisite).
    void Perform(DbCharacter* owner, ActionRequest& request) override;
    void Finish(DbCharacter* owner, ActionRequest& request) override;
    void GetPrerequisite(DbCharacter* owner, ActionRequest& request) override;
};

// The movement action; created for the kind "action_move", it answers the
// kind "action_generic" and differs only in its protocol.
class DbActionMove : public DbAction {
public:
    DbActionMove() = default;
    Atom GetKind() const override;  // "action_generic"
    void Destroy() override;        // nothing
    // The walk and its end (RecordServices::performMove, finishMove).
    void Perform(DbCharacter* owner, ActionRequest& request) override;
    void Finish(DbCharacter* owner, ActionRequest& request) override;
};

class DbInteraction : public DbAction {
public:
    DbInteraction() = default;
    Atom GetKind() const override;  // "interaction"
    // "STR_Name", or the record's id when it is -1.
    Atom GetNameKey() override;
    // Interactions keep these two operations empty.
    void ActionHook(DbCharacter* owner, ActionRequest& request) override;
    void Finish(DbCharacter* owner, ActionRequest& request) override;
    // Fires the interaction's records, after the walk to its target
    // (RecordServices::performInteraction, interactionPrerequisite).
    void Perform(DbCharacter* owner, ActionRequest& request) override;
    void GetPrerequisite(DbCharacter* owner, ActionRequest& request) override;
    DB_SCHEMA_DECLARE();

    // 0-8, all definition.
    Atom STR_Name;
    Atom STR_Desc;
    Atom STR_Desc_Grayed;
    Atom PRE_Image;
    Atom PRE_Image_Grayed;
    DbObject* ConditionVisibility = nullptr;
    DbObject* Condition = nullptr;
    RecordArray Events;
    Atom PropInteraction;
};

class DbAbility : public DbAction {
public:
    // Skills, spells and strikes are never queued for destruction through
    // their own operation.
    void Destroy() override;
    // A hook of the abilities that nothing calls; empty.
    virtual void AbilityHook(DbCharacter* owner, ActionRequest& request);

protected:
    DbAbility() = default;  // never made by itself
};

class DbSkill : public DbAbility {
public:
    DbSkill() = default;
    Atom GetKind() const override;  // "skill"
    DB_SCHEMA_DECLARE();

    // 0-2, all definition.
    Atom Class;
    Atom Aspect;
    Atom AttributeBase;
};

class DbSpell : public DbAbility {
public:
    DbSpell() = default;
    Atom GetKind() const override;  // "spell"
    // The instantiation hook, then the spell's effect list is rebuilt from
    // its fields (RecordServices::rebuildMagicEffects).
    void OnCreated() override;
    // One step of a cast request (RecordServices::performSpell).
    void Perform(DbCharacter* owner, ActionRequest& request) override;
    DB_SCHEMA_DECLARE();

    // 0-24, all definition: thresholds, six effects (word list and power),
    // aggressiveness, realm, school and sphere, the costs of casting and the
    // alignment.
    Atom STR_Desc;
    float Threshold_1 = 0.0f;
    float Threshold_2 = 0.0f;
    float Threshold_3 = 0.0f;
    AtomArray EffectMacro_0;
    AtomArray EffectMacro_1;
    AtomArray EffectMacro_2;
    AtomArray EffectMacro_3;
    AtomArray EffectMacro_4;
    AtomArray EffectMacro_5;
    float EffectPower_0 = 0.0f;
    float EffectPower_1 = 0.0f;
    float EffectPower_2 = 0.0f;
    float EffectPower_3 = 0.0f;
    float EffectPower_4 = 0.0f;
    float EffectPower_5 = 0.0f;
    int32_t IsAggressive = 0;
    Atom Realm;
    Atom School;
    Atom Sphere;
    float StaminaBurn = 0.0f;
    float StaminaLimitBurn = 0.0f;
    float HealthBurn = 0.0f;
    float ConcentrationBurn = 0.0f;
    float Alignment = 0.0f;
};

class DbStrike : public DbAbility {
public:
    DbStrike() = default;
    Atom GetKind() const override;  // "strike"
    // The blow of the request (RecordServices::performStrike).
    void Perform(DbCharacter* owner, ActionRequest& request) override;
    DB_SCHEMA_DECLARE();

    // 0, definition: the weapon types the strike is made with.
    AtomArray WeaponTypes;
};
