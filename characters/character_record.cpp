/*
 * Runs a character record from creation to clean-up, with its frame steps, focus and enemy in
 * between. OnFrame refreshes the statistics, drops a focus out of reach and derives the enemy from
 * what remains before the combat brain acts, so the brain works on current values. FrameUpdate
 * ticks the brain and then looks for death; both do nothing for a dead character. Focus and Enemy
 * are linked: SetFocus ends by choosing the enemy anew.
 */
#include "characters/character_record.h"

#include "characters/brain_behaviours.h"

#include "characters/capture.h"
#include "characters/character_abilities.h"
#include "characters/character_attitude.h"
#include "characters/character_belongings.h"
#include "characters/character_death.h"
#include "characters/character_magic.h"
#include "characters/character_travel.h"
#include "characters/combat_brain.h"
#include "database/db_character.h"
#include "database/db_ops.h"
#include "database/db_world.h"
#include "database/record_body.h"
#include "rules/character_stats.h"
#include "rules/logic_lists.h"
#include "world/character_proxy.h"

namespace {

// Grows the column to n entries, the new ones holding the value; a column of
// n or more entries stays as it is.
template <typename Array, typename Value>
void ExtendColumn(Array& column, int n, Value value) {
    const int count = column.Count();
    if (count >= n) return;
    // Other handles may share the storage, so it is made the column's own before it grows. A
    // column [7] extended to 3 entries with 15 becomes [7, 15, 15].
    column.MakeUnique();
    column.Resize(n);
    for (int i = count; i < n; ++i)
        column[i] = value;
}

bool IsShown(DbCharacter& character) {
    // The combat brain runs only for a character that passes this test.
    return character.GetProxy() && !character.IsProxyHidden();
}

DbCharacter* AsCharacter(DbObject* record) {
    return IsCharacter(record) ? static_cast<DbCharacter*>(record) : nullptr;
}

}  // namespace

void CharacterRecord::OnCreated(DbCharacter& character) {
    character.Lore1 = 0.0f;
    character.Lore2 = 0.0f;
    character.Lore3 = 0.0f;

    // The columns are parallel, entry i belonging to event or waypoint i. Shorter ones are filled
    // up so that each row has a value in every column.
    ExtendColumn(character.OnPlayerContactRange, character.OnPlayerContactEvents.Count(), 4);
    ExtendColumn(character.OnPlayerContactFilter, character.OnPlayerContactEvents.Count(),
                 AtomOf<"none">());
    const int waypoints = character.WayptLocations.Count();
    ExtendColumn(character.WayptConditions, waypoints, AtomOf<"true">());
    ExtendColumn(character.WayptTimeFlags, waypoints, 15);
    ExtendColumn(character.WayptRoles, waypoints, AtomOf<"default">());
    ExtendColumn(character.WayptSpots, waypoints, AtomOf<"default">());

    // A change of a waypoint condition chooses the role again, and so does
    // every new part of the day.
    if (character.WayptConditions.Count() > 0) {
        const AtomArray conditions = character.WayptConditions;
        for (Atom name : conditions) {
            // The constant "true" has no record behind it whose change could matter.
            if (name.IsText("true")) continue;
            // A table naming the character itself would make it its own
            // dependent, a loop for every invalidation.
            DbObject* condition = DbFindOrCreate(ObjectHandle(name, 0));
            if (condition && condition != &character) {
                AddRecordOnce(condition->Dependents(), &character);
            }
        }
        // Done even when all conditions are "true". AddRecordOnce keeps a second creation from
        // listing the character twice.
        if (DbGame* game = CurrentGame()) AddRecordOnce(game->ObjectsOnTime, &character);
    }

    // Each step builds on the one before. The hooks of equipped items are not run here; they join
    // in with the first RecomputeStats.
    ResetStatistics(character);
    ComputeAttributes(character);
    ComputeDerivedStatistics(character);
    CharacterAbilities::RebuildAbilityLists(character);

    const RecordArray inventory = character.Inventory;
    for (DbObject* item : inventory) {
        // Makes the items' Location agree with the Inventory that lists them.
        if (item) SetReferenceProperty(item, AtomOf<"Location">(), &character);
    }
    FinishStatistics(character);

    // When creation of the world object is deferred, the character goes on without one for now.
    if (!DbDeferProxy(&character)) RebuildProxy(character);
    character.ChatLast = Atom();
    // A player moves with the player behaviour.
    if (character.GetKind() == AtomOf<"player">())
        GetCombatBrain(character).motion.behaviour = BehaviourByName(AtomOf<"player">());
}

void CharacterRecord::RebuildProxy(DbCharacter& character) {
    // The old world object goes first. If no new one can be made, the character has none and its
    // brain stays idle.
    character.ReleaseProxy();
    if (RecordProxy* proxy = CharacterProxy::Create(&character)) character.SetProxy(proxy);
}

void CharacterRecord::Reset(DbCharacter& character) {
    // Only item records: a damaged list that names a character (this one
    // included) must not destroy it from here.
    const RecordArray inventory = character.Inventory;
    for (DbObject* item : inventory) {
        if (ObjectPtr(item).IsFamily(AtomOf<"item">())) DbDestroyObject(item->Id(), item->Number());
    }
}

bool CharacterRecord::Invalidate(DbCharacter& character) {
    // A dead character keeps its waypoint role.
    if (character.IsDead != 0) return false;
    CharacterTravel::UpdateWaypointRole(character, true);
    return true;
}

void CharacterRecord::OnPartOfDay(DbCharacter& character) {
    if (character.GetKind() == AtomOf<"player">()) return;
    CharacterTravel::UpdateWaypointRole(character, true);
}

void CharacterRecord::OnFrame(DbCharacter& character) {
    if (character.IsDead != 0) return;
    RecomputeStats(character);
    UpdateStamina(character);
    // With no focus CanTake is false too; SetFocus then sees no change and fires no focus event.
    if (!CharacterBelongings::CanTake(character, character.Focus)) SetFocus(character, nullptr);
    // Repeated each frame even for an unchanged focus, because the target may have died or its
    // hostility changed.
    UpdateEnemy(character, character.Focus);

    // An item's frame step may change the Inventory, so the loop holds its own handle.
    const RecordArray inventory = character.Inventory;
    for (DbObject* item : inventory) {
        if (ObjectPtr(item).IsKind(AtomOf<"utility">())) item->OnFrame();
    }
    // A character without a world object has no body to act with.
    if (IsShown(character) && character.LockBehavior == 0) GetCombatBrain(character).FrameStep();
    // Outside the test above, so gem monsters are updated even when the character is hidden or
    // locked.
    MonsterCapture::UpdateGemMonsters(character);
}

void CharacterRecord::FrameUpdate(DbCharacter& character) {
    if (character.IsDead != 0) return;
    if (IsShown(character) && character.LockBehavior == 0) GetCombatBrain(character).Tick();
    // Checked even when the brain did not tick. The invalid atom makes Die fire "Death".
    CheckDeath(character, Atom());
}

void CharacterRecord::RecomputeStats(DbCharacter& character) {
    CharacterMagic::RecomputeStats(character);
}

void CharacterRecord::SetFocus(DbCharacter& character, DbObject* target) {
    // A target out of reach counts as none, so asking for one clears the present focus.
    DbObject* focus = CharacterBelongings::CanTake(character, target) ? target : nullptr;
    if (focus == character.Focus) {
        UpdateEnemy(character, character.Focus);
        return;
    }
    DbObject* old = character.Focus;
    // Stored before the events, so that handlers see the new focus. When a player turns from A to
    // B, A hears "OFF", the player hears "ON" with A as the argument, and then B hears "ON".
    character.Focus = focus;
    const bool player = character.GetKind() == AtomOf<"player">();
    if (player && old) old->FireEventWith(AtomOf<"OFF">(), AtomOf<"PlayerFocus">(), &character);
    character.FireEventWith(focus ? AtomOf<"ON">() : AtomOf<"OFF">(), AtomOf<"Focus">(), old);
    if (player && focus) {
        focus->FireEventWith(AtomOf<"ON">(), AtomOf<"PlayerFocus">(), &character);
    }
    // Reads the field again, since a handler may have set another focus meanwhile.
    UpdateEnemy(character, character.Focus);
}

void CharacterRecord::UpdateEnemy(DbCharacter& character, DbObject* candidate) {
    DbObject* old = character.Enemy;
    character.Enemy = nullptr;
    DbCharacter* other = AsCharacter(candidate);
    // Hostility must be above 0; exactly 0 makes no enemy.
    if (other && other->IsDead == 0 && GetHostility(character, *other) > 0.0f) {
        character.Enemy = other;
    }
    // Only a change is announced. Going straight from one enemy to another fires "ON" with no
    // "OFF" between.
    if (character.Enemy != old) {
        character.FireEvent(character.Enemy ? AtomOf<"ON">() : AtomOf<"OFF">(), AtomOf<"Enemy">());
    }
}
