/*
 * Answers a character's spatial questions and starts the moves that depend on them. A step goes
 * from TryDirection through the heading test to StartMove, which asks the brain for a queued move
 * and records the outcome in the controller. IsInStrikeArc leaves its choice in schoolMove, and
 * StartSchoolStrike then turns the current school move into a request and performs it. MoveTo
 * either jumps at once or stores a path for later steps to follow. The measures used throughout
 * (inner, outer, height, eyeHeight and the sense ranges) are read from the world object in Reset,
 * so placement has to come first.
 */
#include "characters/brain_geometry.h"

#include <cmath>
#include <cstdint>

#include "characters/character_record.h"
#include "characters/combat_brain.h"
#include "characters/fighting_schools.h"
#include "characters/interaction_requests.h"
#include "database/db_character.h"
#include "database/db_item.h"
#include "database/db_ops.h"
#include "database/object_handle.h"
#include "foundation/angles.h"
#include "foundation/random.h"
#include "world/character_proxy.h"
#include "world/placed_proxy.h"
#include "world/record_proxy.h"
#include "world/world_proxy.h"
#include "world/world_rays.h"

namespace {

// The record's placed world object; null without one.
PlacedProxy* PlacedOf(DbObject* record) {
    return FindVisualComponent(ProxyOfRecord(record));
}

// The position of the record's world object; the origin without one.
Vec3 PositionOfRecord(DbObject* record) {
    PlacedProxy* visual = PlacedOf(record);
    return visual ? visual->position : Vec3();
}

// The brain of a character record; null for anything else.
CombatBrain* BrainOfRecord(DbObject* record) {
    // The family test has to come before the cast, because a record of another family is not a
    // DbCharacter.
    if (!ObjectPtr(record).IsFamily(AtomOf<"character">())) return nullptr;
    return &GetCombatBrain(*static_cast<DbCharacter*>(record));
}

Vec3 Minus(const Vec3& a, const Vec3& b) {
    return Vec3(a.x - b.x, a.y - b.y, a.z - b.z);
}

Vec3 Scaled(const Vec3& v, float s) {
    return Vec3(v.x * s, v.y * s, v.z * s);
}

Vec3 Lifted(const Vec3& v, float y) {
    return Vec3(v.x, v.y + y, v.z);
}

// The horizontal unit vector of the heading.
Vec3 HeadingVector(float heading) {
    // Degrees become radians here. Heading 0 gives (0, 0, 1) and heading 90 gives (1, 0, 0), so
    // sine belongs to x and cosine to z.
    const float radians = heading * 3.14159265358979f / 180.0f;
    return Vec3(std::sin(radians), 0.0f, std::cos(radians));
}

bool HasLockAIBit(const DbCharacter& character, uint32_t bit) {
    return (static_cast<uint32_t>(character.LockAI) & bit) != 0;
}

// The stance's code for the controller: "attack" 1, "defend" 0, "retreat" 3,
// "strafeR" 5, "strafeL" 4, any other word 2; the mode follows the codes 0-3
// only.
void TakeStance(MoveController& motion, Atom stance) {
    int32_t code = 2;
    if (stance == AtomOf<"attack">()) {
        code = 1;
    } else if (stance == AtomOf<"defend">()) {
        code = 0;
    } else if (stance == AtomOf<"retreat">()) {
        code = 3;
    } else if (stance == AtomOf<"strafeR">()) {
        code = 5;
    } else if (stance == AtomOf<"strafeL">()) {
        code = 4;
    }
    motion.stanceCode = code;
    // A strafe stance changes the stance code but leaves the mode alone: "strafeR" stores code 5
    // while a mode of 1 stays 1.
    if (code <= 3) motion.mode = code;
}

// Teleports the world object to the point and tells its scripts.
void TeleportObject(WorldProxy& proxy, PlacedProxy& visual, const Vec3& point) {
    // The position is written before the placement is applied, and the event fires last, so
    // scripts that react to it find the object at its new point.
    visual.position = point;
    visual.ApplyPlacement();
    proxy.FireEvent(AtomOf<"ON">(), AtomOf<"Teleport">(), 0.0f);
}

}  // namespace

float WeaponLength(DbCharacter& owner) {
    DbObject* weapon = owner.Weapon;
    if (!weapon || weapon->GetKind() != AtomOf<"weapon">()) return 0.0f;
    if (static_cast<DbWeapon*>(weapon)->WeaponType == AtomOf<"hand">()) return 0.0f;
    WorldProxy* proxy = ProxyOfRecord(weapon);
    if (!proxy) return 0.0f;
    // A weapon whose size is 1.2 high adds 0.9 to the reach.
    return 0.75f * proxy->GetVectorValue(AtomOf<"size">()).y;
}

// ---- movement steps

Atom CombatBrain::MoveName(int32_t direction, Atom gait) {
    static const Atom run = AtomOf<"Run">();
    static const Atom key = AtomOf<"Key">();
    static const Atom keyRun = AtomOf<"KeyRun">();
    int32_t column = 0;
    switch (direction) {
        case kStepForward:
            column = 0;
            break;
        case kStepRight:
            column = 1;
            break;
        case kStepBack:
            column = 2;
            break;
        case kStepLeft:
            column = 3;
            break;
        default:
            // An unknown direction, kNoDirection included, yields an invalid atom, which StartMove
            // takes as a refusal before anything is queued.
            return Atom();
    }
    // Running has its own name for the forward step alone; sideways and backward steps share the
    // walking names. The two key gaits are paired in the same way.
    static const Atom kRun[4] = {AtomOf<"FF">(), AtomOf<"R">(), AtomOf<"B">(), AtomOf<"L">()};
    static const Atom kKey[4] = {AtomOf<"F_K">(), AtomOf<"R_K">(), AtomOf<"B_K">(),
                                 AtomOf<"L_K">()};
    static const Atom kKeyRun[4] = {AtomOf<"FF_K">(), AtomOf<"R_K">(), AtomOf<"B_K">(),
                                    AtomOf<"L_K">()};
    static const Atom kWalk[4] = {AtomOf<"F">(), AtomOf<"R">(), AtomOf<"B">(), AtomOf<"L">()};
    if (gait == run) return kRun[column];
    if (gait == key) return kKey[column];
    if (gait == keyRun) return kKeyRun[column];
    return kWalk[column];
}

// Requests the named move and brings mode and lastDirection in line with the answer. An invalid
// name changes neither of them.
bool MoveController::StartMove(int32_t direction, Atom gait) {
    const Atom name = brain->MoveName(direction, gait);
    if (!name.IsValid()) return false;
    if (!brain->RequestMove(name)) {
        // A refused move still settles the mode: 0 after a step back, 2 after any other direction.
        // Clearing lastDirection keeps a step that was not accepted from being taken for the
        // running one.
        mode = direction == kStepBack ? 0 : 2;
        lastDirection = kNoDirection;
        return false;
    }
    switch (direction) {
        case kStepForward:
            // The same forward step counts as an advance in the attack stance (mode 1, advancing
            // set) and gives mode 3 in every other stance.
            if (stanceCode == 1) {
                mode = 1;
                brain->advancing = 1;
            } else {
                mode = 3;
            }
            break;
        case kStepRight:
            mode = 5;
            break;
        case kStepBack:
            mode = 3;
            break;
        default:
            mode = 4;
            break;
    }
    lastDirection = direction;
    return true;
}

// The heading is tested first, so a blocked direction leaves the mode and lastDirection as they
// were, unlike a move that the queue refuses.
bool MoveController::TryDirection(int32_t direction, Atom gait) {
    if (!brain->IsDirectionFree(direction)) return false;
    return StartMove(direction, gait);
}

bool CombatBrain::IsDirectionFree(int32_t direction) {
    PlacedProxy* visual = PlacedOf(owner);
    const float yaw = visual ? visual->orientation.y : 0.0f;
    // Direction codes count eighths of a turn, so kStepBack (4) adds 180 degrees to the yaw.
    return IsHeadingFree(NormalizeAngle(yaw + 45.0f * static_cast<float>(direction)));
}

// Combines the body's own clearance with several rays at two heights; one obstruction is enough to
// refuse the heading.
bool CombatBrain::IsHeadingFree(float heading) {
    // This comes before the world object test, so a character that ignores obstacles finds every
    // heading free even when it has no world object.
    if (HasLockAIBit(*owner, kLockAIIgnoreObstacles)) return true;
    WorldProxy* proxy = ProxyOfRecord(owner);
    if (!proxy) return false;
    if (auto* body = CharacterBodyOf(proxy)) {
        const float clearance = body->BlockedDistanceAhead(heading);
        // A negative clearance does not count as an obstacle. With outer 0.4, something 0.5 ahead
        // blocks the heading because the body wants 0.6.
        if (clearance >= 0.0f && clearance < 1.5f * outer) return false;
    }
    const Vec3 middle = PointAtHeight(0.5f * height);
    const Vec3 ahead = HeadingVector(heading);
    // Three rays fan out at half height: straight ahead slightly beyond the body radius, then 20
    // degrees to either side at the radius itself. The side rays catch edges that the middle ray
    // would slip past.
    if (IsRayBlocked(middle, middle.Add(Scaled(ahead, 1.1f * outer)))) return false;
    if (IsRayBlocked(middle, middle.Add(Scaled(HeadingVector(heading + 20.0f), outer))))
        return false;
    if (IsRayBlocked(middle, middle.Add(Scaled(HeadingVector(heading - 20.0f), outer))))
        return false;
    const Vec3 eye = PointAtHeight(eyeHeight);
    // The eye ray looks further than the middle ones: with outer 0.5 it reaches 1.0 and the
    // straight middle ray 0.55.
    if (IsRayBlocked(eye, eye.Add(Scaled(ahead, 2.0f * outer)))) return false;
    if (owner->GetKind() != AtomOf<"player">()) return true;
    // A player also needs room for its head a little higher up ahead.
    return !IsRayBlocked(eye, Lifted(eye.Add(Scaled(ahead, 2.0f * outer)), 0.1f * height));
}

float CombatBrain::HeadingOfDirection(int32_t direction, float heading) {
    switch (direction) {
        case kStepRight:
            return NormalizeAngle(heading - 90.0f);
        case kStepBack:
            return NormalizeAngle(heading - 180.0f);
        case kStepLeft:
            return NormalizeAngle(heading + 90.0f);
        default:
            return heading;
    }
}

// Sorts the signed difference of two angles into four quarters. The borders belong to the quarter
// nearer the front: exactly 45 or -45 is still forward, exactly 135 is left and exactly -135 is
// right.
int32_t CombatBrain::DirectionOfAngle(float a, float b) {
    const float delta = AngleDelta(a, b);
    if (delta < -135.0f || delta > 135.0f) return kStepBack;
    if (delta < -45.0f) return kStepRight;
    if (delta > 45.0f) return kStepLeft;
    return kStepForward;
}

float CombatBrain::HeadingTo(const Vec3& point) {
    WorldProxy* proxy = ProxyOfRecord(owner);
    // Without a world object the answer is 0, which is also the valid heading toward +z, so the
    // result alone does not show that the object is absent.
    return proxy ? static_cast<float>(proxy->YawTo(point)) : 0.0f;
}

// ---- points, rays and distances

Vec3 CombatBrain::Position() {
    return PositionOfRecord(owner);
}

Vec3 CombatBrain::EyePoint() {
    return PointAtHeight(eyeHeight);
}

Vec3 CombatBrain::ChestPoint() {
    return PointAtHeight(0.5f * height);
}

Vec3 CombatBrain::PointAtHeight(float y) {
    return Lifted(Position(), y);
}

bool CombatBrain::IsRayBlocked(const Vec3& from, const Vec3& to) {
    // Without a world object nothing counts as blocked; IsHeadingFree therefore makes its own test
    // for the object and refuses.
    if (!ProxyOfRecord(owner)) return false;
    return IsWorldRayBlocked(from, to);
}

Vec3 CombatBrain::OffsetFrom(const Vec3& point) {
    return Minus(point, Position());
}

bool CombatBrain::IsWithinDistance(const Vec3& point, float distance) {
    // A negative distance means no limit. It is answered before the world object test, so it holds
    // even for a character that is not placed.
    if (distance < 0.0f) return true;
    if (!ProxyOfRecord(owner)) return false;
    return OffsetFrom(point).Length() <= distance;
}

float CombatBrain::GetReach(int32_t index) {
    // Any negative index means the body's own radius; it never indexes the
    // bands.
    if (index < 0) return outer;
    // Indices 0 to 3 pick a band's range; 4 and above fall back to the overall sense range.
    if (index < 4) return senseRanges[index];
    return senseRange;
}

// The near limit for fighting, measured between the two positions. The enemy's inner radius is
// added because the hand's reach counts from the edge of its body. A missing enemy or hand
// contributes 0.
float CombatBrain::StrikeReach() {
    const CombatBrain* enemy = BrainOfRecord(owner->Enemy);
    const SchoolHand* hand = SelectedHand();
    return (enemy ? enemy->inner : 0.0f) + (hand ? hand->reachMin : 0.0f);
}

float CombatBrain::WeaponReach() {
    const CombatBrain* enemy = BrainOfRecord(owner->Enemy);
    const SchoolHand* hand = SelectedHand();
    // With an enemy radius of 0.3, a hand reach of 1.2 and a weapon length of 0.9, the far limit
    // is 2.4.
    return (enemy ? enemy->inner : 0.0f) + (hand ? hand->reachMax : 0.0f) + WeaponLength(*owner);
}

float CombatBrain::DistanceToEnemy() {
    // An enemy without a placed object is measured as if it stood at the origin, so the distance
    // has meaning only while the enemy is in the world.
    return OffsetFrom(PositionOfRecord(owner->Enemy)).Length();
}

// ---- strike choice

bool CombatBrain::IsInStrikeArc(DbObject* target, bool avoidCounter, float tolerance) {
    // The old choice is dropped first, so an early false leaves SelectedMove with nothing to
    // return.
    schoolMove = -1;
    CombatBrain* other = BrainOfRecord(target);
    WorldProxy* proxy = ProxyOfRecord(owner);
    SchoolHand* hand = SelectedHand();
    if (!other || !proxy || !hand) return false;
    // With avoidCounter set, a target that is itself striking at this character is passed over.
    if (avoidCounter && other->runningPriority == kPriorityStrike && other->strike.Target == owner)
        return false;
    const Vec3 own = Position();
    const Vec3 at = PositionOfRecord(target);
    // The bodies must overlap in height. A character 1.8 tall standing at 0 cannot strike a target
    // whose feet are at 2.0.
    if (at.y + other->height < own.y || own.y + height < at.y) return false;
    // At a distance of 2.5 with a target radius of 0.3 and a weapon length of 0.9, gap is 2.2 and
    // reduced is 1.3. RangeMax is held against reduced and RangeMin against gap, so a longer
    // weapon extends the far limit without moving the near one.
    const float gap = OffsetFrom(at).Length() - other->inner;
    const float reduced = gap - WeaponLength(*owner);
    const float angle = proxy->TurnAngleTo(at);

    // Two passes over the moves: count the fitting ones, then take the one
    // the draw picks. Normal moves are preferred over short-range ones.
    auto fits = [&](const SchoolMove& move) {
        // Stamina must exceed the cost; having exactly the amount is not enough. The tolerance
        // widens the arc at both ends.
        return move.enabled != 0 && reduced <= move.RangeMax && owner->Stamina > move.StaminaBurn &&
               move.AngleMin - tolerance <= angle && angle <= tolerance + move.AngleMax;
    };
    auto isNormal = [&](const SchoolMove& move) {
        return move.ShortRange == 0 && gap >= move.RangeMin;
    };
    int64_t normalCount = 0;
    int64_t shortCount = 0;
    for (const SchoolMove& move : hand->moves) {
        if (!fits(move)) continue;
        if (move.ShortRange != 0) {
            ++shortCount;
        } else if (isNormal(move)) {
            ++normalCount;
        }
    }
    if (normalCount == 0 && shortCount == 0) return false;
    const bool fromNormal = normalCount > 0;
    const int64_t n = fromNormal ? normalCount : shortCount;
    // Scales the draw to 0 through n - 1 and rounds to the nearest whole number. With three moves,
    // a draw of 0 picks 0, 16384 picks 1 and 32767 picks 2; the first and last cover half as many
    // draws as the middle one.
    const int64_t pick = (static_cast<int64_t>(Random()) * (n - 1) + 16383) / 32767;
    int64_t seen = 0;
    for (int32_t i = 0; i < hand->moves.Count(); ++i) {
        const SchoolMove& move = hand->moves[i];
        if (!fits(move)) continue;
        // The second pass must apply the same tests as the count, or pick could point past the
        // listed moves.
        const bool listed = fromNormal ? isNormal(move) : move.ShortRange != 0;
        if (!listed) continue;
        if (seen++ == pick) {
            schoolMove = i;
            break;
        }
    }
    // The choice stays in schoolMove even when the ray between the chests is blocked, so the
    // return value has to be checked before striking.
    return !IsRayBlocked(ChestPoint(), Lifted(at, 0.5f * other->height));
}

// Searches the bands from 0 upward for a noticed contact with the record. The limit is inclusive
// and works both ways: it comes back clamped to 0 through 4, and on a hit it holds the band where
// the contact was found. The pointer refers to an element inside that band, so it must not be kept
// across changes to the band.
ContactRecord* CombatBrain::FindPerceived(DbObject* record, int32_t& limit) {
    if (limit < 0) limit = 0;
    if (limit > 4) limit = 4;
    for (int32_t band = 0; band <= limit; ++band) {
        for (ContactRecord& contact : bands[band]) {
            if (contact.contactRecord == record && contact.unnoticed == 0) {
                limit = band;
                return &contact;
            }
        }
    }
    return nullptr;
}

bool CombatBrain::IsTargetedBy(DbObject* character) const {
    if (!ObjectPtr(character).IsFamily(AtomOf<"character">())) return false;
    return static_cast<DbCharacter*>(character)->Enemy == owner;
}

// Carries out the current school move through the strike record that its ability names. True means
// that the request was accepted and performed, not that the blow landed.
bool CombatBrain::StartSchoolStrike(DbObject* target) {
    const SchoolMove* move = FightingSchools::CurrentMove(*this);
    if (!move) return false;
    DbObject* strikeRecord = DbFindOrCreate(ObjectHandle(move->ability, 0));
    if (!strikeRecord || strikeRecord->GetKind() != AtomOf<"strike">()) return false;
    ActionRequest request;
    request.action = strikeRecord;
    request.target = target;
    request.reach = -1.0f;
    request.flagA = 1;
    // An occupied current request makes this fail, so a strike does not replace an action that is
    // still in progress.
    if (!SetCurrentRequest(request)) return false;
    PerformCurrentRequest();
    return true;
}

void CombatBrain::FaceEnemy() {
    // While a path is being travelled the turn toward the enemy is left out, since it would pull
    // the character away from its walking direction.
    if (inCombat == 0 || !owner->Enemy || travelling != 0) return;
    auto* body = CharacterBodyOf(ProxyOfRecord(owner));
    PlacedProxy* enemy = PlacedOf(owner->Enemy);
    if (body && enemy) body->TurnToward(enemy->position);
}

// ---- path moves

void CombatBrain::MoveTo(const Vec3& point, float range, Atom gait) {
    // Travelling is cleared first and set again only at the very end, so each early return leaves
    // the character standing rather than following a half-prepared path.
    travelling = 0;
    travelTarget = point;
    movedAtStart = moved;
    WorldProxy* proxy = ProxyOfRecord(owner);
    PlacedProxy* visual = FindVisualComponent(proxy);
    if (!proxy || !visual) return;
    auto* location = dynamic_cast<world::LocationLevel*>(visual->GetLocation());
    PathPoints planned;
    if (HasLockAIBit(*owner, kLockAIIgnoreObstacles)) {
        *planned.AppendOne() = point;
    } else if (location) {
        planned = location->FindPath(visual->position, point);
    }
    if (planned.Count() == 0) return;
    // A jump goes to the last planned point, which need not be the exact point that was asked for.
    const Vec3 last = planned[planned.Count() - 1];

    Atom teleport;
    owner->GetVarAtom(AtomOf<"bTeleportation">(), teleport);
    if (teleport == AtomOf<"ON">()) {
        TeleportObject(*proxy, *visual, last);
        return;
    }
    // "OFF" cancels the move altogether: no jump and no walk.
    if (teleport == AtomOf<"OFF">()) return;
    if (teleport == AtomOf<"SHADOW">() && location) {
        // The light where the character arrives decides.
        const Vec3 light = location->GetIllumination(last);
        // All three colour parts must be dark. Light of (0.4, 0.4, 0.6) fails the test, and the
        // character walks there instead.
        if (light.x < 0.5f && light.y < 0.5f && light.z < 0.5f) {
            TeleportObject(*proxy, *visual, last);
            return;
        }
    }
    SharedArray<Vec3, 16> walk;
    walk.Resize(planned.Count() + 1);
    // The walk begins with the present position, so pathIndex starts at 1, the first point still
    // to be reached.
    walk[0] = visual->position;
    for (int32_t i = 0; i < planned.Count(); ++i)
        walk[i + 1] = planned[i];
    path = walk;
    pathIndex = 1;
    travelGait = gait;
    travelRange = range;
    travelling = 1;
}

void CombatBrain::TeleportTo(const Vec3& point, Atom gait) {
    // The jump is not forced: MoveTo still reads "bTeleportation", so the character may jump, walk
    // or stay where it is.
    MoveTo(point, 0.0f, gait);
}

// Has two halves. Leaving the world drops the enemy, the queued actions, the path move and all
// contacts; being placed reads the body's measures again and rebuilds the stance, schools and
// guard.
void CombatBrain::Reset(bool placed) {
    if (!placed) {
        owner->Enemy = nullptr;
        // The character's own request queue goes too: nothing queued before
        // it left runs when it is placed again.
        CharacterActionQueue::CancelAllActions(*owner);
        travelling = 0;
        for (ContactArray& band : bands)
            band = ContactArray();
        return;
    }
    // Without a world object the previous measures stay in force, while the rest of the reset
    // still runs.
    if (WorldProxy* proxy = ProxyOfRecord(owner)) {
        inner = proxy->GetShapeValue(AtomOf<"inner">());
        outer = proxy->GetShapeValue(AtomOf<"outer">());
        mass = proxy->GetShapeValue(AtomOf<"mass">());
        UpdateSenseRanges(proxy->GetShapeValue(AtomOf<"sense">()));
        height = proxy->GetVectorValue(AtomOf<"size">()).y;
        // A character 1.8 tall sees from a height of 1.62.
        eyeHeight = 0.9f * height;
    }
    TakeStance(motion, stance);
    schoolKey = Atom();
    inCombat = 0;
    guardAtom = Atom();
    FightingSchools::RebuildSchools(*this);
    FightingSchools::UpdateGuard(*this);
}
