#pragma once
// The one install of the characters: fills the character record's hooks
// (database/db_character.h) and the entries of the service tables below the
// characters that the characters' code answers (rules/game_services.h,
// database/script_query.h). The game shell calls it when the server starts;
// tests that need the characters behind those tables call it too.
void InstallCharacterServices();
