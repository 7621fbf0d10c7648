#include "rules/rules_constants.h"

#include "rules/rules_table.h"

float DamageModifier = 0.5f;
float DodgeModifier = 0.85f;
float AttackAgility = 0.005f;
float AttackConcentration = 0.0025f;
float SpeedWeaponBonus = 0.5f;
float SpeedWeaponWeight = 39.0f;
float SpeedWeaponBalance = 0.1f;
float SpeedWeaponGrip = 0.1f;
float SpeedTwoHandedWeight = 0.4f;
float InitiativeOffset = 300.0f;
float InitiativeDivide = 200.0f;
float InitiativeClip = 1.5f;
float DamageFractionMin = 0.5f;
float DamageBonusWeight = 1.0f;
float DamageBonusSpeed = 5.0f;
float DamageBonusWeapon = 0.2f;
float DamageBonusBalance = 0.2f;
float DamageBonusGrip = 0.2f;
float DamageHitMin = 0.5f;
float DamageHitMax = 1.1f;
float DodgeAgility = 0.005f;
float DodgeIntelligence = 0.0025f;
float DodgePerception = 0.00125f;
float DodgeSpeed = 0.15f;
float BashingWeapon = 1.0f;
float BashingStrength = 1.0f / 6.0f;
float PiercingWeapon = 1.0f;
float PiercingStrength = 1.0f / 9.0f;
float PiercingWillpower = 1.0f / 18.0f;
float ArmorItemBonus = 0.25f;
float ClipStrike = 0.01f;
float ClipStrikeSchool = 0.5f;
float ClipDodge = 0.01f;
float ClipDefend = 0.01f;
float ClipDefendSkill = 0.5f;
float BlockSpeedBonus = 0.9f;
float BlockProbMin = 0.1f;
float BlockProbMax = 0.6f;
float PerceptionMin = 5.0f;
float PerceptionDropRangeUnit = 40.0f;
float PerceptionModHear = 1.0f / 110.0f;
float PerceptionModSee = 0.01f;
float SoakLimit = 5.0f;
float SpeedMinAbsoluteStrike = 0.7f;
float SpeedMinAbsoluteDodge = 0.8f;
float SpeedMinAbsoluteDefend = 0.8f;
float DistributeCombatSpiritual = 0.05f;
float DistributeCombatCorporeal = 0.2f;
float DistributeCombatSchool = 0.5f;
float DistributeMonsterSpiritual = 0.5f;
float DistributeMonsterCorporeal = 0.5f;
float DistributeMonsterSphere = 0.5f;
float GainCurveAbility = 5.0f;
float GainCurveStat = 1.0f;
float GainCurveAspect = 1.0f;
float GainFactorHarvesting = 1.0f;
float GainFactorShatter = 0.1f;
float GainFactorDisable = 0.1f;
float GainFactorSpellEnhancement = 2.0f;
float GainFactorSpellAggressive = 1.0f;
float GainFactorSpellIntelligence = 0.02f;
float LevelCostResurrection = 25.0f;
float SkillBonusLevel = 0.05f;
float HealthMin = 20.0f;
float RangeMin = 300.0f;
float RangePerSkillLevel = 200.0f;
float TrapSizeFactor = 0.01f;
float PurityHealingFactor = 0.004f;
float AlignmentPenalty = 10.0f;
float SpellRangeFactor = 2.0f;
float ItemFocusAmplifier = 0.005f;
float ItemPowerAmplifier = 0.005f;
float ItemRangeAmplifier = 0.005f;
float ConsistencyMin = 0.2f;
float ConsistencyMax = 3.0f;
float AlignmentBonus = 0.25f;
float DefaultMagicDuration = 30.0f;
float NaturalResistanceFactor = 0.2f;
float AspectAffinity = 10.0f;
float HealthGrow = 0.05f;
float StaminaFillNormal = 0.5f;
float StaminaFillDefend = 0.25f;
float StaminaFillRecover = 0.05f;
float StaminaFillMove = 0.25f;
float StaminaLimitFill = 1.0f;
float StaminaLimitFillLow = 0.5f;
float Acrobatics1SpeedMove = 1.0f / 300.0f;
float Acrobatics2Fluidity = 1.0f;
float Acrobatics3SpeedStrike = 1.0f / 600.0f;
float Ranger1StaminaGrow = 0.05f;
float Ranger2Recovery = 1.0f;
float Ranger3StaminaLimitGrow = 0.01f;
float Defense1Dodge = 0.005f;
float Defense2ACSide = 0.01f;
float Defense3ACFront = 0.01f;
float StaminaLimitCostTurn = 3.0f;
float ShatterBonusDamage = 1.0f / 3.0f;
float ShatterLevelProgression = 30.0f;
float ShatterDifficulty = 1.0f / 3.0f;
float DisableBonusAgilityIntelligence = 0.25f;
float DisableLevelProgression = 40.0f;
float DisableDifficulty = 0.3125f;
float MaxSpeedMoveNatural = 1.5f;
float MaxSpeedMoveSkill = 1.0f;
float MaxSpeedMove = 4.0f;
int32_t ClipBurglary = 6;
float RewardLuckFactor = 0.5f;
bool MayDropItems = false;
float RankResistance = 0.1f;
float RankSphere = 0.2f;
float RankAspect = 0.3f;
float BonusResistance = 1.0f / 15.0f;
float BonusSphere = 1.0f / 15.0f;
float BonusAspect = 1.0f / 3.0f;
float MaxUnique = 1.2f;
float MaxBoss = 1.1f;
float MaxLeader = 1.05f;
float ProficiencyUnit = 35.0f;
float LevelDownAspect = 0.7f;
float LevelDownSphere = 0.8f;
float LevelDownAspectMin = 10.0f;
float LevelDownSphereMin = 15.0f;
float ItemLevelFactorQuality = 20.0f;
float ItemLevelFactorLevel = 0.5f;
float FluidityAgility = 0.2f;
float RecoveryHealth = 0.2f;
float RecoveryConcentration = 0.1f;
float ResistanceStrength = 0.01f;
float ResistanceWillpower = 0.02f;
float StaminaGrowHealth = 0.01f;
float StaminaGrowStrength = 1.0f / 150.0f;
float StaminaLimitGrowHealth = 0.002f;
float StaminaLimitGrowStrength = 1.0f / 900.0f;
float SpeedMoveAgility = 0.001f;
float SpeedCastIntelligence = 1.0f / 350.0f;
float SpeedCastConcentration = 1.0f / 450.0f;
float PersistenceWillpower = 1.0f / 350.0f;
float PersistenceHealth = 1.0f / 450.0f;

// Every constant in load order: section by section, key by key.
const RulesConstantRow kRulesConstantRows[] = {
    {"Combat", "DamageModifier", &DamageModifier, nullptr, nullptr},
    {"Combat", "DodgeModifier", &DodgeModifier, nullptr, nullptr},
    {"Combat", "AttackAgility", &AttackAgility, nullptr, nullptr},
    {"Combat", "AttackConcentration", &AttackConcentration, nullptr, nullptr},
    {"Combat", "SpeedWeaponBonus", &SpeedWeaponBonus, nullptr, nullptr},
    {"Combat", "SpeedWeaponWeight", &SpeedWeaponWeight, nullptr, nullptr},
    {"Combat", "SpeedWeaponBalance", &SpeedWeaponBalance, nullptr, nullptr},
    {"Combat", "SpeedWeaponGrip", &SpeedWeaponGrip, nullptr, nullptr},
    {"Combat", "SpeedTwoHandedWeight", &SpeedTwoHandedWeight, nullptr, nullptr},
    {"Combat", "InitiativeOffset", &InitiativeOffset, nullptr, nullptr},
    {"Combat", "InitiativeDivide", &InitiativeDivide, nullptr, nullptr},
    {"Combat", "InitiativeClip", &InitiativeClip, nullptr, nullptr},
    {"Combat", "DamageFractionMin", &DamageFractionMin, nullptr, nullptr},
    {"Combat", "DamageBonusWeight", &DamageBonusWeight, nullptr, nullptr},
    {"Combat", "DamageBonusSpeed", &DamageBonusSpeed, nullptr, nullptr},
    {"Combat", "DamageBonusWeapon", &DamageBonusWeapon, nullptr, nullptr},
    {"Combat", "DamageBonusBalance", &DamageBonusBalance, nullptr, nullptr},
    {"Combat", "DamageBonusGrip", &DamageBonusGrip, nullptr, nullptr},
    {"Combat", "DamageHitMin", &DamageHitMin, nullptr, nullptr},
    {"Combat", "DamageHitMax", &DamageHitMax, nullptr, nullptr},
    {"Combat", "DodgeAgility", &DodgeAgility, nullptr, nullptr},
    {"Combat", "DodgeIntelligence", &DodgeIntelligence, nullptr, nullptr},
    {"Combat", "DodgePerception", &DodgePerception, nullptr, nullptr},
    {"Combat", "DodgeSpeed", &DodgeSpeed, nullptr, nullptr},
    {"Combat", "BashingWeapon", &BashingWeapon, nullptr, nullptr},
    {"Combat", "BashingStrength", &BashingStrength, nullptr, nullptr},
    {"Combat", "PiercingWeapon", &PiercingWeapon, nullptr, nullptr},
    {"Combat", "PiercingStrength", &PiercingStrength, nullptr, nullptr},
    {"Combat", "PiercingWillpower", &PiercingWillpower, nullptr, nullptr},
    {"Combat", "ArmorItemBonus", &ArmorItemBonus, nullptr, nullptr},
    {"Combat", "ClipStrike", &ClipStrike, nullptr, nullptr},
    {"Combat", "ClipStrikeSchool", &ClipStrikeSchool, nullptr, nullptr},
    {"Combat", "ClipDodge", &ClipDodge, nullptr, nullptr},
    {"Combat", "ClipDefend", &ClipDefend, nullptr, nullptr},
    {"Combat", "ClipDefendSkill", &ClipDefendSkill, nullptr, nullptr},
    {"Combat", "BlockSpeedBonus", &BlockSpeedBonus, nullptr, nullptr},
    {"Combat", "BlockProbMin", &BlockProbMin, nullptr, nullptr},
    {"Combat", "BlockProbMax", &BlockProbMax, nullptr, nullptr},
    {"Combat", "PerceptionMin", &PerceptionMin, nullptr, nullptr},
    {"Combat", "PerceptionDropRangeUnit", &PerceptionDropRangeUnit, nullptr, nullptr},
    {"Combat", "PerceptionModHear", &PerceptionModHear, nullptr, nullptr},
    {"Combat", "PerceptionModSee", &PerceptionModSee, nullptr, nullptr},
    {"Combat", "SoakLimit", &SoakLimit, nullptr, nullptr},
    {"Combat", "SpeedMinAbsoluteStrike", &SpeedMinAbsoluteStrike, nullptr, nullptr},
    {"Combat", "SpeedMinAbsoluteDodge", &SpeedMinAbsoluteDodge, nullptr, nullptr},
    {"Combat", "SpeedMinAbsoluteDefend", &SpeedMinAbsoluteDefend, nullptr, nullptr},
    {"Building", "DistributeCombatSpiritual", &DistributeCombatSpiritual, nullptr, nullptr},
    {"Building", "DistributeCombatCorporeal", &DistributeCombatCorporeal, nullptr, nullptr},
    {"Building", "DistributeCombatSchool", &DistributeCombatSchool, nullptr, nullptr},
    {"Building", "DistributeMonsterSpiritual", &DistributeMonsterSpiritual, nullptr, nullptr},
    {"Building", "DistributeMonsterCorporeal", &DistributeMonsterCorporeal, nullptr, nullptr},
    {"Building", "DistributeMonsterSphere", &DistributeMonsterSphere, nullptr, nullptr},
    {"Building", "GainCurveAbility", &GainCurveAbility, nullptr, nullptr},
    {"Building", "GainCurveStat", &GainCurveStat, nullptr, nullptr},
    {"Building", "GainCurveAspect", &GainCurveAspect, nullptr, nullptr},
    {"Building", "GainFactorHarvesting", &GainFactorHarvesting, nullptr, nullptr},
    {"Building", "GainFactorShatter", &GainFactorShatter, nullptr, nullptr},
    {"Building", "GainFactorDisable", &GainFactorDisable, nullptr, nullptr},
    {"Building", "GainFactorSpellEnhancement", &GainFactorSpellEnhancement, nullptr, nullptr},
    {"Building", "GainFactorSpellAggressive", &GainFactorSpellAggressive, nullptr, nullptr},
    {"Building", "GainFactorSpellIntelligence", &GainFactorSpellIntelligence, nullptr, nullptr},
    {"Harvesting", "LevelCostResurrection", &LevelCostResurrection, nullptr, nullptr},
    {"Harvesting", "SkillBonusLevel", &SkillBonusLevel, nullptr, nullptr},
    {"Harvesting", "HealthMin", &HealthMin, nullptr, nullptr},
    {"Harvesting", "RangeMin", &RangeMin, nullptr, nullptr},
    {"Harvesting", "RangePerSkillLevel", &RangePerSkillLevel, nullptr, nullptr},
    {"Harvesting", "TrapSizeFactor", &TrapSizeFactor, nullptr, nullptr},
    {"Harvesting", "PurityHealingFactor", &PurityHealingFactor, nullptr, nullptr},
    {"Harvesting", "AlignmentPenalty", &AlignmentPenalty, nullptr, nullptr},
    {"Magic", "SpellRangeFactor", &SpellRangeFactor, nullptr, nullptr},
    {"Magic", "ItemFocusAmplifier", &ItemFocusAmplifier, nullptr, nullptr},
    {"Magic", "ItemPowerAmplifier", &ItemPowerAmplifier, nullptr, nullptr},
    {"Magic", "ItemRangeAmplifier", &ItemRangeAmplifier, nullptr, nullptr},
    {"Magic", "ConsistencyMin", &ConsistencyMin, nullptr, nullptr},
    {"Magic", "ConsistencyMax", &ConsistencyMax, nullptr, nullptr},
    {"Magic", "AlignmentBonus", &AlignmentBonus, nullptr, nullptr},
    {"Magic", "DefaultMagicDuration", &DefaultMagicDuration, nullptr, nullptr},
    {"Magic", "NaturalResistanceFactor", &NaturalResistanceFactor, nullptr, nullptr},
    {"Character", "AspectAffinity", &AspectAffinity, nullptr, nullptr},
    {"Character", "HealthGrow", &HealthGrow, nullptr, nullptr},
    {"Character", "StaminaFillNormal", &StaminaFillNormal, nullptr, nullptr},
    {"Character", "StaminaFillDefend", &StaminaFillDefend, nullptr, nullptr},
    {"Character", "StaminaFillRecover", &StaminaFillRecover, nullptr, nullptr},
    {"Character", "StaminaFillMove", &StaminaFillMove, nullptr, nullptr},
    {"Character", "StaminaLimitFill", &StaminaLimitFill, nullptr, nullptr},
    {"Character", "StaminaLimitFillLow", &StaminaLimitFillLow, nullptr, nullptr},
    {"Character", "Acrobatics1SpeedMove", &Acrobatics1SpeedMove, nullptr, nullptr},
    {"Character", "Acrobatics2Fluidity", &Acrobatics2Fluidity, nullptr, nullptr},
    {"Character", "Acrobatics3SpeedStrike", &Acrobatics3SpeedStrike, nullptr, nullptr},
    {"Character", "Ranger1StaminaGrow", &Ranger1StaminaGrow, nullptr, nullptr},
    {"Character", "Ranger2Recovery", &Ranger2Recovery, nullptr, nullptr},
    {"Character", "Ranger3StaminaLimitGrow", &Ranger3StaminaLimitGrow, nullptr, nullptr},
    {"Character", "Defense1Dodge", &Defense1Dodge, nullptr, nullptr},
    {"Character", "Defense2ACSide", &Defense2ACSide, nullptr, nullptr},
    {"Character", "Defense3ACFront", &Defense3ACFront, nullptr, nullptr},
    {"Character", "StaminaLimitCostTurn", &StaminaLimitCostTurn, nullptr, nullptr},
    {"Character", "ShatterBonusDamage", &ShatterBonusDamage, nullptr, nullptr},
    {"Character", "ShatterLevelProgression", &ShatterLevelProgression, nullptr, nullptr},
    {"Character", "ShatterDifficulty", &ShatterDifficulty, nullptr, nullptr},
    {"Character", "DisableBonusAgilityIntelligence", &DisableBonusAgilityIntelligence, nullptr,
     nullptr},
    {"Character", "DisableLevelProgression", &DisableLevelProgression, nullptr, nullptr},
    {"Character", "DisableDifficulty", &DisableDifficulty, nullptr, nullptr},
    {"Character", "MaxSpeedMoveNatural", &MaxSpeedMoveNatural, nullptr, nullptr},
    {"Character", "MaxSpeedMoveSkill", &MaxSpeedMoveSkill, nullptr, nullptr},
    {"Character", "MaxSpeedMove", &MaxSpeedMove, nullptr, nullptr},
    {"Character", "ClipBurglary", nullptr, &ClipBurglary, nullptr},
    {"Character", "RewardLuckFactor", &RewardLuckFactor, nullptr, nullptr},
    {"Character", "MayDropItems", nullptr, nullptr, &MayDropItems},
    {"Chargen", "RankResistance", &RankResistance, nullptr, nullptr},
    {"Chargen", "RankSphere", &RankSphere, nullptr, nullptr},
    {"Chargen", "RankAspect", &RankAspect, nullptr, nullptr},
    {"Chargen", "BonusResistance", &BonusResistance, nullptr, nullptr},
    {"Chargen", "BonusSphere", &BonusSphere, nullptr, nullptr},
    {"Chargen", "BonusAspect", &BonusAspect, nullptr, nullptr},
    {"Chargen", "MaxUnique", &MaxUnique, nullptr, nullptr},
    {"Chargen", "MaxBoss", &MaxBoss, nullptr, nullptr},
    {"Chargen", "MaxLeader", &MaxLeader, nullptr, nullptr},
    {"Chargen", "ProficiencyUnit", &ProficiencyUnit, nullptr, nullptr},
    {"Chargen", "LevelDownAspect", &LevelDownAspect, nullptr, nullptr},
    {"Chargen", "LevelDownSphere", &LevelDownSphere, nullptr, nullptr},
    {"Chargen", "LevelDownAspectMin", &LevelDownAspectMin, nullptr, nullptr},
    {"Chargen", "LevelDownSphereMin", &LevelDownSphereMin, nullptr, nullptr},
    {"Chargen", "ItemLevelFactorQuality", &ItemLevelFactorQuality, nullptr, nullptr},
    {"Chargen", "ItemLevelFactorLevel", &ItemLevelFactorLevel, nullptr, nullptr},
    {"Attributes", "FluidityAgility", &FluidityAgility, nullptr, nullptr},
    {"Attributes", "RecoveryHealth", &RecoveryHealth, nullptr, nullptr},
    {"Attributes", "RecoveryConcentration", &RecoveryConcentration, nullptr, nullptr},
    {"Attributes", "ResistanceStrength", &ResistanceStrength, nullptr, nullptr},
    {"Attributes", "ResistanceWillpower", &ResistanceWillpower, nullptr, nullptr},
    {"Attributes", "StaminaGrowHealth", &StaminaGrowHealth, nullptr, nullptr},
    {"Attributes", "StaminaGrowStrength", &StaminaGrowStrength, nullptr, nullptr},
    {"Attributes", "StaminaLimitGrowHealth", &StaminaLimitGrowHealth, nullptr, nullptr},
    {"Attributes", "StaminaLimitGrowStrength", &StaminaLimitGrowStrength, nullptr, nullptr},
    {"Attributes", "SpeedMoveAgility", &SpeedMoveAgility, nullptr, nullptr},
    {"Attributes", "SpeedCastIntelligence", &SpeedCastIntelligence, nullptr, nullptr},
    {"Attributes", "SpeedCastConcentration", &SpeedCastConcentration, nullptr, nullptr},
    {"Attributes", "PersistenceWillpower", &PersistenceWillpower, nullptr, nullptr},
    {"Attributes", "PersistenceHealth", &PersistenceHealth, nullptr, nullptr},
};
const int32_t kRulesConstantRowCount =
    static_cast<int32_t>(sizeof kRulesConstantRows / sizeof kRulesConstantRows[0]);
