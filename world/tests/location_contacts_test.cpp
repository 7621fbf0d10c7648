// Footprints in a location: presence, the moved set and the contact pass that
// tells the objects' scripts which contacts began and ended.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/text_document.h"
#include "script/script_host.h"
#include "script/script_model_part.h"
#include "script/script_switches.h"
#include "script/script_table.h"
#include "testing/atoms.h"
#include "world/location_proxy.h"
#include "world/path_footprint.h"
#include "world/shared_proxy.h"
#include "world/world_hooks.h"

namespace {

using test_support::A;

// The notices the objects receive, as "<receiver> <state> <other>".
std::vector<std::string> notices;

// A world object with a script host and one footprint (a cylinder of radius 10
// and height 10 standing at its position). It writes down every contact its
// footprint reports; `onContact` runs after that, as a script handler would.
struct Thing : PlacedProxy {
    Thing(const char* name_, int32_t flags, int32_t kind, int32_t mask)
        : name(name_), footprint(flags, kind, mask) {
        model.SetOwner(this, nullptr);
        footprint.owner = &host;
        footprint.shape.radius = 10.0f;
        footprint.shape.upper = 10.0f;
    }

    void OnContact(Atom state, int32_t, WorldProxy* other) override {
        notices.push_back(name + " " + state.Text() + " " + static_cast<Thing*>(other)->name);
        if (onContact) onContact(state);
    }
    SharedString GetNodeAddress(Atom, Atom, int32_t) override { return SharedString(name.c_str()); }
    // The commands of the host's handlers, as "<word> <sub> <arguments>".
    bool RunCommand(Atom word, Atom subWord, TypedValueArray arguments, int32_t) override {
        std::string line = std::string(word.Text()) + " " + subWord.Text();
        for (const TypedValue& argument : arguments)
            line += std::string(" ") + argument.ToAtom().Text();
        commands.push_back(line);
        return true;
    }

    void MoveTo(float x, float z) {
        footprint.shape.centre = Vec3(x, 0.0f, z);
        position = footprint.shape.centre;
    }

    std::string name;
    ScriptModelPart model;
    ScriptHost host{&model, A("Object"), A(name.c_str()), "Props", SharedString(name.c_str())};
    PathFootprint footprint;
    std::function<void(Atom state)> onContact;
    std::vector<std::string> commands;
};

class LocationContactsTest : public ::testing::Test {
protected:
    void SetUp() override {
        GetWorldHooks() = WorldHooks();
        InstallFootprintServices();
        notices.clear();
        ScriptingOff = 0;
        place_.reset(LocationProxy::Create(nullptr));
    }
    void TearDown() override {
        place_.reset();
        ScriptTableCache::Clear();
        GetWorldHooks() = WorldHooks();
        GetFootprintServices() = FootprintServices();
    }

    WorldProxy* Place() { return place_.get(); }

    // The object enters the location at (x, z), as the script host registers it.
    void Enter(Thing& thing, float x, float z) {
        thing.MoveTo(x, z);
        LocationProxy::AddPresent(Place(), &thing.footprint);
        LocationProxy::AddMoved(Place(), &thing.footprint);
    }
    void Move(Thing& thing, float x, float z) {
        thing.MoveTo(x, z);
        LocationProxy::AddMoved(Place(), &thing.footprint);
    }
    void Pass() { place_->UpdateContacts(); }

    struct Deleter {
        void operator()(LocationProxy* location) const { delete location; }
    };
    std::unique_ptr<LocationProxy, Deleter> place_;
};

TEST_F(LocationContactsTest, WhoMeetsWhomByMaskKindAndOwner) {
    // Footprint A (kind 1) and B (kind 2) overlap; what each reacts to decides
    // who is told; flag bit 1 decides whether a reacting side hears of it.
    const struct {
        const char* name;
        int32_t flagsA, maskA;
        int32_t flagsB, maskB;
        bool oneOwner;
        int contacts;  // entries in A's contact list afterwards
        std::vector<std::string> expected;
    } rows[] = {
        {"both react", 2, 2, 2, 1, false, 1, {"B ON A", "A ON B"}},
        {"only B reacts", 2, 0, 2, 1, false, 1, {"B ON A"}},
        {"neither reacts", 2, 4, 2, 4, false, 0, {}},
        {"one owner never touches", 2, 2, 2, 1, true, 0, {}},
        {"reacting without the report flag", 1, 2, 1, 1, false, 1, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        notices.clear();
        place_.reset(LocationProxy::Create(nullptr));
        Thing a("A", row.flagsA, 1, row.maskA);
        Thing b("B", row.flagsB, 2, row.maskB);
        if (row.oneOwner) b.footprint.owner = &a.host;
        Enter(a, 0.0f, 0.0f);
        Enter(b, 15.0f, 0.0f);
        Pass();
        EXPECT_EQ(notices, row.expected);
        EXPECT_EQ(a.footprint.contacts.Count(), row.contacts);
        EXPECT_EQ(b.footprint.contacts.Count(), row.contacts);
        EXPECT_EQ(place_->MovedCount(), 0);
        EXPECT_EQ(place_->PresentCount(), 2);
        place_.reset();
    }
}

TEST_F(LocationContactsTest, AContactBeginsOnceAndEndsOnce) {
    Thing a("A", 2, 1, 2);
    Thing b("B", 2, 2, 1);
    Enter(a, 0.0f, 0.0f);
    Enter(b, 100.0f, 0.0f);
    Pass();
    EXPECT_TRUE(notices.empty());

    // The location's logic pass runs the contact pass; the engine pass does not.
    Move(a, 80.0f, 0.0f);  // touching exactly: the distance equals the radii
    place_->Update(1);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(place_->MovedCount(), 1);
    place_->Update(0);
    EXPECT_EQ(notices, (std::vector<std::string>{"B ON A", "A ON B"}));
    notices.clear();
    Move(a, 85.0f, 0.0f);  // still touching: no new notice
    Move(b, 95.0f, 0.0f);
    Pass();
    EXPECT_TRUE(notices.empty());

    Move(b, 200.0f, 0.0f);
    Pass();
    EXPECT_EQ(notices, (std::vector<std::string>{"A OFF B", "B OFF A"}));
    notices.clear();
    Move(b, 300.0f, 0.0f);
    Pass();
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(a.footprint.contacts.Count(), 0);

    // Vertically apart: no contact although the centres meet.
    Move(b, 85.0f, 0.0f);
    b.footprint.shape.centre.y = 10.5f;
    Pass();
    EXPECT_TRUE(notices.empty());
}

TEST_F(LocationContactsTest, AnInactiveFootprintLosesItsContactsAndMeetsAgainLater) {
    Thing a("A", 2, 1, 2);
    Thing b("B", 2, 2, 1);
    Thing c("C", 2, 2, 1);
    Enter(a, 0.0f, 0.0f);
    Enter(b, 5.0f, 0.0f);
    Enter(c, -5.0f, 0.0f);
    Pass();
    ASSERT_EQ(a.footprint.contacts.Count(), 2);
    notices.clear();

    a.footprint.active = 0;
    Move(a, 0.0f, 0.0f);
    Pass();
    // From the last contact to the first, each side that reacts is told.
    EXPECT_EQ(notices, (std::vector<std::string>{"C OFF A", "A OFF C", "B OFF A", "A OFF B"}));
    EXPECT_EQ(a.footprint.contacts.Count(), 0);
    EXPECT_EQ(b.footprint.contacts.Count(), 0);
    EXPECT_EQ(c.footprint.contacts.Count(), 0);

    // Others moving next to an inactive footprint do not meet it.
    notices.clear();
    Move(b, 4.0f, 0.0f);
    Pass();
    EXPECT_TRUE(notices.empty());

    a.footprint.active = 1;
    Move(a, 1.0f, 0.0f);
    Pass();
    EXPECT_EQ(notices, (std::vector<std::string>{"B ON A", "A ON B", "C ON A", "A ON C"}));
}

TEST_F(LocationContactsTest, LeavingEndsEveryContactAndTheSetsHoldNoDuplicates) {
    Thing a("A", 2, 1, 2);
    Thing b("B", 2, 2, 1);
    Enter(a, 0.0f, 0.0f);
    Enter(a, 0.0f, 0.0f);  // registered twice: held once
    Enter(b, 5.0f, 0.0f);
    EXPECT_EQ(place_->PresentCount(), 2);
    EXPECT_EQ(place_->MovedCount(), 2);
    Pass();
    notices.clear();

    Move(b, 6.0f, 0.0f);
    LocationProxy::RemoveContacts(Place(), &b.footprint);
    EXPECT_EQ(notices, (std::vector<std::string>{"A OFF B", "B OFF A"}));
    EXPECT_EQ(place_->PresentCount(), 1);
    EXPECT_EQ(place_->MovedCount(), 0);
    EXPECT_EQ(a.footprint.contacts.Count(), 0);
    notices.clear();
    Pass();
    EXPECT_TRUE(notices.empty());

    // Null footprints, and a location that is not one, change nothing.
    LocationProxy::AddPresent(Place(), nullptr);
    LocationProxy::AddMoved(nullptr, &b.footprint);
    LocationProxy::RemoveContacts(Place(), nullptr);
    EXPECT_EQ(place_->PresentCount(), 1);
    EXPECT_EQ(place_->MovedCount(), 0);
}

// Footprints that leave, many of them (as when the location hides), keep the others
// in their order of entry: a footprint that moves meets them in that order, and one
// that enters again comes after them.
TEST_F(LocationContactsTest, FootprintsThatLeaveKeepTheOthersInTheirOrder) {
    constexpr int kThings = 90;
    std::vector<std::unique_ptr<Thing>> things;
    for (int k = 0; k < kThings; ++k) {
        things.push_back(std::make_unique<Thing>(("t" + std::to_string(k)).c_str(), 2, 2, 1));
        things.back()->MoveTo(0.0f, 0.0f);
        LocationProxy::AddPresent(Place(), &things.back()->footprint);
    }
    LocationProxy::AddMoved(Place(), &things[5]->footprint);
    LocationProxy::AddMoved(Place(), &things[6]->footprint);
    // Every kept one is a multiple of 3 (from the front, the back and the middle
    // the others go); t6 left the moved set with the present one.
    std::vector<int> leaving;
    for (int k = 0; k < kThings; ++k) {
        if (k % 3 != 0) leaving.push_back(k);
    }
    std::swap(leaving.front(), leaving[leaving.size() / 2]);
    std::swap(leaving.back(), leaving[leaving.size() / 3]);
    leaving.push_back(6);
    for (int k : leaving)
        LocationProxy::RemoveContacts(Place(), &things[static_cast<size_t>(k)]->footprint);
    EXPECT_EQ(place_->PresentCount(), kThings / 3 - 1);
    EXPECT_EQ(place_->MovedCount(), 0) << "t5 and t6 left the moved set too";
    // t6 comes back: it is the last one now.
    LocationProxy::AddPresent(Place(), &things[6]->footprint);
    LocationProxy::AddPresent(Place(), &things[6]->footprint);
    EXPECT_EQ(place_->PresentCount(), kThings / 3);

    Thing a("A", 2, 1, 2);
    Enter(a, 0.0f, 0.0f);
    Pass();
    std::vector<std::string> expected;
    auto met = [&expected](int k) {
        expected.push_back("t" + std::to_string(k) + " ON A");
        expected.push_back("A ON t" + std::to_string(k));
    };
    for (int k = 0; k < kThings; k += 3) {
        if (k != 6) met(k);
    }
    met(6);
    EXPECT_EQ(notices, expected);
    EXPECT_EQ(place_->PresentCount(), kThings / 3 + 1);
    EXPECT_EQ(place_->MovedCount(), 0);
}

TEST_F(LocationContactsTest, EnteringAnotherLocationLeavesTheFirst) {
    Thing a("A", 2, 1, 2);
    Thing b("B", 2, 2, 1);
    Enter(a, 0.0f, 0.0f);
    Enter(b, 5.0f, 0.0f);
    Pass();
    notices.clear();
    Move(b, 6.0f, 0.0f);

    std::unique_ptr<LocationProxy, Deleter> other(LocationProxy::Create(nullptr));
    LocationProxy::AddPresent(other.get(), &b.footprint);
    LocationProxy::AddMoved(other.get(), &b.footprint);
    EXPECT_EQ(notices, (std::vector<std::string>{"A OFF B", "B OFF A"}));
    EXPECT_EQ(place_->PresentCount(), 1);
    EXPECT_EQ(place_->MovedCount(), 0);
    EXPECT_EQ(other->PresentCount(), 1);
    EXPECT_EQ(other->MovedCount(), 1);

    // A footprint that outlives its location can enter another one.
    other.reset();
    LocationProxy::AddPresent(Place(), &b.footprint);
    LocationProxy::AddMoved(Place(), &b.footprint);
    EXPECT_EQ(place_->PresentCount(), 2);
    EXPECT_EQ(place_->MovedCount(), 1);
}

TEST_F(LocationContactsTest, HandlersThatHideOrMoveObjectsDuringTheWalk) {
    Thing a("A", 2, 1, 2);
    Thing b("B", 2, 2, 1);
    Thing c("C", 2, 2, 1);
    Thing d("D", 2, 2, 1);
    Enter(a, 0.0f, 0.0f);
    Enter(b, 5.0f, 0.0f);
    Enter(c, -5.0f, 0.0f);
    Enter(d, 500.0f, 0.0f);
    // B's handler hides C (it leaves the location) and moves D next to A.
    b.onContact = [&](Atom state) {
        if (!state.IsText("ON")) return;
        LocationProxy::RemoveContacts(Place(), &c.footprint);
        Move(d, 0.0f, 5.0f);
    };
    Pass();
    // C left before A met it; D, moved during the walk, met A in the same walk.
    EXPECT_EQ(notices, (std::vector<std::string>{"B ON A", "A ON B", "D ON A", "A ON D"}));
    EXPECT_EQ(a.footprint.contacts.Count(), 2);
    EXPECT_EQ(c.footprint.contacts.Count(), 0);
    EXPECT_EQ(place_->PresentCount(), 3);
    EXPECT_EQ(place_->MovedCount(), 0);

    // A handler that hides the partner it is told about.
    notices.clear();
    b.onContact = nullptr;
    a.onContact = [&](Atom state) {
        if (state.IsText("OFF")) return;
        LocationProxy::RemoveContacts(Place(), &d.footprint);
        LocationProxy::RemoveContacts(Place(), &b.footprint);
    };
    Thing e("E", 2, 2, 1);
    Enter(e, 2.0f, 0.0f);
    Pass();
    // The side that reacts to the mover hears first; A's handler ends two
    // contacts before E hears of the new one.
    EXPECT_EQ(notices, (std::vector<std::string>{"A ON E", "A OFF D", "D OFF A", "A OFF B",
                                                 "B OFF A", "E ON A"}));
    EXPECT_EQ(place_->PresentCount(), 2);
    EXPECT_EQ(a.footprint.contacts.Count(), 1);
}

TEST_F(LocationContactsTest, HidingTheLocationDuringTheWalkEndsIt) {
    Thing a("A", 2, 1, 2);
    Thing b("B", 2, 2, 1);
    Thing c("C", 2, 2, 1);
    place_->SetShown(true);
    Enter(a, 0.0f, 0.0f);
    Enter(b, 5.0f, 0.0f);
    Enter(c, 50.0f, 0.0f);
    b.onContact = [&](Atom) { place_->SetShown(false); };
    Pass();
    EXPECT_EQ(notices, (std::vector<std::string>{"B ON A"}));
    EXPECT_EQ(place_->PresentCount(), 0);
    EXPECT_EQ(place_->MovedCount(), 0);
    // The footprints are free to enter again.
    b.onContact = nullptr;
    Enter(c, 5.0f, 0.0f);
    EXPECT_EQ(place_->PresentCount(), 1);
    EXPECT_EQ(place_->MovedCount(), 1);
}

TEST_F(LocationContactsTest, TheOwnersScriptHearsTheContactWithTheOtherInDollar) {
    Thing a("A", 2, 1, 2);
    Thing b("B", 2, 2, 1);
    // A's Script: (ON, touch) and (OFF, touch) write the event and "$".
    SharedStringArray lines = SharedString::Tokenize(
        "BEGIN ON touch|  SAW on = VAR $|END|BEGIN OFF touch|  SAW off = VAR $|END", "", "|");
    TextDocument document;
    document.Parse(lines, kCombineDuplicate);
    ScriptTableCache::Add(ScriptTable::Parse(A("SCR_TOUCH"), document));
    AtomArray nodes(1);
    nodes[0] = A("SCR_TOUCH");
    a.host.BuildTables(nodes);

    // Without "cbCollision" only the world object hears of it.
    Enter(a, 0.0f, 0.0f);
    Enter(b, 5.0f, 0.0f);
    Pass();
    EXPECT_EQ(notices, (std::vector<std::string>{"B ON A", "A ON B"}));
    EXPECT_TRUE(a.commands.empty());

    // With it the event (state, its value) fires with "$" naming the other.
    a.host.SetVarAtom(A("cbCollision"), A("touch"));
    Move(b, 500.0f, 0.0f);
    Pass();
    Move(b, 5.0f, 0.0f);
    Pass();
    EXPECT_EQ(a.commands, (std::vector<std::string>{"SAW off B", "SAW on B"}));
    EXPECT_EQ(a.host.GetVarAtom(A("$")), A("B"));
}

// One grid of places serves a whole walk: what the handlers do meanwhile
// (move an object next to one walked later, take one out and destroy it) is
// seen by the footprints walked after them.
TEST_F(LocationContactsTest, TheWalksGridFollowsWhatHandlersDo) {
    Thing a("A", 2, 1, 2);
    Thing b("B", 2, 2, 1);
    Thing c("C", 2, 1, 2);
    Thing d("D", 2, 2, 1);
    auto e = std::make_unique<Thing>("E", 2, 2, 1);
    Enter(a, 0.0f, 0.0f);
    Enter(b, 500.0f, 0.0f);
    Enter(c, 1000.0f, 0.0f);
    Enter(d, 2000.0f, 0.0f);
    Enter(*e, 1000.0f, 30.0f);  // near C's cell, not touching it
    Pass();
    EXPECT_TRUE(notices.empty());
    const int64_t builds = place_->ContactGridBuilds();

    // B meets A; B's handler moves D next to C and takes E away for good.
    b.onContact = [&](Atom state) {
        if (!state.IsText("ON")) return;
        Move(d, 1000.0f, 10.0f);
        LocationProxy::RemoveContacts(Place(), &e->footprint);
        e.reset();
    };
    Move(b, 5.0f, 0.0f);
    Move(c, 1000.0f, 5.0f);
    Pass();
    // C, walked before D, finds D at its new place: D, which reacts to C,
    // hears first.
    EXPECT_EQ(notices, (std::vector<std::string>{"A ON B", "B ON A", "D ON C", "C ON D"}));
    EXPECT_EQ(c.footprint.contacts.Count(), 1);
    EXPECT_EQ(place_->PresentCount(), 4);
    EXPECT_EQ(place_->MovedCount(), 0);
    EXPECT_EQ(place_->ContactGridBuilds(), builds + 1) << "one grid for the walk";
}

// The contacts are found among the footprints near each moved one: pairs
// across the grid's cell borders (negative places too), one footprint large
// enough to touch everything and one far off meet exactly the partners that
// every pair tested against every other would give.
TEST_F(LocationContactsTest, NearbyFootprintsMeetAsIfEveryPairWereTested) {
    struct Place {
        float x, z, radius;
    } const places[] = {
        {250.0f, 0.0f, 10.0f},    {262.0f, 0.0f, 10.0f},  {-5.0f, -5.0f, 10.0f},
        {5.0f, 5.0f, 10.0f},      {600.0f, 40.0f, 10.0f}, {1000.0f, 0.0f, 5000.0f},
        {1.0e9f, 0.0f, 10.0f},    {-256.0f, 0.0f, 0.0f},  {-246.0f, 0.0f, 10.0f},
        {255.9f, 511.0f, 300.0f},
    };
    std::vector<std::unique_ptr<Thing>> things;
    for (const Place& p : places) {
        things.push_back(
            std::make_unique<Thing>(("T" + std::to_string(things.size())).c_str(), 2, 1, 1));
        things.back()->footprint.shape.radius = p.radius;
        Enter(*things.back(), p.x, p.z);
    }
    Pass();
    for (size_t i = 0; i < things.size(); ++i) {
        int expected = 0;
        for (size_t j = 0; j < things.size(); ++j) {
            if (i != j && ShapesOverlap(things[i]->footprint.shape, things[j]->footprint.shape))
                ++expected;
        }
        EXPECT_EQ(things[i]->footprint.contacts.Count(), expected) << things[i]->name;
    }
    EXPECT_EQ(things[6]->footprint.contacts.Count(), 0) << "the far one is alone";
    EXPECT_EQ(things[5]->footprint.contacts.Count(), 8) << "the large one meets all but it";
}

// Footprints of many sizes (some spanning several cells, some too large for
// any) meet, keep and lose exactly the partners that every pair tested against
// every other would give, pass after pass, while all or some of them move
// across cells in both directions.
TEST_F(LocationContactsTest, MovingFootprintsKeepTheContactsOfEveryPairTested) {
    const float radii[] = {0.0f, 10.0f, 90.0f, 130.0f, 300.0f, 700.0f, 5000.0f};
    std::vector<std::unique_ptr<Thing>> things;
    for (int i = 0; i < 40; ++i) {
        things.push_back(std::make_unique<Thing>(("T" + std::to_string(i)).c_str(), 2, 1, 1));
        things.back()->footprint.shape.radius = radii[i % 7];
    }
    // Places on a 1500-unit square around the origin, a different one each pass.
    auto place = [](int i, int pass, float& x, float& z) {
        x = static_cast<float>((i * 577 + pass * 911) % 1500) - 750.0f;
        z = static_cast<float>((i * 389 + pass * 263) % 1500) - 750.0f;
    };
    for (int pass = 0; pass < 4; ++pass) {
        for (int i = 0; i < static_cast<int>(things.size()); ++i) {
            // In the middle passes only every other one moves.
            if (pass > 0 && pass < 3 && i % 2 == pass % 2) continue;
            float x = 0.0f, z = 0.0f;
            place(i, pass, x, z);
            if (pass == 0) {
                Enter(*things[i], x, z);
            } else {
                Move(*things[i], x, z);
            }
        }
        Pass();
        for (size_t i = 0; i < things.size(); ++i) {
            const PathFootprint& f = things[i]->footprint;
            int expected = 0;
            for (size_t j = 0; j < things.size(); ++j) {
                if (i == j || !ShapesOverlap(f.shape, things[j]->footprint.shape)) continue;
                ++expected;
                EXPECT_GE(f.contacts.IndexOf(&things[j]->footprint), 0)
                    << "pass " << pass << ": " << things[i]->name << " misses " << things[j]->name;
            }
            EXPECT_EQ(f.contacts.Count(), expected) << "pass " << pass << ": " << things[i]->name;
        }
    }
}

// The grid of places outlives the pass: footprints that leave and come back,
// grow past any cell range and shrink again, or move within their cells
// between passes keep exactly the contacts every pair tested would give, and a
// footprint that came back is met in its new place in the present list.
TEST_F(LocationContactsTest,
       FootprintsThatLeaveReturnOrResizeBetweenPassesMeetAsIfEveryPairWereTested) {
    std::vector<std::unique_ptr<Thing>> things;
    std::vector<bool> present;
    for (int i = 0; i < 24; ++i) {
        things.push_back(std::make_unique<Thing>(("T" + std::to_string(i)).c_str(), 2, 1, 1));
        things.back()->footprint.shape.radius = 60.0f;
        Enter(*things.back(), static_cast<float>((i * 211) % 900),
              static_cast<float>((i * 97) % 900));
        present.push_back(true);
    }
    Pass();
    for (int pass = 1; pass <= 6; ++pass) {
        for (int i = 0; i < static_cast<int>(things.size()); ++i) {
            Thing& t = *things[i];
            const float x = static_cast<float>((i * 211 + pass * 307) % 900);
            const float z = static_cast<float>((i * 97 + pass * 131) % 900);
            switch (i % 4) {
                case 0:  // leaves on odd passes, comes back elsewhere on even ones
                    if (pass % 2 == 1) {
                        LocationProxy::RemoveContacts(Place(), &t.footprint);
                        present[i] = false;
                    } else {
                        Enter(t, x, z);
                        present[i] = true;
                    }
                    break;
                case 1:  // too large for any cell range, then small again
                    t.footprint.shape.radius = pass % 2 == 1 ? 5000.0f : 60.0f;
                    Move(t, t.position.x, t.position.z);
                    break;
                case 2:  // a step that stays within its cells
                    Move(t, t.position.x + 0.5f, t.position.z);
                    break;
                default:
                    Move(t, x, z);
                    break;
            }
        }
        Pass();
        for (size_t i = 0; i < things.size(); ++i) {
            const PathFootprint& f = things[i]->footprint;
            int expected = 0;
            for (size_t j = 0; j < things.size() && present[i]; ++j) {
                if (i != j && present[j] && ShapesOverlap(f.shape, things[j]->footprint.shape))
                    ++expected;
            }
            EXPECT_EQ(f.contacts.Count(), expected) << "pass " << pass << ": " << things[i]->name;
        }
    }
    EXPECT_EQ(place_->PresentCount(), 24);

    // X, Y and Z stand apart; Y leaves and comes back, and is last in the
    // present list from then on: W, arriving among the three, meets it last.
    Thing x("X", 2, 1, 1);
    Thing y("Y", 2, 1, 1);
    Thing z("Z", 2, 1, 1);
    Thing w("W", 2, 1, 1);
    Enter(x, 5000.0f, 5000.0f);
    Enter(y, 5010.0f, 5000.0f);
    Enter(z, 5000.0f, 5010.0f);
    Enter(w, 9000.0f, 9000.0f);
    LocationProxy::RemoveContacts(Place(), &y.footprint);
    Pass();
    Enter(y, 5010.0f, 5000.0f);
    Pass();
    notices.clear();
    Move(w, 5005.0f, 5005.0f);
    Pass();
    EXPECT_EQ(notices, (std::vector<std::string>{"X ON W", "W ON X", "Z ON W", "W ON Z", "Y ON W",
                                                 "W ON Y"}));
}

}  // namespace
