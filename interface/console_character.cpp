// DbInterface: the console's inventory page (mode 1: inventory and
// equipment) and sheet page (mode 2: the character sheet and the abilities),
// read from the player character and its statistics.

#include <climits>
#include <cmath>
#include <initializer_list>

#include "database/db_character.h"
#include "database/db_item.h"
#include "interface/console_print.h"
#include "interface/db_interface.h"
#include "rules/combat_rolls.h"

using console::Column;
using console::NextRow;
using console::Print;
using console::PrintNameHot;

namespace {

// A label and its value in one colour; the value as 3.0 ("%3.0f").
struct LabelledValue {
    const char* label;
    float value;
    int32_t colour;
};

void PrintValues(TextWindow& window, std::initializer_list<LabelledValue> values) {
    for (const LabelledValue& entry : values) {
        Print(window, entry.label, entry.colour);
        window.templateCell.attribute = entry.colour;
        window.PrintFloat(entry.value, 3, 0);
    }
}

// A label and a number truncated toward zero, in the default colour.
void PrintTruncated(TextWindow& window, const char* label, float value) {
    window.Print(label, 0);
    // Saturated at the int32 range, 0 for a NaN (a converted NaN or an
    // out-of-range value would be undefined).
    const double v = std::trunc(static_cast<double>(value));
    // Stays 0 for a NaN: both comparisons with a limit are false for it, and so is v == v.
    int32_t n = 0;
    if (v >= static_cast<double>(INT32_MAX)) {
        n = INT32_MAX;
    } else if (v <= static_cast<double>(INT32_MIN)) {
        n = INT32_MIN;
    } else if (v == v) {
        // v lies strictly between the limits here, so the cast is defined: 87.5 was cut to 87,
        // -0.5 to 0.
        n = static_cast<int32_t>(v);
    }
    window.PrintInt(n, 0);
}

// One row of the equipment window. The item is a pointer to a DbCharacter member, so one loop can
// read each slot with player->*slot.item; the word is interned and sent with the "puppet" click on
// the label.
struct EquipmentSlot {
    DbObject* DbCharacter::*item;
    const char* label;
    const char* word;
    int32_t colour;
};

// The order here is the order on screen. Each row takes three lines of the window, so another slot
// would move the AC line below down by three.
const EquipmentSlot kSlots[] = {
    {&DbCharacter::Weapon, "Weapon:", "weapon", 2}, {&DbCharacter::Shield, "Shield:", "shield", 2},
    {&DbCharacter::Armour, "Armour:", "armour", 3}, {&DbCharacter::Helmet, "Helmet:", "helmet", 3},
    {&DbCharacter::Gloves, "Gloves:", "gloves", 3}, {&DbCharacter::Boots, "Boots:", "boots", 3},
};

// The second row of an equipment slot: a weapon's balance and damages, or a
// piece of clothing's armour class.
void PrintSlotValues(TextWindow& window, DbObject* item, bool weaponSlot) {
    // The kind is asked through this pointer before either cast. A record whose kind does not fit
    // its slot prints no values: a weapon held in the Shield slot, say, leaves the second row
    // empty.
    const ObjectPtr record(item);
    if (weaponSlot && record.IsKind(AtomOf<"weapon">())) {
        const DbWeapon& weapon = *static_cast<DbWeapon*>(item);
        const int32_t colour = window.defaultAttribute;
        PrintValues(window, {{"BA: ", weapon.Balance, colour},
                             {"  BL: ", weapon.DamageBashing, colour},
                             {"  PI: ", weapon.DamagePiercing, colour}});
    } else if (!weaponSlot && record.IsKind(AtomOf<"clothing">())) {
        const DbClothing& clothing = *static_cast<DbClothing*>(item);
        const int32_t colour = window.defaultAttribute;
        PrintValues(window,
                    {{"AC: ", clothing.ACBashing, colour}, {"/", clothing.ACPiercing, colour}});
    }
}

struct AbilitySection {
    const char* heading;
    int32_t colour;
    AtomArray DbCharacter::*list;
};

const AbilitySection kSections[] = {
    {"Combat schools:", 2, &DbCharacter::Strikes},
    {"Passive skills:", 2, &DbCharacter::Skills},
    {"Adventure skills:", 2, &DbCharacter::QuestSkills},
    {"Aggressive spells:", 3, &DbCharacter::AggressiveSchools},
    {"Enhancement spells:", 3, &DbCharacter::SpellSchools},
};

}  // namespace

// Both windows are cleared before the player is looked up, so without a player the page is empty
// instead of keeping the last one's items.
void DbInterface::BuildInventoryPage() {
    TextWindow& inventory = windows_[kWinInventory];
    TextWindow& equipment = windows_[kWinEquipment];
    inventory.Clear();
    equipment.Clear();
    DbCharacter* player = Character();
    if (!player) return;

    for (DbObject* item : player->Inventory) {
        // The name and the description that follow share this hot record, so a click on either
        // gives "focus" with the item.
        inventory.SetHotRecord(AtomOf<"focus">(), item);
        inventory.PrintRecordName(item, 30);
        // A null entry still gets its row, but it has no description to ask for.
        if (item) {
            inventory.templateCell.attribute = 2;
            inventory.PrintKey(item->GetDescriptionKey(0), 0);
        }
        // Ends the hot stretch, so that the next text, down to the gold line after the last item,
        // does not act as this item.
        inventory.SetHot(Atom(), Atom(), 0);
        inventory.templateCell.attribute = inventory.defaultAttribute;
        NextRow(inventory);
    }
    NextRow(inventory);
    Print(inventory, "Gold: ", 10);
    inventory.templateCell.attribute = 10;
    inventory.PrintInt(player->InventoryCash, 0);

    for (const EquipmentSlot& slot : kSlots) {
        NextRow(equipment, 2);
        Column(equipment, 3);
        console::PrintHot(equipment, slot.label, slot.colour, "puppet",
                          AtomTable::Intern(slot.word), 0);
        Column(equipment, 20);
        DbObject* item = player->*slot.item;
        equipment.PrintRecordName(item, 0);
        NextRow(equipment);
        Column(equipment, 20);
        // The weapon slot is told by its member pointer, not by its place in the table, so the
        // rows may be reordered.
        PrintSlotValues(equipment, item, slot.item == &DbCharacter::Weapon);
    }
    // The slots end on row 18 (six times 2 + 1, counted from 0), so this line stands on row 24.
    // Bashing 3 to 7 and piercing 2 to 5 read "3-7 / 2-5".
    NextRow(equipment, 6);
    Print(equipment, "   AC: ", 3);
    equipment.PrintFloat(player->ACBashingMin, 0, 0);
    equipment.Print("-", 0);
    equipment.PrintFloat(player->ACBashingMax, 0, 0);
    equipment.Print(" / ", 0);
    equipment.PrintFloat(player->ACPiercingMin, 0, 0);
    equipment.Print("-", 0);
    equipment.PrintFloat(player->ACPiercingMax, 0, 0);
}

// Rows are reached by relative steps only, so a NextRow added or removed shifts all that follows;
// the row numbers at the right have to be kept in step.
void DbInterface::BuildSheetPage() {
    TextWindow& sheet = windows_[kWinSheet];
    TextWindow& abilities = windows_[kWinAbilities];
    sheet.Clear();
    abilities.Clear();
    DbCharacter* player = Character();
    if (!player) return;
    DbCharacter& c = *player;

    NextRow(sheet);
    sheet.PrintKey(c.Sex, 0);
    sheet.Print(" ", 0);
    sheet.PrintKey(c.Race, 0);
    sheet.Print(", ", 0);
    sheet.PrintKey(c.Title, 0);
    sheet.Print(" ", 0);
    sheet.PrintRecordName(&c, 0);
    sheet.Print(" (", 0);
    sheet.PrintKey(c.WeaponOfChoice, 0);
    sheet.Print(")", 0);

    NextRow(sheet, 2);  // row 3
    // The colour goes with the column in these three rows: 8 for Terran, 9 for Lunar, 10 for
    // Solar.
    PrintValues(sheet, {{"TE: ", c.SphereTerran, 8},
                        {"   LU: ", c.SphereLunar, 9},
                        {"   SO: ", c.SphereSolar, 10}});
    NextRow(sheet);
    PrintValues(sheet, {{"RT: ", c.ResistTerran, 8},
                        {"   RL: ", c.ResistLunar, 9},
                        {"   RS: ", c.ResistSolar, 10}});
    NextRow(sheet);
    PrintValues(
        sheet,
        {{"FT: ", c.FocusTerran, 8}, {"   FL: ", c.FocusLunar, 9}, {"   FS: ", c.FocusSolar, 10}});
    NextRow(sheet, 2);  // row 7
    PrintValues(sheet, {{"ST: ", c.Strength, 8},
                        {"   AG: ", c.Agility, 9},
                        {"   HE: ", c.HealthMax, 10},
                        {"   CP: ", c.AspectCorporeal, 11}});
    NextRow(sheet);
    PrintValues(sheet, {{"WP: ", c.Willpower, 8},
                        {"   IN: ", c.Intelligence, 9},
                        {"   CO: ", c.ConcentrationMax, 10},
                        {"   SP: ", c.AspectSpiritual, 12}});
    NextRow(sheet, 2);  // row 10
    const int32_t plain = sheet.defaultAttribute;
    PrintValues(sheet, {{"PE: ", c.Perception, plain},
                        {"   FL: ", c.Fluidity, plain},
                        {"   RE: ", c.Recovery, plain},
                        {"   DL: ", c.Level, plain}});
    NextRow(sheet, 2);  // row 12
    sheet.Print("Alignment: ", 0);
    sheet.PrintFloat(c.Alignment, 0, 0);

    const float speed = GetWeaponSpeed(c, 0.0f);
    // The base speed found above is an input of the strike; the outcome carries its own Speed,
    // printed beside it as the hit speed.
    const HitOutcome strike = GetStrikeDamage(c, speed);
    // Fractions are scaled by 100 before printing, damages are not: an Attack of 0.875 becomes
    // 87.5 and shows as 87.
    const struct {
        const char* label;
        float value;
    } rows[] = {
        {"Base speed: ", speed * 100.0f},        {"Hit speed: ", strike.Speed * 100.0f},
        {"BA damage: ", strike.Bashing},         {"PI damage: ", strike.Piercing},
        {"Hit prob:  ", strike.Attack * 100.0f}, {"Dodge:  ", GetDodgeValue(c) * 100.0f},
    };
    for (const auto& row : rows) {  // rows 13 to 18
        NextRow(sheet);
        PrintTruncated(sheet, row.label, row.value);
    }
    NextRow(sheet, 3);  // row 21
    sheet.Print("STATE: ", 0);
    sheet.PrintKey(c.State, 0);

    NextRow(abilities);
    for (const AbilitySection& section : kSections) {
        // A section takes its heading, one row an ability and a blank row: two abilities make four
        // rows. An empty list still shows its heading.
        Print(abilities, section.heading, section.colour);
        NextRow(abilities);
        for (Atom ability : c.*section.list) {
            abilities.PrintKey(ability, 0);
            NextRow(abilities);
        }
        NextRow(abilities);
    }
}
