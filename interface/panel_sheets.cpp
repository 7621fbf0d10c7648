// The character sheets: the chart of spheres and aspects, the main sheet, and
// the spiritual and corporeal sides. They read the player character as it
// stands and change nothing.

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "characters/character_abilities.h"
#include "database/db_action.h"
#include "database/db_character.h"
#include "database/db_ops.h"
#include "foundation/float_to_int.h"
#include "interface/db_interface.h"
#include "interface/panels.h"
#include "interface/ui_document.h"
#include "rules/combat_rolls.h"

namespace {

// An ability's row: level = trunc(proficiency) / 100 + 1, progress the
// proficiency above the level's start, level index level - 1.
void AppendAbility(PanelRows& rows, const DbCharacter& character, Atom ability) {
    // The level comes first because the progress is measured from its start. A proficiency of 250
    // is level 3 with 50 over, so the row gets progress 50 and level index 2.
    const int32_t level = CharacterAbilities::GetAbilityLevel(character, ability);
    const float over = CharacterAbilities::GetProficiencyOverLevel(character, ability, level);
    AppendAbilityRow(rows, ability, FloatToInt(over), level - 1);
}

// The ability's definition (instance 0, the game's own data, found or made).
DbObject* AbilityDefinition(Atom ability) {
    // Unlike FindClientRecord, this may make a record, so pass it only ids from the game's own
    // data, such as a character's lists, and not client text. Callers test the kind of the result
    // before using it.
    return DbFindOrCreate(ObjectHandle(ability, 0));
}

// The skills of one aspect ("spiritual" or "corporeal").
void AppendAspectSkills(PanelRows& rows, const DbCharacter& character, Atom aspect) {
    for (int i = 0; i < character.Skills.Count(); ++i) {
        const Atom skill = character.Skills[i];
        DbObject* definition = AbilityDefinition(skill);
        // A definition of another kind is skipped, which also guards the cast to DbSkill on the
        // next line.
        if (!ObjectPtr(definition).IsKind(AtomOf<"skill">())) continue;
        // A skill whose aspect differs from the one asked for gets no row, so one with neither
        // aspect shows on neither side's sheet.
        if (static_cast<DbSkill*>(definition)->Aspect != aspect) continue;
        AppendAbility(rows, character, skill);
    }
}

// One statistic row per school of each list: the mean proficiency of the
// known spells of that school, truncated (0 without any). The spells are
// summed by school in one pass.
void AppendSchools(PanelRows& passive, PanelRows& aggressive, const DbCharacter& character) {
    // The running total and count of one school; both start at zero, so the first spell of a
    // school needs no special case.
    struct Sum {
        float total = 0.0f;
        int32_t count = 0;
    };
    std::unordered_map<int32_t, Sum> bySchool;
    for (int i = 0; i < character.Spells.Count(); ++i) {
        DbObject* definition = AbilityDefinition(character.Spells[i]);
        if (!ObjectPtr(definition).IsKind(AtomOf<"spell">())) continue;
        // The index operator makes the entry when a school is first met. The key is the integer
        // value of the school's atom.
        Sum& sum = bySchool[static_cast<DbSpell*>(definition)->School.Value()];
        sum.total += CharacterAbilities::GetProficiency(character, character.Spells[i]);
        ++sum.count;
    }
    auto rows = [&](PanelRows& out, const AtomArray& schools) {
        for (int s = 0; s < schools.Count(); ++s) {
            const auto found = bySchool.find(schools[s].Value());
            // A school without known spells has no entry. It still gets a row, with value 0, and
            // the division by a zero count is avoided.
            const bool any = found != bySchool.end() && found->second.count > 0;
            const float mean =
                any ? found->second.total / static_cast<float>(found->second.count) : 0.0f;
            // Spells at 120 and 181 have the mean 150.5, truncated to 150, which AppendStatRow
            // splits into progress 50 and level 1.
            AppendStatRow(out, schools[s], FloatToInt(mean));
        }
    };
    // The character's two school lists decide which rows appear and in what order. A spell whose
    // school is in neither list is summed but not shown, and a school in both gets a row in each.
    rows(passive, character.SpellSchools);
    rows(aggressive, character.AggressiveSchools);
}

}  // namespace

bool FillChartPanel(DbInterface& self, UiDocument& document, const SharedString&) {
    DbCharacter* c = self.Character();
    // Without a character the document stays as it was passed in, and true still has it sent back.
    // The other sheets do the same.
    if (!c) return true;
    // The alignment feeds three rows: the signed value and its two halves, each clamped to 0 to
    // 100. At -30 they are alignment -30, lawful 0 and chaotic 30.
    const float alignment = c->Alignment;
    const struct {
        const char* name;
        float value;
    } rows[] = {
        {"sphere_S", c->SSolar},
        {"sphere_L", c->SLunar},
        {"sphere_T", c->STerran},
        {"sphereR_S", c->RSolar},
        {"sphereR_L", c->RLunar},
        {"sphereR_T", c->RTerran},
        {"sphereF_S", c->FSolar},
        {"sphereF_L", c->FLunar},
        {"sphereF_T", c->FTerran},
        {"corporeal", c->AspectCorporeal},
        {"spiritual", c->AspectSpiritual},
        {"alignment", alignment},
        {"lawful", std::clamp(alignment, 0.0f, 100.0f)},
        {"chaotic", std::clamp(-alignment, 0.0f, 100.0f)},
    };
    SharedStringArray names;
    FloatArray values;
    for (const auto& row : rows) {
        *names.AppendOne() = SharedString(row.name);
        *values.AppendOne() = row.value;
    }
    // Names and values go under the same key, one as a string list and one as a float list, and
    // belong together by index.
    document.SetStringList(AtomOf<"aspects">(), names);
    document.SetFloatList(AtomOf<"aspects">(), values);
    return true;
}

// Attributes, combat values and quest skills all go into one row list, so their order here is
// their order under "stat".
bool FillSheetPanel(DbInterface& self, UiDocument& document, const SharedString&) {
    DbCharacter* c = self.Character();
    if (!c) return true;
    PanelRows rows;
    AppendMentalRows(rows, *c);
    AppendBodyRows(rows, *c);

    // The weapon speed is worked out first because the strike calculation takes it as input.
    const float speed = GetWeaponSpeed(*c, 0.0f);
    const HitOutcome strike = GetStrikeDamage(*c, speed);
    // Scaling by 100 before truncation keeps two decimals: 1.25 becomes 125, shown as level 1 and
    // progress 25. The other scaled rows work the same way.
    AppendStatRow(rows, AtomOf<"AttackRating">(), FloatToInt(strike.Attack * 100.0f));
    AppendStatRow(rows, AtomOf<"AttackSpeed">(), FloatToInt(strike.Speed * 100.0f));
    AppendStatRow(rows, AtomOf<"DamageBashing">(), FloatToInt(strike.Bashing));
    AppendStatRow(rows, AtomOf<"DamagePiercing">(), FloatToInt(strike.Piercing));
    // The armour value is the sum of minimum and maximum, not their mean: 10 and 20 give 30.
    AppendStatRow(rows, AtomOf<"ACBashing">(), FloatToInt(c->ACBashingMin + c->ACBashingMax));
    AppendStatRow(rows, AtomOf<"ACPiercing">(), FloatToInt(c->ACPiercingMin + c->ACPiercingMax));
    AppendStatRow(rows, AtomOf<"Speed">(), FloatToInt(c->SpeedMove * 100.0f));
    AppendStatRow(rows, AtomOf<"Fluidity">(), FloatToInt(c->Fluidity));
    AppendStatRow(rows, AtomOf<"Dodge">(), FloatToInt(GetDodgeValue(*c) * 100.0f));
    // Quest skills are appended without a check of their definition's kind, unlike the skills and
    // strikes of the side sheets.
    for (int i = 0; i < c->QuestSkills.Count(); ++i)
        AppendAbility(rows, *c, c->QuestSkills[i]);
    SetPanelRows(document, "stat", rows);
    return true;
}

bool FillSpiritualPanel(DbInterface& self, UiDocument& document, const SharedString&) {
    DbCharacter* c = self.Character();
    if (!c) return true;
    // Each list is filled separately and sent under its own base name, so the rows of one do not
    // move the indices of another.
    PanelRows stats, skills, passive, aggressive;
    AppendMentalRows(stats, *c);
    AppendAspectSkills(skills, *c, AtomOf<"spiritual">());
    // Both spell lists are filled by one call, so the spells are walked once. The first goes out
    // as "spellE", the second as "spellA".
    AppendSchools(passive, aggressive, *c);
    SetPanelRows(document, "stat", stats);
    SetPanelRows(document, "skill", skills);
    SetPanelRows(document, "spellE", passive);
    SetPanelRows(document, "spellA", aggressive);
    return true;
}

bool FillCorporealPanel(DbInterface& self, UiDocument& document, const SharedString&) {
    DbCharacter* c = self.Character();
    if (!c) return true;
    PanelRows stats, skills, strikes;
    AppendBodyRows(stats, *c);
    AppendAspectSkills(skills, *c, AtomOf<"corporeal">());
    for (int i = 0; i < c->Strikes.Count(); ++i) {
        // Entries whose definition is not of kind "strike" are left out; the rest keep the
        // character's order.
        if (ObjectPtr(AbilityDefinition(c->Strikes[i])).IsKind(AtomOf<"strike">()))
            AppendAbility(strikes, *c, c->Strikes[i]);
    }
    // The bodily attributes use the same "stat" names as the main and spiritual sheets, so the
    // meaning of a row there depends on which panel was filled.
    SetPanelRows(document, "stat", stats);
    SetPanelRows(document, "skill", skills);
    SetPanelRows(document, "strike", strikes);
    return true;
}
