#include "rules/skill_formulas.h"

#include "database/db_character.h"
#include "foundation/float_to_int.h"
#include "rules/rules_constants.h"

int32_t GetResurrectionCost(const DbCharacter& monster) {
    return FloatToInt(LevelCostResurrection * monster.Level);
}
