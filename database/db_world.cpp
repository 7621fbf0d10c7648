/*
 * Turns the world's record classes into named field tables and supplies their behaviour, most of
 * which is handed on to hooks. A row ties a member to a name, a value type and a definition or
 * state group, and generic code can then reach the member by name. Creating a location, exit or
 * prop runs the base step first, repairs links where the class has them, and finally builds a
 * world object unless that is deferred. Hook tables are shared per process and must be filled
 * before the operations behind them have an effect. The constructor and destructor of the game
 * record maintain the current-game pointer.
 */
#include "database/db_world.h"

#include "database/db_ops.h"
#include "database/record_body.h"
#include "database/record_lists.h"

namespace {

// Non-owning. It is written only by the constructor and destructor of DbGame, so it follows object
// lifetime and not whether the record's values have been loaded.
DbGame* currentGame = nullptr;

}  // namespace

// Row order is the field's index: Episodes is 0, CurrentEpisode 6 and GamePhase 28, which is the
// numbering the class declaration states. Inserting a row in the middle shifts all later indexes,
// so the member order and the index ranges in the header have to move with it. ActiveLocations
// belongs to the definition group even though UpdateActiveLocations recomputes it during play.
const FieldRow DbGame::kFields[] = {
    DB_FIELD(DbGame, References, Episodes, "Episodes", kDefinitionField),
    DB_FIELD(DbGame, References, ObjectsOnTime, "ObjectsOnTime", kDefinitionField),
    DB_FIELD(DbGame, References, ObjectsOnTurn, "ObjectsOnTurn", kDefinitionField),
    DB_FIELD(DbGame, References, ObjectsOnDay, "ObjectsOnDay", kDefinitionField),
    DB_FIELD(DbGame, References, ObjectsOnTick, "ObjectsOnTick", kDefinitionField),
    DB_FIELD(DbGame, References, ActiveLocations, "ActiveLocations", kDefinitionField),
    DB_FIELD(DbGame, Reference, CurrentEpisode, "CurrentEpisode", kStateField),
    DB_FIELD(DbGame, References, Players, "Players", kStateField),
    DB_FIELD(DbGame, Integer, Year, "Year", kStateField),
    DB_FIELD(DbGame, Integer, Month, "Month", kStateField),
    DB_FIELD(DbGame, Integer, Day, "Day", kStateField),
    DB_FIELD(DbGame, Integer, Weekday, "Weekday", kStateField),
    DB_FIELD(DbGame, Integer, Time, "Time", kStateField),
    DB_FIELD(DbGame, Integer, Turn, "Turn", kStateField),
    DB_FIELD(DbGame, Integer, Tick, "Tick", kStateField),
    DB_FIELD(DbGame, Atom, NameMonth, "NameMonth", kStateField),
    DB_FIELD(DbGame, Atom, NameDay, "NameDay", kStateField),
    DB_FIELD(DbGame, Atom, NameTime, "NameTime", kStateField),
    DB_FIELD(DbGame, Float, DifficultyLevel, "DifficultyLevel", kStateField),
    DB_FIELD(DbGame, Integer, LockTime, "LockTime", kStateField),
    DB_FIELD(DbGame, References, LockSpace, "LockSpace", kStateField),
    DB_FIELD(DbGame, Atom, LockJournal, "LockJournal", kStateField),
    DB_FIELD(DbGame, Reference, Weather, "Weather", kStateField),
    DB_FIELD(DbGame, Integer, DaysSpent, "DaysSpent", kStateField),
    DB_FIELD(DbGame, Integer, TimeSpent, "TimeSpent", kStateField),
    DB_FIELD(DbGame, Integer, TimeRequired, "TimeRequired", kStateField),
    DB_FIELD(DbGame, Integer, TimeLimit, "TimeLimit", kStateField),
    DB_FIELD(DbGame, Reference, ActiveQuests, "ActiveQuests", kStateField),
    DB_FIELD(DbGame, Atom, GamePhase, "GamePhase", kStateField),
};
// The second argument names the direct base class and has to agree with the class declaration.
DB_SCHEMA_DEFINE(DbGame, DbObject)

const FieldRow DbEpisode::kFields[] = {
    DB_FIELD(DbEpisode, Integer, TimeLimit, "TimeLimit", kDefinitionField),
    DB_FIELD(DbEpisode, Integer, TimeRequired, "TimeRequired", kDefinitionField),
    DB_FIELD(DbEpisode, Integer, NoRestart, "NoRestart", kDefinitionField),
    DB_FIELD(DbEpisode, References, HomeLocations, "HomeLocations", kDefinitionField),
    DB_FIELD(DbEpisode, References, Characters, "Characters", kDefinitionField),
    DB_FIELD(DbEpisode, References, Locations, "Locations", kDefinitionField),
    DB_FIELD(DbEpisode, References, SideQuests, "SideQuests", kDefinitionField),
    DB_FIELD(DbEpisode, References, StoryQuests, "StoryQuests", kDefinitionField),
    DB_FIELD(DbEpisode, References, Events, "Events", kDefinitionField),
    DB_FIELD(DbEpisode, References, Triggers, "Triggers", kDefinitionField),
    DB_FIELD(DbEpisode, References, Shops, "Shops", kDefinitionField),
    DB_FIELD(DbEpisode, References, Conditions, "Conditions", kDefinitionField),
    DB_FIELD(DbEpisode, Atoms, StoryItems, "StoryItems", kDefinitionField),
    DB_FIELD(DbEpisode, Atoms, RemovedItems, "RemovedItems", kDefinitionField),
    DB_FIELD(DbEpisode, Atoms, EndRemovedItems, "EndRemovedItems", kDefinitionField),
    DB_FIELD(DbEpisode, Atoms, NewSpells, "NewSpells", kDefinitionField),
    DB_FIELD(DbEpisode, Atoms, NewSkills, "NewSkills", kDefinitionField),
    DB_FIELD(DbEpisode, Atoms, RandomItems, "RandomItems", kDefinitionField),
    DB_FIELD(DbEpisode, Atoms, EpisodeExport, "EpisodeExport", kDefinitionField),
    DB_FIELD(DbEpisode, Atom, StartingExit, "StartingExit", kDefinitionField),
    DB_FIELD(DbEpisode, Integer, TimeBonus, "TimeBonus", kStateField),
};
// TimeLimit and TimeRequired are definition values here, while DbGame has state fields of the same
// names. They are separate members, so changing the game's pair leaves the episode's values as
// they were. TimeBonus, at index 20, is the one state row.
DB_SCHEMA_DEFINE(DbEpisode, DbObject)

const FieldRow DbLocation::kFields[] = {
    DB_FIELD(DbLocation, Atom, STR_Desc, "STR_Desc", kDefinitionField),
    DB_FIELD(DbLocation, Atom, STR_Name, "STR_Name", kDefinitionField),
    DB_FIELD(DbLocation, Atom, PRE_Model, "PRE_Model", kDefinitionField),
    DB_FIELD(DbLocation, Atom, PRE_Surface, "PRE_Surface", kDefinitionField),
    DB_FIELD(DbLocation, Reference, Location, "Location", kDefinitionField),
    DB_FIELD(DbLocation, References, Events, "Events", kDefinitionField),
    DB_FIELD(DbLocation, References, Exits, "Exits", kDefinitionField),
    DB_FIELD(DbLocation, References, Props, "Props", kDefinitionField),
    DB_FIELD(DbLocation, References, Interactions, "Interactions", kDefinitionField),
    DB_FIELD(DbLocation, Atoms, EffectMacro_0, "EffectMacro_0", kDefinitionField),
    DB_FIELD(DbLocation, Atoms, EffectMacro_1, "EffectMacro_1", kDefinitionField),
    DB_FIELD(DbLocation, Atoms, EffectMacro_2, "EffectMacro_2", kDefinitionField),
    DB_FIELD(DbLocation, Float, EffectPower_0, "EffectPower_0", kDefinitionField),
    DB_FIELD(DbLocation, Float, EffectPower_1, "EffectPower_1", kDefinitionField),
    DB_FIELD(DbLocation, Float, EffectPower_2, "EffectPower_2", kDefinitionField),
    DB_FIELD(DbLocation, References, Characters, "Characters", kStateField),
    DB_FIELD(DbLocation, References, Items, "Items", kStateField),
    DB_FIELD(DbLocation, Integer, IsArena, "IsArena", kStateField),
};
// Props sits in the definition group at index 7, but Characters and Items are state at 15 and 16.
// OnCreated nevertheless treats the three lists alike, and a prop can add itself to Props at run
// time, so the group says nothing about whether a list stays fixed.
DB_SCHEMA_DEFINE(DbLocation, DbObject)

const FieldRow DbExit::kFields[] = {
    DB_FIELD(DbExit, Reference, Prop, "Prop", kDefinitionField),
    DB_FIELD(DbExit, Reference, Event, "Event", kDefinitionField),
    DB_FIELD(DbExit, Reference, Condition, "Condition", kDefinitionField),
    DB_FIELD(DbExit, Integer, TimeCostTurns, "TimeCostTurns", kDefinitionField),
    DB_FIELD(DbExit, Integer, TimeFlags, "TimeFlags", kDefinitionField),
    DB_FIELD(DbExit, Atom, Arena, "Arena", kDefinitionField),
    DB_FIELD(DbExit, Float, ArenaProbability, "ArenaProbability", kDefinitionField),
    DB_FIELD(DbExit, Atom, ArenaBoss, "ArenaBoss", kDefinitionField),
    DB_FIELD(DbExit, Reference, Destination, "Destination", kDefinitionField),
    DB_FIELD(DbExit, Atom, DestinationExit, "DestinationExit", kDefinitionField),
};
// All ten rows are definition fields, so an exit has no state field of its own. Whether it is
// blocked is asked of the rules at the time of the call and is not stored in the record.
DB_SCHEMA_DEFINE(DbExit, DbObject)

const FieldRow DbProp::kFields[] = {
    DB_FIELD(DbProp, Atom, STR_Name, "STR_Name", kDefinitionField),
    DB_FIELD(DbProp, Atom, STR_Desc, "STR_Desc", kDefinitionField),
    DB_FIELD(DbProp, Atom, PRE_Model, "PRE_Model", kDefinitionField),
    DB_FIELD(DbProp, Atom, Class, "Class", kDefinitionField),
    DB_FIELD(DbProp, Integer, IsContainer, "IsContainer", kDefinitionField),
    DB_FIELD(DbProp, Integer, IsBreakable, "IsBreakable", kDefinitionField),
    DB_FIELD(DbProp, Integer, IsLockable, "IsLockable", kDefinitionField),
    DB_FIELD(DbProp, References, ContainerReward, "ContainerReward", kDefinitionField),
    DB_FIELD(DbProp, References, Interactions, "Interactions", kDefinitionField),
    DB_FIELD(DbProp, Atoms, Spells, "Spells", kDefinitionField),
    DB_FIELD(DbProp, References, SpellsInteraction, "SpellsInteraction", kDefinitionField),
    DB_FIELD(DbProp, Reference, Location, "Location", kStateField),
    DB_FIELD(DbProp, Integer, IsEmpty, "IsEmpty", kStateField),
    DB_FIELD(DbProp, Integer, IsBroken, "IsBroken", kStateField),
    DB_FIELD(DbProp, Integer, IsLocked, "IsLocked", kStateField),
    DB_FIELD(DbProp, Float, Toughness, "Toughness", kStateField),
    DB_FIELD(DbProp, Float, LockLevel, "LockLevel", kStateField),
    DB_FIELD(DbProp, Atom, Key, "Key", kStateField),
};
// STR_Name comes before STR_Desc here, the reverse of DbLocation: index 0 is the name of a prop
// but the description of a location. Code that handles both kinds should address these fields by
// name. The state rows start at Location, index 11.
DB_SCHEMA_DEFINE(DbProp, DbObject)

const FieldRow DbArena::kFields[] = {
    DB_FIELD(DbArena, Atoms, Theme, "Theme", kDefinitionField),
    DB_FIELD(DbArena, Atoms, Environment, "Environment", kDefinitionField),
    DB_FIELD(DbArena, Atoms, Boss1, "Boss1", kDefinitionField),
    DB_FIELD(DbArena, Atoms, Boss2, "Boss2", kDefinitionField),
    DB_FIELD(DbArena, Atoms, Boss3, "Boss3", kDefinitionField),
    DB_FIELD(DbArena, Atoms, Crowd1, "Crowd1", kDefinitionField),
    DB_FIELD(DbArena, Atoms, Crowd2, "Crowd2", kDefinitionField),
    DB_FIELD(DbArena, Atoms, Crowd3, "Crowd3", kDefinitionField),
    DB_FIELD(DbArena, Atoms, Props, "Props", kDefinitionField),
    DB_FIELD(DbArena, Atoms, PropsRandom, "PropsRandom", kDefinitionField),
    DB_FIELD(DbArena, Reference, Location, "Location", kStateField),
};
// Props holds atoms in an arena, whereas the field of the same name in a location holds record
// references. Code that reads "Props" by name must therefore check the value type or the record's
// family first.
DB_SCHEMA_DEFINE(DbArena, DbObject)

const FieldRow DbCrowd::kFields[] = {
    DB_FIELD(DbCrowd, Atom, STR_Desc, "STR_Desc", kDefinitionField),
    DB_FIELD(DbCrowd, Atoms, CrowdBehavior, "CrowdBehavior", kDefinitionField),
    DB_FIELD(DbCrowd, Reference, Location, "Location", kStateField),
    DB_FIELD(DbCrowd, References, Members, "Members", kStateField),
    DB_FIELD(DbCrowd, Reference, Leader, "Leader", kStateField),
    DB_FIELD(DbCrowd, Integer, IsDead, "IsDead", kStateField),
};
// IsDead is a stored integer of the crowd itself. AreAllMembersDead neither reads nor updates it,
// so the two can differ.
DB_SCHEMA_DEFINE(DbCrowd, DbObject)

const FieldRow DbShop::kFields[] = {
    DB_FIELD(DbShop, Atoms, OfferRegItems, "OfferRegItems", kDefinitionField),
    DB_FIELD(DbShop, Integers, OfferRegCounts, "OfferRegCounts", kDefinitionField),
    DB_FIELD(DbShop, Atoms, OfferStkItems, "OfferStkItems", kDefinitionField),
    DB_FIELD(DbShop, Integers, OfferStkCounts, "OfferStkCounts", kDefinitionField),
    DB_FIELD(DbShop, Integer, OfferStkSlots, "OfferStkSlots", kDefinitionField),
    DB_FIELD(DbShop, Atoms, OfferChgItems, "OfferChgItems", kDefinitionField),
    DB_FIELD(DbShop, Integers, OfferChgCounts, "OfferChgCounts", kDefinitionField),
    DB_FIELD(DbShop, Integer, OfferChgSlots, "OfferChgSlots", kDefinitionField),
    DB_FIELD(DbShop, Integer, OfferChgChg, "OfferChgChg", kDefinitionField),
    DB_FIELD(DbShop, Float, CostLore, "CostLore", kDefinitionField),
    DB_FIELD(DbShop, Float, CostMagic, "CostMagic", kDefinitionField),
    DB_FIELD(DbShop, Atoms, TradeMaterials, "TradeMaterials", kDefinitionField),
    DB_FIELD(DbShop, Floats, ValueMaterials, "ValueMaterials", kDefinitionField),
    DB_FIELD(DbShop, Float, ValueMagicLit, "ValueMagicLit", kDefinitionField),
    DB_FIELD(DbShop, Float, ValueMagicAlc, "ValueMagicAlc", kDefinitionField),
    DB_FIELD(DbShop, Float, CostDemandCombat, "CostDemandCombat", kDefinitionField),
    DB_FIELD(DbShop, Float, CostDemandClothing, "CostDemandClothing", kDefinitionField),
    DB_FIELD(DbShop, Float, CostDemandJewels, "CostDemandJewels", kDefinitionField),
    DB_FIELD(DbShop, Float, CostDemandTech, "CostDemandTech", kDefinitionField),
    DB_FIELD(DbShop, Float, SellMaterial, "SellMaterial", kDefinitionField),
    DB_FIELD(DbShop, Float, SellValue, "SellValue", kDefinitionField),
    DB_FIELD(DbShop, Float, SellMagic, "SellMagic", kDefinitionField),
    DB_FIELD(DbShop, Float, SellLore, "SellLore", kDefinitionField),
    DB_FIELD(DbShop, Integer, SellMin, "SellMin", kDefinitionField),
    DB_FIELD(DbShop, Integer, SellMax, "SellMax", kDefinitionField),
    DB_FIELD(DbShop, Atoms, SellItemsInclusive, "SellItemsInclusive", kDefinitionField),
    DB_FIELD(DbShop, Atoms, SellItemsExclusive, "SellItemsExclusive", kDefinitionField),
    DB_FIELD(DbShop, Integer, Margin, "Margin", kDefinitionField),
    DB_FIELD(DbShop, Integer, Rounding, "Rounding", kDefinitionField),
    DB_FIELD(DbShop, Reference, Trader, "Trader", kDefinitionField),
    DB_FIELD(DbShop, Reference, Location, "Location", kDefinitionField),
    DB_FIELD(DbShop, References, TradeRegItems, "TradeRegItems", kStateField),
    DB_FIELD(DbShop, References, TradeStkItems, "TradeStkItems", kStateField),
    DB_FIELD(DbShop, References, TradeChgItems, "TradeChgItems", kStateField),
    DB_FIELD(DbShop, Integer, BoughtDay, "BoughtDay", kStateField),
};
// The Offer lists are atoms in the definition group, and the matching TradeRegItems, TradeStkItems
// and TradeChgItems are record references in the state group, at 31 to 33. TradeMaterials does not
// follow that prefix: it is an atom list among the definition rows.
DB_SCHEMA_DEFINE(DbShop, DbObject)

const FieldRow DbDialog::kFields[] = {
    DB_FIELD(DbDialog, Atoms, STR_Text, "STR_Text", kDefinitionField),
    DB_FIELD(DbDialog, Atoms, Speaker, "Speaker", kDefinitionField),
    DB_FIELD(DbDialog, Integer, Priority, "Priority", kDefinitionField),
    DB_FIELD(DbDialog, Float, AttitudeMin, "AttitudeMin", kDefinitionField),
    DB_FIELD(DbDialog, Float, AttitudeMax, "AttitudeMax", kDefinitionField),
    DB_FIELD(DbDialog, Float, AttitudeGain, "AttitudeGain", kDefinitionField),
    DB_FIELD(DbDialog, Reference, Condition, "Condition", kDefinitionField),
    DB_FIELD(DbDialog, References, Locations, "Locations", kDefinitionField),
    DB_FIELD(DbDialog, References, Talkers, "Talkers", kDefinitionField),
    DB_FIELD(DbDialog, References, TriggeredEvents, "TriggeredEvents", kDefinitionField),
    DB_FIELD(DbDialog, Integer, TriggerCombat, "TriggerCombat", kDefinitionField),
    DB_FIELD(DbDialog, Integer, IsGainInfoItem, "IsGainInfoItem", kDefinitionField),
    DB_FIELD(DbDialog, Integer, IsGainInfoSecret, "IsGainInfoSecret", kDefinitionField),
    DB_FIELD(DbDialog, Integer, IsOnce, "IsOnce", kDefinitionField),
    DB_FIELD(DbDialog, Atom, Answer_STR_0, "Answer_STR_0", kDefinitionField),
    DB_FIELD(DbDialog, References, AnswerDirections_0, "AnswerDirections_0", kDefinitionField),
    DB_FIELD(DbDialog, Atom, Answer_STR_1, "Answer_STR_1", kDefinitionField),
    DB_FIELD(DbDialog, References, AnswerDirections_1, "AnswerDirections_1", kDefinitionField),
    DB_FIELD(DbDialog, Atom, Answer_STR_2, "Answer_STR_2", kDefinitionField),
    DB_FIELD(DbDialog, References, AnswerDirections_2, "AnswerDirections_2", kDefinitionField),
    DB_FIELD(DbDialog, Atom, Answer_STR_3, "Answer_STR_3", kDefinitionField),
    DB_FIELD(DbDialog, References, AnswerDirections_3, "AnswerDirections_3", kDefinitionField),
    DB_FIELD(DbDialog, Atom, Answer_STR_4, "Answer_STR_4", kDefinitionField),
    DB_FIELD(DbDialog, References, AnswerDirections_4, "AnswerDirections_4", kDefinitionField),
    DB_FIELD(DbDialog, Atom, Answer_STR_5, "Answer_STR_5", kDefinitionField),
    DB_FIELD(DbDialog, References, AnswerDirections_5, "AnswerDirections_5", kDefinitionField),
    DB_FIELD(DbDialog, Atom, Answer_STR_6, "Answer_STR_6", kDefinitionField),
    DB_FIELD(DbDialog, References, AnswerDirections_6, "AnswerDirections_6", kDefinitionField),
    DB_FIELD(DbDialog, Atom, Answer_STR_7, "Answer_STR_7", kDefinitionField),
    DB_FIELD(DbDialog, References, AnswerDirections_7, "AnswerDirections_7", kDefinitionField),
    DB_FIELD(DbDialog, Integer, WasTriggered, "WasTriggered", kStateField),
};
// Answers are laid out in pairs from index 14: the text of answer n is at 14 + 2n and its
// directions at 15 + 2n. Answer 3 is thus at 20 and 21, and answer 7 at 28 and 29, directly before
// WasTriggered at 30. Another answer would have to keep the pairing and would move WasTriggered.
DB_SCHEMA_DEFINE(DbDialog, DbObject)

const FieldRow DbWeather::kFields[] = {
    DB_FIELD(DbWeather, Float, WindDirection, "WindDirection", kStateField),
    DB_FIELD(DbWeather, Float, WindPower, "WindPower", kStateField),
    DB_FIELD(DbWeather, Float, Temperature, "Temperature", kStateField),
    DB_FIELD(DbWeather, Atom, SnowType, "SnowType", kStateField),
    DB_FIELD(DbWeather, Float, SnowDensity, "SnowDensity", kStateField),
    DB_FIELD(DbWeather, Atom, RainType, "RainType", kStateField),
    DB_FIELD(DbWeather, Float, RainDensity, "RainDensity", kStateField),
    DB_FIELD(DbWeather, Atom, CloudsType, "CloudsType", kStateField),
    DB_FIELD(DbWeather, Float, CloudsDensity, "CloudsDensity", kStateField),
    DB_FIELD(DbWeather, Float, SunPower, "SunPower", kStateField),
    DB_FIELD(DbWeather, Float, SunSeen, "SunSeen", kStateField),
    DB_FIELD(DbWeather, Float, SunOvercast, "SunOvercast", kStateField),
};
// Every row is state, so nothing about the weather is kept as a definition value.
DB_SCHEMA_DEFINE(DbWeather, DbObject)

// ---------------------------------------------------------------------------
// DbGame

DbGame::DbGame() {
    // The newest record takes over even if an older one is still alive. The pointer is set while
    // the fields still hold their initial values, so code that asks for the current game before
    // loading has finished sees zeros and empty lists.
    currentGame = this;
}

// With games A and then B alive, destroying A leaves B current, because the pointer no longer
// equals A. Destroying B clears it. The body runs before the members are destroyed, so the pointer
// is gone before the fields are.
DbGame::~DbGame() {
    // A destroyed game record must not stay reachable as the current game.
    if (currentGame == this) currentGame = nullptr;
}

// Callers need a null check. Null can also occur while an older game record still exists, since
// destroying the newest one does not bring its predecessor back. The caller must not delete the
// result or keep it beyond the record's life.
DbGame* CurrentGame() {
    return currentGame;
}

// The table is built on the first call, so it can be filled during start-up regardless of the
// order in which source files are initialised. Installers must write through the returned
// reference; a copy would be a separate table that the records never consult.
GameRecordHooks& GetGameRecordHooks() {
    static GameRecordHooks hooks;
    return hooks;
}

// The makers are looked up anew on each rebuild. One installed late is used from the next
// RebuildProxy onwards, but records that were rebuilt earlier do not gain a world object by
// themselves.
WorldRecordHooks& GetWorldRecordHooks() {
    static WorldRecordHooks hooks;
    return hooks;
}

// Until the rules are installed the answers are the neutral ones, so every exit reports itself as
// open and every location reports that it contains nothing. Code that depends on these answers has
// to run after the installation.
PlaceRecordHooks& GetPlaceRecordHooks() {
    static PlaceRecordHooks hooks;
    return hooks;
}

// The hook can run more than once for the same record, because creation, loading and world linking
// all end up here. A rule installed in it has to tolerate repeats.
void DbGame::OnCreated() {
    DbObject::OnCreated();
    GetGameRecordHooks().onCreated(*this);
}

// The record does not advance Time, Turn or Tick itself. Calendar arithmetic belongs to the rule
// behind the hook, and without one the event leaves the record unchanged. The part-of-day, new-day
// and frame handlers work the same way.
void DbGame::OnClockTick() {
    GetGameRecordHooks().onClockTick(*this);
}

void DbGame::OnPartOfDay() {
    GetGameRecordHooks().onPartOfDay(*this);
}

void DbGame::OnNewDay() {
    GetGameRecordHooks().onNewDay(*this);
}

void DbGame::OnFrame() {
    GetGameRecordHooks().onFrame(*this);
}

Atom DbGame::GetKind() const {
    return AtomOf<"game">();
}
// DbShop answers with the same family, so a family test cannot tell a game from a shop. Compare
// the kind for that.
Atom DbGame::GetFamily() const {
    return AtomOf<"control">();
}

// ---------------------------------------------------------------------------
// The other kinds.

Atom DbEpisode::GetKind() const {
    // The family is not overridden here, so an episode keeps the answer of DbObject. Arena, dialog
    // and weather records do the same.
    return AtomOf<"episode">();
}

Atom DbLocation::GetKind() const {
    return AtomOf<"location">();
}
// DbProp::OnCreated compares against this family before it adds a prop to a location. Changing the
// atom here without changing that test would stop props from joining.
Atom DbLocation::GetFamily() const {
    return AtomOf<"location">();
}
// Membership is written to the members first, then the effects are rebuilt, and the world object
// comes last, so its maker sees a record whose links and effects are already in place.
void DbLocation::OnCreated() {
    DbObject::OnCreated();
    // The location's lists are authoritative after a load.
    const Atom location = AtomOf<"Location">();
    // Only these three lists carry a back link. Events, Exits and Interactions are left alone, so
    // adding a list here means that its records get their "Location" overwritten.
    const RecordArray* lists[] = {&Characters, &Items, &Props};
    for (const RecordArray* list : lists) {
        // The loop walks a copy, so a change to the location's own list while a member's property
        // is being set cannot invalidate the iteration.
        const RecordArray members = *list;
        // The list wins over what the member says. An item that names location X but stands in the
        // Items of Y points to Y afterwards. If two locations list the same record, the one whose
        // OnCreated runs last decides.
        for (DbObject* member : members)
            SetReferenceProperty(member, location, this);
    }
    GetRecordServices().rebuildMagicEffects(this);
    // A true answer from DbDeferProxy means the world object is built later, once loading has
    // filled in the values. Building it at this point would use incomplete fields.
    if (!DbDeferProxy(this)) RebuildProxy();
}

// The old world object goes before the maker is called, so the two never belong to the record at
// once. It also means that a rebuild without an installed maker leaves the record with none, even
// if it had one before.
void DbLocation::RebuildProxy() {
    ReleaseProxy();
    const WorldRecordHooks& hooks = GetWorldRecordHooks();
    if (hooks.createLocationProxy) SetProxy(hooks.createLocationProxy(this));
}

// The lists of the location are not searched here. Without a rule the answer is false even for a
// record that stands in Items.
bool DbLocation::Contains(DbObject* record) {
    return GetPlaceRecordHooks().contains(*this, record);
}

// Any index but 0, negative ones included, yields an unset atom, so callers can probe further
// indexes without a range check.
Atom DbLocation::GetDescriptionKey(int32_t index) {
    return index == 0 ? STR_Desc : Atom();
}
// The fallback to the id gives callers a usable key for a location that defines no name. Test
// STR_Name itself to find out whether a name was defined.
Atom DbLocation::GetNameKey() {
    return STR_Name.IsValid() ? STR_Name : Id();
}

Atom DbExit::GetKind() const {
    return AtomOf<"exit">();
}
Atom DbExit::GetFamily() const {
    return AtomOf<"exit">();
}
// An exit has no membership to repair, so the base step is followed directly by the world object.
// Nothing here adds the exit to the Exits of a location.
void DbExit::OnCreated() {
    DbObject::OnCreated();
    if (!DbDeferProxy(this)) RebuildProxy();
}
void DbExit::RebuildProxy() {
    ReleaseProxy();
    const WorldRecordHooks& hooks = GetWorldRecordHooks();
    if (hooks.createExitProxy) SetProxy(hooks.createExitProxy(this));
}
// The character is passed on unchecked, so the rule decides what null means. IsBlocked has its own
// hook and does not go through this one, so both entries have to be filled and kept consistent.
bool DbExit::IsBlockedFor(DbCharacter* character) {
    return GetPlaceRecordHooks().isBlockedFor(*this, character);
}
bool DbExit::IsBlocked() {
    return GetPlaceRecordHooks().isBlocked(*this);
}

Atom DbProp::GetKind() const {
    return AtomOf<"prop">();
}
Atom DbProp::GetFamily() const {
    return AtomOf<"prop">();
}
// This is the other half of the link that DbLocation::OnCreated makes: the location sets
// "Location" on its props, and the prop enters itself in the list. Whichever of the two is created
// later can complete the connection.
void DbProp::OnCreated() {
    DbObject::OnCreated();
    // RebuildProxy releases as well, but it is skipped when the proxy is deferred. Releasing here
    // makes sure that the previous world object is gone in that case too.
    ReleaseProxy();
    // The family is tested because Location is a plain DbObject pointer, and "Props" does not mean
    // a list of records in every kind that has such a field.
    if (ObjectPtr(Location).IsFamily(AtomOf<"location">())) {
        // AsReferences gives a pointer to the list, so the append below changes the location's own
        // field. It is null when the value is not a record list, and the prop then joins nothing.
        if (RecordArray* props = GetProperty(Location, AtomOf<"Props">()).AsReferences()) {
            // The location may already list the prop from its loaded data, and OnCreated may run
            // again. A plain append would add a second entry in both cases.
            AppendRecordOnce(*props, this);
        }
    }
    if (!DbDeferProxy(this)) RebuildProxy();
}
void DbProp::RebuildProxy() {
    ReleaseProxy();
    const WorldRecordHooks& hooks = GetWorldRecordHooks();
    if (hooks.createPropProxy) SetProxy(hooks.createPropProxy(this));
}
// The target is the destination of the move, not something the prop acts upon.
void DbProp::Use(DbObject* target) {
    MoveTo(target);
}
// Neither Location nor the Props lists change here. Keeping the field and the lists of the old and
// new place in step is up to the rule, and without one the prop stays where it is.
void DbProp::MoveTo(DbObject* location) {
    GetPlaceRecordHooks().moveTo(*this, location);
}
DbObject* DbProp::FindExit() {
    return GetPlaceRecordHooks().findExit(*this);
}
Atom DbProp::GetDescriptionKey(int32_t index) {
    return index == 0 ? STR_Desc : Atom();
}
Atom DbProp::GetNameKey() {
    return STR_Name.IsValid() ? STR_Name : Id();
}

Atom DbArena::GetKind() const {
    return AtomOf<"arena">();
}

Atom DbCrowd::GetKind() const {
    return AtomOf<"crowd">();
}
// The scan stops at the first living member. Members holding null, a record with IsDead 1 and one
// with IsDead 0 gives false at the third entry; without that last entry the result is true. Since
// an empty list also gives true, callers that mean "defeated" should check separately that there
// were members.
bool DbCrowd::AreAllMembersDead() const {
    for (DbObject* member : Members) {
        // The flag is read by name because Members holds plain DbObject pointers. Any value other
        // than 0 counts as dead.
        if (member && GetIntProperty(member, AtomOf<"IsDead">()) == 0) return false;
    }
    return true;
}
Atom DbCrowd::GetFamily() const {
    return AtomOf<"crowd">();
}

Atom DbShop::GetKind() const {
    return AtomOf<"shop">();
}
Atom DbShop::GetFamily() const {
    return AtomOf<"control">();
}
// BoughtDay and the Trade lists are not touched here; whatever a new day changes in them is done
// by the restock rule.
void DbShop::OnNewDay() {
    GetShopRecordHooks().restock(*this);
}

// The shop has its own table, filled separately from the game's hooks. Installing only the game's
// new-day rule therefore does not restock shops through this handler.
ShopRecordHooks& GetShopRecordHooks() {
    static ShopRecordHooks hooks;
    return hooks;
}

Atom DbDialog::GetKind() const {
    return AtomOf<"dialog">();
}
Atom DbWeather::GetKind() const {
    return AtomOf<"weather">();
}
