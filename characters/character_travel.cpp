#include "characters/character_travel.h"

#include <algorithm>
#include <cstdint>

#include "characters/capture.h"
#include "characters/player_record.h"
#include "database/db_character.h"
#include "database/db_logic.h"
#include "database/db_ops.h"
#include "database/db_world.h"
#include "database/record_body.h"
#include "database/script_query.h"
#include "foundation/random_int.h"
#include "rules/arena.h"
#include "rules/event_commands.h"
#include "rules/game_clock.h"
#include "rules/game_episode.h"
#include "rules/logic_lists.h"
#include "world/placed_proxy.h"
#include "world/world_proxy.h"

namespace {

bool IsFamily(DbObject* record, Atom family) {
    return ObjectPtr(record).IsFamily(family);
}

bool IsPlayer(const DbCharacter& character) {
    return character.GetKind() == AtomOf<"player">();
}

DbObject* Lingo() {
    return ObjectPtr(AtomOf<"LINGO">(), 0).Get();
}

// Whether the character's world object stands on the spot (group, name).
bool StandsOn(DbCharacter& character, Atom group, Atom name) {
    const PlacedProxy* placed = FindVisualComponent(ProxyOfRecord(&character));
    return placed && placed->SpotGroup == group && placed->SpotName == name;
}

// Entry i of a waypoint column; the default for an entry past its end (a
// column shorter than WayptLocations, from data the after-create step did not
// see).
template <typename Array, typename Value>
Value ColumnAt(const Array& column, int32_t i, Value fallback) {
    return i < column.Count() ? column[i] : fallback;
}

// Whether the waypoint condition holds: a record of the family "trigger"
// whose re-evaluated truth is true.
bool ConditionHolds(Atom name) {
    DbObject* record = name.IsValid() ? ObjectPtr(name, 0).Get() : nullptr;
    if (!IsFamily(record, AtomOf<"trigger">())) return false;
    return static_cast<DbLogic*>(record)->Refresh();
}

// The time bonus a player takes into the next episode: the episode's bonus
// added, then the days left of the time limit; never below 0. Worked in 64
// bits and held to the 32-bit range, so extreme values from data cannot
// overflow.
int32_t CarriedTimeBonus(int32_t player, int32_t episode, int32_t limit, int32_t spent) {
    auto held = [](int64_t value) {
        return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    };
    const int32_t bonus = held(int64_t{player} + episode);
    return held(std::max<int64_t>(0, int64_t{bonus} + limit - spent));
}

}  // namespace

void CharacterTravel::Travel(DbCharacter& character, DbObject* target) {
    if (IsFamily(target, AtomOf<"location">())) {
        EnterLocation(character, target);
    } else if (IsFamily(target, AtomOf<"exit">())) {
        UseExit(character, target);
    }
}

void CharacterTravel::EnterLocation(DbCharacter& character, DbObject* location) {
    if (!location || location == character.Location) return;
    if (IsPlayer(character)) PlayerRecord::EndDialog(static_cast<DbPlayer&>(character));
    MonsterCapture::CaptureOnLeaving(character);

    // Hiding a shown character lets its world object choose the waypoint role
    // again, which may move the character somewhere first; Location is read
    // after it, so the character leaves wherever that put it.
    character.LeaveSpot();
    character.ShowProxy(false);
    if (IsFamily(character.Location, AtomOf<"location">())) {
        character.Location->UnlinkRecord(&character);
    }
    if (RecordArray* listed = GetProperty(location, AtomOf<"Characters">()).AsReferences()) {
        AddRecordOnce(*listed, &character);
    }
    character.Location = location;
    character.ShowProxy(!location->IsProxyHidden());
    if (IsPlayer(character)) {
        if (DbGame* game = CurrentGame()) GameClock::UpdateActiveLocations(*game);
    }
}

void CharacterTravel::UseExit(DbCharacter& character, DbObject* record) {
    if (!ObjectPtr(record).IsKind(AtomOf<"exit">())) return;
    auto& exit = static_cast<DbExit&>(*record);
    if (exit.IsBlockedFor(&character)) return;
    DbObject* destination =
        IsFamily(exit.Destination, AtomOf<"location">()) ? exit.Destination : nullptr;

    if (exit.Arena.IsValid()) {
        DbObject* arena = DbCreateInstance(exit.Arena, 0, 0);
        if (ObjectPtr(arena).IsKind(AtomOf<"arena">())) {
            ArenaRules::Build(*static_cast<DbArena*>(arena), exit.Destination,
                              exit.DestinationExit);
            DbObject* built = static_cast<DbArena*>(arena)->Location;
            if (IsFamily(built, AtomOf<"location">())) destination = built;
        }
        // The instance made for the use goes again, arena or not, so that
        // exits naming another kind do not leave a new record behind each time.
        if (arena) arena->Destroy();
    }

    if (destination) {
        EnterLocation(character, destination);
        character.TakeFreeSpot(AtomOf<"EXITS">(), AtomOf<"EXIT">());
        character.TakeFreeSpot(AtomOf<"EXITS">(), exit.DestinationExit);
        return;
    }
    if (exit.Destination || !IsPlayer(character) || !exit.DestinationExit.IsValid()) return;

    // An exit without a destination leads to the next episode.
    auto& player = static_cast<DbPlayer&>(character);
    DbGame* game = CurrentGame();
    int32_t episodeBonus = 0;
    if (game && ObjectPtr(game->CurrentEpisode).IsKind(AtomOf<"episode">())) {
        episodeBonus = static_cast<DbEpisode*>(game->CurrentEpisode)->TimeBonus;
    }
    player.TimeBonus = CarriedTimeBonus(player.TimeBonus, episodeBonus, game ? game->TimeLimit : 0,
                                        game ? game->DaysSpent : 0);
    GameEpisodes::RequestEpisode(exit.DestinationExit);
}

void CharacterTravel::LeaveWorld(DbCharacter& character) {
    character.LeaveSpot();
    character.ShowProxy(false);
    Travel(character, Lingo());
}

void CharacterTravel::SetQuestRole(DbCharacter& character, Atom role, DbObject* target) {
    character.RoleInQuest = role;
    Travel(character, target);
}

void CharacterTravel::ClearQuestRole(DbCharacter& character) {
    character.RoleInQuest = Atom();
    UpdateWaypointRole(character, false);
}

void CharacterTravel::UpdateWaypointRole(DbCharacter& character, bool fireGo) {
    const int32_t count = character.WayptLocations.Count();
    if (character.IsDead != 0 || character.RoleInQuest.IsValid() ||
        (character.LockWaypt & 1) != 0 || count == 0) {
        return;
    }

    // Private copies: a condition's refresh or the "GO" handler may change
    // the table.
    const AtomArray locations = character.WayptLocations;
    const AtomArray conditions = character.WayptConditions;
    const IntArray flags = character.WayptTimeFlags;
    const AtomArray roles = character.WayptRoles;
    const AtomArray spots = character.WayptSpots;

    const DbGame* game = CurrentGame();
    const int32_t part = game ? game->Time : 0;
    const uint32_t mask = part >= 0 && part < 32 ? 1u << part : 0u;

    // Conditional entries that hold win over unconditional ones: the first
    // that holds drops the unconditional candidates collected so far.
    IntArray candidates;
    bool conditional = false;
    for (int32_t i = 0; i < count; ++i) {
        if ((static_cast<uint32_t>(ColumnAt(flags, i, 15)) & mask) == 0) continue;
        const Atom condition = ColumnAt(conditions, i, AtomOf<"true">());
        if (condition == AtomOf<"true">()) {
            if (!conditional) *candidates.AppendOne() = i;
            continue;
        }
        if (!ConditionHolds(condition)) continue;
        if (!conditional) {
            candidates = IntArray();
            conditional = true;
        }
        *candidates.AppendOne() = i;
    }

    DbObject* target = nullptr;
    Atom role = AtomOf<"default">();
    Atom spot = AtomOf<"default">();
    if (candidates.Count() > 0) {
        const int32_t chosen = candidates[RandomInt(0, candidates.Count() - 1)];
        const Atom name = locations[chosen];
        target = name.IsValid() ? ObjectPtr(name, 0).Get() : nullptr;
        role = ColumnAt(roles, chosen, AtomOf<"default">());
        spot = ColumnAt(spots, chosen, AtomOf<"default">());
    } else {
        target = Lingo();
    }

    const Atom group = character.Id();
    if (character.Location == target && StandsOn(character, group, spot)) {
        if (role.IsValid()) character.RoleInLocation = role;
        return;
    }
    if (fireGo) {
        character.LockWaypt &= ~kGoTakeover;
        character.FireEventWith(AtomOf<"GO">(), spot, target);
    }
    // A script that handles "GO" sets the takeover bit to walk there itself.
    if ((character.LockWaypt & kGoTakeover) != 0) return;
    if (character.Location != target) Travel(character, target);
    character.TakeFreeSpot(group, spot);
    character.RoleInLocation = role.IsValid() ? role : AtomOf<"default">();
}

void InstallCharacterTravel() {
    GetCharacterRecordHooks().travel = [](DbCharacter& character, DbObject* target) {
        CharacterTravel::Travel(character, target);
    };
    GetCharacterQueryServices().updateWaypointRole = [](DbCharacter* character, int32_t fireGo) {
        if (character) CharacterTravel::UpdateWaypointRole(*character, fireGo != 0);
    };
    CommandLinks& commands = GetCommandLinks();
    commands.setQuestRole = [](DbCharacter* character, Atom role, DbObject* target) {
        if (character) CharacterTravel::SetQuestRole(*character, role, target);
    };
    commands.clearQuestRole = [](DbCharacter* character) {
        if (character) CharacterTravel::ClearQuestRole(*character);
    };
}
