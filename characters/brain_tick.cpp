#include "characters/brain_tick.h"

#include <cmath>
#include <typeinfo>
#include <vector>

#include "characters/character_attitude.h"
#include "characters/character_record.h"
#include "characters/combat_brain.h"
#include "characters/dialogs.h"
#include "characters/equipment.h"
#include "characters/fighting_schools.h"
#include "characters/interaction_requests.h"
#include "characters/player_record.h"
#include "database/db_character.h"
#include "database/db_world.h"
#include "rules/character_stats.h"
#include "world/character_proxy.h"
#include "world/location_proxy.h"
#include "world/placed_proxy.h"
#include "world/record_proxy.h"
#include "world/world_rays.h"

namespace {

// The owner's world object as a body and as a placed object; null without one.
world::CharacterLevel* BodyOf(DbCharacter* character) {
    return character ? CharacterBodyOf(character->GetProxy()) : nullptr;
}

// The place a body stands in, as a location. Locations are LocationProxy
// itself, recognised by its exact type before the general cast: the cast
// compared type names at every level of the proxy classes, for every
// character each frame.
world::LocationLevel* LocationLevelOf(PlacedProxy* place) {
    if (!place) return nullptr;
    if (typeid(*place) == typeid(LocationProxy)) return static_cast<LocationProxy*>(place);
    return dynamic_cast<world::LocationLevel*>(place);
}

bool IsHidden(DbCharacter* character) {
    return !character->GetProxy() || character->IsProxyHidden();
}

// The record as a character; null for anything else. The test of IsCharacter
// with the family's atom made once: perception asks it of every contact.
DbCharacter* AsCharacter(DbObject* record) {
    const ObjectPtr handle(record);
    return handle.IsSet() && handle.IsFamily(AtomOf<"character">())
               ? static_cast<DbCharacter*>(record)
               : nullptr;
}

// Fires ("ON", v) when the world object's variable names a parameter word.
// True when one was fired.
bool FireHook(DbCharacter& owner, Atom variable) {
    Atom word;
    if (!owner.GetVarAtom(variable, word) || !word.IsValid()) return false;
    owner.FireEvent(AtomOf<"ON">(), word);
    return true;
}

// Where the owner's line-of-sight rays start: its eye and its chest, taken
// once for all its contacts, like its position.
struct SightFrom {
    Vec3 eye;
    Vec3 chest;
};

// The point at that height above the brain's owner, as PointAtHeight finds
// it; `at`, when set, is the owner's position already read from its world
// object, which saves the lookup of its placement.
Vec3 PointAbove(CombatBrain& brain, const Vec3* at, float height) {
    if (!at) return brain.PointAtHeight(height);
    return Vec3(at->x, at->y + height, at->z);
}

// The line-of-sight test of a contact: up to `rays` rays (at most three), the
// first free one ends it: the owner's eye, then its chest, to the middle of
// the other's body, then its chest to the other's eyes. False when every
// tested ray is blocked. The owner has a world object (the rays start from
// it), so that the rays are the brain's IsRayBlocked ones.
bool InSight(const SightFrom& from, CombatBrain& other, const Vec3* at, int32_t rays) {
    const Vec3 middle = PointAbove(other, at, 0.5f * other.height);
    const int32_t count = rays < kMaxPerceptionRays ? rays : kMaxPerceptionRays;
    for (int32_t i = 0; i < count; ++i) {
        const Vec3& start = i == 0 ? from.eye : from.chest;
        const Vec3 to = i == 2 ? PointAbove(other, at, other.eyeHeight) : middle;
        if (!IsWorldRayBlocked(start, to)) return true;
    }
    return false;
}

int32_t BandOf(const CombatBrain& brain, float gap) {
    for (int32_t i = 0; i < 4; ++i) {
        if (gap < brain.senseRanges[i]) return i;
    }
    return 4;
}

// The perception switches of the brain's mode.
struct Senses {
    bool hear = false;
    bool see = false;
    bool fov = false;
    bool any = false;
    bool rays = false;
};

Senses SensesOf(const CombatBrain& brain) {
    Senses senses;
    const Atom mode = brain.perception;
    senses.hear = mode == AtomOf<"hear">() || mode == AtomOf<"hear_see">();
    senses.see = mode == AtomOf<"see">() || mode == AtomOf<"hear_see">();
    senses.fov = mode == AtomOf<"fov">() || senses.see;
    senses.any = senses.hear || senses.see || senses.fov;
    senses.rays = brain.rayChecks != 0;
    return senses;
}

// Gives the band the records, in order. A band whose block is the brain's
// alone and already holds as many records is overwritten in place: the
// contacts of a character change little from tick to tick, and a fresh
// block for each band every tick cost an allocation and a release of the old
// block. A block that someone else still holds (a copy taken while scripts
// run) is left to them, and the band gets a block of its own.
// TickIdle/1000: 29 % faster than a fresh block each tick.
void FillBand(ContactArray& band, const std::vector<ContactRecord>& records) {
    const int n = static_cast<int>(records.size());
    if (n == 0) {
        band = ContactArray();
        return;
    }
    if (band.RefCount() != 1 || band.Count() != n) {
        band = ContactArray();
        band.ResetSizeForOverwrite(n);
    }
    ContactArray::CopyRange(band.Data(), records.data(), n);
}

// A contact that is a character with a body, as the first passes over the
// contacts find it.
struct NearCharacter {
    WorldProxy* contact = nullptr;
    DbObject* record = nullptr;
    DbCharacter* other = nullptr;
    CombatBrain* brain = nullptr;
    Vec3 at;
};

// Lists the contacts in the bands and counts the hostile ones.
//
// The contacts' world objects, records and brains lie all over memory, and
// each step of a contact needs what the step before read. Taken one contact
// at a time, every contact waited for its reads in turn; the passes below
// each do one step for all the contacts, so that the reads of different
// contacts overlap. The steps only read (nothing in them runs a script), so
// the passes answer what one walk did, in the same order.
// TickIdle/1000: 45 %, TickCombat/1000: 38 % faster than one walk.
void Perceive(CombatBrain& brain, PlacedProxy& self) {
    DbCharacter& owner = *brain.owner;
    brain.hostileCount = 0;
    // The storage is kept from tick to tick; nothing here perceives again
    // while it is in use, so one set serves every brain.
    static std::vector<NearCharacter> near;
    static std::vector<ContactRecord> gathered[5];
    near.clear();
    for (std::vector<ContactRecord>& band : gathered)
        band.clear();
    // The contacts that are characters with a body, with their positions and
    // records (not yet known to be characters' records).
    ForEachContactProxy(self, [](WorldProxy* contact) {
        if (CharacterProxy* body = AsCharacterProxy(contact)) {
            DbCharacter* other = body->Record();
            if (other) near.push_back({contact, other, other, nullptr, body->position});
            return;
        }
        if (!contact || contact->KindName() != AtomOf<"character">()) return;
        PlacedProxy* placed = FindVisualComponent(contact);
        if (!placed) return;
        near.push_back({contact, contact->GetRecord(), nullptr, nullptr, placed->position});
    });
    // The characters among them.
    size_t kept = 0;
    for (NearCharacter& entry : near) {
        DbCharacter* other = entry.other ? entry.other : AsCharacter(entry.record);
        if (!other) continue;
        entry.other = other;
        near[kept++] = entry;
    }
    near.resize(kept);
    // The living ones in the owner's location, with their brains.
    kept = 0;
    for (NearCharacter& entry : near) {
        DbCharacter* other = entry.other;
        if (other->IsDead != 0 || other->Location != owner.Location) continue;
        entry.brain = &GetCombatBrain(*other);
        near[kept++] = entry;
    }
    near.resize(kept);

    const Senses senses = SensesOf(brain);
    const Atom ownerKind = owner.GetKind();
    const Vec3 own = self.position;
    SightFrom sightFrom;
    if (senses.rays) {
        // The body is the owner's own world object, as it is for a character
        // shown: its position is the owner's (EyePoint, ChestPoint).
        const CharacterProxy* body = AsCharacterProxy(&self);
        const Vec3* at = body && owner.GetProxy() == body ? &own : nullptr;
        sightFrom = SightFrom{PointAbove(brain, at, brain.eyeHeight),
                              PointAbove(brain, at, 0.5f * brain.height)};
    }
    for (const NearCharacter& entry : near) {
        DbCharacter* other = entry.other;
        const Vec3 at = entry.at;
        const Vec3 offset(at.x - own.x, at.y - own.y, at.z - own.z);
        const float distance = offset.Length();
        // At zero distance the direction keeps the zero offset.
        Vec3 direction = offset;
        if (distance != 0.0f) direction *= 1.0f / distance;
        CombatBrain& otherBrain = *entry.brain;
        const float gap = distance - otherBrain.outer;
        if (!(gap < brain.senseRange)) continue;
        const int32_t band = BandOf(brain, gap);

        uint8_t unnoticed = 0;
        const bool known = other == owner.Focus || other == owner.Enemy;
        if (!known) {
            // The contact's position is the other's own when the contact is its
            // world object.
            const DbCharacter* seen = otherBrain.owner;
            const Vec3* otherAt = seen && seen->GetProxy() == entry.contact ? &entry.at : nullptr;
            if (senses.rays && !InSight(sightFrom, otherBrain, otherAt, brain.rayChecks)) continue;
            unnoticed = senses.any ? 1 : 0;
            if (senses.fov && std::fabs(self.TurnAngleTo(at)) <= brain.fovLimit) {
                unnoticed = 0;
                if (senses.see && !CanSee(owner, *other, band)) unnoticed = 1;
            }
            if (senses.hear && CanHear(owner, *other, band)) unnoticed = 0;
        }
        ContactRecord& record = gathered[band].emplace_back();
        record.contactRecord = other;
        record.contactObject = entry.contact;
        record.gap = gap;
        record.direction = direction;
        record.hostility = GetHostilityOfKind(owner, ownerKind, *other);
        record.unnoticed = unnoticed;
        if (record.hostility > 0.0f) ++brain.hostileCount;
    }
    for (int32_t band = 0; band < 5; ++band)
        FillBand(brain.bands[band], gathered[band]);
}

bool IsIdle(const CombatBrain& brain) {
    return brain.runningPriority <= 1;
}

// The guard pose of the selected hand table at speed 1.0.
void PlayGuardPose(CombatBrain& brain) {
    if (world::CharacterLevel* body = BodyOf(brain.owner))
        body->PlayPose(FightingSchools::CurrentHand(brain).guard, 1.0f);
}

}  // namespace

void MoveController::SetStance(Atom word) {
    int32_t code = 2;
    if (word == AtomOf<"attack">()) {
        code = 1;
    } else if (word == AtomOf<"defend">()) {
        code = 0;
    } else if (word == AtomOf<"retreat">()) {
        code = 3;
    } else if (word == AtomOf<"strafeL">()) {
        code = 4;
    } else if (word == AtomOf<"strafeR">()) {
        code = 5;
    }
    stanceCode = code;
    if (code <= 3) mode = code;
}

void MoveController::BindBehaviour() {
    if (behaviour) behaviour->Bind(brain->owner);
}

namespace {

// Whether the owner's LockAI stops the operation; also false without a
// behaviour.
bool Allowed(const MoveController& motion, uint32_t bit) {
    return motion.behaviour && (static_cast<uint32_t>(motion.brain->owner->LockAI) & bit) == 0;
}

}  // namespace

bool MoveController::Bump() {
    return Allowed(*this, kLockAIBump) && behaviour->Bump();
}

bool MoveController::FollowPath() {
    return Allowed(*this, kLockAIFollowPath) && behaviour->FollowPath();
}

void MoveController::CheckEnemy() {
    if (Allowed(*this, kLockAICheckEnemy)) behaviour->CheckEnemy();
}

bool MoveController::SeekEnemy() {
    return Allowed(*this, kLockAISeekEnemy) && behaviour->SeekEnemy();
}

bool MoveController::TryStrike() {
    return Allowed(*this, kLockAITryStrike) && behaviour->TryStrike();
}

bool MoveController::Manoeuvre() {
    return Allowed(*this, kLockAIManoeuvre) && behaviour->Manoeuvre();
}

void CombatBrain::FrameStep() {
    moved = 0;
    performed = 0;
    world::CharacterLevel* body = BodyOf(owner);
    if (body) {
        const Vec3 position = body->position;
        if (position.x != lastPosition.x || position.y != lastPosition.y ||
            position.z != lastPosition.z) {
            lastPosition = position;
            moved = 1;
        }
    }
    float light = 1.0f;
    if (body) {
        if (world::LocationLevel* location = LocationLevelOf(body->GetLocation())) {
            const Vec3 value = location->GetIllumination(body->position);
            light = (value.x + value.y + value.z) / 3.0f;
        }
    }
    if (DbGame* game = CurrentGame(); game && game->Time == 3) light *= 0.5f;
    owner->Illumination = light;
    PerformCurrentRequest();
}

void CombatBrain::Tick() {
    DbCharacter& self = *owner;
    const bool isMonster = self.GetKind() == AtomOf<"monster">();
    const bool isPlayer = self.GetKind() == AtomOf<"player">();
    // Step 2: the current request's step, then the queue's state.
    PerformCurrentRequest();
    world::CharacterLevel* body = BodyOf(owner);
    if (!body || IsHidden(owner) || !IsIdle(*this)) return;

    advancing = 0;
    const int32_t keptStrikes = strikeCount;
    strikeCount = 0;
    FightingSchools::RebuildSchools(*this);

    Perceive(*this, *body);

    const int32_t wasInCombat = inCombat;
    inCombat = (hostileCount > 0 || self.Enemy) ? 1 : 0;
    if (!wasInCombat && inCombat) {
        self.FireEvent(AtomOf<"ON">(), AtomOf<"Combat">());
    } else if (wasInCombat && !inCombat) {
        self.FireEvent(AtomOf<"OFF">(), AtomOf<"Combat">());
        if (world::CharacterLevel* now = BodyOf(owner)) now->PlayPose(Atom(), -1.0f);
    }
    if (IsHidden(owner)) return;

    motion.SetStance(stance);
    if (inCombat) {
        FightingSchools::RebuildSchools(*this);
        FightingSchools::UpdateGuard(*this);
    }

    if (IsIdle(*this) && current.IsEmpty()) {
        if (FireHook(self, AtomOf<"cbInterrupt">())) {
            PerformCurrentRequest();
            if (!IsIdle(*this)) return;
        }
        // Each pass takes one request out of a queue, so the loop ends.
        while (current.IsEmpty()) {
            if (queue.Count() > 0) {
                const ActionRequest next = queue[0];
                queue.RemoveRange(0, 1);
                if (CharacterActionQueue::IsRequestValid(self, next)) SetCurrentRequest(next);
                continue;
            }
            ActionRequest waiting;
            if (!CharacterActionQueue::TakeQueuedRequest(self, waiting)) break;
            if (CharacterActionQueue::IsRequestValid(self, waiting)) queue = ExpandRequest(waiting);
        }
        if (!current.IsEmpty()) {
            PerformCurrentRequest();
            if (!IsIdle(*this)) return;
        }
    }
    if (IsHidden(owner)) return;

    motion.BindBehaviour();
    if (motion.Bump()) PerformCurrentRequest();
    if (IsHidden(owner) || !IsIdle(*this)) return;

    if (inCombat) {
        if (self.Enemy) motion.CheckEnemy();
        if (!self.Enemy) motion.SeekEnemy();
    }
    if (travelling && motion.FollowPath()) PerformCurrentRequest();
    ApplyPlayerCommands();
    if (inCombat) PlayGuardPose(*this);
    if (IsHidden(owner) || !IsIdle(*this)) return;

    if (inCombat && self.Enemy) {
        if (motion.Manoeuvre()) {
            strikeCount = keptStrikes;
            motion.TryStrike();
        }
        PerformCurrentRequest();
    }
    if (!inCombat) {
        if (!isPlayer && !isMonster) {
            for (int32_t band = 0; band < 5; ++band) {
                // A copy: the contact handling may run scripts that change
                // what the brain keeps.
                const ContactArray contacts = bands[band];
                for (const ContactRecord& contact : contacts) {
                    if (contact.unnoticed != 0 || !IsPlayerRecord(contact.contactRecord)) continue;
                    CharacterDialogs::OnPlayerContact(
                        self, static_cast<DbCharacter*>(contact.contactRecord), band);
                }
            }
        }
        PerformCurrentRequest();
    }
    if (IsHidden(owner) || !IsIdle(*this)) return;

    strikeCount = 0;
    if (commandFlags & kCommandSwapWeaponSets) {
        commandFlags &= ~kCommandSwapWeaponSets;
        self.RunProxyCommand(AtomOf<"SYSTEM">(), AtomOf<"PoseReset">(), TypedValueArray());
        // The other set in hand; the schools of its weapon are loaded below.
        Equipment::SwapWeaponSets(self);
        FightingSchools::RebuildSchools(*this);
        FightingSchools::UpdateGuard(*this);
        if (inCombat) PlayGuardPose(*this);
    }
    FireHook(self, inCombat ? AtomOf<"cbIdleCombat">() : AtomOf<"cbIdle">());
}

void CombatBrain::ApplyPlayerCommands() {
    DbCharacter& self = *owner;
    const uint32_t flags = commandFlags;
    const bool swapSets = (flags & kCommandSwapWeaponSets) != 0;
    if (flags & kCommandSlot) {
        schoolSlot = requestedSlot;
        FightingSchools::UpdateGuard(*this);
    }
    if (flags & kCommandHand) {
        schoolHand = requestedHand;
        FightingSchools::UpdateGuard(*this);
        if (IsPlayerRecord(&self)) PlayerRecord::RefreshTome(static_cast<DbPlayer&>(self));
    }
    bool pending = false;
    if (flags & kCommandSwitchTarget) {
        pending = true;
        DbObject* chosen = nullptr;
        for (int32_t band = 0; band < 5 && !chosen; ++band) {
            const ContactArray contacts = bands[band];
            if (!self.Enemy) {
                const ContactRecord* nearest = nullptr;
                for (const ContactRecord& contact : contacts) {
                    if (contact.hostility > 0.0f && (!nearest || contact.gap < nearest->gap))
                        nearest = &contact;
                }
                if (nearest) chosen = nearest->contactRecord;
            } else {
                for (const ContactRecord& contact : contacts) {
                    if (contact.hostility > 0.0f && contact.contactRecord != self.Enemy &&
                        IsInStrikeArc(contact.contactRecord, false, 180.0f)) {
                        chosen = contact.contactRecord;
                        break;
                    }
                }
            }
        }
        if (chosen) {
            CharacterRecord::SetFocus(self, chosen);
            pending = false;
        }
    }
    commandFlags = 0;
    if (pending) commandFlags |= kCommandSwitchTarget;
    // The swap waits for the end of the idle tick.
    if (swapSets) commandFlags |= kCommandSwapWeaponSets;
}
