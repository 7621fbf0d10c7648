#include "characters/character_travel.h"

#include "database/db_character.h"

void CharacterTravel::Travel(DbCharacter&, DbObject*) {}

void CharacterTravel::EnterLocation(DbCharacter&, DbObject*) {}

void CharacterTravel::UseExit(DbCharacter&, DbObject*) {}

void CharacterTravel::LeaveWorld(DbCharacter&) {}

void CharacterTravel::SetQuestRole(DbCharacter& character, Atom role, DbObject*) {
    character.RoleInQuest = role;
}

void CharacterTravel::ClearQuestRole(DbCharacter& character) {
    character.RoleInQuest = Atom();
}

void CharacterTravel::UpdateWaypointRole(DbCharacter&, bool) {}

void InstallCharacterTravel() {
    GetCharacterRecordHooks().travel = [](DbCharacter& character, DbObject* target) {
        CharacterTravel::Travel(character, target);
    };
}
