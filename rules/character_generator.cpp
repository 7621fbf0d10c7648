#include "rules/character_generator.h"

#include "database/db_generator.h"
#include "database/db_ops.h"
#include "database/generator_generate.h"
#include "database/typed_value.h"
#include "rules/combat_rolls.h"

namespace {

RollDraws* gDraws = nullptr;

}  // namespace

CharacterLevel ReadCharacterLevel(int32_t, int32_t) {
    return CharacterLevel();
}

DbObject* CreateGeneratedCharacter(Atom id, const CharacterLevel&) {
    return DbCreateInstance(id, kTypeFloats, 0);
}

void RegenerateAtWorldLevel(DbObject* record) {
    DbRegenerateObject(record, kTypeFloat, 0);
}

void GenerateCharacter(const DbCharacterGenerator& generator, DbObject* record, int32_t, int32_t) {
    if (record) ApplyGeneratorProperties(generator, record);
}

ScopedGeneratorDraws::ScopedGeneratorDraws(RollDraws& draws) : previous_(gDraws) {
    gDraws = &draws;
}

ScopedGeneratorDraws::~ScopedGeneratorDraws() {
    gDraws = previous_;
}

void InstallCharacterGenerator() {
    GetCharacterGeneratorHooks().generate = [](DbCharacterGenerator& generator, DbObject* record,
                                               int32_t a, int32_t b) {
        GenerateCharacter(generator, record, a, b);
    };
}
