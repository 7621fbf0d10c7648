#pragma once
// The world and game records: the game record with its calendar, episodes,
// locations and their exits, props, arenas, crowds, shops, dialogs and the
// weather. All derive from DbObject directly; within each class the
// definition fields come first. Each member is named as its field.

#include <cstdint>

#include "database/db_root.h"
#include "database/db_schema.h"
#include "foundation/seam.h"

class DbCharacter;
class DbEvent;
class DbExit;
class DbGame;
class DbLocation;
class DbProp;
class DbShop;

// The game rules behind the game record's operations that records of every
// kind answer: its start, the calendar clock and the frame. The rules fill these
// when the game starts (InstallGameRules); while an entry is empty the operation
// does nothing beyond the record's own part.
struct GameRecordHooks {
    SeamEntry<void(DbGame& game)> onCreated{"GameRecordHooks::onCreated"};
    SeamEntry<void(DbGame& game)> onClockTick{"GameRecordHooks::onClockTick"};
    SeamEntry<void(DbGame& game)> onPartOfDay{"GameRecordHooks::onPartOfDay"};
    SeamEntry<void(DbGame& game)> onNewDay{"GameRecordHooks::onNewDay"};
    SeamEntry<void(DbGame& game)> onFrame{"GameRecordHooks::onFrame"};
};
GameRecordHooks& GetGameRecordHooks();

// The world objects that the world's records create for themselves after
// they are created or loaded. The world objects fill these at start-up
// (InstallWorldServices); while an entry is empty the record stays without a
// world object.
struct WorldRecordHooks {
    SeamEntry<RecordProxy*(DbLocation* record)> createLocationProxy{
        "WorldRecordHooks::createLocationProxy"};
    SeamEntry<RecordProxy*(DbExit* record)> createExitProxy{"WorldRecordHooks::createExitProxy"};
    SeamEntry<RecordProxy*(DbProp* record)> createPropProxy{"WorldRecordHooks::createPropProxy"};
    // Null for an event without an "Object" definition.
    SeamEntry<RecordProxy*(DbEvent* record)> createEventProxy{"WorldRecordHooks::createEventProxy"};
};
WorldRecordHooks& GetWorldRecordHooks();

// The game rules behind the operations of locations, exits and props:
// membership, the blocking of exits and the moves of props. The rules fill
// these when the game starts (InstallLocationRules); while an entry is empty
// the operation gives its neutral answer (false, null, nothing).
struct PlaceRecordHooks {
    SeamEntry<bool(DbLocation& location, DbObject* record)> contains{"PlaceRecordHooks::contains"};
    SeamEntry<bool(DbExit& exit, DbCharacter* character)> isBlockedFor{
        "PlaceRecordHooks::isBlockedFor"};
    SeamEntry<bool(DbExit& exit)> isBlocked{"PlaceRecordHooks::isBlocked"};
    SeamEntry<void(DbProp& prop, DbObject* location)> moveTo{"PlaceRecordHooks::moveTo"};
    SeamEntry<DbObject*(DbProp& prop)> findExit{"PlaceRecordHooks::findExit"};
};
PlaceRecordHooks& GetPlaceRecordHooks();

// The one game record of the running game (kind "game", family "control").
// The newest game record is the current game until it is destroyed.
class DbGame : public DbObject {
public:
    DbGame();
    ~DbGame() override;

    Atom GetKind() const override;    // "game"
    Atom GetFamily() const override;  // "control"
    DB_SCHEMA_DECLARE();

    // The operations every record answers; each runs the game rules' body
    // (GameRecordHooks). After creation, after a load and as the last step of
    // world linking.
    void OnCreated() override;
    // One clock turn (operation 25); a new part of the day (26); a new day
    // (27); one game frame (28).
    void OnClockTick() override;
    void OnPartOfDay() override;
    void OnNewDay() override;
    void OnFrame() override;
    // The game's own operations, which only the rules and the layers above
    // them call: defined by the rules (GameEpisodes::LinkWorld,
    // GameClock::UpdateActiveLocations, GameEpisodes::StartPendingEpisode in
    // rules/game_episode.cpp), so a program that calls them links the rules.
    // Links the loaded world for play with the episode.
    void LinkWorld(DbObject* episode);
    // Recomputes ActiveLocations from the locations that hold a player.
    void UpdateActiveLocations();
    // Takes and clears the requested episode and links its world.
    void StartPendingEpisode();

    // 0-5 definition, 6-28 state.
    RecordArray Episodes;
    RecordArray ObjectsOnTime;
    RecordArray ObjectsOnTurn;
    RecordArray ObjectsOnDay;
    RecordArray ObjectsOnTick;
    RecordArray ActiveLocations;
    DbObject* CurrentEpisode = nullptr;
    RecordArray Players;
    int32_t Year = 0;
    int32_t Month = 0;
    int32_t Day = 0;
    int32_t Weekday = 0;
    int32_t Time = 0;
    int32_t Turn = 0;
    int32_t Tick = 0;
    Atom NameMonth;
    Atom NameDay;
    Atom NameTime;
    float DifficultyLevel = 0.0f;
    int32_t LockTime = 0;
    RecordArray LockSpace;
    Atom LockJournal;
    DbObject* Weather = nullptr;
    int32_t DaysSpent = 0;
    int32_t TimeSpent = 0;
    int32_t TimeRequired = 0;
    int32_t TimeLimit = 0;
    DbObject* ActiveQuests = nullptr;
    Atom GamePhase;
};

// The current game record; null while none exists.
DbGame* CurrentGame();

class DbEpisode : public DbObject {
public:
    DbEpisode() = default;
    Atom GetKind() const override;  // "episode"
    DB_SCHEMA_DECLARE();

    // 0-19 definition, 20 state.
    int32_t TimeLimit = 0;
    int32_t TimeRequired = 0;
    int32_t NoRestart = 0;
    RecordArray HomeLocations;
    RecordArray Characters;
    RecordArray Locations;
    RecordArray SideQuests;
    RecordArray StoryQuests;
    RecordArray Events;
    RecordArray Triggers;
    RecordArray Shops;
    RecordArray Conditions;
    AtomArray StoryItems;
    AtomArray RemovedItems;
    AtomArray EndRemovedItems;
    AtomArray NewSpells;
    AtomArray NewSkills;
    AtomArray RandomItems;
    AtomArray EpisodeExport;
    Atom StartingExit;
    int32_t TimeBonus = 0;
};

class DbLocation : public DbObject {
public:
    DbLocation() = default;
    Atom GetKind() const override;    // "location"
    Atom GetFamily() const override;  // "location"
    // The instantiation hook; then every record of Characters, Items and Props
    // gets this location as its "Location", its effect list is rebuilt from
    // its fields (RecordServices::rebuildMagicEffects), and the location's
    // world object is created anew (RebuildProxy; during a load once its
    // values are in, DbDeferProxy).
    void OnCreated() override;
    // A new world object from the world's maker (WorldRecordHooks).
    void RebuildProxy() override;
    // "STR_Desc" for index 0, -1 for every other index.
    Atom GetDescriptionKey(int32_t index) override;
    // "STR_Name", or the record's id when it is -1.
    Atom GetNameKey() override;
    DB_SCHEMA_DECLARE();

    // Whether the record is in this location (PlaceRecordHooks).
    bool Contains(DbObject* record);

    // 0-14 definition, 15-17 state.
    Atom STR_Desc;
    Atom STR_Name;
    Atom PRE_Model;
    Atom PRE_Surface;
    DbObject* Location = nullptr;
    RecordArray Events;
    RecordArray Exits;
    RecordArray Props;
    RecordArray Interactions;
    AtomArray EffectMacro_0;
    AtomArray EffectMacro_1;
    AtomArray EffectMacro_2;
    float EffectPower_0 = 0.0f;
    float EffectPower_1 = 0.0f;
    float EffectPower_2 = 0.0f;
    RecordArray Characters;
    RecordArray Items;
    int32_t IsArena = 0;
};

class DbExit : public DbObject {
public:
    DbExit() = default;
    Atom GetKind() const override;    // "exit"
    Atom GetFamily() const override;  // "exit"
    // The instantiation hook, then the exit's world object is created anew
    // (RebuildProxy; during a load once its values are in, DbDeferProxy).
    void OnCreated() override;
    // A new world object from the world's maker (WorldRecordHooks).
    void RebuildProxy() override;
    DB_SCHEMA_DECLARE();

    // Whether the exit is closed to the character; without a character,
    // closed by the condition's current value (PlaceRecordHooks).
    bool IsBlockedFor(DbCharacter* character);
    bool IsBlocked();

    // 0-9, all definition.
    DbObject* Prop = nullptr;
    DbObject* Event = nullptr;
    DbObject* Condition = nullptr;
    int32_t TimeCostTurns = 0;
    int32_t TimeFlags = 0;
    Atom Arena;
    float ArenaProbability = 0.0f;
    Atom ArenaBoss;
    DbObject* Destination = nullptr;
    Atom DestinationExit;
};

class DbProp : public DbObject {
public:
    DbProp() = default;
    Atom GetKind() const override;    // "prop"
    Atom GetFamily() const override;  // "prop"
    // The instantiation hook; the world object is released, the prop joins
    // the Props of the location its "Location" names (once), and its world
    // object is created anew (RebuildProxy; during a load once its values
    // are in, DbDeferProxy).
    void OnCreated() override;
    // A new world object from the world's maker (WorldRecordHooks).
    void RebuildProxy() override;
    // The prop's move operation: MoveTo the target.
    void Use(DbObject* target) override;
    // "STR_Desc" for index 0, -1 for every other index.
    Atom GetDescriptionKey(int32_t index) override;
    // "STR_Name", or the record's id when it is -1.
    Atom GetNameKey() override;
    DB_SCHEMA_DECLARE();

    // Moves the prop into the location (PlaceRecordHooks).
    void MoveTo(DbObject* location);
    // The exit of the prop's location whose door this prop is; null when none
    // (PlaceRecordHooks).
    DbObject* FindExit();

    // 0-10 definition, 11-17 state.
    Atom STR_Name;
    Atom STR_Desc;
    Atom PRE_Model;
    Atom Class;
    int32_t IsContainer = 0;
    int32_t IsBreakable = 0;
    int32_t IsLockable = 0;
    RecordArray ContainerReward;
    RecordArray Interactions;
    AtomArray Spells;
    RecordArray SpellsInteraction;
    DbObject* Location = nullptr;
    int32_t IsEmpty = 0;
    int32_t IsBroken = 0;
    int32_t IsLocked = 0;
    float Toughness = 0.0f;
    float LockLevel = 0.0f;
    Atom Key;
};

class DbArena : public DbObject {
public:
    DbArena() = default;
    Atom GetKind() const override;  // "arena"
    DB_SCHEMA_DECLARE();

    // 0-9 definition, 10 state.
    AtomArray Theme;
    AtomArray Environment;
    AtomArray Boss1;
    AtomArray Boss2;
    AtomArray Boss3;
    AtomArray Crowd1;
    AtomArray Crowd2;
    AtomArray Crowd3;
    AtomArray Props;
    AtomArray PropsRandom;
    DbObject* Location = nullptr;
};

class DbCrowd : public DbObject {
public:
    DbCrowd() = default;
    Atom GetKind() const override;    // "crowd"
    Atom GetFamily() const override;  // "crowd"
    DB_SCHEMA_DECLARE();

    // Whether every record of Members has its "IsDead" set; true for an empty
    // list. A null entry counts as gone.
    bool AreAllMembersDead() const;

    // 0-1 definition, 2-5 state. (The INTEGER field IsDead hides
    // DbRoot::IsDead() inside this class.)
    Atom STR_Desc;
    AtomArray CrowdBehavior;
    DbObject* Location = nullptr;
    RecordArray Members;
    DbObject* Leader = nullptr;
    int32_t IsDead = 0;
};

// The game rules behind the shop's new day: the restock. The rules fill it
// when the game starts (InstallShops); while empty a new day changes nothing.
struct ShopRecordHooks {
    SeamEntry<void(DbShop& shop)> restock{"ShopRecordHooks::restock"};
};
ShopRecordHooks& GetShopRecordHooks();

class DbShop : public DbObject {
public:
    DbShop() = default;
    Atom GetKind() const override;    // "shop"
    Atom GetFamily() const override;  // "control"
    // A new day restocks the shop (ShopRecordHooks).
    void OnNewDay() override;
    DB_SCHEMA_DECLARE();

    // 0-30 definition, 31-34 state.
    AtomArray OfferRegItems;
    IntArray OfferRegCounts;
    AtomArray OfferStkItems;
    IntArray OfferStkCounts;
    int32_t OfferStkSlots = 0;
    AtomArray OfferChgItems;
    IntArray OfferChgCounts;
    int32_t OfferChgSlots = 0;
    int32_t OfferChgChg = 0;
    float CostLore = 0.0f;
    float CostMagic = 0.0f;
    AtomArray TradeMaterials;
    FloatArray ValueMaterials;
    float ValueMagicLit = 0.0f;
    float ValueMagicAlc = 0.0f;
    float CostDemandCombat = 0.0f;
    float CostDemandClothing = 0.0f;
    float CostDemandJewels = 0.0f;
    float CostDemandTech = 0.0f;
    float SellMaterial = 0.0f;
    float SellValue = 0.0f;
    float SellMagic = 0.0f;
    float SellLore = 0.0f;
    int32_t SellMin = 0;
    int32_t SellMax = 0;
    AtomArray SellItemsInclusive;
    AtomArray SellItemsExclusive;
    int32_t Margin = 0;
    int32_t Rounding = 0;
    DbObject* Trader = nullptr;
    DbObject* Location = nullptr;
    RecordArray TradeRegItems;
    RecordArray TradeStkItems;
    RecordArray TradeChgItems;
    int32_t BoughtDay = 0;
};

// A dialog line with up to eight answers, each a text key and the records it
// leads to.
class DbDialog : public DbObject {
public:
    DbDialog() = default;
    Atom GetKind() const override;  // "dialog"
    DB_SCHEMA_DECLARE();

    // 0-29 definition, 30 state.
    AtomArray STR_Text;
    AtomArray Speaker;
    int32_t Priority = 0;
    float AttitudeMin = 0.0f;
    float AttitudeMax = 0.0f;
    float AttitudeGain = 0.0f;
    DbObject* Condition = nullptr;
    RecordArray Locations;
    RecordArray Talkers;
    RecordArray TriggeredEvents;
    int32_t TriggerCombat = 0;
    int32_t IsGainInfoItem = 0;
    int32_t IsGainInfoSecret = 0;
    int32_t IsOnce = 0;
    Atom Answer_STR_0;
    RecordArray AnswerDirections_0;
    Atom Answer_STR_1;
    RecordArray AnswerDirections_1;
    Atom Answer_STR_2;
    RecordArray AnswerDirections_2;
    Atom Answer_STR_3;
    RecordArray AnswerDirections_3;
    Atom Answer_STR_4;
    RecordArray AnswerDirections_4;
    Atom Answer_STR_5;
    RecordArray AnswerDirections_5;
    Atom Answer_STR_6;
    RecordArray AnswerDirections_6;
    Atom Answer_STR_7;
    RecordArray AnswerDirections_7;
    int32_t WasTriggered = 0;
};

class DbWeather : public DbObject {
public:
    DbWeather() = default;
    Atom GetKind() const override;  // "weather"
    DB_SCHEMA_DECLARE();

    // 0-11, all state.
    float WindDirection = 0.0f;
    float WindPower = 0.0f;
    float Temperature = 0.0f;
    Atom SnowType;
    float SnowDensity = 0.0f;
    Atom RainType;
    float RainDensity = 0.0f;
    Atom CloudsType;
    float CloudsDensity = 0.0f;
    float SunPower = 0.0f;
    float SunSeen = 0.0f;
    float SunOvercast = 0.0f;
};
