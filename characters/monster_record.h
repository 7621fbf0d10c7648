#pragma once
// The monster record's own behaviour (DbMonster, kind "monster"): a creature
// that can be captured into a gem of the scythe and then fights for its
// controller. The character's operations call these for a monster: its
// attitude (characters/character_attitude.h) sides with its Controller, its
// reach takes in its Controller and its Home gem, a monster held in a gem is
// on the player's side, and a held monster that dies comes back after a
// while.

class DbCharacter;
class DbMonster;
class DbObject;

class MonsterRecord {
public:
    // Whether the record is the monster's Controller or its Home gem: the
    // monster reaches them wherever they are. False for null and for a
    // character that is not a monster.
    static bool ReachesOwnHolder(const DbCharacter& character, DbObject* record);
    // While it is being built, or while its Home is a gem.
    static bool IsPlayerSide(const DbMonster& monster);
    // After the character's death: a monster with a Controller (a character)
    // and a Home gem gets its Resurrection count (GetResurrectionCost), which
    // the gem counts down to bring it back. A free monster keeps its count.
    static void OnDied(DbMonster& monster);
};
