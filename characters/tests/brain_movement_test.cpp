// The combat brain's geometry (steps, headings, reaches, strike choice, path
// moves, reset) and the movement behaviours, with test world objects for the
// characters and their location.

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "characters/brain_behaviours.h"
#include "characters/brain_geometry.h"
#include "characters/interaction_requests.h"
#include "characters/strike_resolution.h"
#include "characters/tests/brain_fixture.h"
#include "database/script_query.h"
#include "foundation/random.h"
#include "world/record_proxy.h"

namespace {

std::vector<std::string> gEvents;

// Script variables of a test world object, by name.
struct TestVariables {
    std::map<int32_t, float> floats;
    std::map<int32_t, int32_t> integers;
    std::map<int32_t, Atom> atoms;

    TypedValue Find(Atom name) {
        if (auto it = floats.find(name); it != floats.end())
            return TypedValue::BindFloat(&it->second);
        if (auto it = integers.find(name); it != integers.end())
            return TypedValue::BindInteger(&it->second);
        if (auto it = atoms.find(name); it != atoms.end()) return TypedValue::BindAtom(&it->second);
        return TypedValue();
    }
};

// A character's body: its variables, shape and size, the blocked distance
// ahead, and what it is told (events, turns, placements).
class FakeBody : public world::RecordProxy<DbCharacter> {
public:
    explicit FakeBody(DbCharacter* record) : world::RecordProxy<DbCharacter>(record) {}

    TypedValue FindVariable(Atom name) override { return vars.Find(name); }
    bool FireEvent(Atom event, Atom param, float) override {
        gEvents.push_back(std::string(record_->Id().Text()) + " " + event.Text() + " " +
                          param.Text());
        return true;
    }
    float GetShapeValue(Atom name) override {
        auto it = shape.find(name);
        return it == shape.end() ? 0.0f : it->second;
    }
    Vec3 GetVectorValue(Atom name) override { return name.IsText("size") ? size : Vec3(); }
    // A closed heading is blocked right ahead; every other answers `blocked`.
    float BlockedDistanceAhead(float heading) override {
        asked.push_back(heading);
        for (const float at : closed)
            if (std::fabs(at - heading) < 0.01f) return 1.0f;
        return blocked;
    }
    void TurnTo(const Vec3& angles) override { turnedTo = angles; }
    void TurnRelease() override { ++turnReleases; }
    void TurnToward(const Vec3& point) override { turnedToward = point; }
    void ApplyPlacement() override { ++placements; }

    TestVariables vars;
    std::map<int32_t, float> shape;
    Vec3 size{0.0f, 100.0f, 0.0f};
    float blocked = -1.0f;
    std::vector<float> closed;
    std::vector<float> asked;
    Vec3 turnedTo{-1.0f, -1.0f, -1.0f};
    Vec3 turnedToward;
    int turnReleases = 0;
    int placements = 0;
};

// A location whose path search answers a route over a small grid of cells
// 48 units wide (the cell centres from the start's cell to the goal's, x
// first, then z), with a fixed light and its own variables.
class TestPlace : public world::LocationLevel {
public:
    PathPoints FindPath(const Vec3& from, const Vec3& to) override {
        ++searches;
        PathPoints route;
        if (unreachable) return route;
        auto cell = [](float v) { return static_cast<int>(v / 48.0f); };
        int x = cell(from.x);
        int z = cell(from.z);
        const int toX = cell(to.x);
        const int toZ = cell(to.z);
        while (x != toX || z != toZ) {
            if (x != toX) {
                x += x < toX ? 1 : -1;
            } else {
                z += z < toZ ? 1 : -1;
            }
            *route.AppendOne() = Vec3((x + 0.5f) * 48.0f, 0.0f, (z + 0.5f) * 48.0f);
        }
        return route;
    }
    Vec3 GetIllumination(const Vec3& point) override {
        litPoints.push_back(point);
        return light;
    }
    TypedValue FindVariable(Atom name) override { return vars.Find(name); }

    TestVariables vars;
    Vec3 light{1.0f, 1.0f, 1.0f};
    bool unreachable = false;
    int searches = 0;
    std::vector<Vec3> litPoints;
};

// The cell centre of the test place's grid.
Vec3 Cell(int x, int z) {
    return Vec3((x + 0.5f) * 48.0f, 0.0f, (z + 0.5f) * 48.0f);
}

class BrainMovement : public BrainTest {
protected:
    void SetUp() override {
        BrainTest::SetUp();
        gEvents.clear();
        SeedRandom(7);
        wolf_ = Record<DbCharacter>("CHA_WOLF");
        guard_ = Record<DbCharacter>("CHA_GUARD");
        ASSERT_NE(wolf_, nullptr);
        ASSERT_NE(guard_, nullptr);
        body_ = Body(hero_, Vec3());
        wolfBody_ = Body(wolf_, Vec3(0.0f, 0.0f, 100.0f));
        yard_ = Record("LOC_YARD");
        place_ = new TestPlace();
        yard_->SetProxy(place_);
        hero_->Location = yard_;
        brain_->outer = 20.0f;
        brain_->inner = 10.0f;
        brain_->height = 100.0f;
        brain_->eyeHeight = 90.0f;
        wolfBrain_ = &GetCombatBrain(*wolf_);
        wolfBrain_->brainWorld = &fake_;
        wolfBrain_->inner = 15.0f;
        wolfBrain_->outer = 25.0f;
        wolfBrain_->height = 80.0f;
        hero_->Stamina = 100.0f;
    }

    static FakeBody* Body(DbCharacter* character, const Vec3& position) {
        auto* body = new FakeBody(character);
        body->position = position;
        character->SetProxy(body);
        return body;
    }

    // The action names of the nodes handed to the queue, in order.
    std::vector<std::string> Queued() const {
        std::vector<std::string> names;
        for (const FakeNode* node : fake_.queued)
            names.push_back(node->settings.action.Text());
        return names;
    }

    // A hand table in slot 0, hand 0 of the hero with the moves.
    SchoolHand& Hand(std::initializer_list<SchoolMove> moves) {
        SchoolHand& hand = brain_->schools[0].hands[0];
        for (const SchoolMove& move : moves)
            *hand.moves.AppendOne() = move;
        hand.reachMin = 30.0f;
        hand.reachMax = 80.0f;
        hand.available = 1;
        brain_->schoolSlot = 0;
        brain_->schoolHand = 0;
        return hand;
    }
    static SchoolMove Move(const char* name, float rangeMin, float rangeMax, bool shortRange) {
        SchoolMove move;
        move.name = A(name);
        move.ability = A("STR_Slash");
        move.RangeMin = rangeMin;
        move.RangeMax = rangeMax;
        move.enabled = 1;
        move.ShortRange = shortRange ? 1 : 0;
        return move;
    }
    static ContactRecord Contact(DbObject* record, float gap, float hostility = 0.0f) {
        ContactRecord contact;
        contact.contactRecord = record;
        contact.gap = gap;
        contact.hostility = hostility;
        return contact;
    }

    DbCharacter* wolf_ = nullptr;
    DbCharacter* guard_ = nullptr;
    CombatBrain* wolfBrain_ = nullptr;
    FakeBody* body_ = nullptr;
    FakeBody* wolfBody_ = nullptr;
    DbObject* yard_ = nullptr;
    TestPlace* place_ = nullptr;
};

// ---- geometry

TEST_F(BrainMovement, ReachByIndexNeverReadsOutsideTheBands) {
    brain_->senseRanges[0] = 1.0f;
    brain_->senseRanges[1] = 2.0f;
    brain_->senseRanges[2] = 3.0f;
    brain_->senseRanges[3] = 4.0f;
    brain_->senseRange = 9.0f;
    const struct {
        int32_t index;
        float reach;
    } kCases[] = {{-1, 20.0f}, {-2, 20.0f}, {-1000, 20.0f}, {0, 1.0f},
                  {3, 4.0f},   {4, 9.0f},   {9, 9.0f}};
    for (const auto& c : kCases)
        EXPECT_FLOAT_EQ(brain_->GetReach(c.index), c.reach) << c.index;
}

TEST_F(BrainMovement, MoveNamesByDirectionAndGait) {
    const struct {
        int32_t direction;
        const char* gait;
        const char* name;
    } kCases[] = {
        {0, "Run", "FF"},      {2, "Run", "R"},   {4, "Run", "B"},       {6, "Run", "L"},
        {0, "Key", "F_K"},     {6, "Key", "L_K"}, {0, "KeyRun", "FF_K"}, {2, "KeyRun", "R_K"},
        {0, "Walk", "F"},      {4, "Walk", "B"},  {1, "Run", nullptr},   {8, "Walk", nullptr},
        {-2, "Walk", nullptr},
    };
    for (const auto& c : kCases) {
        const Atom name = brain_->MoveName(c.direction, A(c.gait));
        if (c.name) {
            EXPECT_TRUE(name.IsText(c.name)) << c.direction << " " << c.gait;
        } else {
            EXPECT_FALSE(name.IsValid()) << c.direction;
        }
    }
    EXPECT_TRUE(brain_->MoveName(2, Atom()).IsText("R"));
}

TEST_F(BrainMovement, AStepSetsTheModeByDirectionStanceAndAnswer) {
    MoveController& motion = brain_->motion;
    // A direction without a move name changes nothing.
    motion.mode = 4;
    EXPECT_FALSE(motion.StartMove(1, Atom()));
    EXPECT_EQ(motion.mode, 4);
    EXPECT_TRUE(fake_.enqueueFlags.empty());

    EXPECT_TRUE(motion.StartMove(kStepForward, Atom()));
    EXPECT_EQ(motion.mode, 1);
    EXPECT_EQ(brain_->advancing, 1);
    EXPECT_EQ(motion.lastDirection, kStepForward);
    EXPECT_EQ(Queued(), std::vector<std::string>{"MOVE:F"});

    const struct {
        int32_t stanceCode;
        int32_t direction;
        bool refused;
        int32_t mode;
        int32_t lastDirection;
    } kCases[] = {
        {0, kStepForward, false, 3, kStepForward}, {1, kStepRight, false, 5, kStepRight},
        {1, kStepBack, false, 3, kStepBack},       {1, kStepLeft, false, 4, kStepLeft},
        {1, kStepBack, true, 0, kNoDirection},     {1, kStepForward, true, 2, kNoDirection},
        {1, kStepLeft, true, 2, kNoDirection},
    };
    for (const auto& c : kCases) {
        fake_.queued.clear();
        brain_->runningPriority = 0;
        brain_->advancing = 0;
        fake_.hasQueue = !c.refused;
        motion.stanceCode = c.stanceCode;
        EXPECT_EQ(motion.StartMove(c.direction, Atom()), !c.refused) << c.direction;
        EXPECT_EQ(motion.mode, c.mode) << c.direction;
        EXPECT_EQ(motion.lastDirection, c.lastDirection) << c.direction;
        EXPECT_EQ(brain_->advancing, 0);
    }
}

TEST_F(BrainMovement, HeadingsAndDirections) {
    const struct {
        float a;
        float b;
        int32_t direction;
    } kDirections[] = {{0, 0, 0},   {0, 40, 0},  {0, 50, 2},   {50, 0, 6},
                       {0, 170, 4}, {170, 0, 4}, {350, 10, 0}, {0, 136, 4}};
    for (const auto& c : kDirections)
        EXPECT_EQ(CombatBrain::DirectionOfAngle(c.a, c.b), c.direction) << c.a << " " << c.b;
    EXPECT_FLOAT_EQ(CombatBrain::HeadingOfDirection(kStepRight, 30.0f), 300.0f);
    EXPECT_FLOAT_EQ(CombatBrain::HeadingOfDirection(kStepBack, 30.0f), 210.0f);
    EXPECT_FLOAT_EQ(CombatBrain::HeadingOfDirection(kStepLeft, 300.0f), 30.0f);
    EXPECT_FLOAT_EQ(CombatBrain::HeadingOfDirection(kStepForward, 30.0f), 30.0f);
    // The wolf stands straight ahead (+z); +x is a quarter turn.
    EXPECT_FLOAT_EQ(brain_->HeadingTo(Vec3(0, 0, 100)), 0.0f);
    EXPECT_FLOAT_EQ(brain_->HeadingTo(Vec3(100, 0, 0)), 90.0f);
}

TEST_F(BrainMovement, AHeadingIsFreeUnlessTheGridBlocksItCloseAhead) {
    EXPECT_TRUE(brain_->IsHeadingFree(0.0f));  // no blocked cell, no world geometry
    body_->blocked = 29.0f;                    // below 1.5 x outer
    EXPECT_FALSE(brain_->IsHeadingFree(0.0f));
    EXPECT_FALSE(brain_->IsDirectionFree(kStepBack));
    body_->blocked = 30.0f;
    EXPECT_TRUE(brain_->IsHeadingFree(0.0f));
    // Ignoring obstacles, everything is free.
    body_->blocked = 1.0f;
    hero_->LockAI = 128;
    EXPECT_TRUE(brain_->IsHeadingFree(0.0f));
    // Without a world object nothing is.
    hero_->LockAI = 0;
    hero_->SetProxy(nullptr);
    EXPECT_FALSE(brain_->IsHeadingFree(0.0f));
    EXPECT_FALSE(brain_->IsRayBlocked(Vec3(), Vec3(0, 0, 10)));
    EXPECT_FALSE(brain_->IsWithinDistance(Vec3(), 5.0f));
    EXPECT_TRUE(brain_->IsWithinDistance(Vec3(), -1.0f));
}

// The script query "Freeway" turns its direction by the character's own
// heading and asks the brain; a character without a world object finds no
// way free unless it ignores obstacles.
TEST_F(BrainMovement, FreewayAsksTheBrainAlongTheTurnedHeading) {
    Atom words[2];
    float number = 0.0f;
    auto freeway = [&](TypedValueArray arguments) {
        const TypedValue answer =
            CharacterScriptQuery(*hero_, A("Freeway"), std::move(arguments), nullptr);
        const int32_t* value = answer.AsInteger();
        return value ? *value : -1;
    };
    auto word = [&](int at, const char* text) {
        words[at] = A(text);
        TypedValueArray arguments;
        *arguments.AppendOne() = TypedValue::BindAtom(&words[at]);
        return arguments;
    };
    TypedValueArray byNumber;
    *byNumber.AppendOne() = TypedValue::BindFloat(&number);

    body_->orientation.y = 30.0f;
    body_->closed = {120.0f};
    EXPECT_EQ(freeway(word(0, "R")), 0);  // 30 + 90
    EXPECT_EQ(freeway(word(1, "L")), 1);  // 30 + 240
    number = 90.0f;
    EXPECT_EQ(freeway(byNumber), 0);
    number = 350.0f;
    EXPECT_EQ(freeway(byNumber), 1);  // 380 brought back to 20
    EXPECT_EQ(freeway(TypedValueArray()), 1);
    EXPECT_EQ(body_->asked, (std::vector<float>{120.0f, 270.0f, 120.0f, 20.0f, 30.0f}));

    hero_->SetProxy(nullptr);
    EXPECT_EQ(freeway(word(0, "R")), 0);
    hero_->LockAI = 128;
    EXPECT_EQ(freeway(word(0, "R")), 1);
}

TEST_F(BrainMovement, PointsAndReachesFromThePositionAndTheEnemy) {
    body_->position = Vec3(10, 5, 0);
    EXPECT_FLOAT_EQ(brain_->EyePoint().y, 95.0f);
    EXPECT_FLOAT_EQ(brain_->ChestPoint().y, 55.0f);
    EXPECT_FLOAT_EQ(brain_->OffsetFrom(Vec3(10, 5, 40)).z, 40.0f);
    EXPECT_TRUE(brain_->IsWithinDistance(Vec3(10, 5, 40), 40.0f));
    EXPECT_FALSE(brain_->IsWithinDistance(Vec3(10, 5, 40), 39.0f));
    Hand({});
    hero_->Enemy = wolf_;
    EXPECT_FLOAT_EQ(brain_->StrikeReach(), 45.0f);  // wolf's inner + reachMin
    EXPECT_FLOAT_EQ(brain_->WeaponReach(), 95.0f);  // no weapon: no length
    body_->position = Vec3(0, 0, 0);
    EXPECT_FLOAT_EQ(brain_->DistanceToEnemy(), 100.0f);
}

// ---- strike choice

TEST_F(BrainMovement, StrikeArcPrefersAFittingOrdinaryMoveOverShortOnes) {
    // The wolf's gap is 100 - 15 = 85.
    Hand({Move("OH:Jab", 0, 200, true), Move("OH:Far", 90, 200, false),
          Move("OH:Slash", 50, 150, false)});
    EXPECT_TRUE(brain_->IsInStrikeArc(wolf_, false, 0.0f));
    EXPECT_EQ(brain_->schoolMove, 2);

    // Too near for every ordinary move: the short one, whatever its minimum.
    brain_->schools[0].hands[0].moves[2].RangeMin = 86.0f;
    EXPECT_TRUE(brain_->IsInStrikeArc(wolf_, false, 0.0f));
    EXPECT_EQ(brain_->schoolMove, 0);

    // Stamina must exceed the burn.
    hero_->Stamina = 20.0f;
    EXPECT_FALSE(brain_->IsInStrikeArc(wolf_, false, 0.0f));
    EXPECT_EQ(brain_->schoolMove, -1);
}

TEST_F(BrainMovement, StrikeArcRefusals) {
    Hand({Move("OH:Slash", 0, 150, false)});
    brain_->schools[0].hands[0].moves[0].AngleMin = -30.0f;
    brain_->schools[0].hands[0].moves[0].AngleMax = 30.0f;
    ASSERT_TRUE(brain_->IsInStrikeArc(wolf_, true, 0.0f));

    // Out of the angle, unless the tolerance widens it.
    body_->orientation.y = 40.0f;
    EXPECT_FALSE(brain_->IsInStrikeArc(wolf_, false, 0.0f));
    EXPECT_TRUE(brain_->IsInStrikeArc(wolf_, false, 15.0f));
    body_->orientation.y = 0.0f;

    // Above the hero's head.
    wolfBody_->position.y = 101.0f;
    EXPECT_FALSE(brain_->IsInStrikeArc(wolf_, false, 0.0f));
    wolfBody_->position.y = 0.0f;

    // Out of reach.
    wolfBody_->position.z = 200.0f;
    EXPECT_FALSE(brain_->IsInStrikeArc(wolf_, false, 0.0f));
    wolfBody_->position.z = 100.0f;

    // A wolf striking at the hero is not met with a counter.
    wolfBrain_->runningPriority = kPriorityStrike;
    wolfBrain_->strike.Target = hero_;
    EXPECT_FALSE(brain_->IsInStrikeArc(wolf_, true, 0.0f));
    EXPECT_TRUE(brain_->IsInStrikeArc(wolf_, false, 0.0f));

    // Not a character, or no hand table.
    EXPECT_FALSE(brain_->IsInStrikeArc(yard_, false, 0.0f));
    brain_->schoolSlot = 7;
    EXPECT_FALSE(brain_->IsInStrikeArc(wolf_, false, 0.0f));
}

TEST_F(BrainMovement, StrikeArcHandlesLongMoveLists) {
    SchoolHand& hand = Hand({});
    for (int i = 0; i < 600; ++i)
        *hand.moves.AppendOne() = Move("OH:Slash", 200, 300, false);
    *hand.moves.AppendOne() = Move("OH:Cut", 0, 150, false);
    EXPECT_TRUE(brain_->IsInStrikeArc(wolf_, false, 0.0f));
    EXPECT_EQ(brain_->schoolMove, 600);
}

TEST_F(BrainMovement, FindPerceivedClampsItsBandLimit) {
    ContactRecord unnoticed = Contact(wolf_, 5.0f);
    unnoticed.unnoticed = 1;
    *brain_->bands[0].AppendOne() = unnoticed;
    *brain_->bands[4].AppendOne() = Contact(wolf_, 50.0f);
    int32_t limit = 3;
    EXPECT_EQ(brain_->FindPerceived(wolf_, limit), nullptr);
    EXPECT_EQ(limit, 3);
    limit = 12;
    ContactRecord* found = brain_->FindPerceived(wolf_, limit);
    ASSERT_NE(found, nullptr);
    EXPECT_FLOAT_EQ(found->gap, 50.0f);
    EXPECT_EQ(limit, 4);
    limit = -3;
    EXPECT_EQ(brain_->FindPerceived(wolf_, limit), nullptr);
    EXPECT_EQ(limit, 0);
}

// ---- path moves

TEST_F(BrainMovement, APathMoveWalksTheSearchedRoute) {
    body_->position = Cell(0, 0);
    brain_->moved = 1;
    brain_->MoveTo(Cell(2, 1), 5.0f, A("Run"));
    ASSERT_EQ(brain_->travelling, 1);
    ASSERT_EQ(brain_->path.Count(), 4);
    EXPECT_FLOAT_EQ(brain_->path[0].x, Cell(0, 0).x);
    EXPECT_FLOAT_EQ(brain_->path[3].z, Cell(2, 1).z);
    EXPECT_EQ(brain_->pathIndex, 1);
    EXPECT_EQ(brain_->movedAtStart, 1);
    EXPECT_TRUE(brain_->travelGait.IsText("Run"));
    EXPECT_FLOAT_EQ(brain_->travelRange, 5.0f);

    // Ignoring obstacles: straight to the point, no search.
    hero_->LockAI = 128;
    brain_->MoveTo(Vec3(500, 0, 500), 0.0f, Atom());
    EXPECT_EQ(place_->searches, 1);
    ASSERT_EQ(brain_->path.Count(), 2);
    EXPECT_FLOAT_EQ(brain_->path[1].x, 500.0f);

    // An unreachable point only becomes the target.
    hero_->LockAI = 0;
    brain_->travelling = 0;
    place_->unreachable = true;
    brain_->MoveTo(Vec3(900, 0, 0), 0.0f, Atom());
    EXPECT_EQ(brain_->travelling, 0);
    EXPECT_FLOAT_EQ(brain_->travelTarget.x, 900.0f);
    EXPECT_EQ(brain_->path.Count(), 2);
}

TEST_F(BrainMovement, TeleportationVariable) {
    const struct {
        const char* word;
        Vec3 light;
        bool teleports;
        bool walks;
    } kCases[] = {
        {"ON", {1, 1, 1}, true, false},
        {"OFF", {0, 0, 0}, false, false},
        {"SHADOW", {1, 1, 1}, false, true},
        {"SHADOW", {0.4f, 0.4f, 0.6f}, false, true},
        {"SHADOW", {0.4f, 0.4f, 0.4f}, true, false},
        {"ELSEWHERE", {0, 0, 0}, false, true},
    };
    for (const auto& c : kCases) {
        body_->position = Cell(0, 0);
        body_->placements = 0;
        brain_->travelling = 0;
        gEvents.clear();
        place_->litPoints.clear();
        place_->light = c.light;
        body_->vars.atoms[A("bTeleportation")] = A(c.word);
        brain_->TeleportTo(Cell(1, 2), A("Walk"));
        EXPECT_EQ(brain_->travelling, c.walks ? 1 : 0) << c.word;
        if (c.teleports) {
            EXPECT_FLOAT_EQ(body_->position.x, Cell(1, 2).x) << c.word;
            EXPECT_FLOAT_EQ(body_->position.z, Cell(1, 2).z) << c.word;
            EXPECT_EQ(body_->placements, 1);
            EXPECT_EQ(gEvents, std::vector<std::string>{"CHA_HERO ON Teleport"});
        } else {
            EXPECT_FLOAT_EQ(body_->position.x, Cell(0, 0).x) << c.word;
            EXPECT_TRUE(gEvents.empty()) << c.word;
        }
        // The light is asked where the character would arrive.
        if (std::string(c.word) == "SHADOW") {
            ASSERT_EQ(place_->litPoints.size(), 1u);
            EXPECT_FLOAT_EQ(place_->litPoints[0].z, Cell(1, 2).z);
        }
    }
}

TEST_F(BrainMovement, FollowPathStepsAlongTheRouteAndArrives) {
    FullBehaviour& behaviour = *static_cast<FullBehaviour*>(GetFullBehaviour());
    behaviour.Bind(hero_);
    body_->position = Cell(0, 0);
    brain_->MoveTo(Cell(3, 0), 0.0f, A("Run"));
    ASSERT_EQ(brain_->path.Count(), 4);

    // Near the start, not yet moving: it walks toward the next cell (+x).
    EXPECT_TRUE(behaviour.FollowPath());
    EXPECT_EQ(brain_->pathIndex, 1);
    EXPECT_FLOAT_EQ(body_->turnedTo.y, 90.0f);
    EXPECT_EQ(Queued(), std::vector<std::string>{"MOVE:F"});

    // Moving, in the middle of the way: it runs on.
    fake_.queued.clear();
    brain_->runningPriority = 0;
    brain_->movedAtStart = 1;
    body_->position = Cell(1, 0);
    EXPECT_TRUE(behaviour.FollowPath());
    EXPECT_EQ(brain_->pathIndex, 2);
    EXPECT_EQ(Queued(), std::vector<std::string>{"MOVE:FF"});

    // "lockRunning" on the location makes it walk.
    fake_.queued.clear();
    brain_->runningPriority = 0;
    place_->vars.integers[A("lockRunning")] = 1;
    EXPECT_TRUE(behaviour.FollowPath());
    EXPECT_EQ(Queued(), std::vector<std::string>{"MOVE:F"});

    // Within the step (0.5 x outer = 10 by default) of the goal: arrived.
    body_->position = Vec3(Cell(3, 0).x - 9.0f, 0.0f, Cell(3, 0).z);
    EXPECT_FALSE(behaviour.FollowPath());
    EXPECT_EQ(brain_->travelling, 0);
    EXPECT_EQ(body_->turnReleases, 1);
}

TEST_F(BrainMovement, FollowPathArrivesAtTheRangeStepWhenTheRangeIsSmaller) {
    FullBehaviour& behaviour = *static_cast<FullBehaviour*>(GetFullBehaviour());
    behaviour.Bind(hero_);
    body_->vars.floats[A("aiRangeStep")] = 30.0f;
    body_->position = Cell(0, 0);
    brain_->MoveTo(Cell(2, 0), 1.0f, Atom());
    body_->position = Vec3(Cell(2, 0).x - 29.0f, 0.0f, Cell(2, 0).z);
    EXPECT_FALSE(behaviour.FollowPath());
    EXPECT_EQ(brain_->travelling, 0);
    // A path index that a script or a save put out of range is brought back
    // into the path.
    for (int32_t index : {-5, 0, 99}) {
        brain_->travelling = 1;
        brain_->pathIndex = index;
        body_->position = Cell(0, 0);
        EXPECT_TRUE(behaviour.FollowPath()) << index;
        EXPECT_GE(brain_->pathIndex, 1) << index;
        EXPECT_LE(brain_->pathIndex, 2) << index;
    }
    // A path of one point has no leg: the move ends as an arrival does,
    // reading nothing outside the path. Without a path the answer is only
    // false: the move is left as it was.
    for (int32_t points : {1, 0}) {
        brain_->path = SharedArray<Vec3, 16>();
        for (int32_t i = 0; i < points; ++i)
            *brain_->path.AppendOne() = Cell(2, 0);
        brain_->travelling = 1;
        brain_->pathIndex = 1;
        body_->turnReleases = 0;
        EXPECT_FALSE(behaviour.FollowPath()) << points;
        EXPECT_EQ(brain_->travelling, points == 1 ? 0 : 1) << points;
        EXPECT_EQ(body_->turnReleases, points == 1 ? 1 : 0) << points;
    }
}

TEST_F(BrainMovement, AnEscapeRunsAndNeverFacesTheEnemy) {
    FullBehaviour& behaviour = *static_cast<FullBehaviour*>(GetFullBehaviour());
    behaviour.Bind(hero_);
    hero_->Enemy = wolf_;
    body_->position = Cell(0, 0);
    brain_->MoveTo(Cell(3, 0), 0.0f, A("Escape"));
    // At the start, not yet moving: still it runs, and straight along the way.
    EXPECT_TRUE(behaviour.FollowPath());
    EXPECT_EQ(Queued(), std::vector<std::string>{"MOVE:FF"});
    EXPECT_FLOAT_EQ(body_->turnedTo.y, 90.0f);

    // Walking the same way with the enemy ahead (+z), it side-steps and keeps
    // facing the enemy: the move goes right and the body turns to 0.
    fake_.queued.clear();
    brain_->runningPriority = 0;
    brain_->MoveTo(Cell(3, 0), 0.0f, A("Walk"));
    EXPECT_TRUE(behaviour.FollowPath());
    EXPECT_EQ(Queued(), std::vector<std::string>{"MOVE:R"});
    EXPECT_FLOAT_EQ(body_->turnedTo.y, 0.0f);

    // At the last point even an escape walks.
    fake_.queued.clear();
    brain_->runningPriority = 0;
    brain_->MoveTo(Cell(3, 0), 0.0f, A("Escape"));
    body_->position = Vec3(Cell(3, 0).x - 30.0f, 0.0f, Cell(3, 0).z);
    brain_->pathIndex = 3;
    EXPECT_TRUE(behaviour.FollowPath());
    EXPECT_EQ(Queued(), std::vector<std::string>{"MOVE:F"});
}

// ---- behaviours

TEST_F(BrainMovement, BumpStepsAsideOnlyForHeavierCharacters) {
    FullBehaviour& behaviour = *static_cast<FullBehaviour*>(GetFullBehaviour());
    behaviour.Bind(hero_);
    brain_->mass = 50.0f;
    wolfBrain_->mass = 50.0f;
    *brain_->bands[0].AppendOne() = Contact(wolf_, 0.0f);
    EXPECT_FALSE(behaviour.Bump());  // equal masses
    EXPECT_TRUE(fake_.enqueueFlags.empty());

    // A heavier one straight ahead: forward out of combat... ahead is within
    // 45 degrees, so the hero steps to the right.
    wolfBrain_->mass = 80.0f;
    EXPECT_TRUE(behaviour.Bump());
    EXPECT_EQ(Queued(), std::vector<std::string>{"MOVE:R"});

    // In combat the default bumper is outer - 30: a gap of 0 is too far.
    fake_.queued.clear();
    brain_->runningPriority = 0;
    brain_->inCombat = 1;
    EXPECT_FALSE(behaviour.Bump());
    brain_->bands[0][0].gap = -10.0f;
    EXPECT_TRUE(behaviour.Bump());

    // The enemy is never bumped.
    fake_.queued.clear();
    brain_->runningPriority = 0;
    hero_->Enemy = wolf_;
    EXPECT_FALSE(behaviour.Bump());
}

TEST_F(BrainMovement, BumpDirectionsOutOfAndInCombat) {
    FullBehaviour& behaviour = *static_cast<FullBehaviour*>(GetFullBehaviour());
    behaviour.Bind(hero_);
    wolfBrain_->mass = 80.0f;
    *brain_->bands[0].AppendOne() = Contact(wolf_, 0.0f);
    body_->vars.floats[A("aiBumper")] = 100.0f;
    const struct {
        float yaw;  // the hero's; the wolf is at heading 0
        int32_t inCombat;
        int32_t lastDirection;
        const char* move;
    } kCases[] = {
        {90, 0, 8, "MOVE:F"},   // wolf to the left, beyond 45: forward
        {20, 0, 8, "MOVE:R"},   // slightly left: step right
        {340, 0, 8, "MOVE:L"},  // slightly right: step left
        {340, 0, 2, "MOVE:F"},  // already going right
        {20, 0, 6, "MOVE:F"},   // already going left
        {340, 1, 8, "MOVE:L"},  // in combat
        {340, 1, 2, "MOVE:R"},  // keeps its way
        {20, 1, 8, "MOVE:R"},   //
        {20, 1, 6, "MOVE:L"},   //
    };
    for (const auto& c : kCases) {
        fake_.queued.clear();
        brain_->runningPriority = 0;
        body_->orientation.y = c.yaw;
        brain_->inCombat = c.inCombat;
        brain_->motion.lastDirection = c.lastDirection;
        EXPECT_TRUE(behaviour.Bump()) << c.yaw;
        EXPECT_EQ(Queued(), std::vector<std::string>{c.move}) << c.yaw << " " << c.inCombat;
    }
}

TEST_F(BrainMovement, SeekAndCheckEnemy) {
    FullBehaviour& behaviour = *static_cast<FullBehaviour*>(GetFullBehaviour());
    behaviour.Bind(hero_);
    // Both stand in the yard, so the hero may focus them.
    guard_->Location = wolf_->Location = yard_;
    *brain_->bands[0].AppendOne() = Contact(guard_, 10.0f, 0.0f);
    *brain_->bands[0].AppendOne() = Contact(wolf_, 20.0f, 1.0f);

    // One seek band searches no band at all.
    brain_->motion.seekBands = 1;
    EXPECT_FALSE(behaviour.SeekEnemy());
    EXPECT_EQ(hero_->Focus, nullptr);

    // Picky: only one that targets the hero.
    brain_->motion.seekBands = 5;
    hero_->LockAI = 64;
    EXPECT_FALSE(behaviour.SeekEnemy());
    wolf_->Enemy = hero_;
    fake_.stops.clear();
    EXPECT_TRUE(behaviour.SeekEnemy());
    EXPECT_EQ(hero_->Focus, wolf_);
    EXPECT_EQ(fake_.stops, std::vector<bool>{true});  // within the cancel bands

    // Kept while noticed within the keep bands, dropped otherwise.
    hero_->Enemy = wolf_;
    behaviour.CheckEnemy();
    EXPECT_EQ(hero_->Focus, wolf_);
    brain_->bands[0][1].unnoticed = 1;
    behaviour.CheckEnemy();
    EXPECT_EQ(hero_->Focus, nullptr);
}

TEST_F(BrainMovement, TryStrikeStartsTheChosenSchoolStrike) {
    FullBehaviour& behaviour = *static_cast<FullBehaviour*>(GetFullBehaviour());
    behaviour.Bind(hero_);
    Hand({Move("OH:Slash", 0, 150, false)});
    fake_.queued.clear();

    EXPECT_FALSE(behaviour.TryStrike());  // no enemy
    hero_->Enemy = wolf_;
    wolfBody_->position.z = 400.0f;
    EXPECT_FALSE(behaviour.TryStrike());  // out of the move's range
    EXPECT_TRUE(fake_.queued.empty());

    wolfBody_->position.z = 100.0f;
    EXPECT_TRUE(behaviour.TryStrike());
    EXPECT_EQ(brain_->schoolMove, 0);
    EXPECT_EQ(Queued(), std::vector<std::string>{"OH:Slash"});
}

TEST_F(BrainMovement, ManoeuvreInTheAttackStance) {
    FullBehaviour& behaviour = *static_cast<FullBehaviour*>(GetFullBehaviour());
    behaviour.Bind(hero_);
    Hand({});  // strike reach 45, weapon reach 95 against the wolf
    hero_->Enemy = wolf_;
    brain_->motion.stanceCode = 1;

    // Between the reaches: ready to strike.
    wolfBody_->position.z = 60.0f;
    EXPECT_TRUE(behaviour.Manoeuvre());
    EXPECT_EQ(brain_->motion.mode, 2);
    EXPECT_TRUE(fake_.queued.empty());

    // Too far: forward.
    wolfBody_->position.z = 100.0f;
    EXPECT_FALSE(behaviour.Manoeuvre());
    EXPECT_EQ(Queued(), std::vector<std::string>{"MOVE:F"});

    // Too far with the way blocked: unreachable, each time.
    fake_.queued.clear();
    brain_->runningPriority = 0;
    body_->blocked = 5.0f;
    EXPECT_FALSE(behaviour.Manoeuvre());
    EXPECT_FALSE(behaviour.Manoeuvre());
    EXPECT_EQ(gEvents, (std::vector<std::string>{"CHA_HERO ON EnemyUnreachable",
                                                 "CHA_HERO ON EnemyUnreachable"}));
    EXPECT_TRUE(fake_.queued.empty());
    body_->blocked = -1.0f;

    // Too close: back.
    wolfBody_->position.z = 40.0f;
    EXPECT_FALSE(behaviour.Manoeuvre());
    EXPECT_EQ(Queued(), std::vector<std::string>{"MOVE:B"});

    // Not facing the enemy: no step either way.
    fake_.queued.clear();
    brain_->runningPriority = 0;
    body_->orientation.y = 90.0f;
    EXPECT_FALSE(behaviour.Manoeuvre());
    EXPECT_TRUE(fake_.queued.empty());
}

TEST_F(BrainMovement, ManoeuvreByOtherStances) {
    FullBehaviour& behaviour = *static_cast<FullBehaviour*>(GetFullBehaviour());
    behaviour.Bind(hero_);
    hero_->Enemy = wolf_;
    const struct {
        int32_t stanceCode;
        int32_t mode;
        bool answer;
        const char* move;
    } kCases[] = {
        {3, 0, false, "MOVE:B"}, {4, 0, false, "MOVE:L"}, {5, 0, false, "MOVE:R"},
        {0, 1, true, nullptr},   {2, 2, true, nullptr},   {0, 3, false, nullptr},
    };
    for (const auto& c : kCases) {
        fake_.queued.clear();
        brain_->runningPriority = 0;
        brain_->motion.stanceCode = c.stanceCode;
        brain_->motion.mode = c.mode;
        EXPECT_EQ(behaviour.Manoeuvre(), c.answer) << c.stanceCode;
        EXPECT_EQ(Queued(), c.move ? std::vector<std::string>{c.move} : std::vector<std::string>{})
            << c.stanceCode;
    }
}

TEST_F(BrainMovement, BehavioursByNameAndTheDummy) {
    EXPECT_EQ(BehaviourByName(A("player")), GetPlayerBehaviour());
    EXPECT_EQ(BehaviourByName(A("dummy")), GetDummyBehaviour());
    EXPECT_EQ(BehaviourByName(A("wolf")), GetFullBehaviour());
    // The hero is a player: his brain moves with the player behaviour.
    EXPECT_EQ(brain_->motion.behaviour, GetPlayerBehaviour());
    EXPECT_EQ(wolfBrain_->motion.behaviour, GetFullBehaviour());

    MoveBehaviour& dummy = *GetDummyBehaviour();
    dummy.Bind(hero_);
    wolfBrain_->mass = 80.0f;
    *brain_->bands[0].AppendOne() = Contact(wolf_, 0.0f, 1.0f);
    hero_->Enemy = wolf_;
    EXPECT_FALSE(dummy.Bump());
    EXPECT_FALSE(dummy.SeekEnemy());
    EXPECT_FALSE(dummy.Manoeuvre());
    EXPECT_FALSE(dummy.TryStrike());
    body_->position = Cell(0, 0);
    brain_->MoveTo(Cell(2, 0), 0.0f, Atom());
    EXPECT_TRUE(dummy.FollowPath());
}

// ---- reset

TEST_F(BrainMovement, ResetOnPlacementAndRemoval) {
    body_->shape[A("inner")] = 12.0f;
    body_->shape[A("outer")] = 30.0f;
    body_->shape[A("mass")] = 70.0f;
    body_->shape[A("sense")] = 1000.0f;
    body_->size = Vec3(40.0f, 180.0f, 40.0f);
    brain_->stance = A("retreat");
    brain_->inCombat = 1;
    brain_->schoolKey = A("sword");
    brain_->Reset(true);
    EXPECT_FLOAT_EQ(brain_->inner, 12.0f);
    EXPECT_FLOAT_EQ(brain_->outer, 30.0f);
    EXPECT_FLOAT_EQ(brain_->mass, 70.0f);
    EXPECT_FLOAT_EQ(brain_->senseRanges[0], 130.0f);
    EXPECT_FLOAT_EQ(brain_->GetReach(4), 1000.0f);
    EXPECT_FLOAT_EQ(brain_->height, 180.0f);
    EXPECT_FLOAT_EQ(brain_->eyeHeight, 162.0f);
    EXPECT_EQ(brain_->inCombat, 0);
    EXPECT_EQ(brain_->motion.stanceCode, 3);
    EXPECT_EQ(brain_->motion.mode, 3);
    EXPECT_FALSE(brain_->guardAtom.IsValid());

    hero_->Enemy = wolf_;
    brain_->travelling = 1;
    *brain_->bands[2].AppendOne() = Contact(wolf_, 1.0f);
    // A request queued before the character leaves (travel, leaving the
    // world, its location hidden) is gone when it is placed again.
    *brain_->actionQueue.AppendOne() = ActionRequest();
    *brain_->actionQueue.AppendOne() = ActionRequest();
    brain_->Reset(false);
    EXPECT_EQ(hero_->Enemy, nullptr);
    EXPECT_EQ(brain_->travelling, 0);
    EXPECT_EQ(brain_->bands[2].Count(), 0);
    EXPECT_EQ(CharacterActionQueue::Count(*hero_), 0);
    EXPECT_EQ(fake_.stops, std::vector<bool>{true});
}

TEST_F(BrainMovement, FaceEnemyOnlyInCombatAndNotUnderWay) {
    hero_->Enemy = wolf_;
    brain_->FaceEnemy();
    EXPECT_FLOAT_EQ(body_->turnedToward.z, 0.0f);
    brain_->inCombat = 1;
    brain_->travelling = 1;
    brain_->FaceEnemy();
    EXPECT_FLOAT_EQ(body_->turnedToward.z, 0.0f);
    brain_->travelling = 0;
    brain_->FaceEnemy();
    EXPECT_FLOAT_EQ(body_->turnedToward.z, 100.0f);
}

}  // namespace
