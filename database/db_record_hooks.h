#pragma once
// Hooks of the record classes into parts of the game that are built on top of
// the database: the routine threads' result cell (for the logic records'
// script methods) and the shared bodies of the action protocol (requests are
// a type of the characters' combat code). The owners fill the entries when
// they start; tests fake them. With an entry left null the operation that
// needs it does nothing and answers its neutral value (false).

#include <cstdint>

class DbAction;
class DbCharacter;
class ScriptRoutineThread;
struct ActionRequest;

struct RecordHooks {
    // Gives the calling routine thread an INTEGER result, seen by its next step.
    void (*setRoutineResult)(ScriptRoutineThread* thread, int32_t value) = nullptr;

    // The action protocol's shared bodies:
    // every field of the request takes the value of a new request (no action);
    void (*makeEmptyRequest)(ActionRequest& request) = nullptr;
    // the target place is resolved and the approach point tested against the reach;
    bool (*isInReach)(DbAction* action, DbCharacter* owner, ActionRequest& request) = nullptr;
    // the request that brings the owner within reach of the request's target
    // (the empty request when it is in reach already).
    void (*makeApproachRequest)(DbAction* action, DbCharacter* owner, ActionRequest& request,
                                ActionRequest& approach) = nullptr;
};

// The one set of hooks; every entry null until its owner fills it.
RecordHooks& GetRecordHooks();
