/*
 * Carries out the steps by which a brain moves and fights: giving way to heavier neighbours,
 * walking a path, dropping or picking an enemy, striking and keeping distance. The methods work on
 * character_ and its CombatBrain, whose contact bands, path and MoveController hold the state, so
 * little is kept here between calls. Movement ends in the controller's StartMove or TryDirection.
 * The getters hand out one shared instance of each kind, so what is stored in a behaviour is
 * shared by every user of that kind.
 */
#include "characters/brain_behaviours.h"

#include <cmath>
#include <cstdint>

#include "characters/brain_geometry.h"
#include "characters/character_record.h"
#include "database/db_character.h"
#include "database/db_ops.h"
#include "foundation/angles.h"
#include "foundation/random.h"
#include "world/character_proxy.h"
#include "world/placed_proxy.h"
#include "world/record_proxy.h"
#include "world/world_proxy.h"

namespace {

// The world object's float variable, or the default when it has none.
float VarFloat(DbObject* record, Atom name, float fallback) {
    float value = fallback;
    if (record && record->GetVarFloat(name, value)) return value;
    return fallback;
}

// A null record yields the fallback, so a character's Location can be passed without a check.
int32_t VarInt(DbObject* record, Atom name, int32_t fallback) {
    int32_t value = fallback;
    if (record && record->GetVarInt(name, value)) return value;
    return fallback;
}

// A record without a visual counts as standing at the origin, so distances to it are measured from
// there.
Vec3 PositionOfRecord(DbObject* record) {
    PlacedProxy* visual = FindVisualComponent(ProxyOfRecord(record));
    return visual ? visual->position : Vec3();
}

float YawOfRecord(DbObject* record) {
    PlacedProxy* visual = FindVisualComponent(ProxyOfRecord(record));
    return visual ? visual->orientation.y : 0.0f;
}

float Distance(const Vec3& a, const Vec3& b) {
    return Vec3(a.x - b.x, a.y - b.y, a.z - b.z).Length();
}

// The family check guards the cast: callers pass contacts and enemies that need not be characters,
// and get null for those.
CombatBrain* BrainOfRecord(DbObject* record) {
    if (!ObjectPtr(record).IsFamily(AtomOf<"character">())) return nullptr;
    return &GetCombatBrain(*static_cast<DbCharacter*>(record));
}

// Walks the character along its brain's path (both behaviours that move do
// it the same way).
bool FollowPathOf(DbCharacter* character) {
    // The result is true while there is still path to walk and false once the move is over or
    // there is none.
    if (!character) return false;
    CombatBrain& brain = GetCombatBrain(*character);
    MoveController& motion = brain.motion;
    motion.mode = motion.stanceCode;
    const int32_t n = brain.path.Count();
    auto* body = CharacterBodyOf(ProxyOfRecord(character));
    // The move ends at the goal.
    auto arrive = [&] {
        if (body) body->TurnRelease();
        brain.travelling = 0;
        return false;
    };
    if (n == 0) return false;
    // A path of one point has no leg to walk (the steps below read the point
    // before the one headed for): the move ends as an arrival does.
    if (n == 1) return arrive();
    const int32_t last = n - 1;

    // The arrival range is never smaller than a step. With outer 100, no variable and travelRange
    // 20, step is 50 and range becomes 50.
    const float step = VarFloat(character, AtomOf<"aiRangeStep">(), 0.5f * brain.outer);
    const float range = brain.travelRange < step ? step : brain.travelRange;
    const Vec3 at = PositionOfRecord(character);
    const float toGoal = Distance(at, brain.path[last]);

    // The point to head for: the nearest one from the previous index on, or
    // the first that lies within a step.
    int32_t index = brain.pathIndex;
    // Keeping the index between 1 and last makes both path[index - 1] and path[index] valid.
    if (index < 1) index = 1;
    if (index > last) index = last;
    int32_t chosen = index - 1;
    float best = Distance(at, brain.path[chosen]);
    for (int32_t i = index - 1; i < n; ++i) {
        const float d = Distance(at, brain.path[i]);
        if (d <= step) {
            // The scan goes on after a hit, so the furthest point along the path that lies within
            // a step wins. With step 50 and distances 80, 40, 30, 60, chosen goes from 0 to 1 to 2
            // and stays there, because best is now the step itself.
            chosen = i;
            best = step;
        } else if (d < best) {
            chosen = i;
            best = d;
        }
    }
    // The target never falls behind the stored index, so the character does not turn back to
    // points it has left.
    int32_t i = chosen > index ? chosen : index;
    if (i > last) i = last;
    if (i < last && i > 0) {
        const Vec3& from = brain.path[i - 1];
        const Vec3& to = brain.path[i];
        // The point counts as passed when it is within a step, or when the character is further
        // from the leg's start than the leg is long: 110 away on a leg of 100 moves on to the next
        // point.
        if (Distance(at, to) <= step || Distance(from, at) > Distance(from, to)) ++i;
    }
    const bool atEnd = i == last;

    // Arrival depends on the straight distance to the last point alone, so a path that bends back
    // near its goal can end before its middle points are visited.
    if (toGoal <= range) return arrive();

    const float heading = brain.HeadingTo(brain.path[i]);
    const float walkLimit = VarFloat(character, AtomOf<"aiTurnLimit">(), 60.0f);
    float turnLimit = walkLimit;
    const bool escape = brain.travelGait == AtomOf<"Escape">();
    Atom gait = brain.travelGait;
    // Later lines override earlier ones: an escape runs even at the start or where running is
    // locked, but the last leg is walked in every case. The running turn limit must therefore be
    // chosen after the gait is settled.
    if (i <= 2 && brain.movedAtStart == 0) gait = AtomOf<"Walk">();
    if (VarInt(character->Location, AtomOf<"lockRunning">(), 0) != 0) gait = AtomOf<"Walk">();
    if (escape) gait = AtomOf<"Run">();
    if (atEnd) gait = AtomOf<"Walk">();
    if (gait == AtomOf<"Run">())
        turnLimit = VarFloat(character, AtomOf<"aiTurnLimitRun">(), walkLimit);
    brain.pathIndex = i;

    // Facing an enemy, the character keeps facing it and steps sideways or
    // back along the path.
    int32_t direction = kStepForward;
    if (!escape && character->Enemy)
        direction = CombatBrain::DirectionOfAngle(YawOfRecord(character), heading);
    if (body) body->TurnTo(Vec3(0.0f, CombatBrain::HeadingOfDirection(direction, heading), 0.0f));
    brain.TurnStep(turnLimit);
    // A move already running at this priority is not started again; turning and the path index are
    // still updated.
    if (brain.runningPriority != kPriorityMove) motion.StartMove(direction, gait);
    return true;
}

}  // namespace

MoveBehaviour* GetFullBehaviour() {
    static FullBehaviour full;
    return &full;
}

MoveBehaviour* GetPlayerBehaviour() {
    static PlayerBehaviour player;
    return &player;
}

MoveBehaviour* GetDummyBehaviour() {
    static DummyBehaviour dummy;
    return &dummy;
}

MoveBehaviour* BehaviourByName(Atom name) {
    if (name == AtomOf<"player">()) return GetPlayerBehaviour();
    if (name == AtomOf<"dummy">()) return GetDummyBehaviour();
    // Any unknown name gets the full behaviour.
    return GetFullBehaviour();
}

WorldProxy* FullBehaviour::Proxy() const {
    return ProxyOfRecord(character_);
}

bool FullBehaviour::Bump() {
    if (!character_) return false;
    CombatBrain& brain = GetCombatBrain(*character_);
    const bool fighting = brain.inCombat != 0;
    // With outer 100 and no variable, a contact matters up to a gap of 70 in combat and 100
    // outside it.
    const float limit =
        VarFloat(character_, AtomOf<"aiBumper">(), fighting ? -30.0f : 0.0f) + brain.outer;
    DbObject* other = nullptr;
    for (const ContactRecord& contact : brain.bands[0]) {
        if (contact.contactRecord == character_->Enemy || contact.gap > limit) continue;
        const CombatBrain* heavier = BrainOfRecord(contact.contactRecord);
        // Only a strictly heavier character makes this one give way, so of two with equal mass
        // neither does.
        if (!heavier || heavier->mass <= brain.mass) continue;
        other = contact.contactRecord;
        break;
    }
    if (!other) return false;

    const float toward = DirectionToAngles(PositionOfRecord(character_), PositionOfRecord(other)).y;
    const float delta = AngleDelta(toward, YawOfRecord(character_));
    const int32_t last = brain.motion.lastDirection;
    int32_t direction = kStepForward;
    // The last direction damps swinging from side to side. With delta 30 the choice is left, but
    // after a step right it stays right in combat and becomes forward outside it. Outside combat,
    // a neighbour more than 45 degrees off the facing is simply walked past.
    if (fighting) {
        if (delta > 0.0f) {
            direction = last == kStepRight ? kStepRight : kStepLeft;
        } else {
            direction = last == kStepLeft ? kStepLeft : kStepRight;
        }
    } else if (delta > 45.0f || delta < -45.0f) {
        direction = kStepForward;
    } else if (delta > 0.0f) {
        direction = last == kStepRight ? kStepForward : kStepLeft;
    } else {
        direction = last == kStepLeft ? kStepForward : kStepRight;
    }
    return brain.motion.TryDirection(direction, Atom());
}

bool FullBehaviour::FollowPath() {
    return FollowPathOf(character_);
}

void FullBehaviour::CheckEnemy() {
    if (!character_) return;
    CombatBrain& brain = GetCombatBrain(*character_);
    // keepBands 3 keeps an enemy perceived up to band 2; a value of 6 or more keeps the enemy
    // without looking.
    int32_t limit = brain.motion.keepBands - 1;
    if (limit > 4) return;
    if (!brain.FindPerceived(character_->Enemy, limit))
        CharacterRecord::SetFocus(*character_, nullptr);
}

bool FullBehaviour::SeekEnemy() {
    if (!character_) return false;
    CombatBrain& brain = GetCombatBrain(*character_);
    // The loop stops before this limit: seekBands 3 searches bands 0 and 1, and 1 or less searches
    // none.
    int32_t limit = brain.motion.seekBands - 1;
    if (limit < 0) limit = 0;
    if (limit > 4) limit = 4;
    const int32_t cancelBand = brain.motion.keepOnTargetBands - 1;
    const bool picky = (static_cast<uint32_t>(character_->LockAI) & kLockAIPicky) != 0;
    for (int32_t band = 0; band < limit; ++band) {
        for (const ContactRecord& contact : brain.bands[band]) {
            if (contact.unnoticed != 0 || !(contact.hostility > 0.0f)) continue;
            if (picky && !brain.IsTargetedBy(contact.contactRecord)) continue;
            // The focus change runs scripts that may change the bands.
            DbObject* target = contact.contactRecord;
            CharacterRecord::SetFocus(*character_, target);
            // Only a target found close enough interrupts running actions: keepOnTargetBands 2
            // covers bands 0 and 1, while 0 never cancels.
            if (band <= cancelBand) brain.CancelActions(true);
            return true;
        }
    }
    return false;
}

bool FullBehaviour::TryStrike() {
    if (!character_ || !character_->Enemy) return false;
    CombatBrain& brain = GetCombatBrain(*character_);
    DbObject* enemy = character_->Enemy;
    if (!brain.IsInStrikeArc(enemy, true, 0.0f)) return false;
    brain.StartSchoolStrike(enemy);
    return true;
}

// Returns true when the character may hold its place, which in stance 1 means the enemy is neither
// too far nor too close. A step taken here returns false.
bool FullBehaviour::Manoeuvre() {
    if (!character_) return false;
    CombatBrain& brain = GetCombatBrain(*character_);
    MoveController& motion = brain.motion;
    if (brain.runningPriority == 1) return false;
    switch (motion.stanceCode) {
        case 3:
            motion.TryDirection(kStepBack, Atom());
            return false;
        case 4:
            motion.TryDirection(kStepLeft, Atom());
            return false;
        case 5:
            motion.TryDirection(kStepRight, Atom());
            return false;
        case 1:
            break;
        default:
            return motion.mode == 1 || motion.mode == 2;
    }

    DbObject* enemy = character_->Enemy;
    const CombatBrain* enemyBrain = BrainOfRecord(enemy);
    WorldProxy* proxy = Proxy();
    if (!enemyBrain || !proxy) return false;
    // The cast is valid because a non-null enemyBrain proves the enemy is a character.
    const bool advancing =
        enemyBrain->advancing != 0 && static_cast<DbCharacter*>(enemy)->Enemy == character_;
    float distance = brain.DistanceToEnemy();
    // An enemy closing in is treated as nearer by a random part of its inner radius. At distance
    // 120 with inner 40, a draw of one half gives 100, so with a weapon reach of 110 the character
    // waits instead of stepping forward.
    if (advancing)
        distance -=
            static_cast<float>(Random()) / static_cast<float>(kRandomMax) * enemyBrain->inner;
    const bool tooFar = brain.WeaponReach() < distance;
    const bool tooClose = brain.StrikeReach() > distance;
    const float facingLimit = VarFloat(character_, AtomOf<"aiFacing">(), 50.0f);
    const bool facing = std::fabs(proxy->TurnAngleTo(PositionOfRecord(enemy))) < facingLimit;
    motion.mode = 2;
    if (tooFar) {
        if (facing) {
            if (brain.IsDirectionFree(kStepForward)) {
                // Free already: no second look along the way.
                motion.StartMove(kStepForward, Atom());
            } else {
                // Reported only when the character faces an enemy out of reach and the way forward
                // is blocked; when not facing, it neither steps nor reports.
                character_->FireEvent(AtomOf<"ON">(), AtomOf<"EnemyUnreachable">());
            }
        }
        return false;
    }
    if (!tooClose) return true;
    if (facing) motion.TryDirection(kStepBack, Atom());
    return false;
}

// Shares the walking code with the full behaviour, so a change to FollowPathOf affects both.
bool DummyBehaviour::FollowPath() {
    return FollowPathOf(character_);
}
