// The combat brain's per-tick step: perception into the range bands, the
// combat state and its events, requests from the queues, the behaviour
// operations behind LockAI, and the player's commands.

#include <map>
#include <string>
#include <vector>

#include "characters/brain_tick.h"
#include "characters/character_attitude.h"
#include "characters/tests/brain_fixture.h"
#include "database/db_interface_base.h"
#include "database/db_item.h"
#include "scene/collider.h"
#include "scene/scene_classes.h"
#include "world/record_proxy.h"

namespace {

// The world object of a character under test: placed where the test puts it,
// with the contacts the test lists; events, poses and commands go to a
// shared log as "name:word,param".
class TickBody : public world::RecordProxy<DbCharacter> {
public:
    TickBody(DbCharacter* record, const char* name, std::vector<std::string>& log)
        : world::RecordProxy<DbCharacter>(record), name_(name), log_(log) {}

    WorldProxyList GetContactProxies(int32_t) override { return contacts; }
    bool IsHidden() override { return hidden; }
    bool FireEvent(Atom event, Atom param, float) override {
        log_.push_back(name_ + ":" + event.Text() + "," + param.Text());
        if (onEvent) onEvent(event, param);
        return true;
    }
    void PlayPose(Atom pose, float speed) override {
        log_.push_back(name_ + ":pose," + std::string(pose.IsValid() ? pose.Text() : "-1") + "," +
                       std::to_string(static_cast<int>(speed)));
    }
    bool RunCommand(Atom word, Atom subWord, TypedValueArray, int32_t) override {
        log_.push_back(name_ + ":" + word.Text() + "," + subWord.Text());
        return true;
    }
    void SetVarReference(Atom name, DbObject* record) override {
        if (name.IsText("$")) dollar = record;
    }
    void SetVarAtom(Atom name, Atom) override {
        if (name.IsText("$")) dollar = nullptr;
    }
    TypedValue FindVariable(Atom name) override {
        auto found = variables.find(name.Text());
        return found == variables.end() ? TypedValue() : TypedValue::BindAtom(&found->second);
    }

    WorldProxyList contacts;
    bool hidden = false;
    std::map<std::string, Atom> variables;
    std::function<void(Atom, Atom)> onEvent;
    // The record of "$" while an event fires with one.
    DbObject* dollar = nullptr;

private:
    std::string name_;
    std::vector<std::string>& log_;
};

// A collider manager whose segment test the test decides: every segment
// hits world geometry while `blocked` is set; segments are counted.
class RayCounter : public AColliderMng {
public:
    ColliderHit& TestSegment(const Vec4&, const Vec4&, ColliderHit& hit) override {
        ++segments;
        hit.kind = blocked ? ColliderHit::kBlocked : ColliderHit::kNothing;
        return hit;
    }
    int segments = 0;
    bool blocked = false;
};

// A behaviour that notes which operations ran and answers what the test says.
class NotingBehaviour : public MoveBehaviour {
public:
    bool Bump() override { return Note("Bump", bump); }
    bool FollowPath() override { return Note("FollowPath", false); }
    void CheckEnemy() override { Note("CheckEnemy", false); }
    bool SeekEnemy() override { return Note("SeekEnemy", false); }
    bool TryStrike() override { return Note("TryStrike", false); }
    bool Manoeuvre() override { return Note("Manoeuvre", manoeuvre); }

    bool Note(const char* name, bool answer) {
        ran.push_back(name);
        return answer;
    }
    std::vector<std::string> ran;
    bool bump = false;
    bool manoeuvre = true;
};

class BrainTickTest : public BrainTest {
protected:
    void SetUp() override {
        BrainTest::SetUp();
        savedColliders_ = TheColliderMng;
        TheColliderMng = &rays_;
        location_ = Record<DbLocation>("LOC_YARD");
        guard_ = Record<DbCharacter>("CHA_GUARD");
        wolf_ = Record<DbCharacter>("CHA_WOLF");
        ASSERT_TRUE(location_ && guard_ && wolf_);
        guardBody_ = Place(guard_, "guard", Vec3(0, 0, 0));
        wolfBody_ = Place(wolf_, "wolf", Vec3(0, 0, 100));
        heroBody_ = Place(hero_, "hero", Vec3(0, 0, 200));
        brain_ = &GetCombatBrain(*guard_);
        brain_->brainWorld = &fake_;
        brain_->outer = 20.0f;
        brain_->UpdateSenseRanges(500.0f);
        brain_->rayChecks = 0;
        // The behaviours stay still unless a test asks for them.
        quiet_.manoeuvre = false;
        brain_->motion.behaviour = &quiet_;
        wolf_->Stealth = 0.0f;
    }
    void TearDown() override {
        if (brain_) brain_->motion.behaviour = GetFullBehaviour();
        TheColliderMng = savedColliders_;
        for (DbCharacter* c : {guard_, wolf_, hero_})
            if (c) c->ReleaseProxy();
        BrainTest::TearDown();
    }

    TickBody* Place(DbCharacter* character, const char* name, const Vec3& at) {
        auto* body = new TickBody(character, name, log_);
        body->position = at;
        character->Location = location_;
        character->SetProxy(body);
        return body;
    }
    void Sense(std::initializer_list<WorldProxy*> contacts) {
        WorldProxyList list;
        for (WorldProxy* contact : contacts)
            *list.AppendOne() = contact;
        guardBody_->contacts = list;
    }
    void MakeHostile() { guard_->ForcedEnemy = Records({wolf_}); }
    std::vector<std::string> Heard(const char* prefix) const {
        std::vector<std::string> heard;
        for (const std::string& line : log_)
            if (line.rfind(prefix, 0) == 0) heard.push_back(line);
        return heard;
    }
    const ContactRecord* Listed(DbObject* record) const {
        for (const ContactArray& band : brain_->bands)
            for (const ContactRecord& contact : band)
                if (contact.contactRecord == record) return &contact;
        return nullptr;
    }

    RayCounter rays_;
    NotingBehaviour quiet_;
    std::vector<std::string> log_;
    DbLocation* location_ = nullptr;
    DbCharacter* guard_ = nullptr;
    DbCharacter* wolf_ = nullptr;
    TickBody* guardBody_ = nullptr;
    TickBody* wolfBody_ = nullptr;
    TickBody* heroBody_ = nullptr;

private:
    AColliderMng* savedColliders_ = nullptr;
};

// The perception modes: which contacts are listed unnoticed.
TEST_F(BrainTickTest, PerceptionModesDecideWhoIsNoticed) {
    struct Row {
        const char* mode;
        Vec3 at;
        float stealth;
        float transparency;
        uint8_t unnoticed;
    };
    const Row rows[] = {
        // "none" notices everyone in range.
        {"none", Vec3(0, 0, -100), 1e9f, 1.0f, 0},
        // "fov": in front is noticed, behind is not.
        {"fov", Vec3(0, 0, 100), 1e9f, 1.0f, 0},
        {"fov", Vec3(0, 0, -100), 0.0f, 0.0f, 1},
        // "hear_see": behind, heard when quiet enough; in front but unseen and
        // unheard stays unnoticed.
        {"hear_see", Vec3(0, 0, -100), 0.0f, 0.0f, 0},
        {"hear_see", Vec3(0, 0, -100), 1e9f, 0.0f, 1},
        {"hear_see", Vec3(0, 0, 100), 1e9f, 1.0f, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.mode) + " z " + std::to_string(row.at.z));
        brain_->perception = A(row.mode);
        brain_->fovLimit = 90.0f;
        wolfBody_->position = row.at;
        wolf_->Stealth = row.stealth;
        wolf_->Transparency = row.transparency;
        Sense({wolfBody_});
        brain_->Tick();
        const ContactRecord* seen = Listed(wolf_);
        ASSERT_NE(seen, nullptr);
        EXPECT_EQ(seen->unnoticed, row.unnoticed);
        EXPECT_FLOAT_EQ(seen->gap, 100.0f);
    }
}

// Contacts in range are banded by gap; the dead, those of another location,
// those out of range and world objects of other kinds are not listed.
TEST_F(BrainTickTest, ListsLivingCharactersOfTheLocationByBand) {
    GetCombatBrain(*wolf_).outer = 10.0f;
    wolfBody_->position = Vec3(0, 0, 80);   // gap 70: below 20 + 0.2 x 500
    heroBody_->position = Vec3(0, 0, 600);  // gap 600: out of range
    auto* prop = new world::RecordProxy<DbProp>(nullptr);
    Sense({wolfBody_, heroBody_, prop});
    brain_->Tick();
    ASSERT_EQ(brain_->bands[1].Count(), 1);
    EXPECT_EQ(brain_->bands[1][0].contactRecord, wolf_);
    EXPECT_FLOAT_EQ(brain_->bands[1][0].gap, 70.0f);
    EXPECT_FLOAT_EQ(brain_->bands[1][0].direction.z, 1.0f);
    EXPECT_EQ(Listed(hero_), nullptr);

    heroBody_->position = Vec3(0, 0, 50);
    hero_->Location = Record<DbLocation>("LOC_ARENA");
    wolf_->IsDead = 1;
    brain_->Tick();
    EXPECT_EQ(Listed(hero_), nullptr);
    EXPECT_EQ(Listed(wolf_), nullptr);
    delete prop;
}

// The bands are made again every tick, whatever they held the tick before,
// while a copy of a band taken earlier keeps what it was given.
TEST_F(BrainTickTest, BandsFollowTheContactsTickByTickAndCopiesKeepTheirs) {
    GetCombatBrain(*wolf_).outer = 10.0f;
    GetCombatBrain(*hero_).outer = 0.0f;
    Sense({wolfBody_, heroBody_});
    // Where each stands, and the records each band must list, in contact order.
    struct Step {
        float wolfZ;
        float heroZ;
        std::vector<DbObject*> band1;
        std::vector<DbObject*> band2;
    };
    auto listed = [](const ContactArray& band) {
        std::vector<DbObject*> records;
        for (const ContactRecord& contact : band)
            records.push_back(contact.contactRecord);
        return records;
    };
    // Band 1 holds gaps of 70 up to 120, band 2 up to 220.
    const Step steps[] = {
        {80.0f, 100.0f, {wolf_, hero_}, {}}, {80.0f, 200.0f, {wolf_}, {hero_}},
        {210.0f, 100.0f, {hero_}, {wolf_}},  {80.0f, 200.0f, {wolf_}, {hero_}},
        {80.0f, 210.0f, {wolf_}, {hero_}},   {900.0f, 900.0f, {}, {}},
    };
    std::vector<ContactArray> copies;
    std::vector<std::vector<DbObject*>> copied;
    for (const Step& step : steps) {
        wolfBody_->position = Vec3(0, 0, step.wolfZ);
        heroBody_->position = Vec3(0, 0, step.heroZ);
        brain_->Tick();
        EXPECT_EQ(listed(brain_->bands[1]), step.band1) << step.wolfZ << " " << step.heroZ;
        EXPECT_EQ(listed(brain_->bands[2]), step.band2) << step.wolfZ << " " << step.heroZ;
        EXPECT_FLOAT_EQ(Listed(hero_) ? Listed(hero_)->gap : -1.0f,
                        step.heroZ < 500.0f ? step.heroZ : -1.0f);
        for (int band : {0, 3, 4})
            EXPECT_EQ(brain_->bands[band].Count(), 0) << band;
        // Every other tick a copy of band 1 is kept to the end.
        if ((&step - steps) % 2 == 0) {
            copies.push_back(brain_->bands[1]);
            copied.push_back(step.band1);
        }
    }
    for (size_t i = 0; i < copies.size(); ++i)
        EXPECT_EQ(listed(copies[i]), copied[i]) << i;
}

// A contact at the observer's own place keeps the zero offset as direction.
TEST_F(BrainTickTest, ContactAtZeroDistanceKeepsAZeroDirection) {
    wolfBody_->position = Vec3(0, 0, 0);
    Sense({wolfBody_});
    brain_->Tick();
    const ContactRecord* seen = Listed(wolf_);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->direction.x, 0.0f);
    EXPECT_EQ(seen->direction.y, 0.0f);
    EXPECT_EQ(seen->direction.z, 0.0f);
}

// Line of sight: the number of rays tested, and the Focus and the Enemy that
// need none.
TEST_F(BrainTickTest, RayChecksDecideHowManyRaysAContactNeeds) {
    struct Row {
        int32_t rayChecks;
        bool blocked;
        bool enemy;
        int segments;
        bool listed;
    };
    const Row rows[] = {
        {1, true, false, 1, false},  // only the eye ray, blocked: dropped
        {5, true, false, 3, false},  // at most three rays
        {3, false, false, 1, true},  // the first free ray ends the test
        {0, true, false, 0, true},   // no rays tested
        {5, true, true, 0, true},    // the Enemy is always noticed
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rayChecks);
        brain_->rayChecks = row.rayChecks;
        rays_.blocked = row.blocked;
        rays_.segments = 0;
        guard_->Enemy = row.enemy ? wolf_ : nullptr;
        Sense({wolfBody_});
        brain_->Tick();
        EXPECT_EQ(rays_.segments, row.segments);
        const ContactRecord* seen = Listed(wolf_);
        EXPECT_EQ(seen != nullptr, row.listed);
        if (seen) {
            EXPECT_EQ(seen->unnoticed, 0);
        }
    }
    // The Focus skips the rays as well.
    guard_->Enemy = nullptr;
    guard_->Focus = wolf_;
    brain_->perception = A("fov");
    wolfBody_->position = Vec3(0, 0, -100);
    rays_.segments = 0;
    brain_->Tick();
    EXPECT_EQ(rays_.segments, 0);
    ASSERT_NE(Listed(wolf_), nullptr);
    EXPECT_EQ(Listed(wolf_)->unnoticed, 0);
}

// A hostile contact starts combat even unnoticed; one behind walls on every
// tested ray does not. The change is announced once each way, and leaving
// combat resets the pose.
TEST_F(BrainTickTest, CombatStateIsAnnouncedOnceEachWay) {
    MakeHostile();
    brain_->perception = A("fov");
    brain_->fovLimit = 90.0f;
    wolfBody_->position = Vec3(0, 0, -100);  // behind: unnoticed
    wolf_->Stealth = 1e9f;
    brain_->rayChecks = 3;
    rays_.blocked = true;
    Sense({wolfBody_});
    brain_->Tick();
    EXPECT_EQ(brain_->inCombat, 0);
    EXPECT_EQ(brain_->hostileCount, 0);

    rays_.blocked = false;
    brain_->Tick();
    ASSERT_NE(Listed(wolf_), nullptr);
    EXPECT_EQ(Listed(wolf_)->unnoticed, 1);
    EXPECT_EQ(brain_->hostileCount, 1);
    EXPECT_EQ(brain_->inCombat, 1);
    brain_->Tick();
    // Each tick in combat keeps the guard pose of the selected hand table (none
    // here) at speed 1.0.
    const std::vector<std::string> inCombat{"guard:ON,Combat", "guard:pose,-1,1",
                                            "guard:pose,-1,1"};
    EXPECT_EQ(Heard("guard:"), inCombat);

    Sense({});
    brain_->Tick();
    EXPECT_EQ(brain_->inCombat, 0);
    std::vector<std::string> left = inCombat;
    left.insert(left.end(), {"guard:OFF,Combat", "guard:pose,-1,-1"});
    EXPECT_EQ(Heard("guard:"), left);
    brain_->Tick();
    EXPECT_EQ(Heard("guard:").size(), left.size());
}

// LockAI bit k stops behaviour operation k; requests from the queues still
// run.
TEST_F(BrainTickTest, LockAIStopsBehaviourOperations) {
    struct Row {
        int32_t lockAI;
        std::vector<std::string> ran;
    };
    const Row rows[] = {
        {0, {"Bump", "CheckEnemy", "Manoeuvre", "TryStrike"}},
        {1, {"CheckEnemy", "Manoeuvre", "TryStrike"}},
        {16, {"Bump", "CheckEnemy", "Manoeuvre"}},
        {63, {}},
    };
    NotingBehaviour behaviour;
    brain_->motion.behaviour = &behaviour;
    MakeHostile();
    guard_->Enemy = wolf_;
    Sense({wolfBody_});
    TestAction action("ACT_Wait");
    action.step = 100.0f;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lockAI);
        guard_->LockAI = row.lockAI;
        behaviour.ran.clear();
        action.performs = 0;
        *brain_->queue.AppendOne() = RequestOf(&action);
        brain_->Tick();
        EXPECT_EQ(behaviour.ran, row.ran);
        EXPECT_EQ(action.performs, 1);
        EXPECT_EQ(behaviour.Character(), guard_);
    }
}

// Without an Enemy in combat the brain seeks one; a busy brain does not
// think at all.
TEST_F(BrainTickTest, SeeksWithoutEnemyAndSkipsWhileBusy) {
    NotingBehaviour behaviour;
    brain_->motion.behaviour = &behaviour;
    MakeHostile();
    Sense({wolfBody_});
    brain_->Tick();
    EXPECT_EQ(behaviour.ran, (std::vector<std::string>{"Bump", "SeekEnemy"}));

    behaviour.ran.clear();
    fake_.Add(true);
    brain_->runningPriority = kPriorityStrike;
    log_.clear();
    Sense({});
    brain_->Tick();
    EXPECT_TRUE(behaviour.ran.empty());
    EXPECT_EQ(brain_->inCombat, 1);  // the previous tick's state stays
    EXPECT_NE(Listed(wolf_), nullptr);
}

// Stance words and their codes; mode follows only codes 0 to 3.
TEST_F(BrainTickTest, StanceCodes) {
    const struct {
        const char* stance;
        int32_t code;
        int32_t mode;
    } rows[] = {{"attack", 1, 1},  {"defend", 0, 0},  {"retreat", 3, 3},
                {"strafeL", 4, 3}, {"strafeR", 5, 3}, {"bow", 2, 2}};
    for (const auto& row : rows) {
        brain_->motion.SetStance(A(row.stance));
        EXPECT_EQ(brain_->motion.stanceCode, row.code) << row.stance;
        EXPECT_EQ(brain_->motion.mode, row.mode) << row.stance;
    }
}

// The idle hooks: "cbIdle" out of combat, "cbIdleCombat" in it; a pose reset
// asked for by the player runs once.
// What a player's interface hears (the tome's refresh).
std::vector<std::string>& Notices() {
    static std::vector<std::string> notices;
    return notices;
}

// The idle events, and the player's swap of the weapon sets at the end of an
// idle tick: the pose reset, the exchange with its "Equipment" events (the
// empty slots too) and "ON" "Weapon", then the schools of the new weapon. A
// player's tome hears of it.
TEST_F(BrainTickTest, IdleHooksAndTheSwapOfTheWeaponSets) {
    auto* sword = Record<DbWeapon>("ITM_Sword");
    ASSERT_NE(sword, nullptr);
    sword->WeaponType = A("sword");
    guard_->WeaponAlt = sword;
    std::vector<std::string> with;
    guardBody_->onEvent = [&](Atom event, Atom param) {
        DbObject* dollar = guardBody_->dollar;
        with.push_back(event.Text() + std::string(",") + param.Text() +
                       ",$=" + (dollar ? dollar->Id().Text() : "-"));
    };
    guardBody_->variables["cbIdle"] = A("Yawn");
    guardBody_->variables["cbIdleCombat"] = A("Growl");
    brain_->commandFlags = kCommandSwapWeaponSets;
    brain_->Tick();
    EXPECT_EQ(Heard("guard:"),
              (std::vector<std::string>{"guard:SYSTEM,PoseReset", "guard:OFF,Equipment",
                                        "guard:OFF,Equipment", "guard:ON,Equipment",
                                        "guard:ON,Equipment", "guard:ON,Weapon", "guard:ON,Yawn"}));
    EXPECT_EQ(with, (std::vector<std::string>{"OFF,Equipment,$=-", "OFF,Equipment,$=-",
                                              "ON,Equipment,$=ITM_Sword", "ON,Equipment,$=-",
                                              "ON,Weapon,$=-", "ON,Yawn,$=-"}));
    EXPECT_EQ(guard_->Weapon, sword);
    EXPECT_EQ(guard_->WeaponAlt, nullptr);
    EXPECT_EQ(brain_->schoolKey, A("sword"));
    EXPECT_EQ(brain_->commandFlags, 0u);

    // Without the command the sets stay; in combat the guard pose follows.
    log_.clear();
    guardBody_->onEvent = nullptr;
    MakeHostile();
    Sense({wolfBody_});
    brain_->Tick();
    EXPECT_EQ(Heard("guard:"),
              (std::vector<std::string>{"guard:ON,Combat", "guard:pose,-1,1", "guard:ON,Growl"}));
    EXPECT_EQ(guard_->Weapon, sword);

    // A player: the tome is refreshed after the exchange.
    Notices().clear();
    GetPlayerInterfaceLinks().notify = [](DbObject*, Atom, Atom event, Atom) {
        Notices().push_back(event.Text());
    };
    DbInterfaceBase interface;
    interface.SetId(A("IFC_Hero"));
    static_cast<DbPlayer*>(hero_)->Interface = &interface;
    CombatBrain& heroBrain = GetCombatBrain(*hero_);
    MoveBehaviour* const moves = heroBrain.motion.behaviour;
    heroBrain.motion.behaviour = &quiet_;
    hero_->Weapon = sword;
    heroBrain.commandFlags = kCommandSwapWeaponSets;
    heroBrain.Tick();
    heroBrain.motion.behaviour = moves;
    static_cast<DbPlayer*>(hero_)->Interface = nullptr;
    EXPECT_EQ(hero_->Weapon, nullptr);
    EXPECT_EQ(hero_->WeaponAlt, sword);
    EXPECT_EQ(Notices(), (std::vector<std::string>{"tomeRefresh"}));
    EXPECT_EQ(heroBrain.commandFlags, 0u);
}

// A swap asked while the brain is busy waits for its next idle tick.
TEST_F(BrainTickTest, TheSwapWaitsForAnIdleTick) {
    auto* sword = Record<DbWeapon>("ITM_Sword");
    guard_->WeaponAlt = sword;
    brain_->commandFlags = kCommandSwapWeaponSets;
    fake_.Add(true);
    brain_->runningPriority = kPriorityStrike;
    brain_->Tick();
    EXPECT_EQ(guard_->WeaponAlt, sword);
    EXPECT_EQ(guard_->Weapon, nullptr);
    EXPECT_EQ(brain_->commandFlags, kCommandSwapWeaponSets);
}

// The player's choice of a slot waits for the next command step, which
// selects it.
TEST_F(BrainTickTest, AChosenSlotIsSelectedByTheNextCommandStep) {
    *brain_->schools[2].hands[0].moves.AppendOne() = SchoolMove();  // a usable hand
    brain_->SetPlayerCommand(2);
    EXPECT_EQ(brain_->requestedSlot, 2);
    EXPECT_EQ(brain_->commandFlags, kCommandSlot);
    EXPECT_EQ(brain_->schoolSlot, 0);
    brain_->ApplyPlayerCommands();
    EXPECT_EQ(brain_->schoolSlot, 2);
    EXPECT_EQ(brain_->commandFlags, 0u);
}

// A player asking to switch target with no hostile contact listed keeps the
// request until one is listed; then the nearest hostile one becomes the Focus.
TEST_F(BrainTickTest, SwitchTargetWaitsForAHostileContact) {
    brain_->commandFlags = kCommandSwitchTarget;
    brain_->ApplyPlayerCommands();
    EXPECT_EQ(brain_->commandFlags, kCommandSwitchTarget);

    ContactRecord far;
    far.contactRecord = hero_;
    far.gap = 90.0f;
    far.hostility = 1.0f;
    ContactRecord near = far;
    near.contactRecord = wolf_;
    near.gap = 40.0f;
    *brain_->bands[2].AppendOne() = far;
    *brain_->bands[2].AppendOne() = near;
    brain_->ApplyPlayerCommands();
    EXPECT_EQ(brain_->commandFlags, 0u);
    EXPECT_EQ(guard_->Focus, wolf_);
}

}  // namespace

namespace {

// The frame step: whether the body moved since the last step, and the light
// at the character's place (halved at night).
class LitYard : public world::RecordProxy<DbLocation> {
public:
    explicit LitYard(DbLocation* record) : world::RecordProxy<DbLocation>(record) {}
    Vec3 GetIllumination(const Vec3&) override { return Vec3(0.2f, 0.4f, 0.6f); }
};

TEST_F(BrainTickTest, FrameStepNotesMovesAndLight) {
    guardBody_->position = Vec3(5, 0, 0);
    brain_->FrameStep();
    EXPECT_EQ(brain_->moved, 1);
    EXPECT_FLOAT_EQ(guard_->Illumination, 1.0f);  // the yard has no world object
    brain_->FrameStep();
    EXPECT_EQ(brain_->moved, 0);

    location_->SetProxy(new LitYard(location_));
    brain_->FrameStep();
    EXPECT_FLOAT_EQ(guard_->Illumination, 0.4f);
    DbGame* game = Record<DbGame>("GAME");
    ASSERT_NE(game, nullptr);
    game->Time = 3;
    brain_->FrameStep();
    EXPECT_FLOAT_EQ(guard_->Illumination, 0.2f);
    location_->ReleaseProxy();
}

// A request of the character's own queue that the request test refuses is
// dropped, and the next one is taken in the same tick: expanded into the
// brain's queue, made current and performed.
TEST_F(BrainTickTest, RefusedQueuedRequestIsDroppedAndTheNextOneRuns) {
    TestAction refused("ACT_Fetch");
    TestAction taken("ACT_Wait");
    ActionRequest unreachable = RequestOf(&refused);
    unreachable.secondTarget = Record("ITM_Potion");
    *brain_->actionQueue.AppendOne() = unreachable;
    *brain_->actionQueue.AppendOne() = RequestOf(&taken);
    brain_->Tick();
    EXPECT_EQ(brain_->actionQueue.Count(), 0);
    EXPECT_EQ(refused.performs, 0);
    EXPECT_EQ(taken.performs, 1);
    EXPECT_EQ(brain_->current.action, &taken);
}

}  // namespace
