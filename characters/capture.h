#pragma once
// Monster capture and the scythe's gems. Harvesting captures a weakened monster
// into a gem set into the unique scythe ("ITM_SharpnessOfScythe"): the monster
// then belongs to the harvester (its Controller), leaves its crowd and serves
// from its Home gem. A monster's Trapped tells where it is: -1 captured and not
// yet put away into its gem, 0 released from its gem into the world, any other
// value (1) held in its gem. The scythe takes its monsters back when its
// wielder changes location, and every frame of the wielder it puts away the
// ones that are hidden or dead, heals the held ones and brings the held dead
// ones back to life once their Resurrection count has run down.

class DbCharacter;
class DbMonster;
class DbObject;
class DbRosetteWeapon;

class MonsterCapture {
public:
    // The harvester captures the monster into the gem (a record of kind
    // "gem"). False, and nothing changes, when the monster cannot be harvested
    // by the harvester or does not fit into the gem.
    static bool Capture(DbMonster& monster, DbCharacter& harvester, DbObject* gem);

    // The scythe's gems take back their monsters that are out (Trapped -1 or
    // 0): each is held again and leaves the world.
    static void CaptureGemMonsters(DbRosetteWeapon& scythe);
    // The gem capture of a character about to enter another location:
    // CaptureGemMonsters when its Weapon is the scythe; nothing otherwise.
    static void CaptureOnLeaving(DbCharacter& character);
    // The scythe's pass of its wielder's frame: nothing when the character's
    // Weapon is not the scythe.
    static void UpdateGemMonsters(DbCharacter& wielder);
};
