// The demo hero's starting things: the hero record's Inventory, Weapon and
// BeltUt name item templates of the demo's records, so the hero is made
// carrying a rolled blade in its hand and a draught on its belt. A save and a
// load bring back the items' fields, their effect lists (rebuilt from those
// fields) and the hero's slots: the dumps of the records match before and
// after.

#include "shell/game/tests/demo_game.h"

#include <cstdio>
#include <string>

#include "database/db_character.h"
#include "database/db_item.h"
#include "database/db_ops.h"
#include "rules/record_effects.h"

namespace {

// One field's value as text; a reference as id#number.
std::string FieldText(const TypedValue& field) {
    char number[48];
    auto real = [&number](float value) {
        std::snprintf(number, sizeof number, "%.9g", static_cast<double>(value));
        return std::string(number);
    };
    auto record = [](const DbObject* r) {
        return r ? std::string(r->Id().Text()) + "#" + std::to_string(r->Number())
                 : std::string("-");
    };
    std::string text;
    auto add = [&text](const std::string& token) {
        if (!text.empty()) text += ' ';
        text += token;
    };
    switch (field.kind) {
        case kTypeInteger:
            return std::to_string(*field.AsInteger());
        case kTypeFloat:
            return real(*field.AsFloat());
        case kTypeAtom:
            return field.AsAtom()->IsValid() ? field.AsAtom()->Text() : "-";
        case kTypeReference:
            return record(*field.AsReference());
        case kTypeIntegers:
            for (const int32_t value : *field.AsIntegers())
                add(std::to_string(value));
            return text;
        case kTypeFloats:
            for (const float value : *field.AsFloats())
                add(real(value));
            return text;
        case kTypeAtoms:
            for (const Atom value : *field.AsAtoms())
                add(value.IsValid() ? value.Text() : "-");
            return text;
        case kTypeReferences:
            for (DbObject* value : *field.AsReferences())
                add(record(value));
            return text;
        default:
            return "?";
    }
}

// Every field of the record, one line each, then its effect list.
std::string Dump(DbObject* record) {
    if (!record) return "(none)";
    std::string text = std::string(record->GetKind().Text()) + " " + record->Id().Text() + "\n";
    for (int32_t i = 0; i < record->GetFieldCount(); ++i) {
        const TypedValue field = record->GetField(i);
        text +=
            std::string("  ") + record->GetFieldName(i).Text() + " = " + FieldText(field) + "\n";
    }
    if (MagicEffectArray* effects = FindRecordEffects(record)) {
        for (const MagicEffect& effect : *effects) {
            char line[160];
            std::snprintf(line, sizeof line,
                          "  effect op %d mode %d element %d delivery %d base %.9g\n",
                          effect.operation, effect.mode, effect.element, effect.delivery,
                          static_cast<double>(effect.base));
            text += line;
        }
    }
    return text;
}

class DemoHeroItems : public GameTest {
protected:
    DbItem* Item(const char* id) {
        return static_cast<DbItem*>(DbFindObject(AtomTable::Intern(id), 0));
    }
};

TEST_F(DemoHeroItems, TheHeroKeepsItsGeneratedBladeAndDraughtThroughASaveAndALoad) {
    StartRunning();
    DbPlayer* hero = Player();
    ASSERT_NE(hero, nullptr);
    DbItem* blade = Item("ITM_Wayfarer_Blade");
    DbItem* draught = Item("ITM_Mossdraught");
    ASSERT_NE(blade, nullptr);
    ASSERT_NE(draught, nullptr);
    EXPECT_EQ(blade->GetKind().Text(), std::string("weapon"));
    EXPECT_EQ(draught->GetKind().Text(), std::string("potion"));

    // Rolled from the templates' ranges, and held by the hero.
    EXPECT_GE(blade->EffectPower_0, 8.0f);
    EXPECT_LE(blade->EffectPower_0, 12.0f);
    EXPECT_GE(draught->EffectPower_0, 20.0f);
    EXPECT_LE(draught->EffectPower_0, 30.0f);
    EXPECT_EQ(blade->Location, hero);
    EXPECT_EQ(draught->Location, hero);
    EXPECT_GE(hero->Inventory.IndexOf(blade), 0);
    EXPECT_GE(hero->Inventory.IndexOf(draught), 0);
    EXPECT_EQ(hero->Weapon, blade);
    EXPECT_GE(hero->BeltUt.IndexOf(draught), 0);

    // Each item's one macro gives one effect.
    ASSERT_NE(FindRecordEffects(blade), nullptr);
    ASSERT_NE(FindRecordEffects(draught), nullptr);
    ASSERT_EQ(FindRecordEffects(blade)->Count(), 1);
    ASSERT_EQ(FindRecordEffects(draught)->Count(), 1);
    EXPECT_EQ((*FindRecordEffects(blade))[0].operation, kEffectDamage);
    EXPECT_EQ((*FindRecordEffects(blade))[0].element, kElementFire);
    EXPECT_EQ((*FindRecordEffects(draught))[0].operation, kEffectModulate);
    EXPECT_EQ((*FindRecordEffects(draught))[0].base, draught->EffectPower_0);

    const std::string heroBefore = Dump(hero);
    const std::string bladeBefore = Dump(blade);
    const std::string draughtBefore = Dump(draught);

    ASSERT_NO_FATAL_FAILURE(SaveAndLoad("hero_items"));

    EXPECT_EQ(Dump(Player()), heroBefore);
    EXPECT_EQ(Dump(Item("ITM_Wayfarer_Blade")), bladeBefore);
    EXPECT_EQ(Dump(Item("ITM_Mossdraught")), draughtBefore);
}

}  // namespace
