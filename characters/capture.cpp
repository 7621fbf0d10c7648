#include "characters/capture.h"

#include <algorithm>
#include <cmath>

#include "characters/character_belongings.h"
#include "characters/character_death.h"
#include "characters/character_travel.h"
#include "characters/player_record.h"
#include "database/db_character.h"
#include "database/db_item.h"
#include "database/db_world.h"
#include "foundation/random_int.h"
#include "rules/rules_constants.h"
#include "rules/skill_formulas.h"

namespace {

DbMonster* AsMonster(DbObject* record) {
    return ObjectPtr(record).IsKind(AtomOf<"monster">()) ? static_cast<DbMonster*>(record)
                                                         : nullptr;
}

DbGem* AsGem(DbObject* record) {
    return ObjectPtr(record).IsKind(AtomOf<"gem">()) ? static_cast<DbGem*>(record) : nullptr;
}

// The monster is put away into its gem: held again, out of the world.
void PutAway(DbMonster& monster) {
    monster.Trapped = 1;
    CharacterTravel::LeaveWorld(monster);
}

// The crowd lets the captured monster go; when it was the leader, another
// member, drawn at random, leads (none when no member is left).
void LeaveCrowd(DbMonster& monster) {
    if (!ObjectPtr(monster.Crowd).IsFamily(AtomOf<"crowd">())) return;
    auto* crowd = static_cast<DbCrowd*>(monster.Crowd);
    const bool leader = crowd->Leader == &monster;
    crowd->ForgetRecord(&monster);
    if (!leader) return;
    crowd->Leader = nullptr;
    const int32_t n = crowd->Members.Count();
    if (n > 0) crowd->Leader = crowd->Members[RandomInt(0, n - 1)];
}

// A captured monster keeps nothing of its old place in the world: no waypoint
// table, quest or location role, forced sides, contact events, dialogs, chat
// or interactions. Each list gets an empty handle of its own, so a block the
// monster shares with its definition stays as it was.
void ForgetOldLife(DbMonster& monster) {
    monster.Role = AtomOf<"slave">();
    monster.Crowd = nullptr;
    monster.WayptLocations = AtomArray();
    monster.WayptConditions = AtomArray();
    monster.WayptTimeFlags = IntArray();
    monster.WayptRoles = AtomArray();
    monster.WayptSpots = AtomArray();
    monster.RoleInQuest = Atom();
    monster.RoleInLocation = Atom();
    monster.ForcedEnemy = RecordArray();
    monster.ForcedAlly = RecordArray();
    monster.OnPlayerContactEvents = RecordArray();
    monster.OnPlayerContactFilter = AtomArray();
    monster.OnPlayerContactRange = IntArray();
    monster.Dialogs = RecordArray();
    monster.ChatAttack = RecordArray();
    monster.ChatCombat = RecordArray();
    monster.ChatEncounter = RecordArray();
    monster.PlayerLooseEvent = nullptr;
    monster.PlayerWinEvent = nullptr;
    monster.Interactions = RecordArray();
}

// A pool (Health or Concentration, in percent) raised by the healing against
// its absolute maximum, never above 100. A pool without a maximum above 0
// cannot be measured against it and stays as it is; so does one whose result
// is not a number.
float Healed(float percent, float healing, float maximum) {
    if (!(maximum > 0.0f)) return percent;
    const float raised = percent + healing / maximum * 100.0f;
    if (std::isnan(raised)) return percent;
    return std::min(100.0f, raised);
}

// The monsters of the scythe's gems, in gem order: gems of kind "gem" whose
// Monster is of kind "monster". The list is a copy: the passes move monsters,
// and a move may change the scythe's gems.
template <typename Visit>
void ForEachGemMonster(const RecordArray& gems, Visit visit) {
    const RecordArray held = gems;
    for (DbObject* record : held) {
        DbGem* gem = AsGem(record);
        DbMonster* monster = gem ? AsMonster(gem->Monster) : nullptr;
        if (monster && !visit(*gem, *monster)) return;
    }
}

void CaptureMonstersOf(const RecordArray& gems) {
    ForEachGemMonster(gems, [](DbGem&, DbMonster& monster) {
        if (monster.Trapped == -1 || monster.Trapped == 0) PutAway(monster);
        return true;
    });
}

void UpdateMonstersOf(const RecordArray& gems) {
    ForEachGemMonster(gems, [](DbGem& gem, DbMonster& monster) {
        if (monster.Trapped == -1) {
            // Captured but not yet put away: once it is hidden or dead the
            // gem takes it. Later gems wait for the next frame.
            if (monster.IsProxyHidden() || monster.IsDead != 0) PutAway(monster);
            return false;
        }
        if (monster.Trapped == 0) return true;
        if (monster.IsDead != 0) {
            // Counted down once a frame; back with a sliver of health at 0.
            if (monster.Resurrection > 1) {
                --monster.Resurrection;
                return true;
            }
            monster.Resurrection = 0;
            Resurrect(monster);
            monster.Health = 1.0f;
            return true;
        }
        const float healing = GetGemHealing(gem);
        monster.Health = Healed(monster.Health, healing, monster.HealthMax);
        monster.Concentration = Healed(monster.Concentration, healing, monster.ConcentrationMax);
        return true;
    });
}

// A gem holds one monster and a monster sits in one gem: a capture into a gem
// that already holds a monster, or of a monster that a gem already holds,
// would leave the other one held by no gem, never healed or brought back.
bool IsTaken(const DbMonster& monster, const DbGem& gem) {
    if (gem.Monster) return true;
    const DbGem* home = AsGem(monster.Home);
    return home && home->Monster == &monster;
}

}  // namespace

bool MonsterCapture::Capture(DbMonster& monster, DbCharacter& harvester, DbObject* gemRecord) {
    DbGem* gem = AsGem(gemRecord);
    if (!gem || IsTaken(monster, *gem) || !CanBeHarvestedBy(monster, harvester) ||
        !FitsInGem(monster, harvester, *gem)) {
        return false;
    }
    monster.Controller = &harvester;
    monster.Home = gem;
    monster.Trapped = 1;
    gem->Monster = &monster;
    monster.Health *= std::min(RollHarvestSuccess(harvester), 1.0f);
    LeaveCrowd(monster);
    ForgetOldLife(monster);
    // Saved whole from now on: its definition no longer describes it.
    monster.SetGenerated(true);
    PlayerRecord::ImproveAbility(harvester, AtomOf<"SKL_Harvesting">(),
                                 GainFactorHarvesting * monster.Level);
    return true;
}

void MonsterCapture::CaptureGemMonsters(DbRosetteWeapon& scythe) {
    CaptureMonstersOf(scythe.RosetteGems);
}

void MonsterCapture::CaptureOnLeaving(DbCharacter& character) {
    if (const RecordArray* gems = CharacterBelongings::ScytheGems(character)) {
        CaptureMonstersOf(*gems);
    }
}

void MonsterCapture::UpdateGemMonsters(DbCharacter& wielder) {
    if (const RecordArray* gems = CharacterBelongings::ScytheGems(wielder)) UpdateMonstersOf(*gems);
}
