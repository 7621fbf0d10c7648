// The Craft command: the effect from the default list, the options, the
// source, focus, spot and origin it hands to the dispatcher.

#include "script/script_craft.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/db_character.h"
#include "database/db_item.h"
#include "database/db_world.h"
#include "script/script_host.h"
#include "script/script_model_part.h"
#include "script/tests/craft_command.h"
#include "testing/atoms.h"

namespace {

using test_support::A;

struct FakeEffect {
    float strength = 0.0f;
    float duration = 30.0f;
};

// What the fake services saw.
struct Seen {
    int liveEffects = 0;
    int dispatched = 0;
    // A copy of the request handed on (emptied at the end of each test).
    MagicRequest order;
    FakeEffect effect;
    std::vector<std::string> placements;
};
Seen seen;

DbObject* hostLocationRecord = nullptr;
DbObject* namedRecords[4] = {};
const char* const kNames[4] = {"Hero", "Sword", "Hall", "Foe"};

void InstallFakeServices() {
    CraftServices& services = GetCraftServices();
    services = CraftServices();
    services.parseEffect = [](const AtomArray& words, float strength) -> MagicEffect* {
        if (words.Count() < 5) return nullptr;
        ++seen.liveEffects;
        return reinterpret_cast<MagicEffect*>(new FakeEffect{strength, 30.0f});
    };
    services.setEffectDuration = [](MagicEffect* effect, float seconds) {
        reinterpret_cast<FakeEffect*>(effect)->duration = seconds;
    };
    services.copyEffect = [](const MagicEffect* effect) {
        ++seen.liveEffects;
        return reinterpret_cast<MagicEffect*>(
            new FakeEffect(*reinterpret_cast<const FakeEffect*>(effect)));
    };
    services.destroyEffect = [](MagicEffect* effect) {
        --seen.liveEffects;
        delete reinterpret_cast<FakeEffect*>(effect);
    };
    // Every placement is (1, 1, 1) for a record's own and (index, 0, 0) for
    // a spot; the call is noted.
    services.spotPlacement = [](DbObject* record, Atom group, Atom name, int32_t index,
                                Vec3& position, Vec3& orientation) {
        seen.placements.push_back(std::string(record ? record->Id().Text() : "null") + " " +
                                  group.Text() + " " + name.Text() + " " + std::to_string(index));
        position =
            name.IsValid() ? Vec3(static_cast<float>(index), 0.0f, 0.0f) : Vec3(1.0f, 1.0f, 1.0f);
        orientation = Vec3(0.0f, 90.0f, 0.0f);
        return true;
    };
    services.resolveRecord = [](ScriptHost&, Atom path, bool) -> DbObject* {
        for (int i = 0; i < 4; ++i) {
            if (path.IsText(kNames[i])) return namedRecords[i];
        }
        return nullptr;
    };
    services.hostLocation = [](ScriptHost&) { return hostLocationRecord; };
    services.beginPlacement = [](ScriptHost&, Atom path, DbObject*, Vec3& position, Vec3&) {
        position = Vec3(7.0f, 7.0f, 7.0f);
        seen.placements.push_back(std::string("begin ") + path.Text());
        return true;
    };
    services.dispatch = [](const MagicRequest& order) -> RecordProxy* {
        ++seen.dispatched;
        seen.order = order;
        seen.effect = *reinterpret_cast<FakeEffect*>(order.effect);
        return nullptr;
    };
}

class CraftTest : public ::testing::Test {
protected:
    void SetUp() override {
        seen = Seen();
        InstallFakeServices();
        hero_.SetId(A("Hero"));
        sword_.SetId(A("Sword"));
        hall_.SetId(A("Hall"));
        foe_.SetId(A("Foe"));
        hero_.Location = &hall_;
        sword_.Location = &hero_;
        namedRecords[0] = &hero_;
        namedRecords[1] = &sword_;
        namedRecords[2] = &hall_;
        namedRecords[3] = &foe_;
        hostLocationRecord = &hall_;
    }
    void TearDown() override {
        seen.order = MagicRequest();
        GetCraftServices() = CraftServices();
        EXPECT_EQ(seen.liveEffects, 0);
    }

    // Runs the command on a host standing for `record` with the effect words
    // and the options (numbers as FLOAT values).
    void Craft(DbObject* record, std::vector<const char*> words,
               const std::vector<const char*>& options) {
        ScriptModelPart model;
        model.SetOwner(nullptr, record);
        ScriptHost host(&model, A("Props"), Atom(), "Props", SharedString("crafter"));
        script_test::RunCraft(host, words, options);
    }

    const std::vector<const char*> words_ = {"s", "s", "trap", "damage", "p", "MAGIC"};
    DbCharacter hero_;
    DbWeapon sword_;
    DbLocation hall_;
    DbCharacter foe_;
};

TEST_F(CraftTest, AShortListOrARejectedEffectDoesNothing) {
    Craft(&hero_, {"s", "s", "trap"}, {"VISUAL", "FX"});
    Craft(&hero_, {"s", "s", "trap", "damage"}, {"VISUAL", "FX"});  // the parser refuses
    EXPECT_EQ(seen.dispatched, 0);
    EXPECT_TRUE(seen.placements.empty());
}

TEST_F(CraftTest, OptionsFillTheOrder) {
    Craft(&hero_, words_,
          {"junk", "Craft", "4", "FOR", "12", "VISUAL", "FX", "Position", "1", "2", "3", "FOR",
           "99", "FOCUS", "Foe"});
    ASSERT_EQ(seen.dispatched, 1);
    EXPECT_EQ(seen.effect.strength, 4.0f);
    EXPECT_EQ(seen.effect.duration, 12.0f);  // the first FOR counts
    EXPECT_EQ(seen.order.visual, A("FX"));
    EXPECT_EQ(seen.order.focus, &foe_);
    EXPECT_EQ(seen.order.targetPosition.y, 2.0f);
    // The source character and its location; the origin is its own placement.
    EXPECT_EQ(seen.order.owner, &hero_);
    EXPECT_EQ(seen.order.location, &hall_);
    EXPECT_EQ(seen.order.originPosition.x, 1.0f);
    EXPECT_EQ(seen.placements, std::vector<std::string>{"Hero   0"});

    // "Position" with fewer than three values, and keywords without a value,
    // are ignored; the parser's duration stays.
    Craft(&hero_, words_, {"Position", "1", "2"});
    EXPECT_EQ(seen.order.targetPosition.x, 0.0f);
    Craft(&hero_, words_, {"junk", "FOR"});
    EXPECT_EQ(seen.dispatched, 3);
    EXPECT_EQ(seen.effect.duration, 30.0f);
    EXPECT_EQ(seen.effect.strength, 0.0f);
    EXPECT_EQ(seen.order.targetPosition.x, 0.0f);
    EXPECT_FALSE(seen.order.visual.IsValid());
}

TEST_F(CraftTest, TheSourceDecidesOwnerAndLocation) {
    struct Case {
        DbObject* hostRecord;
        const char* from;
        DbObject* owner;
        DbObject* location;
    } cases[] = {
        // An item stands for the character that carries it.
        {&sword_, nullptr, &hero_, &hall_},
        {nullptr, "Sword", &hero_, &hall_},
        // A location is its own location.
        {&hall_, nullptr, nullptr, &hall_},
        // A path that names nothing falls back to the host's record.
        {&foe_, "Nowhere", &foe_, &hall_},
        // No source at all: the location holding the host's object.
        {nullptr, nullptr, nullptr, &hall_},
    };
    foe_.Location = nullptr;  // the foe stands nowhere: the host's location
    for (const Case& c : cases) {
        std::vector<const char*> options = {"VISUAL", "FX"};
        if (c.from) {
            options.push_back("FROM");
            options.push_back(c.from);
        }
        Craft(c.hostRecord, words_, options);
        EXPECT_EQ(seen.order.owner, c.owner) << (c.from ? c.from : "-");
        EXPECT_EQ(seen.order.location, c.location) << (c.from ? c.from : "-");
    }
    EXPECT_EQ(seen.dispatched, 5);
}

TEST_F(CraftTest, SpotsArePlacedNowWithoutAFocusAndCarriedWithOne) {
    Craft(&hero_, words_, {"Spot", "Gate.2"});
    EXPECT_EQ(seen.placements.front(), "Hall socket Gate 2");
    EXPECT_EQ(seen.order.targetPosition.x, 2.0f);
    EXPECT_EQ(seen.order.targetOrientation.y, 90.0f);
    EXPECT_FALSE(seen.order.spotName.IsValid());
    EXPECT_EQ(seen.order.spotIndex, 0);

    seen.placements.clear();
    Craft(&hero_, words_, {"Spot", "DECOR@Torch.1", "FOCUS", "Foe", "BEGIN", "@socket@tip"});
    EXPECT_EQ(seen.order.spotGroup, A("DECOR"));
    EXPECT_EQ(seen.order.spotName, A("Torch"));
    EXPECT_EQ(seen.order.spotIndex, 1);
    EXPECT_EQ(seen.order.targetPosition.x, 0.0f);
    // The origin comes from "BEGIN".
    EXPECT_EQ(seen.placements, std::vector<std::string>{"begin @socket@tip"});
    EXPECT_EQ(seen.order.originPosition.z, 7.0f);
}

}  // namespace
