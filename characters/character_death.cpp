#include "characters/character_death.h"

#include "characters/character_magic.h"
#include "characters/combat_brain.h"
#include "characters/monster_record.h"
#include "characters/player_record.h"
#include "database/db_character.h"
#include "database/db_logic.h"
#include "database/record_body.h"
#include "world/character_proxy.h"

namespace {

bool IsFamilyText(DbObject* record, const char* family) {
    return record && record->GetFamily().IsText(family);
}

bool IsKindText(DbObject* record, const char* kind) {
    return record && record->GetKind().IsText(kind);
}

// The logic record of a reference that should hold one; null otherwise.
DbLogic* AsTrigger(DbObject* record) {
    return IsFamilyText(record, "trigger") ? static_cast<DbLogic*>(record) : nullptr;
}

// The character that a kill is credited to: the killer, or the controller of
// a controlled monster; null when the killer is not a character.
DbCharacter* CreditedKiller(DbObject* killer) {
    if (!IsFamilyText(killer, "character")) return nullptr;
    if (IsKindText(killer, "monster")) {
        DbObject* controller = static_cast<DbMonster*>(killer)->Controller;
        if (IsFamilyText(controller, "character")) return static_cast<DbCharacter*>(controller);
    }
    return static_cast<DbCharacter*>(killer);
}

void CreditKiller(DbCharacter& c) {
    DbCharacter* killer = CreditedKiller(c.DamageEnemy);
    if (killer) killer->FireEventWith(AtomOf<"ON">(), AtomOf<"Kill">(), &c);
    if (IsKindText(&c, "player")) {
        if (DbLogic* lose = killer ? AsTrigger(killer->PlayerLooseEvent) : nullptr)
            lose->FireFor(&c);
    } else if (IsKindText(killer, "player")) {
        if (DbLogic* win = AsTrigger(c.PlayerWinEvent)) win->FireFor(killer);
    }
    c.DamageEnemy = nullptr;
}

void SetPools(DbCharacter& c, float value) {
    c.Health = value;
    c.Concentration = value;
    c.Stamina = value;
    c.StaminaLimit = value;
}

// The player's interface shows the character's state anew; nothing for others.
void RefreshTome(DbCharacter& c) {
    if (IsKindText(&c, "player")) PlayerRecord::RefreshTome(static_cast<DbPlayer&>(c));
}

// The world object plays its current pose (the one "Pose" names) at its
// current speed.
void PlayCurrentPose(DbCharacter& c) {
    if (world::CharacterLevel* body = CharacterBodyOf(c.GetProxy())) body->PlayPose(Atom(), -1.0f);
}

}  // namespace

void Die(DbCharacter& c, Atom event) {
    CombatBrain& brain = GetCombatBrain(c);
    if (brain.inCombat != 0) CreditKiller(c);
    CharacterMagic::DropActiveEffects(c);
    SetPools(c, 0.0f);
    c.IsDead = 1;
    RefreshTome(c);
    brain.inCombat = 0;
    c.Enemy = nullptr;
    c.Focus = nullptr;
    // Conditions that name the character are evaluated anew.
    InvalidateChildren(&c);
    c.LeaveSpot();
    c.SetVarAtom(AtomOf<"Pose">(), AtomOf<"POSE_DEAD">());
    c.FireEvent(AtomOf<"ON">(), event.IsValid() ? event : AtomOf<"Death">());
    PlayCurrentPose(c);
    if (IsKindText(&c, "monster")) MonsterRecord::OnDied(static_cast<DbMonster&>(c));
}

void CheckDeath(DbCharacter& c, Atom event) {
    if (c.Health <= 0.0f && c.IsDead == 0) Die(c, event);
}

void Resurrect(DbCharacter& c) {
    c.IsDead = 0;
    c.SetVarAtom(AtomOf<"Pose">(), AtomOf<"DEFAULT">());
    SetPools(c, 100.0f);
    c.FireEvent(AtomOf<"OFF">(), AtomOf<"Death">());
    PlayCurrentPose(c);
    InvalidateChildren(&c);
    RefreshTome(c);
}
