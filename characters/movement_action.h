#pragma once
// The movement action (DbActionMove, made for the kind "action_move" and
// answering "action_generic"): a record such as "Run", "Walk" or "Escape"
// whose id is also the gait of the brain's path move. A movement request walks
// its performer to the target (or place) until it is within reach and turns it
// to face the request's yaw.
//
// It succeeds only when it finds the performer already in reach (on its first
// step, or when it plans again because the target moved) and no turning step
// is left; a request that had to walk ends with the result 0 once the path
// move is over, so a routine waiting on a walk learns of the arrival but not
// of success.

class DbActionMove;
class DbCharacter;
struct ActionRequest;

class MovementAction {
public:
    static void Perform(DbActionMove& action, DbCharacter* owner, ActionRequest& request);
    // Whatever the result, the brain is no longer travelling.
    static void Finish(DbActionMove& action, DbCharacter* owner, ActionRequest& request);
};

// Fills the record services' entries of the movement action.
void InstallMovementAction();
