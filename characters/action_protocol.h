#pragma once
// The action protocol: what every kind of action record (generic verbs,
// movement, interactions, skills, spells, strikes) does with an
// ActionRequest. The operations sit on DbAction (database/db_action.h); the
// defaults that work on a request are answered here, through the record
// services, together with the request operations (ActionRequest's Perform,
// ResolveTargetPlace, IsApproachPointInReach, SetVisual, Release) and the rule
// by which a request learns that its visual has played.
//
// A request lives: queued (or built by the brain) -> expanded by its action's
// GetPrerequisite and GetFollowUp -> current, one Perform per tick until its
// progress reaches 100 -> released (Finish, then the waiting routine gets the
// result in routineRunning).

#include "characters/combat_brain.h"

class DbAction;

// The request's action as an action record; null for an empty request or one
// whose record is not of the family "action".
DbAction* ActionOf(const ActionRequest& request);

// The rule for a request that holds a visual: while the owner's queue still
// has the visual queued or playing, nothing (false). Otherwise the request is
// finished: progress 100, routineRunning 1 when every node of the visual's
// chain carries the completion mark (or, when acceptInterrupted, in any case),
// and the visual's reference is dropped (true). False without a visual.
// Generic actions pass the request's flagD; spells and strikes pass false.
bool FinishWithVisual(DbCharacter* owner, ActionRequest& request, bool acceptInterrupted);

// The request that brings the owner within reach of the request's target:
// empty when the action finds it in reach, else a "Run" on the target (approach
// and face, count 3) with the request's reach.
ActionRequest MakeDefaultApproachRequest(DbAction* action, DbCharacter* owner,
                                         ActionRequest& request);

// The prerequisite of an action that may have to come within reach first:
// when `needed`, the request becomes the action's approach request (its
// MakeApproachRequest); else it becomes empty.
void ApproachPrerequisite(DbAction& action, DbCharacter* owner, ActionRequest& request,
                          bool needed);

// Fills the record services' action-protocol entries.
void InstallActionProtocol();
