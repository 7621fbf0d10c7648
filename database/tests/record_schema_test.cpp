// The record classes' field lists, kinds and families, checked against
// tables kept here as compact data: one string per class's own fields, each
// field written "name:KIND:part" (part d = definition, s = state), in field
// order. A derived class is checked against its base's string followed by its
// own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "database/archive.h"
#include "database/db_action.h"
#include "database/db_character.h"
#include "database/db_generator.h"
#include "database/db_item.h"
#include "database/db_logic.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/db_world.h"
#include "database/record_services.h"
#include "database/routine_entry.h"
#include "database/routine_scheduler.h"
#include "database/routine_thread.h"
#include "database/tests/registry_support.h"
#include "foundation/atom.h"
#include "foundation/block_stream.h"
#include "foundation/memory_stream.h"

namespace {

// DbCharacter: fields 0-129
const char* const kCharacterRows =
    "STR_Name:ATOM:d STR_Desc:ATOM:d Race:ATOM:d Sex:ATOM:d Role:ATOM:d "
    "Dialogs:REFERENCES:d ChatAttack:REFERENCES:d ChatCombat:REFERENCES:d "
    "ChatEncounter:REFERENCES:d OnPlayerContactEvents:REFERENCES:d "
    "OnPlayerContactRange:INTEGERS:d OnPlayerContactFilter:ATOMS:d "
    "PlayerLooseEvent:REFERENCE:d PlayerWinEvent:REFERENCE:d Interactions:REFERENCES:d "
    "Enemy:REFERENCE:d ChatLast:ATOM:d STerran:FLOAT:d SLunar:FLOAT:d SSolar:FLOAT:d "
    "RTerran:FLOAT:d RLunar:FLOAT:d RSolar:FLOAT:d FTerran:FLOAT:d FLunar:FLOAT:d "
    "FSolar:FLOAT:d Strength:FLOAT:d Agility:FLOAT:d Willpower:FLOAT:d "
    "Intelligence:FLOAT:d HealthMax:FLOAT:d HealthGrow:FLOAT:d ConcentrationMax:FLOAT:d "
    "ConcentrationGrow:FLOAT:d StaminaGrow:FLOAT:d StaminaLimitGrow:FLOAT:d "
    "ACPiercingMin:FLOAT:d ACPiercingMax:FLOAT:d ACBashingMin:FLOAT:d "
    "ACBashingMax:FLOAT:d WFTerran:FLOAT:d WFLunar:FLOAT:d WFSolar:FLOAT:d "
    "SpeedMove:FLOAT:d SpeedStrike:FLOAT:d SpeedCast:FLOAT:d Fluidity:FLOAT:d "
    "Recovery:FLOAT:d Stealth:FLOAT:d Perception:FLOAT:d Manipulation:FLOAT:d "
    "Lore1:FLOAT:d Lore2:FLOAT:d Lore3:FLOAT:d Persistence:FLOAT:d Consistence:FLOAT:d "
    "Transistence:FLOAT:d Transparency:FLOAT:d Shadewalk:FLOAT:d Illumination:FLOAT:d "
    "Glow:FLOAT:d Level:FLOAT:d LockWaypt:INTEGER:d LockContact:INTEGER:d "
    "LockBehavior:INTEGER:d LockQueue:INTEGER:d LockAction:INTEGER:d LockChat:INTEGER:d "
    "LockDialog:INTEGER:d LockInteraction:INTEGER:d LockAI:INTEGER:d LockSave:INTEGER:d "
    "Location:REFERENCE:s Crowd:REFERENCE:s WeaponOfChoice:ATOM:s Title:ATOM:s "
    "Class:ATOM:s Rank:ATOM:s WayptLocations:ATOMS:s WayptConditions:ATOMS:s "
    "WayptTimeFlags:INTEGERS:s WayptRoles:ATOMS:s WayptSpots:ATOMS:s RoleInQuest:ATOM:s "
    "RoleInLocation:ATOM:s NaturalACPiercing:FLOAT:s NaturalACBashing:FLOAT:s "
    "AspectCorporeal:FLOAT:s AspectSpiritual:FLOAT:s Alignment:FLOAT:s "
    "AttitudeTowardPlayers:FLOAT:s SphereTerran:FLOAT:s SphereLunar:FLOAT:s "
    "SphereSolar:FLOAT:s ResistTerran:FLOAT:s ResistLunar:FLOAT:s ResistSolar:FLOAT:s "
    "FocusTerran:FLOAT:s FocusLunar:FLOAT:s FocusSolar:FLOAT:s Stamina:FLOAT:s "
    "StaminaLimit:FLOAT:s Health:FLOAT:s Concentration:FLOAT:s Weapon:REFERENCE:s "
    "Shield:REFERENCE:s Armour:REFERENCE:s Helmet:REFERENCE:s Boots:REFERENCE:s "
    "Gloves:REFERENCE:s Necklace:REFERENCE:s Bracelets:REFERENCES:s "
    "Earrings:REFERENCES:s Rings:REFERENCES:s WeaponAlt:REFERENCE:s "
    "ShieldAlt:REFERENCE:s BeltUt:REFERENCES:s BeltSlot:INTEGER:s Inventory:REFERENCES:s "
    "InventoryCash:INTEGER:s AbilityNames:ATOMS:s AbilityProfs:FLOATS:s State:ATOM:s "
    "Focus:REFERENCE:s PenaltyTurns:INTEGER:s IsDead:INTEGER:s IsBuilding:INTEGER:s "
    "ForcedEnemy:REFERENCES:s ForcedAlly:REFERENCES:s DamageEnemy:REFERENCE:s ";
// DbPlayer: fields 130-136
const char* const kPlayerRows =
    "QuestLog:REFERENCE:d Interface:REFERENCE:d QuestsActive:REFERENCES:s "
    "QuestsDone:REFERENCES:s TimeBonus:INTEGER:s Name:ATOM:s EpisodesDone:ATOMS:s ";
// DbMonster: fields 130-136
const char* const kMonsterRows =
    "Controller:REFERENCE:s Home:REFERENCE:s PlayerName:ATOM:s Loyalty:FLOAT:s "
    "Leadership:FLOAT:s Resurrection:INTEGER:s Trapped:INTEGER:s ";
// DbItem: fields 0-25
const char* const kItemRows =
    "STR_Name:ATOM:d STR_Desc:ATOMS:d PRE_Model:ATOM:d PRE_Image:ATOM:d Class:ATOM:d "
    "Interaction:REFERENCE:d PickupEvent:REFERENCE:d ExistanceCondition:REFERENCE:d "
    "ModNames:ATOMS:d ModFactors:FLOATS:d UserAlignment:FLOAT:d Location:REFERENCE:s "
    "Weight:FLOAT:s Craft:FLOAT:s EffectMacro_0:ATOMS:s EffectPower_0:FLOAT:s "
    "EffectMacro_1:ATOMS:s EffectPower_1:FLOAT:s EffectMacro_2:ATOMS:s "
    "EffectPower_2:FLOAT:s SphereTerran:FLOAT:s SphereLunar:FLOAT:s SphereSolar:FLOAT:s "
    "Materials:ATOMS:s KnownDescFlags:INTEGER:s Quantity:INTEGER:s ";
// DbWeapon: fields 26-32
const char* const kWeaponRows =
    "WeaponType:ATOM:d WeaponRange:ATOM:d CastRange:ATOM:d Balance:FLOAT:s Grip:FLOAT:s "
    "DamagePiercing:FLOAT:s DamageBashing:FLOAT:s ";
// DbRosetteWeapon: fields 33-36
const char* const kRosetteWeaponRows =
    "RosetteGems:REFERENCES:s RosettePower_Terran:FLOAT:s RosettePower_Lunar:FLOAT:s "
    "RosettePower_Solar:FLOAT:s ";
// DbPotion: fields 26-28
const char* const kPotionRows = "PotionSize:ATOM:d EffectLevel:ATOM:d IsFull:INTEGER:s ";
// DbClothing: fields 26-28
const char* const kClothingRows = "BodyPart:ATOM:d ACBashing:FLOAT:s ACPiercing:FLOAT:s ";
// DbUtility: fields 26-28
const char* const kUtilityRows =
    "UtilityType:ATOM:d RechargingDuration:FLOAT:d Recharging:INTEGER:s ";
// DbTrinket: fields 26-29
const char* const kTrinketRows = "TrinketType:ATOM:d Sphere:ATOM:d Bonus:ATOM:d Power:FLOAT:s ";
// DbReagent: fields 26-29
const char* const kReagentRows =
    "SphereBig:ATOM:d SphereSmall:ATOM:d CartridgeSize:ATOM:d Power:FLOAT:s ";
// DbFocus: fields 26-28
const char* const kFocusRows =
    "RangeAmplifier:FLOAT:s PowerAmplifier:FLOAT:s FocusAmplifier:FLOAT:s ";
// DbNote: fields 26-27
const char* const kNoteRows = "NoteType:ATOM:d STR_Note:ATOM:d ";
// DbGem: fields 26-28
const char* const kGemRows = "Purity:FLOAT:s Brilliance:FLOAT:s Monster:REFERENCE:s ";
// DbSkill: fields 0-2
const char* const kSkillRows = "Class:ATOM:d Aspect:ATOM:d AttributeBase:ATOM:d ";
// DbSpell: fields 0-24
const char* const kSpellRows =
    "STR_Desc:ATOM:d Threshold_1:FLOAT:d Threshold_2:FLOAT:d Threshold_3:FLOAT:d "
    "EffectMacro_0:ATOMS:d EffectMacro_1:ATOMS:d EffectMacro_2:ATOMS:d "
    "EffectMacro_3:ATOMS:d EffectMacro_4:ATOMS:d EffectMacro_5:ATOMS:d "
    "EffectPower_0:FLOAT:d EffectPower_1:FLOAT:d EffectPower_2:FLOAT:d "
    "EffectPower_3:FLOAT:d EffectPower_4:FLOAT:d EffectPower_5:FLOAT:d "
    "IsAggressive:INTEGER:d Realm:ATOM:d School:ATOM:d Sphere:ATOM:d StaminaBurn:FLOAT:d "
    "StaminaLimitBurn:FLOAT:d HealthBurn:FLOAT:d ConcentrationBurn:FLOAT:d "
    "Alignment:FLOAT:d ";
// DbStrike: fields 0-0
const char* const kStrikeRows = "WeaponTypes:ATOMS:d ";
// DbInteraction: fields 0-8
const char* const kInteractionRows =
    "STR_Name:ATOM:d STR_Desc:ATOM:d STR_Desc_Grayed:ATOM:d PRE_Image:ATOM:d "
    "PRE_Image_Grayed:ATOM:d ConditionVisibility:REFERENCE:d Condition:REFERENCE:d "
    "Events:REFERENCES:d PropInteraction:ATOM:d ";
// DbCondition: fields 0-19
const char* const kConditionRows =
    "IsTrue:INTEGER:s IsOnce:INTEGER:d OnTriggered:REFERENCES:d "
    "OnUnTriggered:REFERENCES:d OnDead:REFERENCES:d Characters:ATOMS:d Inventory:ATOMS:d "
    "AlignmentMin:FLOAT:d AlignmentMax:FLOAT:d QuestsDone:REFERENCES:d "
    "QuestsActive:REFERENCES:d TimeFlags:INTEGER:d SubConditionOp:ATOM:d "
    "SubConditions:REFERENCES:d Abilities:ATOMS:d AbilitiesMinLevel:INTEGERS:d "
    "AbilitiesMinProficiency:FLOATS:d Stats:ATOMS:d StatsMin:FLOATS:d "
    "TriggeredCount:INTEGER:s ";
// DbTrigger: fields 0-3
const char* const kTriggerRows =
    "IsTrue:INTEGER:s WaitType:ATOM:d IsTriggered:INTEGER:s WaitTime:INTEGER:s ";
// DbEvent: fields 0-21
const char* const kEventRows =
    "IsTrue:INTEGER:s STR_Description:ATOM:d STR_JournalAddText:ATOM:d "
    "PRE_Animation:ATOM:d IsOnce:INTEGER:d IsAuto:INTEGER:d IsStory:INTEGER:d "
    "Condition:REFERENCE:d CostModifier:REFERENCE:d RewardModifier:REFERENCE:d "
    "Reward:REFERENCE:d Cost:REFERENCE:d RewardOp:ATOM:d CostOp:ATOM:d "
    "TriggersTriggered:REFERENCES:d TriggersUnTriggered:REFERENCES:d SubEventOp:ATOM:d "
    "SubEvents:REFERENCES:d QuestsStarted:REFERENCES:d QuestsEnded:REFERENCES:d "
    "Command:ATOMS:d TriggeredCount:INTEGER:s ";
// DbCost: fields 0-7
const char* const kCostRows =
    "IsTrue:INTEGER:s GoldMin:INTEGER:d GoldMax:INTEGER:d AlignmentMin:FLOAT:d "
    "AlignmentMax:FLOAT:d Items:ATOMS:d TimeMinTurns:INTEGER:d TimeMaxTurns:INTEGER:d ";
// DbReward: fields 0-18
const char* const kRewardRows =
    "IsTrue:INTEGER:s GoldMin:INTEGER:d GoldMax:INTEGER:d AlignmentMin:FLOAT:d "
    "AlignmentMax:FLOAT:d LearnClass:ATOM:d LearnDegree:ATOM:d LearnName:ATOM:d "
    "LearnStepMin:FLOAT:d LearnStepMax:FLOAT:d GainAttribute:ATOMS:d GainMin:FLOAT:d "
    "GainMax:FLOAT:d STR_JournalInfo:ATOM:d ItemsMax:INTEGER:d Item_0:ATOMS:d "
    "Item_1:ATOMS:d Item_2:ATOMS:d Item_3:ATOMS:d ";
// DbQuest: fields 0-14
const char* const kQuestRows =
    "ParentQuest:REFERENCE:d Cost:REFERENCE:d Reward:REFERENCE:d Condition:REFERENCE:d "
    "Events:REFERENCES:d Triggers:REFERENCES:d KeyCharacters:REFERENCES:d "
    "KeyItems:REFERENCES:d Locations:REFERENCES:d IsStrictLocations:INTEGER:d "
    "IsStrictTime:INTEGER:d STR_QuestLog:ATOM:d IsActive:INTEGER:s IsDone:INTEGER:s "
    "Players:REFERENCES:s ";
// DbQuestLog: fields 0-2
const char* const kQuestLogRows = "STR_Journal:ATOMS:s EPI_Journal:ATOMS:s TimeJournal:INTEGERS:s ";
// DbModifier: fields 0-16
const char* const kModifierRows =
    "AbilityName_0:ATOM:d AbilityProf_0:FLOAT:d AbilityLevl_0:INTEGER:d "
    "AbilityName_1:ATOM:d AbilityProf_1:FLOAT:d AbilityLevl_1:INTEGER:d "
    "StatName_0:ATOM:d StatUnit_0:FLOAT:d StatName_1:ATOM:d StatUnit_1:FLOAT:d "
    "ContribST:FLOAT:d ContribAG:FLOAT:d ContribHE:FLOAT:d ContribWP:FLOAT:d "
    "ContribIN:FLOAT:d ContribCO:FLOAT:d PointPercents:FLOAT:d ";
// DbGame: fields 0-28
const char* const kGameRows =
    "Episodes:REFERENCES:d ObjectsOnTime:REFERENCES:d ObjectsOnTurn:REFERENCES:d "
    "ObjectsOnDay:REFERENCES:d ObjectsOnTick:REFERENCES:d ActiveLocations:REFERENCES:d "
    "CurrentEpisode:REFERENCE:s Players:REFERENCES:s Year:INTEGER:s Month:INTEGER:s "
    "Day:INTEGER:s Weekday:INTEGER:s Time:INTEGER:s Turn:INTEGER:s Tick:INTEGER:s "
    "NameMonth:ATOM:s NameDay:ATOM:s NameTime:ATOM:s DifficultyLevel:FLOAT:s "
    "LockTime:INTEGER:s LockSpace:REFERENCES:s LockJournal:ATOM:s Weather:REFERENCE:s "
    "DaysSpent:INTEGER:s TimeSpent:INTEGER:s TimeRequired:INTEGER:s TimeLimit:INTEGER:s "
    "ActiveQuests:REFERENCE:s GamePhase:ATOM:s ";
// DbEpisode: fields 0-20
const char* const kEpisodeRows =
    "TimeLimit:INTEGER:d TimeRequired:INTEGER:d NoRestart:INTEGER:d "
    "HomeLocations:REFERENCES:d Characters:REFERENCES:d Locations:REFERENCES:d "
    "SideQuests:REFERENCES:d StoryQuests:REFERENCES:d Events:REFERENCES:d "
    "Triggers:REFERENCES:d Shops:REFERENCES:d Conditions:REFERENCES:d StoryItems:ATOMS:d "
    "RemovedItems:ATOMS:d EndRemovedItems:ATOMS:d NewSpells:ATOMS:d NewSkills:ATOMS:d "
    "RandomItems:ATOMS:d EpisodeExport:ATOMS:d StartingExit:ATOM:d TimeBonus:INTEGER:s ";
// DbLocation: fields 0-17
const char* const kLocationRows =
    "STR_Desc:ATOM:d STR_Name:ATOM:d PRE_Model:ATOM:d PRE_Surface:ATOM:d "
    "Location:REFERENCE:d Events:REFERENCES:d Exits:REFERENCES:d Props:REFERENCES:d "
    "Interactions:REFERENCES:d EffectMacro_0:ATOMS:d EffectMacro_1:ATOMS:d "
    "EffectMacro_2:ATOMS:d EffectPower_0:FLOAT:d EffectPower_1:FLOAT:d "
    "EffectPower_2:FLOAT:d Characters:REFERENCES:s Items:REFERENCES:s IsArena:INTEGER:s ";
// DbExit: fields 0-9
const char* const kExitRows =
    "Prop:REFERENCE:d Event:REFERENCE:d Condition:REFERENCE:d TimeCostTurns:INTEGER:d "
    "TimeFlags:INTEGER:d Arena:ATOM:d ArenaProbability:FLOAT:d ArenaBoss:ATOM:d "
    "Destination:REFERENCE:d DestinationExit:ATOM:d ";
// DbProp: fields 0-17
const char* const kPropRows =
    "STR_Name:ATOM:d STR_Desc:ATOM:d PRE_Model:ATOM:d Class:ATOM:d IsContainer:INTEGER:d "
    "IsBreakable:INTEGER:d IsLockable:INTEGER:d ContainerReward:REFERENCES:d "
    "Interactions:REFERENCES:d Spells:ATOMS:d SpellsInteraction:REFERENCES:d "
    "Location:REFERENCE:s IsEmpty:INTEGER:s IsBroken:INTEGER:s IsLocked:INTEGER:s "
    "Toughness:FLOAT:s LockLevel:FLOAT:s Key:ATOM:s ";
// DbArena: fields 0-10
const char* const kArenaRows =
    "Theme:ATOMS:d Environment:ATOMS:d Boss1:ATOMS:d Boss2:ATOMS:d Boss3:ATOMS:d "
    "Crowd1:ATOMS:d Crowd2:ATOMS:d Crowd3:ATOMS:d Props:ATOMS:d PropsRandom:ATOMS:d "
    "Location:REFERENCE:s ";
// DbCrowd: fields 0-5
const char* const kCrowdRows =
    "STR_Desc:ATOM:d CrowdBehavior:ATOMS:d Location:REFERENCE:s Members:REFERENCES:s "
    "Leader:REFERENCE:s IsDead:INTEGER:s ";
// DbShop: fields 0-34
const char* const kShopRows =
    "OfferRegItems:ATOMS:d OfferRegCounts:INTEGERS:d OfferStkItems:ATOMS:d "
    "OfferStkCounts:INTEGERS:d OfferStkSlots:INTEGER:d OfferChgItems:ATOMS:d "
    "OfferChgCounts:INTEGERS:d OfferChgSlots:INTEGER:d OfferChgChg:INTEGER:d "
    "CostLore:FLOAT:d CostMagic:FLOAT:d TradeMaterials:ATOMS:d ValueMaterials:FLOATS:d "
    "ValueMagicLit:FLOAT:d ValueMagicAlc:FLOAT:d CostDemandCombat:FLOAT:d "
    "CostDemandClothing:FLOAT:d CostDemandJewels:FLOAT:d CostDemandTech:FLOAT:d "
    "SellMaterial:FLOAT:d SellValue:FLOAT:d SellMagic:FLOAT:d SellLore:FLOAT:d "
    "SellMin:INTEGER:d SellMax:INTEGER:d SellItemsInclusive:ATOMS:d "
    "SellItemsExclusive:ATOMS:d Margin:INTEGER:d Rounding:INTEGER:d Trader:REFERENCE:d "
    "Location:REFERENCE:d TradeRegItems:REFERENCES:s TradeStkItems:REFERENCES:s "
    "TradeChgItems:REFERENCES:s BoughtDay:INTEGER:s ";
// DbDialog: fields 0-30
const char* const kDialogRows =
    "STR_Text:ATOMS:d Speaker:ATOMS:d Priority:INTEGER:d AttitudeMin:FLOAT:d "
    "AttitudeMax:FLOAT:d AttitudeGain:FLOAT:d Condition:REFERENCE:d "
    "Locations:REFERENCES:d Talkers:REFERENCES:d TriggeredEvents:REFERENCES:d "
    "TriggerCombat:INTEGER:d IsGainInfoItem:INTEGER:d IsGainInfoSecret:INTEGER:d "
    "IsOnce:INTEGER:d Answer_STR_0:ATOM:d AnswerDirections_0:REFERENCES:d "
    "Answer_STR_1:ATOM:d AnswerDirections_1:REFERENCES:d Answer_STR_2:ATOM:d "
    "AnswerDirections_2:REFERENCES:d Answer_STR_3:ATOM:d AnswerDirections_3:REFERENCES:d "
    "Answer_STR_4:ATOM:d AnswerDirections_4:REFERENCES:d Answer_STR_5:ATOM:d "
    "AnswerDirections_5:REFERENCES:d Answer_STR_6:ATOM:d AnswerDirections_6:REFERENCES:d "
    "Answer_STR_7:ATOM:d AnswerDirections_7:REFERENCES:d WasTriggered:INTEGER:s ";
// DbWeather: fields 0-11
const char* const kWeatherRows =
    "WindDirection:FLOAT:s WindPower:FLOAT:s Temperature:FLOAT:s SnowType:ATOM:s "
    "SnowDensity:FLOAT:s RainType:ATOM:s RainDensity:FLOAT:s CloudsType:ATOM:s "
    "CloudsDensity:FLOAT:s SunPower:FLOAT:s SunSeen:FLOAT:s SunOvercast:FLOAT:s ";
// DbGenericGenerator: fields 0-20
const char* const kGenericGeneratorRows =
    "Type:ATOM:d IntegerPropertyName:ATOMS:d IntegerPropertyValue:INTEGERS:d "
    "FloatPropertyName:ATOMS:d FloatPropertyValue:FLOATS:d AtomPropertyName:ATOMS:d "
    "AtomPropertyValue:ATOMS:d ReferencePropertyName:ATOMS:d "
    "ReferencePropertyValue:ATOMS:d LAtomPropertyName:ATOMS:d "
    "LAtomPropertyCount:INTEGERS:d LAtomPropertyValues:ATOMS:d "
    "LReferencePropertyName:ATOMS:d LReferencePropertyCount:INTEGERS:d "
    "LReferencePropertyValues:ATOMS:d LIntegerPropertyName:ATOMS:d "
    "LIntegerPropertyCount:INTEGERS:d LIntegerPropertyValues:INTEGERS:d "
    "LFloatPropertyName:ATOMS:d LFloatPropertyCount:INTEGERS:d "
    "LFloatPropertyValues:FLOATS:d ";
// DbCharacterGenerator: fields 21-46
const char* const kCharacterGeneratorRows =
    "WeaponChoice:ATOMS:d ArmourChoice:ATOMS:d ShieldChoice:ATOMS:d HelmetChoice:ATOMS:d "
    "BootsChoice:ATOMS:d GlovesChoice:ATOMS:d EquipmentChoice:ATOMS:d "
    "InventoryChoice:ATOMS:d InventoryBonus:ATOMS:d AbilityChoice:ATOMS:d "
    "AbilityLevel:INTEGERS:d AbilityProficiency:FLOATS:d Puppet:ATOM:d Role:ATOM:d "
    "ClassChoice:ATOMS:d RankChoice:ATOMS:d KnowledgeItem:ATOMS:d "
    "KnowledgeDesc:INTEGER:d WayptLocations:ATOMS:d WayptConditions:ATOMS:d "
    "WayptTimeFlags:INTEGERS:d WayptRoles:ATOMS:d WayptSpots:ATOMS:d CrowdMin:INTEGER:d "
    "CrowdMax:INTEGER:d CrowdMembers:ATOMS:d ";
// DbItemGenerator: fields 0-15
const char* const kItemGeneratorRows =
    "STR_Desc:ATOMS:d Type:ATOM:d Class:ATOM:d FloatPropertyName:ATOMS:d "
    "FloatPropertyMin:FLOATS:d FloatPropertyMax:FLOATS:d AtomPropertyName:ATOMS:d "
    "AtomPropertyValue:ATOMS:d ReferencePropertyName:ATOMS:d "
    "ReferencePropertyValue:ATOMS:d ModNames:ATOMS:d ModFactors:FLOATS:d "
    "Materials:ATOMS:d EffectMacro_0:ATOMS:d EffectMacro_1:ATOMS:d EffectMacro_2:ATOMS:d ";

// One parsed row. The kind stays text because it is compared with what TypedKindName prints;
// `definition` is true for part d and false for part s.
struct ExpectedField {
    std::string name;
    std::string kind;
    bool definition;
};

// Parses "name:KIND:d name:KIND:s ..." (several strings joined in order).
std::vector<ExpectedField> ParseRows(std::initializer_list<const char*> parts) {
    // The strings are joined in the order given, base class first, so an index in this vector is
    // also the field index in the derived class: the first row of kWeaponRows lands at 26, after
    // the 26 item rows.
    std::vector<ExpectedField> fields;
    for (const char* part : parts) {
        // Words split at white space, so the blank that ends each piece of a row string matters:
        // without it the last field of one literal would run into the first of the next.
        std::istringstream words(part);
        std::string word;
        while (words >> word) {
            // For "Race:ATOM:d" the colons are at 4 and 9: the name is the first 4 characters, the
            // kind the 4 characters from 5, and the part is "d". A word without any colon wraps
            // `first + 1` round to 0, and the second search then finds nothing either.
            const size_t first = word.find(':');
            const size_t second = word.find(':', first + 1);
            // This is an EXPECT because the fatal ASSERT macros need a function that returns void.
            // The malformed row is left out, so the field count of its class comes out short as
            // well.
            EXPECT_NE(second, std::string::npos) << word;
            if (second == std::string::npos) continue;
            const std::string where = word.substr(second + 1);
            // A wrong part letter is reported, yet the row is still added as a state field, which
            // keeps the indexes of the rows behind it right.
            EXPECT_TRUE(where == "d" || where == "s") << word;
            fields.push_back(
                {word.substr(0, first), word.substr(first + 1, second - first - 1), where == "d"});
        }
    }
    return fields;
}

// Gives the constructors of all classes one function type, so that a table can hold them. The
// caller owns the new record; the tests put it into a unique_ptr to the base class and so delete
// it through DbRoot.
template <typename T>
DbRoot* New() {
    return new T();
}

// What one record class is expected to answer. The label names the class in failure messages and
// serves as the record id in the saved-files test.
struct ClassCase {
    const char* label;
    DbRoot* (*make)();
    size_t size;       // sizeof the class: every field lies inside the record
    const char* kind;  // null: no kind (-1)
    const char* family;
    // Written by hand beside the rows, so a mistake in the row strings can be told from a change
    // in the class: the class is compared with this count first, then the parsed rows are.
    int32_t count;
    std::vector<ExpectedField> fields;
};

// The class name supplies the label, the maker and the size, so these three cannot disagree. The
// trailing arguments are the row strings, base class first.
#define CLASS_CASE(Class, kind, family, count, ...)                                         \
    ClassCase {                                                                             \
#Class, &New < Class>, sizeof(Class), kind, family, count, ParseRows({__VA_ARGS__}) \
    }

// Builds the table and parses the rows again on each call; a range-for over the result keeps the
// vector alive for the whole loop. The kind does not identify a class: DbWeapon and
// DbRosetteWeapon both answer "weapon" and differ in their counts, 26 + 7 = 33 against 33 + 4 =
// 37. A class without fields passes an empty string, which parses to no rows.
std::vector<ClassCase> AllClasses() {
    return {
        CLASS_CASE(DbCharacter, "character", "character", 130, kCharacterRows),
        CLASS_CASE(DbPlayer, "player", "character", 137, kCharacterRows, kPlayerRows),
        CLASS_CASE(DbMonster, "monster", "character", 137, kCharacterRows, kMonsterRows),
        CLASS_CASE(DbWeapon, "weapon", "item", 33, kItemRows, kWeaponRows),
        CLASS_CASE(DbRosetteWeapon, "weapon", "item", 37, kItemRows, kWeaponRows,
                   kRosetteWeaponRows),
        CLASS_CASE(DbPotion, "potion", "item", 29, kItemRows, kPotionRows),
        CLASS_CASE(DbClothing, "clothing", "item", 29, kItemRows, kClothingRows),
        CLASS_CASE(DbUtility, "utility", "item", 29, kItemRows, kUtilityRows),
        CLASS_CASE(DbTrinket, "trinket", "item", 30, kItemRows, kTrinketRows),
        CLASS_CASE(DbArrow, "arrow", "item", 26, kItemRows),
        CLASS_CASE(DbReagent, "reagent", "item", 30, kItemRows, kReagentRows),
        CLASS_CASE(DbFocus, "focus", "item", 29, kItemRows, kFocusRows),
        CLASS_CASE(DbNote, "note", "item", 28, kItemRows, kNoteRows),
        CLASS_CASE(DbGem, "gem", "item", 29, kItemRows, kGemRows),
        CLASS_CASE(DbActionGeneric, "action_generic", "action", 0, ""),
        CLASS_CASE(DbActionMove, "action_generic", "action", 0, ""),
        CLASS_CASE(DbSkill, "skill", "action", 3, kSkillRows),
        CLASS_CASE(DbSpell, "spell", "action", 25, kSpellRows),
        CLASS_CASE(DbStrike, "strike", "action", 1, kStrikeRows),
        CLASS_CASE(DbInteraction, "interaction", "action", 9, kInteractionRows),
        CLASS_CASE(DbCondition, "condition", "trigger", 20, kConditionRows),
        CLASS_CASE(DbTrigger, "trigger", "trigger", 4, kTriggerRows),
        CLASS_CASE(DbEvent, "event", "trigger", 22, kEventRows),
        CLASS_CASE(DbCost, "cost", "function", 8, kCostRows),
        CLASS_CASE(DbReward, "reward", "trigger", 19, kRewardRows),
        CLASS_CASE(DbQuest, "quest", "object", 15, kQuestRows),
        CLASS_CASE(DbQuestLog, "quest_log", "object", 3, kQuestLogRows),
        CLASS_CASE(DbModifier, "modifier", "object", 17, kModifierRows),
        CLASS_CASE(DbGame, "game", "control", 29, kGameRows),
        CLASS_CASE(DbEpisode, "episode", "object", 21, kEpisodeRows),
        CLASS_CASE(DbLocation, "location", "location", 18, kLocationRows),
        CLASS_CASE(DbExit, "exit", "exit", 10, kExitRows),
        CLASS_CASE(DbProp, "prop", "prop", 18, kPropRows),
        CLASS_CASE(DbArena, "arena", "object", 11, kArenaRows),
        CLASS_CASE(DbCrowd, "crowd", "crowd", 6, kCrowdRows),
        CLASS_CASE(DbShop, "shop", "control", 35, kShopRows),
        CLASS_CASE(DbDialog, "dialog", "object", 31, kDialogRows),
        CLASS_CASE(DbWeather, "weather", "object", 12, kWeatherRows),
        CLASS_CASE(DbGenericGenerator, "F_generic", "factory", 21, kGenericGeneratorRows),
        CLASS_CASE(DbCharacterGenerator, "F_character", "factory", 47, kGenericGeneratorRows,
                   kCharacterGeneratorRows),
        CLASS_CASE(DbItemGenerator, "F_item", "factory", 16, kItemGeneratorRows),
    };
}

// Bytes a field takes up inside the record. The array kinds share the default branch and are
// measured by IntArray, so the result holds only while the four array handles have the same size;
// their elements are not counted.
size_t StorageSize(int32_t kind) {
    switch (kind) {
        case kTypeInteger:
            return sizeof(int32_t);
        case kTypeFloat:
            return sizeof(float);
        case kTypeAtom:
            return sizeof(Atom);
        case kTypeReference:
            return sizeof(DbObject*);
        default:
            return sizeof(IntArray);
    }
}

// A new record's field holds its constructor default: ATOM -1, REFERENCE
// null, arrays the empty handle, numbers 0.
bool HoldsDefault(const TypedValue& field) {
    // Reads through the field's address, so the caller has to rule out a null address first.
    switch (field.kind) {
        case kTypeInteger:
            return *field.AsInteger() == 0;
        case kTypeFloat:
            return *field.AsFloat() == 0.0f;
        case kTypeAtom:
            return *field.AsAtom() == Atom::kNone;
        case kTypeReference:
            return *field.AsReference() == nullptr;
        case kTypeIntegers:
            return field.AsIntegers()->IsNull();
        case kTypeFloats:
            return field.AsFloats()->IsNull();
        case kTypeAtoms:
            return field.AsAtoms()->IsNull();
        case kTypeReferences:
            return field.AsReferences()->IsNull();
        default:
            // An unexpected kind counts as a failure, so a field with an invalid kind cannot slip
            // through as a default.
            return false;
    }
}

// Goes through each class with a fresh record, comparing its answers with the table and then
// looking at where its fields lie in memory. SCOPED_TRACE adds the class, and inside the loop the
// field, to each failure message.
TEST(RecordSchemaTest, EveryClassAnswersItsKindFamilyAndFieldTable) {
    for (const ClassCase& c : AllClasses()) {
        SCOPED_TRACE(c.label);
        std::unique_ptr<DbRoot> record(c.make());
        ASSERT_NE(record, nullptr);

        const Atom kind = c.kind ? AtomTable::Intern(c.kind) : Atom();
        EXPECT_EQ(record->GetKind(), kind);
        EXPECT_EQ(record->GetFamily(), AtomTable::Intern(c.family));

        const int32_t n = record->GetFieldCount();
        // Both count checks are fatal because the loop below uses one index for the record and for
        // c.fields; a short table would be read past its end.
        ASSERT_EQ(n, c.count);
        ASSERT_EQ(static_cast<int32_t>(c.fields.size()), c.count) << "expected table";

        // Start of the record as bytes. Its end is taken from c.size, the size of the concrete
        // class, since sizeof(DbRoot) would leave out the fields that derived classes add.
        const auto* begin = reinterpret_cast<const unsigned char*>(record.get());
        std::vector<std::pair<const unsigned char*, size_t>> spans;
        for (int32_t i = 0; i < n; ++i) {
            const ExpectedField& want = c.fields[i];
            SCOPED_TRACE(want.name);
            EXPECT_STREQ(record->GetFieldName(i).Text(), want.name.c_str()) << "index " << i;
            const TypedValue field = record->GetField(i);
            EXPECT_EQ(TypedKindName(field.kind), want.kind) << "index " << i;
            EXPECT_EQ(record->IsDefinitionField(i), want.definition) << "index " << i;
            // Fatal, because HoldsDefault reads through this address on the next line.
            ASSERT_NE(field.address, nullptr);
            EXPECT_TRUE(HoldsDefault(field)) << "index " << i;
            spans.emplace_back(static_cast<const unsigned char*>(field.address),
                               StorageSize(field.kind));
        }

        // Every field is its own storage inside the record.
        std::sort(spans.begin(), spans.end());
        // After sorting by address it is enough to compare each span with the one before it. Two
        // 4-byte fields at offsets 8 and 12 pass, since 8 + 4 <= 12; two indexes that answer the
        // same field at 8 fail, since 12 > 8. Such a slip would not show in the names, kinds or
        // defaults checked above.
        for (size_t i = 0; i < spans.size(); ++i) {
            EXPECT_GE(spans[i].first, begin);
            EXPECT_LE(spans[i].first + spans[i].second, begin + c.size);
            if (i > 0) {
                EXPECT_LE(spans[i - 1].first + spans[i - 1].second, spans[i].first);
            }
        }

        // Outside 0..count-1: {INVALID, null}, -1 and false.
        for (const int32_t bad : {n, n + 1, -1}) {
            // The indexes tried are the first past the end, the one after it, and a negative one.
            // For the action classes without fields n is 0, so index 0 is already outside.
            const TypedValue field = record->GetField(bad);
            EXPECT_EQ(field.kind, kTypeInvalid) << bad;
            EXPECT_EQ(field.address, nullptr) << bad;
            EXPECT_EQ(record->GetFieldName(bad), Atom()) << bad;
            EXPECT_FALSE(record->IsDefinitionField(bad)) << bad;
        }
    }
}

// The record body as the reflection operations describe it: the flags, then
// for every field in index order that is saved (state fields, definition
// fields too when full or generated) a record {name, 0, kind} with the value.
void SaveByReflection(DbRoot& record, bool full, Archive& archive) {
    // Bit 0 of the flags word is the generated mark and bit 1 is flag B: a record with only flag B
    // set writes 2, one with both writes 3.
    archive.WriteInt32((record.IsGenerated() ? 1 : 0) | (record.GetFlagB() ? 2 : 0));
    for (int32_t i = 0; i < record.GetFieldCount(); ++i) {
        // A generated record writes its definition fields even in a save that is not full. DbSkill
        // has only definition fields, so its plain save, when it is not generated, is the flags
        // word and nothing more.
        if (record.IsDefinitionField(i) && !full && !record.IsGenerated()) continue;
        const TypedValue field = record.GetField(i);
        // Here the header carries the field's name and kind; the header around a whole record, in
        // the saved-files test, carries the record's id and number with kind 0. The same header
        // goes to BeginRecord and EndRecord, so the two calls must stay paired around the value.
        ArchiveRecord header{record.GetFieldName(i), 0, field.kind};
        archive.BeginRecord(header);
        field.Write(archive);
        archive.EndRecord(header);
    }
}

// Returns only the body bytes. The stream is there because BeginWrite wants one; FinishWrite is
// not called, and nothing is read from the stream. The bytes are copied out because the archive
// ends with this function.
std::vector<uint8_t> BodyByReflection(DbRoot& record, bool full) {
    MemoryStream unused;
    Archive archive;
    archive.BeginWrite(unused);
    SaveByReflection(record, full, archive);
    const PageBuffer& body = archive.BodyBytes();
    return std::vector<uint8_t>(body.Data(), body.Data() + body.Count());
}

// Compares the body written by each class's own Save with the one built through reflection, so
// Save has to follow the index order and the choice of fields described above SaveByReflection.
TEST(RecordSchemaTest, EveryClassSavesItsFieldsInReflectionOrder) {
    for (const ClassCase& c : AllClasses()) {
        SCOPED_TRACE(c.label);
        std::unique_ptr<DbRoot> record(c.make());
        // A value of its own in every field, so that a field saved from the
        // wrong place shows.
        for (int32_t i = 0; i < record->GetFieldCount(); ++i) {
            // An accessor for another kind gives null, so at most one of the following ifs applies
            // to a field. Reference fields match none of them and stay null here; the saved-files
            // test fills those.
            const TypedValue field = record->GetField(i);
            const std::string text = "value" + std::to_string(i);
            if (int32_t* integer = field.AsInteger()) *integer = 1000 + i;
            if (float* real = field.AsFloat()) *real = 0.5f + static_cast<float>(i);
            if (Atom* atom = field.AsAtom()) *atom = AtomTable::Intern(text.c_str());
            // Lengths run from 1 to 3 by index, so integer arrays at neighbouring indexes differ
            // in length: index 3 gets one element, index 4 gets two.
            if (IntArray* integers = field.AsIntegers()) *integers = IntArray(i % 3 + 1);
            if (FloatArray* reals = field.AsFloats()) *reals = FloatArray(i % 2 + 1);
            if (AtomArray* atoms = field.AsAtoms()) {
                *atoms = AtomArray(1);
                (*atoms)[0] = AtomTable::Intern(text.c_str());
            }
        }
        // Flag B is set to the opposite of the generated mark, so the flags word is 2 in the first
        // round and 1 in the second, and each bit is seen alone.
        for (const bool generated : {false, true}) {
            record->SetGenerated(generated);
            record->SetFlagB(!generated);
            // For a generated record both values of `full` must write the same complete field
            // list; for the other record they differ by the definition fields.
            for (const bool full : {false, true}) {
                MemoryStream unused;
                Archive archive;
                archive.BeginWrite(unused);
                ASSERT_TRUE(record->Save(archive, full));
                const PageBuffer& body = archive.BodyBytes();
                EXPECT_TRUE(std::vector<uint8_t>(body.Data(), body.Data() + body.Count()) ==
                            BodyByReflection(*record, full))
                    << "generated " << generated << " full " << full;
            }
        }
    }
}

// Gives the field a value of its own, made from `seed`: references to one of
// `targets`, arrays of `seed % 5` elements (or `length` when it is given).
void FillSeeded(const TypedValue& field, int32_t seed, const std::vector<DbObject*>& targets,
                int32_t length = -1) {
    // A negative length means none was given. The seed then yields 0 to 4 elements, so a seed
    // divisible by 5 makes an empty array.
    const int32_t n = length >= 0 ? length : seed % 5;
    // Seed 13 shows both outcomes in an atom array: 13 % 5 gives three elements, "saved13", none
    // (14 is divisible by 7) and "saved15".
    const auto atom = [](int32_t value) {
        // Some none atoms among them.
        return value % 7 == 0 ? Atom()
                              : AtomTable::Intern(("saved" + std::to_string(value)).c_str());
    };
    // The size of `targets` is the divisor, so the list must not be empty. The seed must not be
    // negative, since the cast would turn it into a huge index.
    const auto target = [&](int32_t value) {
        return targets[static_cast<size_t>(value) % targets.size()];
    };
    switch (field.kind) {
        // Seed 0 gives -7 and seed 1 gives 124, so negative integers are written as well.
        case kTypeInteger:
            *field.AsInteger() = seed * 131 - 7;
            break;
        case kTypeFloat:
            *field.AsFloat() = 0.25f + static_cast<float>(seed);
            break;
        case kTypeAtom:
            *field.AsAtom() = atom(seed);
            break;
        case kTypeReference:
            *field.AsReference() = target(seed);
            break;
        case kTypeIntegers:
            *field.AsIntegers() = IntArray(n);
            // Counts up from the seed: seed 3 gives the three elements 3, 4, 5.
            for (int32_t k = 0; k < n; ++k)
                (*field.AsIntegers())[k] = seed + k;
            break;
        case kTypeFloats:
            *field.AsFloats() = FloatArray(n);
            // Steps down by a half: seed 4 gives 4, 3.5, 3 and 2.5, so element order and fractions
            // both show in the bytes.
            for (int32_t k = 0; k < n; ++k)
                (*field.AsFloats())[k] = static_cast<float>(seed) - 0.5f * static_cast<float>(k);
            break;
        case kTypeAtoms:
            *field.AsAtoms() = AtomArray(n);
            for (int32_t k = 0; k < n; ++k)
                (*field.AsAtoms())[k] = atom(seed + k);
            break;
        case kTypeReferences:
            *field.AsReferences() = RecordArray(n);
            // Walks round the target list: with four targets, seed 3 gives the entries 3, 0 and 1,
            // and entry 0 is the null record in the lists used below.
            for (int32_t k = 0; k < n; ++k)
                (*field.AsReferences())[k] = target(seed + k);
            break;
        default:
            break;
    }
}

// Whole files of records as a save writes them (a header around each body),
// once through DbRoot::Save and once through the reflection operations, must
// be the same files: the bodies and the atom tables, entered in the same
// order. Every field of every class holds a value: references to no record,
// to records of negative, zero and positive instance numbers, arrays empty,
// short and too long to be written in place. The bodies start at an odd
// offset and run over many blocks of the archive.
TEST(RecordSchemaTest, SavedFilesAreTheFilesTheReflectionWrites) {
    // Each copy of the classes refers to records of its own, so that their
    // ids enter the atom table inside the fields that refer to them.
    constexpr int32_t kCopies = 3;
    // Declared before `records`, so the records are destroyed first and the pointers in their
    // reference fields do not outlive these targets.
    DbCharacter targets[3 * kCopies];
    // Handed out in turn: targets 0, 3 and 6 get number 7, targets 1, 4 and 7 get -2, and targets
    // 2, 5 and 8 get 0. Each copy's group of three therefore holds one of each sign.
    const int32_t numbers[3] = {7, -2, 0};
    for (int i = 0; i < 3 * kCopies; ++i) {
        targets[i].SetId(AtomTable::Intern(("REF_" + std::to_string(i)).c_str()));
        targets[i].SetNumber(numbers[i % 3]);
    }

    std::vector<std::unique_ptr<DbRoot>> records;
    for (int32_t copy = 0; copy < kCopies; ++copy) {
        // Copy 1, for example, refers to null and to targets 3, 4 and 5. Null stands first, so a
        // reference field whose seed is divisible by 4 refers to no record.
        const std::vector<DbObject*> pick = {nullptr, &targets[3 * copy], &targets[3 * copy + 1],
                                             &targets[3 * copy + 2]};
        for (const ClassCase& c : AllClasses()) {
            records.emplace_back(c.make());
            DbRoot& record = *records.back();
            // The three copies of a class share its label as id and are told apart by their
            // number, 0, 1 or 2.
            record.SetId(AtomTable::Intern(c.label));
            record.SetNumber(copy);
            // Copy 0 has neither mark, copy 1 is generated and copy 2 has flag B, so the flags
            // words are 0, 1 and 2. Copy 1 writes its definition fields even in the round that is
            // not full.
            record.SetGenerated(copy == 1);
            record.SetFlagB(copy == 2);
            // 100 is divisible by both 5 and 4, so field i has the same array length and picks the
            // same slot of `pick` in each copy; only the values and the records behind the slots
            // differ. Field 7 of copy 2 has seed 207: two elements, just as with seed 7.
            for (int32_t i = 0; i < record.GetFieldCount(); ++i)
                FillSeeded(record.GetField(i), 100 * copy + i, pick);
        }
    }
    // One record's arrays are longer than a field written in place.
    records.emplace_back(new DbCharacter());
    // Neither generated nor marked with flag B, so the round that is not full writes only its
    // state arrays, while the full round adds the long definition arrays.
    DbRoot& large = *records.back();
    large.SetId(AtomTable::Intern("CHA_Large"));
    for (int32_t i = 0; i < large.GetFieldCount(); ++i) {
        const TypedValue field = large.GetField(i);
        // Only arrays are given a length; the array at index 9 gets 20009 elements. Scalars pass
        // -1, the value for no length, and are made from the seed alone.
        FillSeeded(field, i, {nullptr, &targets[0]}, IsArrayKind(field.kind) ? 20000 + i : -1);
    }

    // Files are compared within one value of `full`, never across the two, since a full save holds
    // more fields.
    for (const bool full : {false, true}) {
        std::vector<uint8_t> files[2];
        // Way 0 calls Save and way 1 the reflection version. Everything around the body, from the
        // leading byte to the record headers, is the same code for both, so a difference between
        // the files comes from the bodies or from the atoms they enter.
        for (int way = 0; way < 2; ++way) {
            MemoryStream stream;
            Archive archive;
            archive.BeginWrite(stream);
            // One byte ahead of the records shifts what follows, so values written in place do not
            // all fall on aligned addresses.
            archive.WriteByte(1);
            for (const std::unique_ptr<DbRoot>& record : records) {
                ArchiveRecord header{record->Id(), record->Number(), 0};
                ASSERT_TRUE(archive.BeginRecord(header));
                if (way == 0) {
                    ASSERT_TRUE(record->Save(archive, full));
                } else {
                    SaveByReflection(*record, full, archive);
                }
                ASSERT_TRUE(archive.EndRecord(header));
            }
            // Guards the test itself: if the records shrank until the body fitted into few blocks,
            // the comparison could still pass without covering writes that cross from one block to
            // the next.
            ASSERT_GT(archive.BodySize(), 64 * BlockStream::kFirstBlockBytes);
            // The stream is read only after the file has been finished, because the comparison is
            // of whole files with their atom tables and not just of the bodies.
            ASSERT_TRUE(archive.FinishWrite());
            const PageBuffer& bytes = stream.Bytes();
            // Copied out because the stream and the archive end with this pass, while the
            // comparison needs both files.
            files[way].assign(bytes.Data(), bytes.Data() + bytes.Count());
        }
        EXPECT_TRUE(files[0] == files[1]) << "full " << full;
    }
}

// ---------------------------------------------------------------------------
// Name and description keys.

TEST(RecordSchemaTest, ItemDescriptionLinesShowOnlyWhileTheirBitIsSet) {
    // A note stands in for items in general here: STR_Name, STR_Desc and KnownDescFlags are among
    // the 26 fields that the item classes share.
    DbNote note;
    note.SetId(AtomTable::Intern("ITM_Note"));
    EXPECT_EQ(note.GetNameKey(), note.Id());  // no STR_Name: named by its id
    note.STR_Name = AtomTable::Intern("STR_NoteName");
    EXPECT_EQ(note.GetNameKey(), note.STR_Name);

    note.STR_Desc.Resize(2);
    note.STR_Desc[0] = AtomTable::Intern("STR_Line0");
    note.STR_Desc[1] = AtomTable::Intern("STR_Line1");
    note.KnownDescFlags = 2;
    EXPECT_EQ(note.GetDescriptionKey(0), Atom());
    EXPECT_EQ(note.GetDescriptionKey(1), note.STR_Desc[1]);
    note.KnownDescFlags = -1;  // every bit set, but only two lines exist
    EXPECT_EQ(note.GetDescriptionKey(0), note.STR_Desc[0]);
    // Index 2 has its bit set but no line, so the number of lines limits the answer too. The
    // indexes -1 and 40 tried next are not valid shift counts for a 32-bit value, so the index has
    // to be checked before its bit is tested.
    EXPECT_EQ(note.GetDescriptionKey(2), Atom());
    EXPECT_EQ(note.GetDescriptionKey(-1), Atom());
    EXPECT_EQ(note.GetDescriptionKey(40), Atom());
}

TEST(RecordSchemaTest, LocationsPropsAndInteractionsNameThemselves) {
    DbLocation location;
    DbProp prop;
    DbInteraction interaction;
    // The three records share one id and start without STR_Name, so the first checks show each
    // name falling back to the id.
    const Atom id = AtomTable::Intern("LOC_Test");
    location.SetId(id);
    prop.SetId(id);
    interaction.SetId(id);
    EXPECT_EQ(location.GetNameKey(), id);
    EXPECT_EQ(prop.GetNameKey(), id);
    EXPECT_EQ(interaction.GetNameKey(), id);

    const Atom name = AtomTable::Intern("STR_TestName");
    const Atom desc = AtomTable::Intern("STR_TestDesc");
    location.STR_Name = prop.STR_Name = interaction.STR_Name = name;
    location.STR_Desc = prop.STR_Desc = desc;
    EXPECT_EQ(location.GetNameKey(), name);
    EXPECT_EQ(prop.GetNameKey(), name);
    EXPECT_EQ(interaction.GetNameKey(), name);
    EXPECT_EQ(location.GetDescriptionKey(0), desc);
    EXPECT_EQ(prop.GetDescriptionKey(0), desc);
    // A prop has a single description, so only index 0 answers; there are no numbered lines as
    // items have.
    EXPECT_EQ(prop.GetDescriptionKey(1), Atom());
    EXPECT_EQ(location.GetDescriptionKey(-1), Atom());
}

// ---------------------------------------------------------------------------
// Logic records: dirty flag, refresh and the script methods "true"/"false".

// Records what the routine seam and the routine-result hook are asked.
// Live records and the routines they start: the registry and the scheduler
// are emptied after each test.
class RecordHooksTest : public RegistryFixture {
protected:
    void TearDown() override {
        // The scheduler is emptied before the registry because its routine threads belong to
        // records; a thread kept past that point could refer to a record that is gone.
        GetRoutineScheduler().Clear();
        RegistryFixture::TearDown();
    }

    // The INTEGER result the script method gives the routine thread that calls
    // it: a one-step routine of the record calls `method` between its steps,
    // and its next step stores the result; `none` when the method gave none.
    static int32_t RoutineResult(DbObject* record, ScriptMethod method,
                                 const TypedValueArray& arguments, int32_t none) {
        // `none` is stored in the variable beforehand and comes back unchanged when the method
        // gives no result. Callers pass -7, which cannot be mistaken for the answers 0 and 1.
        RoutineEntry entry;
        entry.key = AtomTable::Intern("asks");
        // The reference stays good because no further step is appended to the list after it is
        // taken.
        RoutineStep& step = *entry.steps.AppendOne();
        step.destination.name = AtomTable::Intern("answer");
        AtomArray names(1);
        names[0] = step.destination.name;
        // Names and kinds are parallel arrays; together they define one INTEGER variable, the one
        // that the step names as its destination.
        IntArray kinds(1);
        kinds[0] = kTypeInteger;
        entry.routineVariables.Define(names, kinds);
        *entry.routineVariables.Find(step.destination.name).AsInteger() = none;
        ScriptRoutineThread thread(record, entry);
        thread.Init(record, entry.key);
        // The first Step runs the routine's only step and leaves the thread waiting to store a
        // result. The method has to be called after it and before the second Step, or its answer
        // has nowhere to go.
        EXPECT_TRUE(thread.Step());
        method(&thread, record, arguments);
        EXPECT_FALSE(thread.Step());  // past the last step
        // Read from the entry and not from the thread, so this relies on the thread working on the
        // entry it was given.
        return *entry.routineVariables.Find(step.destination.name).AsInteger();
    }
};

// A logic record whose evaluation gives a value the test chooses.
class ScriptedLogic : public DbLogic {
public:
    void Evaluate() override {
        // The count lets a test tell a real evaluation from an answer taken out of the stored
        // value, since Refresh can return the same result either way.
        ++evaluations;
        IsTrue = next;
    }
    int32_t next = 0;
    int evaluations = 0;
};

TEST_F(RecordHooksTest, NewLogicRecordsAreDirtyAndKnowOnlyTrueAndFalse) {
    DbCondition condition;
    // A record is dirty from its construction, so the first Refresh evaluates it instead of
    // trusting the initial 0.
    EXPECT_TRUE(condition.IsDirty());
    EXPECT_TRUE(condition.Refresh() == false);  // the base evaluation keeps 0
    EXPECT_FALSE(condition.IsDirty());
    EXPECT_TRUE(condition.Invalidate());
    EXPECT_TRUE(condition.IsDirty());
    // Makes the record clean again; otherwise the check after OnCreated would pass without
    // OnCreated doing anything.
    condition.Refresh();
    condition.OnCreated();
    EXPECT_TRUE(condition.IsDirty());

    DbCost cost;
    EXPECT_TRUE(cost.IsDirty());
    // The cost answers the family "function" while the condition answers "trigger", yet both give
    // the same two methods. The casts give the braced list a single element type.
    for (DbLogic* logic : {static_cast<DbLogic*>(&condition), static_cast<DbLogic*>(&cost)}) {
        EXPECT_EQ(logic->FindScriptMethod(AtomTable::Intern("true")), &DbLogic::ScriptTrue);
        EXPECT_EQ(logic->FindScriptMethod(AtomTable::Intern("false")), &DbLogic::ScriptFalse);
        // Names such as "run", which the quest below does answer, are not passed on by logic
        // records. "True" shows that the lookup minds the case.
        for (const char* other : {"run", "end", "wait", "destroy", "is", "True"}) {
            EXPECT_EQ(logic->FindScriptMethod(AtomTable::Intern(other)), nullptr) << other;
        }
    }
    // Records of other families keep the record methods.
    DbQuest quest;
    EXPECT_NE(quest.FindScriptMethod(AtomTable::Intern("run")), nullptr);
    EXPECT_EQ(quest.FindScriptMethod(AtomTable::Intern("true")), nullptr);
}

TEST_F(RecordHooksTest, RefreshStartsTheRoutinesOfTheNewValueOnlyWhenItChanges) {
    ScriptedLogic logic;
    DbQuest owner;
    const Atom onTrue = AtomTable::Intern("OnTrueRoutine");
    const Atom onFalse = AtomTable::Intern("OnFalseRoutine");
    // The two routines have keys but no steps. The calls appended to the logic record use the same
    // owner and keys, so they must match the table set on the owner.
    RoutineTable routines(2);
    routines[0].key = onTrue;
    routines[1].key = onFalse;
    SetRoutineTable(&owner, routines);
    *logic.OnTrueRoutines().AppendOne() = RoutineCall(&owner, onTrue);
    *logic.OnFalseRoutines().AppendOne() = RoutineCall(&owner, onFalse);
    // Each start runs a routine thread of the owner; the scheduler is emptied
    // after each, so that a start again shows.
    RoutineScheduler& scheduler = GetRoutineScheduler();
    // Not a plain query: it empties the scheduler after looking, so the next count of 0 means that
    // nothing was started since. It demands exactly one thread, so starting the wrong list, or
    // both lists, fails.
    const auto started = [&scheduler, &owner](Atom key) {
        const bool once = scheduler.Count() == 1 && scheduler.Find(&owner, key) != nullptr;
        scheduler.Clear();
        return once;
    };

    // First use of a new record: evaluated; 0 stays 0, nothing starts.
    EXPECT_FALSE(logic.Refresh());
    EXPECT_EQ(logic.evaluations, 1);
    EXPECT_EQ(scheduler.Count(), 0);

    // A clean record answers its stored value without evaluating.
    logic.next = 1;
    // `next` is already 1, but the record is clean, so the old value 0 is returned and the
    // evaluation count stays at 1.
    EXPECT_FALSE(logic.Refresh());
    EXPECT_EQ(logic.evaluations, 1);

    // Turning true starts the on-true list once.
    logic.Invalidate();
    // Second evaluation: the value goes from 0 to 1, and this change, not the mere value 1, starts
    // the list.
    EXPECT_TRUE(logic.Refresh());
    EXPECT_TRUE(started(onTrue));
    EXPECT_TRUE(logic.Refresh());  // clean again
    EXPECT_EQ(scheduler.Count(), 0);

    // Evaluated again to the same value: nothing starts.
    logic.Invalidate();
    EXPECT_TRUE(logic.Refresh());
    // The evaluations so far are the first use, the change to true, and this one, which gave 1
    // again. The record was evaluated, and still no routine started.
    EXPECT_EQ(logic.evaluations, 3);
    EXPECT_EQ(scheduler.Count(), 0);

    // Turning false starts the on-false list.
    logic.next = 0;
    // OnCreated takes the place of Invalidate here: it too marks the record dirty, so the
    // following Refresh sees the new value 0.
    logic.OnCreated();
    EXPECT_FALSE(logic.Refresh());
    EXPECT_TRUE(started(onFalse));
}

TEST_F(RecordHooksTest, TrueAndFalseMethodsRefreshAndAnswerTheRoutine) {
    ScriptedLogic logic;
    logic.next = 1;
    TypedValueArray none;
    // The element is left as constructed, so what separates the two arrays here is their number of
    // arguments, 0 against 1.
    TypedValueArray one(1);

    // Without arguments nothing happens.
    EXPECT_TRUE(DbLogic::ScriptTrue(nullptr, &logic, none));
    // Still dirty, so the call returned true without refreshing the record; the return value alone
    // does not tell whether the question was answered.
    EXPECT_TRUE(logic.IsDirty());
    EXPECT_EQ(RoutineResult(&logic, &DbLogic::ScriptTrue, none, -7), -7);
    EXPECT_TRUE(logic.IsDirty());

    // The refresh evaluates to 1, and "true" answers the stored value: 1 replaces the -7.
    EXPECT_EQ(RoutineResult(&logic, &DbLogic::ScriptTrue, one, -7), 1);
    EXPECT_FALSE(logic.IsDirty());
    // The record is clean with value 1 by now, so no new evaluation is needed, and "false" answers
    // the opposite, 0.
    EXPECT_EQ(RoutineResult(&logic, &DbLogic::ScriptFalse, one, -7), 0);
    EXPECT_TRUE(DbLogic::ScriptTrue(nullptr, &logic, one));  // no thread to answer

    // A cost answers the family "function": not refreshed, no result.
    DbCost cost;
    // The methods go by the family and not by the C++ class: DbCost is a DbLogic and finds both
    // methods, yet the -7 comes back and the record stays dirty.
    EXPECT_EQ(RoutineResult(&cost, &DbLogic::ScriptTrue, one, -7), -7);
    EXPECT_TRUE(cost.IsDirty());
}

// ---------------------------------------------------------------------------
// Actions, generators and the game record.

TEST_F(RecordHooksTest, OnlyInteractionsAmongActionsQueueThemselvesForDestruction) {
    // A live record of each action kind.
    std::vector<DbObject*> actions;
    // The temporaries exist only to ask for their kinds. DbActionGeneric and DbActionMove both
    // answer "action_generic", so the first two rounds use the same definition id. The interaction
    // must stay last, because the code after the loop takes it from the back.
    for (const Atom kind :
         {DbActionGeneric().GetKind(), DbActionMove().GetKind(), DbSkill().GetKind(),
          DbSpell().GetKind(), DbStrike().GetKind(), DbInteraction().GetKind()}) {
        DbGenericGenerator definition;
        definition.SetId(AtomTable::Intern((std::string("ACT_") + kind.Text()).c_str()));
        definition.Type = kind;
        ASSERT_TRUE(ReadBaseDefinitions({&definition}));
        actions.push_back(DbRegistry::Find(definition.Id(), 0, true));
        ASSERT_NE(actions.back(), nullptr) << kind.Text();
        ASSERT_EQ(actions.back()->GetKind(), kind);
    }
    DbObject* interaction = actions.back();
    actions.pop_back();
    for (DbObject* action : actions)
        action->Destroy();
    // Checked before the interaction is destroyed, so an entry queued by another action cannot be
    // taken for the interaction's.
    EXPECT_EQ(DbDestroyQueue().Count(), 0);

    interaction->Destroy();
    const RecordArray queued = DbDestroyQueue();
    // Exactly one entry: Destroy queues the interaction itself and does so once.
    ASSERT_EQ(queued.Count(), 1);
    EXPECT_EQ(queued[0], interaction);
}

TEST(RecordSchemaTest, TemplatesMakeOnlyTheRecordKindTheyName) {
    DbGenericGenerator generic;
    EXPECT_EQ(generic.Create(0, 0), nullptr);  // no Type
    // Neither an unknown kind nor an empty one makes a record: Create gives null, so callers have
    // to test the result.
    generic.Type = AtomTable::Intern("no_such_kind");
    EXPECT_EQ(generic.Create(0, 0), nullptr);
    generic.Type = AtomTable::Intern("F_item");  // a template kind, not a record kind
    EXPECT_EQ(generic.Create(0, 0), nullptr);

    DbCharacterGenerator characters;
    characters.Type = AtomTable::Intern("monster");
    // The record comes straight from the template and not through the registry, so the test owns
    // it and deletes it.
    std::unique_ptr<DbObject> monster(characters.Create(0, 0));
    ASSERT_NE(monster, nullptr);
    EXPECT_EQ(monster->GetKind(), AtomTable::Intern("monster"));
    // 130 character fields plus 7 monster fields. A player has 137 too, so the kind checked above
    // is needed to tell the two apart.
    EXPECT_EQ(monster->GetFieldCount(), 137);

    // The template's id chooses the gem-holding weapon class.
    DbItemGenerator items;
    items.Type = AtomTable::Intern("weapon");
    items.SetId(AtomTable::Intern("ITM_SharpnessOfScythe"));
    std::unique_ptr<DbObject> scythe(items.Create(0, 0));
    ASSERT_NE(scythe, nullptr);
    // Both weapons answer the kind "weapon", so the field count is what shows the class: 26 item,
    // 7 weapon and 4 rosette fields make 37, while the plain sword stops at 33.
    EXPECT_EQ(scythe->GetFieldCount(), 37);
    items.SetId(AtomTable::Intern("ITM_Sword"));
    std::unique_ptr<DbObject> sword(items.Create(0, 0));
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(sword->GetFieldCount(), 33);
}

TEST(RecordSchemaTest, TheNewestGameRecordIsTheCurrentGameUntilItGoes) {
    // Held by pointer so that the test can end the records in a chosen order, oldest first; locals
    // would go in reverse order of their creation.
    auto first = std::make_unique<DbGame>();
    EXPECT_EQ(CurrentGame(), first.get());
    auto second = std::make_unique<DbGame>();
    EXPECT_EQ(CurrentGame(), second.get());
    // A game record that goes may clear the current game only if it is the current one itself;
    // clearing it regardless would lose `second` here.
    first.reset();  // an older record going leaves the current one
    EXPECT_EQ(CurrentGame(), second.get());
    second.reset();
    // With the last game gone the answer is null and not a pointer to a deleted record, so code
    // that asks for the current game must allow for none.
    EXPECT_EQ(CurrentGame(), nullptr);
}

}  // namespace
