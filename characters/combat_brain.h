#pragma once
// The combat brain's data: every character owns one CombatBrain, the single
// place through which its body is made to do something. It holds the request
// the character is carrying out (ActionRequest) with the queue of further
// ones, the running priority of what its action queue plays, the per-tick
// perception results, the fighting-school state, the strike exchange in
// progress and the MoveController that steps the movement behaviours.
//
// This file gives the records with their fields and starting values; the
// behaviour (request builders, the per-tick step, geometry, movement) is built
// on them elsewhere.

#include <cstdint>

#include "characters/brain_world.h"
#include "database/db_character.h"
#include "database/routine_scheduler.h"
#include "database/typed_value.h"
#include "foundation/atom.h"
#include "foundation/shared_array.h"
#include "foundation/vec3.h"
#include "rules/combat_rolls.h"

class CombatBrain;
class DbObject;
class PipeAction;
class WorldProxy;

// One request of a character: the performable record (action, ability, spell,
// strike or interaction) to carry out with its targets and the working values
// of the action protocol. A value record, copied member-wise; an empty request
// has no action.
struct ActionRequest {
    DbObject* action = nullptr;
    DbObject* target = nullptr;
    DbObject* secondTarget = nullptr;
    Atom key1;
    Atom key2;
    int32_t param = 0;
    Vec3 point1;
    Vec3 point2;
    int32_t count = 0;
    // Distance within which the action can be performed; -1 until known.
    float reach = -1.0f;
    // Percent done; a request at 100 or more after a perform step is finished.
    float progress = 0.0f;
    uint8_t flagA = 0;
    // Handed to the routine when the request is released.
    uint8_t routineRunning = 0;
    uint8_t flagC = 0;
    int32_t word1 = 0;
    int32_t word2 = 0;
    uint8_t flagD = 0;
    RoutineRef routine;
    // The queued action that shows the request (reference counted).
    PipeAction* visual = nullptr;
    Vec3 point3;
    uint8_t flagE = 0;

    ActionRequest() = default;

    bool IsEmpty() const { return action == nullptr; }

    // Starts the request anew for the action on the target: the routine
    // refers to the thread (none for null), keys -1, param, points, progress
    // and the flags 0 but flagA 1; the reach is kept
    // (characters/interaction_requests.cpp).
    void Init(DbObject* newAction, DbObject* newTarget, const RoutineThread* thread);

    // The action protocol's request operations (characters/action_protocol.cpp).
    // One step of the request: the action's Perform, when it has an action.
    void Perform(DbCharacter* owner);
    // Updates point1 and the yaw of point2 from the target place; false when
    // the target cannot be reached at all.
    bool ResolveTargetPlace(DbCharacter* owner);
    // Whether the owner stands within reach of the approach point (fixed at
    // the first test of the request).
    bool IsApproachPointInReach(DbCharacter* owner);
    // Keeps the node as the request's visual, with one reference (through
    // the owner's brain). A visual held before is not released: callers set
    // one only on a request that holds none.
    void SetVisual(DbCharacter* owner, PipeAction* node);
    // The request leaves the brain: its visual is taken out of the queue and
    // dropped; with an action, the action's Finish runs, then the waiting
    // routine gets routineRunning, and the request loses its action.
    void Release(DbCharacter* owner);
};
using ActionRequestArray = SharedArray<ActionRequest, 8>;

// One strike of a fighting-school hand table.
struct SchoolMove {
    Atom name;
    Atom ability;
    float RangeMin = 50.0f;
    float RangeMax = 150.0f;
    float AngleMin = -180.0f;
    float AngleMax = 180.0f;
    float StaminaBurn = 20.0f;
    float MaxSpeed = 4.0f;
    float MinProficiency = 0.0f;
    float Piercing[2] = {1.0f, 1.0f};
    float Bashing[2] = {1.0f, 1.0f};
    float Probability[2] = {1.0f, 1.0f};
    AtomArray Defends;
    AtomArray Dodges;
    AtomArray Recoveries;
    uint8_t enabled = 0;
    uint8_t ShortRange = 0;
};

// One hand table of a fighting-school slot; empty while it has no guard.
struct SchoolHand {
    Atom guard;
    Atom ability;
    Atom movement;  // "MOVE"
    float reachMin = 0.0f;
    float reachMax = 0.0f;
    SharedArray<SchoolMove, 4> moves;
    AtomArray defendActions;
    AtomArray defends;
    AtomArray dodgeActions;
    AtomArray dodges;
    uint8_t available = 0;

    SchoolHand();
};

// A fighting-school slot: hand 0 ("OH:") and hand 1 ("TH:").
struct SchoolSlot {
    SchoolHand hands[2];
};

// A character perceived in the last tick.
struct ContactRecord {
    DbObject* contactRecord = nullptr;
    WorldProxy* contactObject = nullptr;
    // Distance between the two world objects less the perceived one's outer radius.
    float gap = 0.0f;
    Vec3 direction;
    float hostility = 0.0f;
    // 1 when the perception tests failed; the character is still listed.
    uint8_t unnoticed = 0;
};
using ContactArray = SharedArray<ContactRecord, 8>;

// A movement behaviour stepped by the brain; the behaviours derive from it
// (characters/brain_behaviours.h). One shared object serves every character:
// the brain binds its owner before it calls the operations, which then work
// on that character only. The operations answer their neutral values here.
class MoveBehaviour {
public:
    virtual ~MoveBehaviour() = default;

    // The character the operations work on until the next Bind.
    void Bind(DbCharacter* character) { character_ = character; }
    DbCharacter* Character() const { return character_; }

    // The operations in table order (operation 0 to 5): a sidestep or step
    // was requested; the character is still under way on its path; the
    // enemy is kept or dropped; a target was chosen; a strike was started;
    // the character stands where it can strike.
    virtual bool Bump() { return false; }
    virtual bool FollowPath() { return false; }
    virtual void CheckEnemy() {}
    virtual bool SeekEnemy() { return false; }
    virtual bool TryStrike() { return false; }
    virtual bool Manoeuvre() { return false; }

protected:
    DbCharacter* character_ = nullptr;
};
// The behaviour every controller starts with, shared by all of them.
MoveBehaviour* GetFullBehaviour();

// The movement state, held at the end of the brain.
struct MoveController {
    CombatBrain* brain = nullptr;
    MoveBehaviour* behaviour = nullptr;
    // Movement mode 0-5.
    int32_t mode = 0;
    // The stance's code: "defend" 0, "attack" 1, another word 2, "retreat" 3,
    // "strafeL" 4, "strafeR" 5.
    int32_t stanceCode = 1;
    // Range bands searched for a new target / within which a new target also
    // cancels the running requests / within which the enemy must stay
    // noticed, each plus one.
    int32_t seekBands = 5;
    int32_t keepOnTargetBands = 5;
    int32_t keepBands = 5;
    // Direction of the last accepted movement step (0, 2, 4, 6); 8 none.
    int32_t lastDirection = 8;

    explicit MoveController(CombatBrain* owner);

    // ---- movement steps (characters/brain_geometry.cpp). Directions: 0
    // forward, 2 right, 4 back, 6 left of the facing; a gait atom "Run",
    // "KeyRun", "Key" or anything else (-1) for walking.
    // Requests the step; false when the direction has no move name or the
    // brain refused the move (mode and lastDirection then tell why).
    bool StartMove(int32_t direction, Atom gait);
    // False when the direction is not free to step into, else StartMove.
    bool TryDirection(int32_t direction, Atom gait);

    // ---- the per-tick step's side (characters/brain_tick.cpp)
    // The stance word's code goes into stanceCode; mode takes it only when
    // it is 0 to 3 (the strafe stances leave mode as it was).
    void SetStance(Atom stance);
    // The shared behaviour works on the brain's owner from now on.
    void BindBehaviour();
    // The behaviour's operations 0 to 5; bit k of the owner's LockAI stops
    // operation k (the forwarder then answers false, or does nothing).
    bool Bump();
    bool FollowPath();
    void CheckEnemy();
    bool SeekEnemy();
    bool TryStrike();
    bool Manoeuvre();
};

// The running priorities of the requests the brain hands to the action queue.
inline constexpr int32_t kPriorityMove = 2;
inline constexpr int32_t kPriorityScripted = 3;
inline constexpr int32_t kPriorityStrike = 4;
inline constexpr int32_t kPriorityCast = 6;
inline constexpr int32_t kPriorityDefend = 7;
inline constexpr int32_t kPriorityDodge = 8;
inline constexpr int32_t kPriorityRecovery = 9;
inline constexpr int32_t kPriorityAction = 10;

// The running priorities of the brain's own acts: striking, casting,
// defending, dodging, recovering, playing an action. An unforced cancel
// leaves them running, and a blow is not answered with a dodge or defend
// while one plays.
inline constexpr bool IsBusyPriority(int32_t priority) {
    switch (priority) {
        case kPriorityStrike:
        case kPriorityCast:
        case kPriorityDefend:
        case kPriorityDodge:
        case kPriorityRecovery:
        case kPriorityAction:
            return true;
        default:
            return false;
    }
}

class CombatBrain : public CharacterBrain {
public:
    // From the array pool: every character of a world gets one, and a load
    // drops them all together.
    POOL_ALLOCATED_OBJECT()

    explicit CombatBrain(DbCharacter* owner);
    // The queue nodes that the current and the waiting requests still show
    // themselves with lose the requests' references (a character that died
    // in the middle of a strike keeps its request to the end).
    ~CombatBrain() override;
    CombatBrain(const CombatBrain&) = delete;
    CombatBrain& operator=(const CombatBrain&) = delete;

    // The four perception band limits from the "sense" shape value s of the
    // character's world object and the brain's outer radius R: R + 0.1 s,
    // R + 0.2 s, R + 0.4 s, R + 0.8 s; the largest range becomes s.
    void UpdateSenseRanges(float sense);

    // ---- requests to the action queue (characters/brain_requests.cpp)
    // Hands the node to the owner's action queue when the priority rule lets
    // it: the node when it was queued, null when refused. The node is the
    // submission's either way: a node refused before the queue saw it is
    // destroyed here, one the queue refused was released by the queue. The
    // brain's own builders pass the queue flags 0; a script's PLAY Action
    // passes its own.
    PipeAction* SubmitRequest(PipeAction* node, int32_t priority, int32_t flags = 0);
    // The request builders: each builds a node with the queue's defaults and
    // its own settings and submits it; the queued node, or null.
    PipeAction* RequestMove(Atom move);
    PipeAction* MoveInDirection(Atom move) { return RequestMove(move); }
    PipeAction* RequestCast(Atom action);
    PipeAction* RequestStrike(HitOutcome hit);
    // A node built by the caller (its own settings), priority 10; it is the
    // brain's from the call on, as with SubmitRequest.
    PipeAction* RequestAction(PipeAction* node);
    PipeAction* RequestRecovery(Atom reaction);
    PipeAction* RequestDodge(Atom action, float speed);
    PipeAction* RequestDefend(Atom action, float speed);
    // A turning step ("TL" or "TR") when the turn still to make toward the
    // world object's turn target is beyond the threshold either way.
    void TurnStep(float threshold);

    // Drops the waiting requests and, when forced or when what runs is a
    // move or a scripted action, the current request and every queued
    // action: the queue's stop answer; false when the running request stays.
    bool CancelActions(bool forced);
    // A forced cancel, only while a path move is under way.
    bool CancelIfBusy();
    // A blow met the defence: while a defend runs, every queued action whose
    // animation reached its "defended" mark drops its marks and is cut short
    // ("Termination", a random share of the owner's fluidity). True when one
    // was.
    bool EndDefence();

    // The request with its prerequisite and follow-up requests, in the order
    // they run: [prerequisites..., request, follow-ups...]; empty for an
    // empty request.
    ActionRequestArray ExpandRequest(ActionRequest request);
    // Takes the request as the current one when there is none.
    bool SetCurrentRequest(ActionRequest request);
    // The owner's request for its spell of the school and sphere goes to its
    // action queue (characters/interaction_requests.cpp).
    void QueueAbility(Atom school, Atom sphere);
    // The spell of the school and sphere runs at the owner's Focus when the
    // running strike lands (RunFollowUpSpells).
    void AddFollowUp(Atom school, Atom sphere);
    // The player chose a fighting-school slot; the next idle tick selects it.
    void SetPlayerCommand(int32_t slot);
    // The stance word the player's interface hands over every tick (-1 none);
    // the per-tick step takes the controller's codes from it.
    void SetStance(Atom word) { stance = word; }
    // Whether the owner has an Enemy, and that record (null when none).
    bool HasEnemy() const { return owner && owner->Enemy; }
    DbObject* GetEnemy() const { return owner ? owner->Enemy : nullptr; }
    // The owner's Focus := the record of the world object (none for null or
    // an object without a record), through the character's SetFocus.
    void FocusOnProxy(WorldProxy* object);
    // The character's world object stops walking along its path: the walk
    // is the brain's (travelling off, the path released, its index 0). The
    // player's interface calls it before a key step or turn.
    void StopWalking();
    // One perform step of the current request (once per tick), releasing it
    // when it reports 100 percent.
    void PerformCurrentRequest();

    // ---- geometry, strike choice and path moves (characters/brain_geometry.cpp).
    // Each answers its neutral value when the owner has no world object: no
    // move, no free heading, the origin, no blocked ray.
    // The move name of a step (see MoveController); -1 for another direction.
    Atom MoveName(int32_t direction, Atom gait);
    bool IsDirectionFree(int32_t direction);
    bool IsHeadingFree(float heading);
    // The facing from which a step in the direction goes along the heading.
    static float HeadingOfDirection(int32_t direction, float heading);
    // The step direction that goes along heading b when facing a.
    static int32_t DirectionOfAngle(float a, float b);
    float HeadingTo(const Vec3& point);
    Vec3 Position();
    Vec3 EyePoint();
    Vec3 ChestPoint();
    Vec3 PointAtHeight(float height);
    bool IsRayBlocked(const Vec3& from, const Vec3& to);
    Vec3 OffsetFrom(const Vec3& point);
    // Always true for a negative distance.
    bool IsWithinDistance(const Vec3& point, float distance);
    // -1 (or below) the outer radius, 0-3 the perception bands, 4 and above
    // the largest perception range.
    float GetReach(int32_t index);
    float StrikeReach();
    float WeaponReach();
    float DistanceToEnemy();
    // Chooses a strike move of the selected hand table against the target
    // (schoolMove; -1 when none fits) and answers whether one was chosen and
    // the target is in sight.
    bool IsInStrikeArc(DbObject* target, bool avoidCounter, float tolerance);
    // The noticed contact of the record in bands 0 to limit (clamped to 0-4
    // and written back; the band found is written back too); null when none.
    ContactRecord* FindPerceived(DbObject* record, int32_t& limit);
    // Whether the character's Enemy is this brain's owner.
    bool IsTargetedBy(DbObject* character) const;
    // Makes the strike of the selected move against the target the current
    // request and runs its first step; false when it could not be started.
    bool StartSchoolStrike(DbObject* target);
    // In combat with an enemy and no path move, turns toward the enemy.
    void FaceEnemy();
    // Starts a path move to the point, or teleports there when the world
    // object's "bTeleportation" allows it.
    void MoveTo(const Vec3& point, float range, Atom gait);
    void TeleportTo(const Vec3& point, Atom gait);
    // The character was placed in the world (true) or removed from it.
    void Reset(bool placed);

    // ---- the per-tick step (characters/brain_tick.cpp)
    // Motion bookkeeping before the tick: moved, the owner's Illumination,
    // one perform step of the current request.
    void FrameStep();
    // The character's mind for one tick: perception, the combat state,
    // requests, behaviours, player commands, guard pose and idle events.
    void Tick();
    // The player's pending combat commands (commandFlags).
    void ApplyPlayerCommands();

    // Whether a strike runs.
    bool IsStriking() const { return runningPriority == kPriorityStrike; }
    // The selected hand table and move entry; null when out of range or (for
    // the entry) missing.
    SchoolHand* SelectedHand();
    SchoolMove* SelectedMove();

    DbCharacter* owner = nullptr;
    int32_t hostileCount = 0;
    Atom guardAtom;
    Vec3 lastPosition;
    uint8_t moved = 0;
    uint8_t travelling = 0;
    uint8_t movedAtStart = 0;
    Atom travelGait;
    Vec3 travelTarget;
    float travelRange = 0.0f;
    SharedArray<Vec3, 16> path;
    int32_t pathIndex = 0;
    // Priority of the request last accepted by the action queue; 0 none.
    int32_t runningPriority = 0;
    int32_t inCombat = 0;
    // Pending player commands: bit 0 select requestedSlot, bit 1
    // requestedHand, bit 3 switch target, bit 4 swap the weapon sets.
    uint32_t commandFlags = 0;
    int32_t requestedSlot = 0;
    int32_t requestedHand = 0;
    float lastClip = 0.0f;
    // Where the timing clips of its requests take their random values; null:
    // the game's generator. A test hands its own.
    RollDraws* clipDraws = nullptr;
    // The character's world object and action queue as the brain and its
    // requests reach them: the game's own; a test hands its own.
    BrainWorld* brainWorld = &BrainWorld::Game();
    Atom schoolKey;
    Atom stance;  // "attack"
    int32_t schoolSlot = 0;
    int32_t schoolHand = 0;
    int32_t schoolMove = 0;
    HitOutcome strike;
    SchoolSlot schools[4];
    int32_t strikeCount = 0;
    float fovLimit = 180.0f;
    Atom perception;  // "none"
    int32_t rayChecks = 3;
    float inner = 0.0f;
    float outer = 0.0f;
    float senseRanges[4] = {};
    float senseRange = 0.0f;
    float mass = 0.0f;
    float height = 50.0f;
    float eyeHeight = 50.0f;
    ContactArray bands[5];
    ActionRequest current;
    ActionRequestArray queue;
    // The character's own action queue: requests waiting until the brain is
    // idle (CharacterActionQueue, characters/interaction_requests.h). Run-time
    // only, never saved.
    ActionRequestArray actionQueue;
    uint8_t performed = 0;
    // Flat (ability, argument) pairs gathered during a strike.
    IntArray followUps;
    uint8_t advancing = 0;
    MoveController motion;
};

// Makes the character's combat brain (GetCombatBrain, when it has none yet).
CombatBrain& MakeCombatBrain(DbCharacter& character);
// The character's combat brain, made on first use; the character deletes it
// with itself. Inline: the tick asks for the brains of every character and
// of each of its contacts, and the call cost more than the test.
inline CombatBrain& GetCombatBrain(DbCharacter& character) {
    // Only a CombatBrain is ever stored as a character's brain.
    if (character.Brain) return *static_cast<CombatBrain*>(character.Brain);
    return MakeCombatBrain(character);
}
// The running priority of the character's brain (the statistics' service).
int32_t GetRunningPriority(DbObject* character);
