#include "characters/character_attitude.h"

#include "database/db_character.h"
#include "database/record_body.h"

namespace {

// Attitude questions nest through controllers and hostilities; a chain this
// deep only comes from controllers that lead back to themselves.
// Once the depth is reached, every question still open answers neutral at
// once, so the unwinding does no further work.
constexpr int32_t kMaxAttitudeDepth = 32;
int32_t g_attitudeDepth = 0;
bool g_attitudeCutOff = false;

// The words are compared as atoms (made once), not as texts: the attitude is
// asked for every pair of characters that perceive each other, every tick.
bool IsFamilyCharacter(DbObject* record) {
    return record && record->GetFamily() == AtomOf<"character">();
}

bool IsKind(DbObject* record, Atom kind) {
    return record && record->GetKind() == kind;
}

bool Lists(const RecordArray& list, const DbObject* record) {
    for (DbObject* entry : list) {
        if (entry == record) return true;
    }
    return false;
}

// +1 "enemy", -1 "ally", 0 any other role.
float RoleSign(Atom role) {
    if (role == AtomOf<"enemy">()) return 1.0f;
    if (role == AtomOf<"ally">()) return -1.0f;
    return 0.0f;
}

// The kinds of both characters are asked once each: a pair's attitude is
// asked for every pair that perceive each other, every tick.
float CharacterAttitude(DbCharacter& self, DbCharacter& other) {
    if (other.Enemy == &self) return 1.0f;
    const Atom kind = other.GetKind();
    if (kind == AtomOf<"player">()) return RoleSign(GetEffectiveRole(self));
    if (kind == AtomOf<"monster">()) {
        if (Lists(other.ForcedEnemy, &self)) return 1.0f;
        if (Lists(other.ForcedAlly, &self)) return -1.0f;
        return GetAttitude(other, self);
    }
    const float mine = RoleSign(GetEffectiveRole(self));
    const float theirs = RoleSign(GetEffectiveRole(other));
    // Hostile only when one plays "enemy" and the other "ally".
    return mine * theirs < 0.0f ? 1.0f : 0.0f;
}

float MonsterAttitude(DbMonster& self, DbCharacter& other) {
    if (IsFamilyCharacter(self.Controller)) {
        auto* controller = static_cast<DbCharacter*>(self.Controller);
        if (&other == controller) return -1.0f;
        const float h = GetHostility(*controller, other);
        return h > 0.0f ? h : GetHostility(other, *controller);
    }
    const Atom kind = other.GetKind();
    if (kind == AtomOf<"player">()) return 1.0f;
    if (kind == AtomOf<"monster">() &&
        !IsFamilyCharacter(static_cast<DbMonster&>(other).Controller))
        return -1.0f;
    return 1.0f;
}

}  // namespace

Atom GetEffectiveRole(DbCharacter& c) {
    const Atom fallback = c.Role;
    if (c.RoleInQuest.IsValid())
        return c.RoleInQuest == AtomOf<"default">() ? fallback : c.RoleInQuest;
    if (c.RoleInLocation.IsValid())
        return c.RoleInLocation == AtomOf<"default">() ? fallback : c.RoleInLocation;
    return fallback;
}

float GetAttitude(DbCharacter& self, DbCharacter& other) {
    return GetAttitudeOfKind(self, self.GetKind(), other);
}

float GetAttitudeOfKind(DbCharacter& self, Atom kind, DbCharacter& other) {
    if (g_attitudeDepth >= kMaxAttitudeDepth) g_attitudeCutOff = true;
    if (g_attitudeCutOff) {
        if (g_attitudeDepth == 0) g_attitudeCutOff = false;
        return 0.0f;
    }
    ++g_attitudeDepth;
    float attitude = 0.0f;
    if (kind == AtomOf<"player">()) {
        attitude = GetHostility(other, self);
    } else if (kind == AtomOf<"monster">()) {
        attitude = MonsterAttitude(static_cast<DbMonster&>(self), other);
    } else {
        attitude = CharacterAttitude(self, other);
    }
    --g_attitudeDepth;
    if (g_attitudeDepth == 0) g_attitudeCutOff = false;
    return attitude;
}

float GetHostility(DbCharacter& self, DbCharacter& other) {
    return GetHostilityOfKind(self, self.GetKind(), other);
}

float GetHostilityOfKind(DbCharacter& self, Atom kind, DbCharacter& other) {
    if (Lists(self.ForcedEnemy, &other)) return 1.0f;
    if (Lists(self.ForcedAlly, &other)) return -1.0f;
    return GetAttitudeOfKind(self, kind, other);
}

Atom ClassifyTarget(DbCharacter& self, DbObject* target) {
    if (target == &self) return AtomOf<"Self">();
    if (target && target->GetFamily() == AtomOf<"item">()) {
        DbObject* holder = GetReferenceProperty(target, AtomOf<"Location">());
        if (holder == &self) return AtomOf<"EquipmentSelf">();
        if (!IsFamilyCharacter(holder)) return Atom();
        if (Lists(self.ForcedEnemy, holder)) return AtomOf<"EquipmentEnemy">();
        if (Lists(self.ForcedAlly, holder)) return AtomOf<"EquipmentAlly">();
        const float a = GetAttitude(self, *static_cast<DbCharacter*>(holder));
        if (a > 0.0f) return AtomOf<"EquipmentEnemy">();
        if (a < 0.0f) return AtomOf<"EquipmentAlly">();
        return AtomOf<"Equipment">();
    }
    if (IsFamilyCharacter(target)) {
        auto* character = static_cast<DbCharacter*>(target);
        if (character->IsDead != 0) return Atom();
        if (Lists(self.ForcedEnemy, target)) return AtomOf<"Enemy">();
        if (Lists(self.ForcedAlly, target)) return AtomOf<"Ally">();
        const float a = GetAttitude(self, *character);
        if (a > 0.0f) return AtomOf<"Enemy">();
        if (a < 0.0f) return AtomOf<"Ally">();
    }
    return Atom();
}

bool IsPlayerRecord(DbObject* record) {
    return IsKind(record, AtomOf<"player">());
}
