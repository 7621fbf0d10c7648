/*
 * Holds the one CharacterLinks object, built on the first call.
 */
#include "characters/character_links.h"

CharacterLinks& GetCharacterLinks() {
    static CharacterLinks links;
    return links;
}
