#pragma once
// The movement behaviours: small shared strategy objects that the brain's
// MoveController steps from the per-tick step. Each holds no state of its
// own besides the character bound for the current call (MoveBehaviour::Bind);
// per-character tuning comes from script variables read every call:
//
//   "aiBumper"        character  float  -30.0 in combat, else 0.0   Bump
//   "aiRangeStep"     character  float  0.5 x outer                FollowPath
//   "lockRunning"     location   int    0                          FollowPath
//   "aiTurnLimit"     character  float  60.0                       FollowPath
//   "aiTurnLimitRun"  character  float  "aiTurnLimit"              FollowPath
//   "aiFacing"        character  float  50.0                       Manoeuvre
//
// Every step they request goes through MoveController::TryDirection with
// the walking gait. Nothing here writes a log line.

#include "characters/combat_brain.h"
#include "foundation/atom.h"

class WorldProxy;

// The six operations every acting character runs.
class FullBehaviour : public MoveBehaviour {
public:
    // Steps aside for the first heavier character in band 0 that stands
    // within "aiBumper" + outer and is not the enemy.
    bool Bump() override;
    // Walks or runs along the brain's path; false once arrived (the path
    // move ends) or without a path.
    bool FollowPath() override;
    // Drops the Focus when the enemy is no longer noticed within the keep
    // bands.
    void CheckEnemy() override;
    // Focuses the first noticed hostile contact of the seek bands.
    bool SeekEnemy() override;
    // Starts a strike at the enemy when a strike move fits.
    bool TryStrike() override;
    // Moves by the stance; in the attack stance closes in or backs off until
    // the enemy stands between the strike reach and the weapon reach.
    bool Manoeuvre() override;

protected:
    // The bound character's world object.
    WorldProxy* Proxy() const;
};

// The player's behaviour: the same operations.
class PlayerBehaviour : public FullBehaviour {};

// Follows paths only; every other operation answers false.
class DummyBehaviour : public MoveBehaviour {
public:
    bool FollowPath() override;
};

// The shared objects, made on first use (GetFullBehaviour is declared with
// the brain).
MoveBehaviour* GetPlayerBehaviour();
MoveBehaviour* GetDummyBehaviour();
// "player" -> the player's behaviour, "dummy" -> the dummy, else the full one.
MoveBehaviour* BehaviourByName(Atom name);
