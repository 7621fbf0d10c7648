#pragma once
// The character records: DbCharacter (kind "character") and the two kinds
// built on it, DbPlayer ("player") and DbMonster ("monster"), all of the
// family "character". The fields below are the record format that database
// sources, generators and save slots use (matched by name and kind), so their
// order, names, kinds and definition/state split are fixed. Each member is
// named as its field.
//
// DbCharacter has 130 fields: 0-71 definition (identity, chat and event links,
// the working per-sphere values, attributes, growth rates, armour ranges,
// speeds, perception, stealth and lore values, the "Lock..." words), 72-129
// state (place and crowd, waypoints, current values, equipment, belt,
// inventory and cash, abilities, focus, penalties, forced enemies and allies).
// DbPlayer and DbMonster continue the list with 7 fields each (130-136).
//
// Note: the INTEGER field IsDead hides DbRoot::IsDead() (the destroy-queue
// flag) inside these classes; call DbRoot::IsDead() explicitly for the flag.

#include <cstdint>

#include "database/db_root.h"
#include "database/db_schema.h"
#include "foundation/seam.h"

class DbCharacter;

// The characters' rules behind the character record's own operations, built
// above the database. The characters fill these when the game starts
// (InstallCharacterServices); with an entry left empty the operation keeps the
// record root's behaviour (nothing, false).
struct CharacterRecordHooks {
    // The after-create step, after the record root's own (OnInstantiated).
    SeamEntry<void(DbCharacter& character)> onCreated{"CharacterRecordHooks::onCreated"};
    // Before a load overwrites the fields.
    SeamEntry<void(DbCharacter& character)> reset{"CharacterRecordHooks::reset"};
    // A new world object from the fields as they are (DbObject::RebuildProxy).
    SeamEntry<void(DbCharacter& character)> rebuildProxy{"CharacterRecordHooks::rebuildProxy"};
    SeamEntry<bool(DbCharacter& character)> invalidate{"CharacterRecordHooks::invalidate"};
    SeamEntry<void(DbCharacter& character)> onPartOfDay{"CharacterRecordHooks::onPartOfDay"};
    SeamEntry<void(DbCharacter& character)> onFrame{"CharacterRecordHooks::onFrame"};
    // The character's travel: into the target location or through the target
    // exit (DbCharacter::Use).
    SeamEntry<void(DbCharacter& character, DbObject* target)> travel{
        "CharacterRecordHooks::travel"};
};
CharacterRecordHooks& GetCharacterRecordHooks();

// What a character owns of the characters' own code: its combat brain
// (characters/combat_brain.h derives from this), deleted with the character
// through the virtual destructor.
class CharacterBrain {
public:
    virtual ~CharacterBrain() = default;
};

class DbCharacter : public DbObject {
public:
    DbCharacter() = default;
    // Deletes the combat brain.
    ~DbCharacter() override;

    Atom GetKind() const override;    // "character"
    Atom GetFamily() const override;  // "character"
    // Each runs the characters' body (CharacterRecordHooks).
    void OnCreated() override;
    void RebuildProxy() override;
    void Reset() override;
    bool Invalidate() override;
    void OnPartOfDay() override;
    void OnFrame() override;
    // The character's travel to the target (CharacterRecordHooks::travel).
    void Use(DbObject* target) override;
    // One clock turn pays one turn of the pending time: PenaltyTurns goes down
    // by 1 while it is above 0.
    void OnClockTick() override;
    // "STR_Desc" for index 0, -1 for every other index.
    Atom GetDescriptionKey(int32_t index) override;
    // "STR_Name", or the record's id when it is -1.
    Atom GetNameKey() override;
    // The character query words first, then the record's own (CharacterScriptQuery).
    TypedValue ScriptQuery(Atom name, TypedValueArray arguments, DbObject* context) override;
    DB_SCHEMA_DECLARE();

    // Definition fields (0-71).
    Atom STR_Name;
    Atom STR_Desc;
    Atom Race;
    Atom Sex;
    Atom Role;
    RecordArray Dialogs;
    RecordArray ChatAttack;
    RecordArray ChatCombat;
    RecordArray ChatEncounter;
    RecordArray OnPlayerContactEvents;
    IntArray OnPlayerContactRange;
    AtomArray OnPlayerContactFilter;
    DbObject* PlayerLooseEvent = nullptr;
    DbObject* PlayerWinEvent = nullptr;
    RecordArray Interactions;
    DbObject* Enemy = nullptr;
    Atom ChatLast;
    float STerran = 0.0f;
    float SLunar = 0.0f;
    float SSolar = 0.0f;
    float RTerran = 0.0f;
    float RLunar = 0.0f;
    float RSolar = 0.0f;
    float FTerran = 0.0f;
    float FLunar = 0.0f;
    float FSolar = 0.0f;
    float Strength = 0.0f;
    float Agility = 0.0f;
    float Willpower = 0.0f;
    float Intelligence = 0.0f;
    float HealthMax = 0.0f;
    float HealthGrow = 0.0f;
    float ConcentrationMax = 0.0f;
    float ConcentrationGrow = 0.0f;
    float StaminaGrow = 0.0f;
    float StaminaLimitGrow = 0.0f;
    float ACPiercingMin = 0.0f;
    float ACPiercingMax = 0.0f;
    float ACBashingMin = 0.0f;
    float ACBashingMax = 0.0f;
    float WFTerran = 0.0f;
    float WFLunar = 0.0f;
    float WFSolar = 0.0f;
    float SpeedMove = 0.0f;
    float SpeedStrike = 0.0f;
    float SpeedCast = 0.0f;
    float Fluidity = 0.0f;
    float Recovery = 0.0f;
    float Stealth = 0.0f;
    float Perception = 0.0f;
    float Manipulation = 0.0f;
    float Lore1 = 0.0f;
    float Lore2 = 0.0f;
    float Lore3 = 0.0f;
    float Persistence = 0.0f;
    float Consistence = 0.0f;
    float Transistence = 0.0f;
    float Transparency = 0.0f;
    float Shadewalk = 0.0f;
    float Illumination = 0.0f;
    float Glow = 0.0f;
    float Level = 0.0f;
    int32_t LockWaypt = 0;
    int32_t LockContact = 0;
    int32_t LockBehavior = 0;
    int32_t LockQueue = 0;
    int32_t LockAction = 0;
    int32_t LockChat = 0;
    int32_t LockDialog = 0;
    int32_t LockInteraction = 0;
    int32_t LockAI = 0;
    int32_t LockSave = 0;

    // State fields (72-129).
    DbObject* Location = nullptr;
    DbObject* Crowd = nullptr;
    Atom WeaponOfChoice;
    Atom Title;
    Atom Class;
    Atom Rank;
    AtomArray WayptLocations;
    AtomArray WayptConditions;
    IntArray WayptTimeFlags;
    AtomArray WayptRoles;
    AtomArray WayptSpots;
    Atom RoleInQuest;
    Atom RoleInLocation;
    float NaturalACPiercing = 0.0f;
    float NaturalACBashing = 0.0f;
    float AspectCorporeal = 0.0f;
    float AspectSpiritual = 0.0f;
    float Alignment = 0.0f;
    float AttitudeTowardPlayers = 0.0f;
    float SphereTerran = 0.0f;
    float SphereLunar = 0.0f;
    float SphereSolar = 0.0f;
    float ResistTerran = 0.0f;
    float ResistLunar = 0.0f;
    float ResistSolar = 0.0f;
    float FocusTerran = 0.0f;
    float FocusLunar = 0.0f;
    float FocusSolar = 0.0f;
    float Stamina = 0.0f;
    float StaminaLimit = 0.0f;
    float Health = 0.0f;
    float Concentration = 0.0f;
    DbObject* Weapon = nullptr;
    DbObject* Shield = nullptr;
    DbObject* Armour = nullptr;
    DbObject* Helmet = nullptr;
    DbObject* Boots = nullptr;
    DbObject* Gloves = nullptr;
    DbObject* Necklace = nullptr;
    RecordArray Bracelets;
    RecordArray Earrings;
    RecordArray Rings;
    DbObject* WeaponAlt = nullptr;
    DbObject* ShieldAlt = nullptr;
    RecordArray BeltUt;
    int32_t BeltSlot = 0;
    RecordArray Inventory;
    int32_t InventoryCash = 0;
    AtomArray AbilityNames;
    FloatArray AbilityProfs;
    Atom State;
    DbObject* Focus = nullptr;
    int32_t PenaltyTurns = 0;
    int32_t IsDead = 0;
    int32_t IsBuilding = 0;
    RecordArray ForcedEnemy;
    RecordArray ForcedAlly;
    DbObject* DamageEnemy = nullptr;

    // Run-time lists, neither reflected nor saved: the known abilities
    // (AbilityNames) sorted by what they are, rebuilt from AbilityNames by
    // the characters' RebuildAbilityLists (which the player's panels call
    // SortAbilities; their names for each list are given in brackets).
    // "skill" abilities whose Class is not "quest" (SkillAbilities).
    AtomArray Skills;
    // "strike" abilities (StrikeAbilities).
    AtomArray Strikes;
    // "skill" abilities whose Class is "quest" (QuestAbilities).
    AtomArray QuestSkills;
    // "spell" abilities (SpellAbilities).
    AtomArray Spells;
    // The distinct Schools of the known spells whose IsAggressive is 0
    // (PassiveSpellSchools) / not 0 (AggressiveSpellSchools), in the order
    // they first appear.
    AtomArray SpellSchools;
    AtomArray AggressiveSchools;

    // Run-time member, neither reflected nor saved: the character's combat
    // brain, made by the characters' code on first use and owned by the
    // character.
    CharacterBrain* Brain = nullptr;
};

class DbPlayer : public DbCharacter {
public:
    DbPlayer() = default;

    Atom GetKind() const override;  // "player"
    DB_SCHEMA_DECLARE();

    // 130-131 definition, 132-136 state.
    DbObject* QuestLog = nullptr;
    DbObject* Interface = nullptr;
    RecordArray QuestsActive;
    RecordArray QuestsDone;
    int32_t TimeBonus = 0;
    Atom Name;
    AtomArray EpisodesDone;
};

class DbMonster : public DbCharacter {
public:
    DbMonster() = default;

    Atom GetKind() const override;  // "monster"
    DB_SCHEMA_DECLARE();

    // 130-136, all state.
    DbObject* Controller = nullptr;
    DbObject* Home = nullptr;
    Atom PlayerName;
    float Loyalty = 0.0f;
    float Leadership = 0.0f;
    int32_t Resurrection = 0;
    int32_t Trapped = 0;
};
