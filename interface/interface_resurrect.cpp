// DbInterface: the player's return from death (at home, at the last spot, or
// at the last spot after the hostile characters around have been weakened)
// and the save when the game is quit. Each resurrection does nothing for a
// living player.

#include <algorithm>
#include <cstdint>

#include "characters/character_attitude.h"
#include "characters/character_death.h"
#include "characters/character_travel.h"
#include "database/db_character.h"
#include "database/db_ops.h"
#include "database/db_world.h"
#include "interface/db_interface.h"
#include "interface/interface_hooks.h"
#include "rules/rules_constants.h"

namespace {

// The variable as an atom; -1 when it is missing.
Atom VarAtom(DbObject& record, Atom name) {
    Atom value;
    return record.GetVarAtom(name, value) ? value : Atom();
}

// Where "res_home" takes the player: the location the player's scripts named,
// else the first home location of the current episode; null when neither is.
DbObject* HomeDestination(Atom location) {
    if (location.IsValid()) {
        // The game's own data names it, so its record is found or made.
        DbObject* named = DbFindOrCreate(ObjectHandle(location, 0));
        if (ObjectPtr(named).IsFamily(AtomOf<"location">())) return named;
    }
    DbGame* game = CurrentGame();
    DbObject* episode = game ? game->CurrentEpisode : nullptr;
    if (!ObjectPtr(episode).IsKind(AtomOf<"episode">())) return nullptr;
    const RecordArray& homes = static_cast<DbEpisode*>(episode)->HomeLocations;
    return homes.Count() > 0 ? homes[0] : nullptr;
}

}  // namespace

bool DbInterface::IsPlayerDead() const {
    DbCharacter* player = Character();
    return player && player->IsDead != 0;
}

void DbInterface::ResurrectAtHome() {
    if (!IsPlayerDead()) return;
    DbCharacter& player = *Character();
    Resurrect(player);
    const Atom location = VarAtom(player, AtomOf<"resurrectLocation">());
    const Atom spot = VarAtom(player, AtomOf<"resurrectEXITSpot">());
    player.SetVarAtom(AtomOf<"resurrectLocation">(), Atom());
    player.SetVarAtom(AtomOf<"resurrectEXITSpot">(), Atom());
    // Without any destination the player comes back where he lies.
    if (DbObject* destination = HomeDestination(location)) {
        CharacterTravel::Travel(player, destination);
        if (RecordProxy* proxy = player.GetProxy()) {
            // The named exit spot when it is free, else the first free one.
            proxy->TakeFreeSpot(AtomOf<"EXITS">(), Atom());
            proxy->TakeFreeSpot(AtomOf<"EXITS">(), spot);
            proxy->ApplyPlacement();
        }
    }
    Notify(AtomOf<"interface">(), AtomOf<"tomeHide">(), Atom());
}

void DbInterface::ReturnToLastSpot() {
    DbCharacter& player = *Character();
    player.TakeSpot(lastSpot_.group, lastSpot_.name, lastSpot_.index);
    if (RecordProxy* proxy = player.GetProxy()) proxy->ApplyPlacement();
    Resurrect(player);
    Notify(AtomOf<"interface">(), AtomOf<"tomeHide">(), Atom());
}

void DbInterface::ResurrectAtLastSpot() {
    if (!IsPlayerDead()) return;
    if (ObjectPtr(Player).IsKind(AtomOf<"player">())) {
        int32_t& bonus = static_cast<DbPlayer*>(Player)->TimeBonus;
        // A bonus at the bottom of the range (a damaged save) stays there.
        if (bonus != 0 && bonus != INT32_MIN) --bonus;
    }
    ReturnToLastSpot();
}

void DbInterface::ResurrectWithLevelDown() {
    if (!IsPlayerDead()) return;
    DbCharacter& player = *Character();
    if (ObjectPtr(player.Location).IsFamily(AtomOf<"location">())) {
        const RecordArray characters = static_cast<DbLocation*>(player.Location)->Characters;
        auto weaken = [](float& value, float factor, float minimum) {
            value = std::max(value * factor, minimum);
        };
        for (int i = 0; i < characters.Count(); ++i) {
            DbObject* record = characters[i];
            if (record == &player || !ObjectPtr(record).IsFamily(AtomOf<"character">())) continue;
            auto& c = *static_cast<DbCharacter*>(record);
            if (GetHostility(c, player) <= 0.0f) continue;
            weaken(c.AspectCorporeal, LevelDownAspect, LevelDownAspectMin);
            weaken(c.AspectSpiritual, LevelDownAspect, LevelDownAspectMin);
            weaken(c.SphereLunar, LevelDownSphere, LevelDownSphereMin);
            weaken(c.SphereSolar, LevelDownSphere, LevelDownSphereMin);
            weaken(c.SphereTerran, LevelDownSphere, LevelDownSphereMin);
        }
    }
    ReturnToLastSpot();
}

void DbInterface::SaveBeforeQuit() {
    if (IsPlayerDead()) ResurrectAtHome();
    if (auto save = GetInterfaceHooks().saveGame) save();
}
