/*
 * Keeps a character's parallel ability lists and sorts their names into the run-time lists.
 * Learning appends names with a starting proficiency and ends in a rebuild, which looks up each
 * name's record and files it by kind. Improving changes numbers alone, so it needs no rebuild.
 * Queries read the parallel lists, not the sorted ones. Entry i of one list belongs to entry i of
 * the other, so both must grow together.
 */
#include "characters/character_abilities.h"

#include <optional>
#include <unordered_set>
#include <vector>

#include "characters/combat_brain.h"
#include "database/db_character.h"
#include "database/db_ops.h"
#include "database/record_body.h"
#include "foundation/float_to_int.h"
#include "rules/character_stats.h"

namespace {

// The ability's record (instance 0, made from its definition when absent).
DbObject* AbilityRecord(Atom name) {
    return DbFindOrCreate(ObjectHandle(name, 0));
}

// A field that holds no atom reads as an empty Atom, so in LearnAbility spells without a School
// count as sharing one.
Atom AtomField(DbObject* record, Atom field) {
    const Atom* value = GetProperty(record, field).AsAtom();
    return value ? *value : Atom();
}

// AbilityProfs as long as AbilityNames at least, new entries 0.0.
void ExtendProficiencies(DbCharacter& character) {
    const int names = character.AbilityNames.Count();
    const int profs = character.AbilityProfs.Count();
    if (profs >= names) return;
    // An array block may be shared with another record, such as the definition; without a block of
    // its own, the writes below would change that record too.
    character.AbilityProfs.MakeUnique();
    character.AbilityProfs.Resize(names);
    // Starts at the old length, so existing values survive: with 5 names and 3 proficiencies only
    // entries 3 and 4 become 0.0.
    for (int i = profs; i < names; ++i)
        character.AbilityProfs[i] = 0.0f;
}

// Appends a new ability with proficiency 1.0 unless it is known already.
void AddAbility(DbCharacter& character, Atom name) {
    if (character.AbilityNames.IndexOf(name) >= 0) return;
    // Gaps are filled before the append. With 3 names and 1 proficiency, entries 1 and 2 become
    // 0.0 here, leaving entry 3 as the only one still to be set below.
    ExtendProficiencies(character);
    character.AbilityNames.MakeUnique();
    character.AbilityProfs.MakeUnique();
    const int at = character.AbilityNames.Count();
    *character.AbilityNames.AppendOne() = name;
    // A proficiency list longer than the names pairs its next entry with the
    // new name, which takes 1.0 there.
    if (character.AbilityProfs.Count() <= at) character.AbilityProfs.Resize(at + 1);
    character.AbilityProfs[at] = 1.0f;
}

AtomArray ToArray(const std::vector<Atom>& atoms) {
    AtomArray array;
    if (atoms.empty()) return array;
    array.ResetSize(static_cast<int>(atoms.size()));
    array.CopyIn(atoms.data(), static_cast<int>(atoms.size()));
    return array;
}

// The list := the atoms; a null list that stays empty is left as it is.
void Store(AtomArray& list, const std::vector<Atom>& atoms) {
    if (atoms.empty() && list.IsNull()) return;
    // Replaces the handle instead of writing into the old block, so a record sharing that block
    // keeps its contents.
    list = ToArray(atoms);
}

}  // namespace

void CharacterAbilities::LearnAbility(DbCharacter& character, Atom name) {
    DbObject* ability = AbilityRecord(name);
    if (!ObjectPtr(ability).IsFamily(AtomOf<"action">())) return;
    if (ObjectPtr(ability).IsKind(AtomOf<"spell">())) {
        const Atom schoolField = AtomOf<"School">();
        const Atom school = AtomField(ability, schoolField);
        const RecordArray spells = DbObjectsOfKind(AtomOf<"spell">(), false);
        for (DbObject* spell : spells) {
            // The named spell gets no call of its own; it is learned as one entry of this list.
            if (spell && AtomField(spell, schoolField) == school)
                AddAbility(character, spell->Id());
        }
    } else {
        AddAbility(character, name);
    }
    RebuildAbilityLists(character);
}

void CharacterAbilities::ImproveAbility(DbCharacter& character, Atom name, float amount) {
    const int at = character.AbilityNames.IndexOf(name);
    // A known name may still lack a proficiency entry when the list is short; it gains nothing
    // until ExtendProficiencies has run.
    if (at < 0 || at >= character.AbilityProfs.Count()) return;
    character.AbilityProfs.MakeUnique();
    // Taken after MakeUnique, because a reference into the earlier block could point at shared
    // data.
    float& proficiency = character.AbilityProfs[at];
    proficiency += AbilityGainCurve(proficiency, amount);
}

void CharacterAbilities::ImproveStat(DbCharacter& character, Atom name, float amount) {
    // The pointer leads to the character's own field, so the gain is written in place; no limit is
    // applied here beyond what the curve gives.
    float* value = GetProperty(&character, name).AsFloat();
    if (!value) return;
    const bool aspect = name == AtomOf<"AspectCorporeal">() || name == AtomOf<"AspectSpiritual">();
    *value += aspect ? AspectGainCurve(*value, amount) : StatGainCurve(*value, amount);
}

void CharacterAbilities::RebuildAbilityLists(DbCharacter& character) {
    ExtendProficiencies(character);
    // The brain loads its fighting schools again at its next need.
    GetCombatBrain(character).schoolKey = Atom();

    // Each list is collected first and stored at once. Most characters know
    // no ability of these kinds: the lists are made at the first one.
    struct Lists {
        std::vector<Atom> skills;
        std::vector<Atom> strikes;
        std::vector<Atom> questSkills;
        std::vector<Atom> spells;
        std::vector<Atom> spellSchools;
        std::vector<Atom> aggressiveSchools;
        // The sets drop repeats while the vectors keep first-seen order. They are separate, so a
        // school with both aggressive and other spells appears in both school lists.
        std::unordered_set<int32_t> seenSpellSchools;
        std::unordered_set<int32_t> seenAggressiveSchools;
    };
    std::optional<Lists> lists;
    const AtomArray names = character.AbilityNames;
    for (Atom name : names) {
        DbObject* ability = AbilityRecord(name);
        // The kind once: most abilities are none of these.
        const Atom kind = ObjectPtr(ability).Kind();
        // A name whose record is none of the three kinds below is filed nowhere, but stays in
        // AbilityNames with its proficiency.
        if (kind == AtomOf<"strike">()) {
            if (!lists) lists.emplace();
            lists->strikes.push_back(name);
        } else if (kind == AtomOf<"skill">()) {
            if (!lists) lists.emplace();
            const bool quest = AtomField(ability, AtomOf<"Class">()).IsText("quest");
            (quest ? lists->questSkills : lists->skills).push_back(name);
        } else if (kind == AtomOf<"spell">()) {
            if (!lists) lists.emplace();
            lists->spells.push_back(name);
            const Atom school = AtomField(ability, AtomOf<"School">());
            if (GetIntProperty(ability, AtomOf<"IsAggressive">()) != 0) {
                if (lists->seenAggressiveSchools.insert(school.Value()).second) {
                    lists->aggressiveSchools.push_back(school);
                }
            } else if (lists->seenSpellSchools.insert(school.Value()).second) {
                lists->spellSchools.push_back(school);
            }
        }
    }
    if (!lists) {
        for (AtomArray* list :
             {&character.Skills, &character.Strikes, &character.QuestSkills, &character.Spells,
              &character.SpellSchools, &character.AggressiveSchools}) {
            if (!list->IsNull()) *list = AtomArray();
        }
        // Must return here: the stores below read through the optional, which is still empty.
        return;
    }
    // All six are stored, even when empty, so no list keeps names from an earlier build.
    Store(character.Skills, lists->skills);
    Store(character.Strikes, lists->strikes);
    Store(character.QuestSkills, lists->questSkills);
    Store(character.Spells, lists->spells);
    Store(character.SpellSchools, lists->spellSchools);
    Store(character.AggressiveSchools, lists->aggressiveSchools);
}

float CharacterAbilities::GetProficiency(const DbCharacter& character, Atom ability) {
    const int at = character.AbilityNames.IndexOf(ability);
    // A proficiency list saved shorter than the names reads 0.0 beyond its end.
    if (at < 0 || at >= character.AbilityProfs.Count()) return 0.0f;
    return character.AbilityProfs[at];
}

int32_t CharacterAbilities::LevelOf(float proficiency) {
    // Both the conversion and the division drop toward zero, so -50 is still level 1, while -150
    // gives -1 + 1 = 0.
    return FloatToInt(proficiency) / 100 + 1;
}

int32_t CharacterAbilities::GetAbilityLevel(const DbCharacter& character, Atom ability) {
    // Unknown must be told apart by name: GetProficiency returns 0.0 for it too, and LevelOf(0.0)
    // is 1.
    if (character.AbilityNames.IndexOf(ability) < 0) return 0;
    return LevelOf(GetProficiency(character, ability));
}

float CharacterAbilities::GetProficiencyOverLevel(const DbCharacter& character, Atom ability,
                                                  int32_t required) {
    // With proficiency 250 (level 3), required 2 gives 250 - 100 = 150, required 3 gives 50 and
    // required 4 gives 0.0.
    if (GetAbilityLevel(character, ability) < required) return 0.0f;
    // In float, so that no required level overflows.
    return GetProficiency(character, ability) - (static_cast<float>(required) * 100.0f - 100.0f);
}

void CharacterAbilities::GetProficiencyOverLevels(const DbCharacter& character, Atom ability,
                                                  float* out, int32_t count) {
    const int at = character.AbilityNames.IndexOf(ability);
    const float proficiency =
        at >= 0 && at < character.AbilityProfs.Count() ? character.AbilityProfs[at] : 0.0f;
    // Tests the name, not the proficiency, to agree with GetAbilityLevel: a known ability without
    // an entry is level 1.
    const int32_t level = at >= 0 ? LevelOf(proficiency) : 0;
    // The caller's array must have room for count entries; a count of 0 or less writes nothing.
    // Proficiency 250 with count 3 yields 250, 150, 50.
    for (int32_t required = 1; required <= count; ++required) {
        out[required - 1] = level < required
                                ? 0.0f
                                : proficiency - (static_cast<float>(required) * 100.0f - 100.0f);
    }
}
