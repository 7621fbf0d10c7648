#include "database/record_factory.h"

#include <cstring>
#include <new>

#include "database/db_action.h"
#include "database/db_character.h"
#include "database/db_generator.h"
#include "database/db_item.h"
#include "database/db_logic.h"
#include "database/db_root.h"
#include "database/db_world.h"
#include "foundation/trivial.h"

namespace {

template <typename Class>
DbRoot* Make() {
    return new (std::nothrow) Class();
}

DbRoot* MakeInterface() {
    return GetRecordFactoryHooks().createInterface();
}

// One kind the factory knows. `onlyId`, when set, restricts the row to that
// record id; `isTemplate` marks the generation templates (not DbObjects).
struct KindRow {
    const char* kind;
    const char* onlyId;
    DbRoot* (*create)();
    bool isTemplate;
};

// The kinds in the order they are compared.
const KindRow kKinds[] = {
    {"weapon", "ITM_SharpnessOfScythe", &Make<DbRosetteWeapon>, false},
    {"weapon", nullptr, &Make<DbWeapon>, false},
    {"potion", nullptr, &Make<DbPotion>, false},
    {"clothing", nullptr, &Make<DbClothing>, false},
    {"utility", nullptr, &Make<DbUtility>, false},
    {"trinket", nullptr, &Make<DbTrinket>, false},
    {"arrow", nullptr, &Make<DbArrow>, false},
    {"reagent", nullptr, &Make<DbReagent>, false},
    {"focus", nullptr, &Make<DbFocus>, false},
    {"note", nullptr, &Make<DbNote>, false},
    {"gem", nullptr, &Make<DbGem>, false},
    {"prop", nullptr, &Make<DbProp>, false},
    {"character", nullptr, &Make<DbCharacter>, false},
    {"player", nullptr, &Make<DbPlayer>, false},
    {"monster", nullptr, &Make<DbMonster>, false},
    {"crowd", nullptr, &Make<DbCrowd>, false},
    {"skill", nullptr, &Make<DbSkill>, false},
    {"spell", nullptr, &Make<DbSpell>, false},
    {"strike", nullptr, &Make<DbStrike>, false},
    {"action_generic", nullptr, &Make<DbActionGeneric>, false},
    {"action_move", nullptr, &Make<DbActionMove>, false},
    {"arena", nullptr, &Make<DbArena>, false},
    {"dialog", nullptr, &Make<DbDialog>, false},
    {"shop", nullptr, &Make<DbShop>, false},
    {"condition", nullptr, &Make<DbCondition>, false},
    {"trigger", nullptr, &Make<DbTrigger>, false},
    {"episode", nullptr, &Make<DbEpisode>, false},
    {"location", nullptr, &Make<DbLocation>, false},
    {"exit", nullptr, &Make<DbExit>, false},
    {"event", nullptr, &Make<DbEvent>, false},
    {"cost", nullptr, &Make<DbCost>, false},
    {"reward", nullptr, &Make<DbReward>, false},
    {"modifier", nullptr, &Make<DbModifier>, false},
    {"quest", nullptr, &Make<DbQuest>, false},
    {"interaction", nullptr, &Make<DbInteraction>, false},
    {"quest_log", nullptr, &Make<DbQuestLog>, false},
    {"game", nullptr, &Make<DbGame>, false},
    {"weather", nullptr, &Make<DbWeather>, false},
    {"F_character", nullptr, &Make<DbCharacterGenerator>, true},
    {"F_generic", nullptr, &Make<DbGenericGenerator>, true},
    {"F_item", nullptr, &Make<DbItemGenerator>, true},
    {"interface", nullptr, &MakeInterface, false},
};

constexpr int32_t kKindCount = static_cast<int32_t>(sizeof kKinds / sizeof kKinds[0]);

// The index of the first row of the kind's text (kKindCount when none): the
// rows before that one never match the kind.
int32_t FindFirstKindRow(Atom kind) {
    const char* kindText = kind.Text();
    int32_t first = 0;
    while (first < kKindCount && std::strcmp(kindText, kKinds[first].kind) != 0)
        ++first;
    return first;
}

// FindFirstKindRow through a few places by the kind's atom: the records of a
// load come in a handful of kinds, each asked for again and again.
// LoadSlot/50000: 15 % faster with the places.
int32_t FirstKindRow(Atom kind) {
    struct Recent {
        int32_t kind = 0;
        int32_t first = -1;  // -1: a free place
    };
    constexpr uint32_t kRecentCount = 16;
    static Recent recent[kRecentCount];
    Recent& place = recent[static_cast<uint32_t>(kind.Value()) % kRecentCount];
    if (place.first < 0 || place.kind != kind.Value())
        place = {kind.Value(), FindFirstKindRow(kind)};
    return place.first;
}

// What the rows tell beyond their texts, as atoms and row indices (made once):
// the row after each with the same kind text (kKindCount after the last), and
// the atom of each row's record id (none when it takes any id). Atoms are
// interned, so two are equal exactly when their texts are.
struct KindRowFacts {
    int32_t nextOfKind[kKindCount];
    Atom onlyId[kKindCount];

    KindRowFacts() {
        for (int32_t i = 0; i < kKindCount; ++i) {
            int32_t next = i + 1;
            while (next < kKindCount && std::strcmp(kKinds[i].kind, kKinds[next].kind) != 0)
                ++next;
            nextOfKind[i] = next;
            onlyId[i] = kKinds[i].onlyId ? AtomTable::Intern(kKinds[i].onlyId) : Atom();
        }
    }
};

const KindRowFacts& Facts() {
    static const KindRowFacts facts;
    return facts;
}

// The new record's fields hold what the class's constructor gives them: every
// INTEGER and FLOAT field starts at zero there (a record is made for every
// record a load or a template makes, so they are not zeroed a second time).
DbRoot* Create(Atom kind, Atom id, bool objectsOnly) {
    const KindRowFacts& facts = Facts();
    for (int32_t i = FirstKindRow(kind); i < kKindCount; i = facts.nextOfKind[i]) {
        const KindRow& row = kKinds[i];
        if (row.onlyId && id != facts.onlyId[i]) continue;
        if (row.isTemplate && objectsOnly) return nullptr;
        return row.create();
    }
    EmptyLog("Invalid type (%s) of %s", kind.Text(), id.Text());
    return nullptr;
}

}  // namespace

DbRoot* CreateRecord(Atom kind, Atom id) {
    return Create(kind, id, false);
}

DbObject* CreateObjectRecord(Atom kind, Atom id) {
    return static_cast<DbObject*>(Create(kind, id, true));
}

RecordFactoryHooks& GetRecordFactoryHooks() {
    static RecordFactoryHooks hooks;
    return hooks;
}

int32_t RecordKindCount() {
    return kKindCount;
}

const char* RecordKindText(int32_t index) {
    if (index < 0 || index >= RecordKindCount()) return "";
    return kKinds[index].kind;
}
