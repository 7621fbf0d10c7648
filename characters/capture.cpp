#include "characters/capture.h"

#include "database/db_character.h"
#include "database/db_item.h"
#include "database/db_world.h"

bool MonsterCapture::Capture(DbMonster& monster, DbCharacter& harvester, DbObject* gem) {
    (void)monster;
    (void)harvester;
    (void)gem;
    return false;
}

void MonsterCapture::CaptureGemMonsters(DbRosetteWeapon& scythe) {
    (void)scythe;
}

void MonsterCapture::CaptureOnLeaving(DbCharacter& character) {
    (void)character;
}

void MonsterCapture::UpdateGemMonsters(DbRosetteWeapon& scythe) {
    (void)scythe;
}

float PropDifficulty::GetShatterDifficulty(const DbProp& prop) {
    return prop.Toughness;
}

float PropDifficulty::GetDisableDifficulty(const DbProp& prop) {
    return prop.LockLevel;
}

void InstallMonsterCapture() {}
