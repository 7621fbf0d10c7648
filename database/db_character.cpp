/*
 * Holds the field tables of the character, player and monster records and connects their
 * operations to the game. Most operations pass the record to a function in one shared table,
 * GetCharacterRecordHooks(), while the small ones, such as the penalty countdown and the text
 * keys, are answered here from the record's fields. The hooks are called without a test, so the
 * table must be filled before the first character record is created, because OnCreated already
 * uses it. DbPlayer and DbMonster build on DbCharacter and add only their own fields and kind.
 */
#include "database/db_character.h"

#include "database/script_query.h"

// The record owns its Brain. Deleting a null pointer does nothing, so a character that never got
// one needs no test. Brain has no row in the table below, so it is not described by the schema as
// the other members are. The records a character refers to, such as Weapon or Inventory, are not
// deleted here.
DbCharacter::~DbCharacter() {
    delete Brain;
}

// Definition rows come first, from STR_Name to LockSave, and state rows follow, from Location to
// DamageEnemy; a new field belongs in the group that matches its flag. Related values can fall on
// both sides: HealthMax is a definition field while Health is state, and the same holds for
// ConcentrationMax and Concentration. In each row the type word must fit the member's declared
// type, and the text repeats the member's name exactly.
const FieldRow DbCharacter::kFields[] = {
    DB_FIELD(DbCharacter, Atom, STR_Name, "STR_Name", kDefinitionField),
    DB_FIELD(DbCharacter, Atom, STR_Desc, "STR_Desc", kDefinitionField),
    DB_FIELD(DbCharacter, Atom, Race, "Race", kDefinitionField),
    DB_FIELD(DbCharacter, Atom, Sex, "Sex", kDefinitionField),
    DB_FIELD(DbCharacter, Atom, Role, "Role", kDefinitionField),
    DB_FIELD(DbCharacter, References, Dialogs, "Dialogs", kDefinitionField),
    DB_FIELD(DbCharacter, References, ChatAttack, "ChatAttack", kDefinitionField),
    DB_FIELD(DbCharacter, References, ChatCombat, "ChatCombat", kDefinitionField),
    DB_FIELD(DbCharacter, References, ChatEncounter, "ChatEncounter", kDefinitionField),
    DB_FIELD(DbCharacter, References, OnPlayerContactEvents, "OnPlayerContactEvents",
             kDefinitionField),
    DB_FIELD(DbCharacter, Integers, OnPlayerContactRange, "OnPlayerContactRange", kDefinitionField),
    DB_FIELD(DbCharacter, Atoms, OnPlayerContactFilter, "OnPlayerContactFilter", kDefinitionField),
    DB_FIELD(DbCharacter, Reference, PlayerLooseEvent, "PlayerLooseEvent", kDefinitionField),
    DB_FIELD(DbCharacter, Reference, PlayerWinEvent, "PlayerWinEvent", kDefinitionField),
    DB_FIELD(DbCharacter, References, Interactions, "Interactions", kDefinitionField),
    DB_FIELD(DbCharacter, Reference, Enemy, "Enemy", kDefinitionField),
    DB_FIELD(DbCharacter, Atom, ChatLast, "ChatLast", kDefinitionField),
    DB_FIELD(DbCharacter, Float, STerran, "STerran", kDefinitionField),
    DB_FIELD(DbCharacter, Float, SLunar, "SLunar", kDefinitionField),
    DB_FIELD(DbCharacter, Float, SSolar, "SSolar", kDefinitionField),
    DB_FIELD(DbCharacter, Float, RTerran, "RTerran", kDefinitionField),
    DB_FIELD(DbCharacter, Float, RLunar, "RLunar", kDefinitionField),
    DB_FIELD(DbCharacter, Float, RSolar, "RSolar", kDefinitionField),
    DB_FIELD(DbCharacter, Float, FTerran, "FTerran", kDefinitionField),
    DB_FIELD(DbCharacter, Float, FLunar, "FLunar", kDefinitionField),
    DB_FIELD(DbCharacter, Float, FSolar, "FSolar", kDefinitionField),
    DB_FIELD(DbCharacter, Float, Strength, "Strength", kDefinitionField),
    DB_FIELD(DbCharacter, Float, Agility, "Agility", kDefinitionField),
    DB_FIELD(DbCharacter, Float, Willpower, "Willpower", kDefinitionField),
    DB_FIELD(DbCharacter, Float, Intelligence, "Intelligence", kDefinitionField),
    DB_FIELD(DbCharacter, Float, HealthMax, "HealthMax", kDefinitionField),
    DB_FIELD(DbCharacter, Float, HealthGrow, "HealthGrow", kDefinitionField),
    DB_FIELD(DbCharacter, Float, ConcentrationMax, "ConcentrationMax", kDefinitionField),
    DB_FIELD(DbCharacter, Float, ConcentrationGrow, "ConcentrationGrow", kDefinitionField),
    DB_FIELD(DbCharacter, Float, StaminaGrow, "StaminaGrow", kDefinitionField),
    DB_FIELD(DbCharacter, Float, StaminaLimitGrow, "StaminaLimitGrow", kDefinitionField),
    DB_FIELD(DbCharacter, Float, ACPiercingMin, "ACPiercingMin", kDefinitionField),
    DB_FIELD(DbCharacter, Float, ACPiercingMax, "ACPiercingMax", kDefinitionField),
    DB_FIELD(DbCharacter, Float, ACBashingMin, "ACBashingMin", kDefinitionField),
    DB_FIELD(DbCharacter, Float, ACBashingMax, "ACBashingMax", kDefinitionField),
    DB_FIELD(DbCharacter, Float, WFTerran, "WFTerran", kDefinitionField),
    DB_FIELD(DbCharacter, Float, WFLunar, "WFLunar", kDefinitionField),
    DB_FIELD(DbCharacter, Float, WFSolar, "WFSolar", kDefinitionField),
    DB_FIELD(DbCharacter, Float, SpeedMove, "SpeedMove", kDefinitionField),
    DB_FIELD(DbCharacter, Float, SpeedStrike, "SpeedStrike", kDefinitionField),
    DB_FIELD(DbCharacter, Float, SpeedCast, "SpeedCast", kDefinitionField),
    DB_FIELD(DbCharacter, Float, Fluidity, "Fluidity", kDefinitionField),
    DB_FIELD(DbCharacter, Float, Recovery, "Recovery", kDefinitionField),
    DB_FIELD(DbCharacter, Float, Stealth, "Stealth", kDefinitionField),
    DB_FIELD(DbCharacter, Float, Perception, "Perception", kDefinitionField),
    DB_FIELD(DbCharacter, Float, Manipulation, "Manipulation", kDefinitionField),
    DB_FIELD(DbCharacter, Float, Lore1, "Lore1", kDefinitionField),
    DB_FIELD(DbCharacter, Float, Lore2, "Lore2", kDefinitionField),
    DB_FIELD(DbCharacter, Float, Lore3, "Lore3", kDefinitionField),
    DB_FIELD(DbCharacter, Float, Persistence, "Persistence", kDefinitionField),
    DB_FIELD(DbCharacter, Float, Consistence, "Consistence", kDefinitionField),
    DB_FIELD(DbCharacter, Float, Transistence, "Transistence", kDefinitionField),
    DB_FIELD(DbCharacter, Float, Transparency, "Transparency", kDefinitionField),
    DB_FIELD(DbCharacter, Float, Shadewalk, "Shadewalk", kDefinitionField),
    DB_FIELD(DbCharacter, Float, Illumination, "Illumination", kDefinitionField),
    DB_FIELD(DbCharacter, Float, Glow, "Glow", kDefinitionField),
    DB_FIELD(DbCharacter, Float, Level, "Level", kDefinitionField),
    DB_FIELD(DbCharacter, Integer, LockWaypt, "LockWaypt", kDefinitionField),
    DB_FIELD(DbCharacter, Integer, LockContact, "LockContact", kDefinitionField),
    DB_FIELD(DbCharacter, Integer, LockBehavior, "LockBehavior", kDefinitionField),
    DB_FIELD(DbCharacter, Integer, LockQueue, "LockQueue", kDefinitionField),
    DB_FIELD(DbCharacter, Integer, LockAction, "LockAction", kDefinitionField),
    DB_FIELD(DbCharacter, Integer, LockChat, "LockChat", kDefinitionField),
    DB_FIELD(DbCharacter, Integer, LockDialog, "LockDialog", kDefinitionField),
    DB_FIELD(DbCharacter, Integer, LockInteraction, "LockInteraction", kDefinitionField),
    DB_FIELD(DbCharacter, Integer, LockAI, "LockAI", kDefinitionField),
    DB_FIELD(DbCharacter, Integer, LockSave, "LockSave", kDefinitionField),
    DB_FIELD(DbCharacter, Reference, Location, "Location", kStateField),
    DB_FIELD(DbCharacter, Reference, Crowd, "Crowd", kStateField),
    DB_FIELD(DbCharacter, Atom, WeaponOfChoice, "WeaponOfChoice", kStateField),
    DB_FIELD(DbCharacter, Atom, Title, "Title", kStateField),
    DB_FIELD(DbCharacter, Atom, Class, "Class", kStateField),
    DB_FIELD(DbCharacter, Atom, Rank, "Rank", kStateField),
    DB_FIELD(DbCharacter, Atoms, WayptLocations, "WayptLocations", kStateField),
    DB_FIELD(DbCharacter, Atoms, WayptConditions, "WayptConditions", kStateField),
    DB_FIELD(DbCharacter, Integers, WayptTimeFlags, "WayptTimeFlags", kStateField),
    DB_FIELD(DbCharacter, Atoms, WayptRoles, "WayptRoles", kStateField),
    DB_FIELD(DbCharacter, Atoms, WayptSpots, "WayptSpots", kStateField),
    DB_FIELD(DbCharacter, Atom, RoleInQuest, "RoleInQuest", kStateField),
    DB_FIELD(DbCharacter, Atom, RoleInLocation, "RoleInLocation", kStateField),
    DB_FIELD(DbCharacter, Float, NaturalACPiercing, "NaturalACPiercing", kStateField),
    DB_FIELD(DbCharacter, Float, NaturalACBashing, "NaturalACBashing", kStateField),
    DB_FIELD(DbCharacter, Float, AspectCorporeal, "AspectCorporeal", kStateField),
    DB_FIELD(DbCharacter, Float, AspectSpiritual, "AspectSpiritual", kStateField),
    DB_FIELD(DbCharacter, Float, Alignment, "Alignment", kStateField),
    DB_FIELD(DbCharacter, Float, AttitudeTowardPlayers, "AttitudeTowardPlayers", kStateField),
    DB_FIELD(DbCharacter, Float, SphereTerran, "SphereTerran", kStateField),
    DB_FIELD(DbCharacter, Float, SphereLunar, "SphereLunar", kStateField),
    DB_FIELD(DbCharacter, Float, SphereSolar, "SphereSolar", kStateField),
    DB_FIELD(DbCharacter, Float, ResistTerran, "ResistTerran", kStateField),
    DB_FIELD(DbCharacter, Float, ResistLunar, "ResistLunar", kStateField),
    DB_FIELD(DbCharacter, Float, ResistSolar, "ResistSolar", kStateField),
    DB_FIELD(DbCharacter, Float, FocusTerran, "FocusTerran", kStateField),
    DB_FIELD(DbCharacter, Float, FocusLunar, "FocusLunar", kStateField),
    DB_FIELD(DbCharacter, Float, FocusSolar, "FocusSolar", kStateField),
    DB_FIELD(DbCharacter, Float, Stamina, "Stamina", kStateField),
    DB_FIELD(DbCharacter, Float, StaminaLimit, "StaminaLimit", kStateField),
    DB_FIELD(DbCharacter, Float, Health, "Health", kStateField),
    DB_FIELD(DbCharacter, Float, Concentration, "Concentration", kStateField),
    DB_FIELD(DbCharacter, Reference, Weapon, "Weapon", kStateField),
    DB_FIELD(DbCharacter, Reference, Shield, "Shield", kStateField),
    DB_FIELD(DbCharacter, Reference, Armour, "Armour", kStateField),
    DB_FIELD(DbCharacter, Reference, Helmet, "Helmet", kStateField),
    DB_FIELD(DbCharacter, Reference, Boots, "Boots", kStateField),
    DB_FIELD(DbCharacter, Reference, Gloves, "Gloves", kStateField),
    DB_FIELD(DbCharacter, Reference, Necklace, "Necklace", kStateField),
    DB_FIELD(DbCharacter, References, Bracelets, "Bracelets", kStateField),
    DB_FIELD(DbCharacter, References, Earrings, "Earrings", kStateField),
    DB_FIELD(DbCharacter, References, Rings, "Rings", kStateField),
    DB_FIELD(DbCharacter, Reference, WeaponAlt, "WeaponAlt", kStateField),
    DB_FIELD(DbCharacter, Reference, ShieldAlt, "ShieldAlt", kStateField),
    DB_FIELD(DbCharacter, References, BeltUt, "BeltUt", kStateField),
    DB_FIELD(DbCharacter, Integer, BeltSlot, "BeltSlot", kStateField),
    DB_FIELD(DbCharacter, References, Inventory, "Inventory", kStateField),
    DB_FIELD(DbCharacter, Integer, InventoryCash, "InventoryCash", kStateField),
    DB_FIELD(DbCharacter, Atoms, AbilityNames, "AbilityNames", kStateField),
    DB_FIELD(DbCharacter, Floats, AbilityProfs, "AbilityProfs", kStateField),
    DB_FIELD(DbCharacter, Atom, State, "State", kStateField),
    DB_FIELD(DbCharacter, Reference, Focus, "Focus", kStateField),
    DB_FIELD(DbCharacter, Integer, PenaltyTurns, "PenaltyTurns", kStateField),
    DB_FIELD(DbCharacter, Integer, IsDead, "IsDead", kStateField),
    DB_FIELD(DbCharacter, Integer, IsBuilding, "IsBuilding", kStateField),
    DB_FIELD(DbCharacter, References, ForcedEnemy, "ForcedEnemy", kStateField),
    DB_FIELD(DbCharacter, References, ForcedAlly, "ForcedAlly", kStateField),
    DB_FIELD(DbCharacter, Reference, DamageEnemy, "DamageEnemy", kStateField),
};
// The second argument is the base class. DbPlayer and DbMonster name DbCharacter there, which is
// why their tables list only what they add and do not repeat the rows above.
DB_SCHEMA_DEFINE(DbCharacter, DbObject)

const FieldRow DbPlayer::kFields[] = {
    DB_FIELD(DbPlayer, Reference, QuestLog, "QuestLog", kDefinitionField),
    DB_FIELD(DbPlayer, Reference, Interface, "Interface", kDefinitionField),
    DB_FIELD(DbPlayer, References, QuestsActive, "QuestsActive", kStateField),
    DB_FIELD(DbPlayer, References, QuestsDone, "QuestsDone", kStateField),
    DB_FIELD(DbPlayer, Integer, TimeBonus, "TimeBonus", kStateField),
    DB_FIELD(DbPlayer, Atom, Name, "Name", kStateField),
    DB_FIELD(DbPlayer, Atoms, EpisodesDone, "EpisodesDone", kStateField),
};
// Only QuestLog and Interface are definition fields; the other rows are state. Name is separate
// from the inherited STR_Name, and DbCharacter::GetNameKey reads STR_Name, not Name.
DB_SCHEMA_DEFINE(DbPlayer, DbCharacter)

const FieldRow DbMonster::kFields[] = {
    DB_FIELD(DbMonster, Reference, Controller, "Controller", kStateField),
    DB_FIELD(DbMonster, Reference, Home, "Home", kStateField),
    DB_FIELD(DbMonster, Atom, PlayerName, "PlayerName", kStateField),
    DB_FIELD(DbMonster, Float, Loyalty, "Loyalty", kStateField),
    DB_FIELD(DbMonster, Float, Leadership, "Leadership", kStateField),
    DB_FIELD(DbMonster, Integer, Resurrection, "Resurrection", kStateField),
    DB_FIELD(DbMonster, Integer, Trapped, "Trapped", kStateField),
};
// Every row a monster adds is state, so its definition fields are those it inherits.
DB_SCHEMA_DEFINE(DbMonster, DbCharacter)

CharacterRecordHooks& GetCharacterRecordHooks() {
    // Being local to the function, the table is built at the first call, so code that fills it
    // during static initialization in another source file cannot reach it too early. The language
    // guards that construction against concurrent first calls, but not later writes to the
    // members.
    static CharacterRecordHooks hooks;
    // Returned by reference and not const: setup code assigns the hooks through this same call,
    // and every record sees the change at its next operation, since nothing here keeps a copy.
    return hooks;
}

// Same order as DbSpell::OnCreated: the base part is done before the hook sees the record.
void DbCharacter::OnCreated() {
    DbObject::OnCreated();
    GetCharacterRecordHooks().onCreated(*this);
}

// The operations from here to Use consist of the hook call alone and do not call a base version,
// so whatever has to happen must happen in the hook.
void DbCharacter::RebuildProxy() {
    GetCharacterRecordHooks().rebuildProxy(*this);
}

void DbCharacter::Reset() {
    GetCharacterRecordHooks().reset(*this);
}

// The hook's answer goes back to the caller unchanged.
bool DbCharacter::Invalidate() {
    return GetCharacterRecordHooks().invalidate(*this);
}

void DbCharacter::OnPartOfDay() {
    GetCharacterRecordHooks().onPartOfDay(*this);
}

void DbCharacter::OnFrame() {
    GetCharacterRecordHooks().onFrame(*this);
}

// The hook behind this operation is called travel, not use. The target is passed on untested, so
// the hook has to cope with whatever the caller gave, null included.
void DbCharacter::Use(DbObject* target) {
    GetCharacterRecordHooks().travel(*this, target);
}

// Handled here without a hook. The test stops the count at zero: a value of 2 becomes 1, then 0,
// and stays 0 on later ticks. A negative value is left as it is. PenaltyTurns is a state field, so
// the count belongs to the single character and not to its definition.
void DbCharacter::OnClockTick() {
    if (PenaltyTurns > 0) --PenaltyTurns;
}

// There is one description, at index 0; any other index, negative ones included, gives a default
// Atom. Unlike the name, an unset STR_Desc is returned as it is, with no fallback to the id.
Atom DbCharacter::GetDescriptionKey(int32_t index) {
    return index == 0 ? STR_Desc : Atom();
}

// The same rule as DbInteraction::GetNameKey: the id stands in when STR_Name is not valid, so a
// character without a name text shows up under its id.
Atom DbCharacter::GetNameKey() {
    return STR_Name.IsValid() ? STR_Name : Id();
}

// When a definition is written, BaseRecordsWriter::Add puts this atom ahead of the record's body,
// so changing the word also changes what is stored in the files.
Atom DbCharacter::GetKind() const {
    return AtomOf<"character">();
}
// The same word as the kind, but the answer to a different question: the kind is answered again
// below for players and monsters, the family is not.
Atom DbCharacter::GetFamily() const {
    return AtomOf<"character">();
}
// The word is a template argument, so it is fixed when the program is compiled.
Atom DbPlayer::GetKind() const {
    return AtomOf<"player">();
}
Atom DbMonster::GetKind() const {
    return AtomOf<"monster">();
}

// The name is not looked at here: CharacterScriptQuery decides which names it knows and what an
// unknown one returns. It receives the record itself by reference, so it works on the live
// character, and its result is returned as it comes.
TypedValue DbCharacter::ScriptQuery(Atom name, TypedValueArray arguments, DbObject* context) {
    return CharacterScriptQuery(*this, name, arguments, context);
}
