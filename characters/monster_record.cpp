/*
 * Decides what being a monster adds to the character's reach, side and death, judged from the
 * Controller and Home fields. Only OnDied writes to the record.
 */
#include "characters/monster_record.h"

#include "database/db_character.h"
#include "database/object_handle.h"
#include "rules/skill_formulas.h"

namespace {

const DbMonster* AsMonster(const DbCharacter& character) {
    return character.GetKind() == AtomOf<"monster">() ? static_cast<const DbMonster*>(&character)
                                                      : nullptr;
}

bool IsGem(DbObject* record) {
    return ObjectPtr(record).IsKind(AtomOf<"gem">());
}

}  // namespace

bool MonsterRecord::ReachesOwnHolder(const DbCharacter& character, DbObject* record) {
    const DbMonster* monster = AsMonster(character);
    // The test of record comes first because a monster without a Controller or Home would
    // otherwise match a null record.
    return monster && record && (record == monster->Controller || record == monster->Home);
}

bool MonsterRecord::IsPlayerSide(const DbMonster& monster) {
    return monster.IsBuilding != 0 || IsGem(monster.Home);
}

void MonsterRecord::OnDied(DbMonster& monster) {
    // Both must hold; otherwise Resurrection is left untouched.
    if (ObjectPtr(monster.Controller).IsFamily(AtomOf<"character">()) && IsGem(monster.Home)) {
        monster.Resurrection = GetResurrectionCost(monster);
    }
}
