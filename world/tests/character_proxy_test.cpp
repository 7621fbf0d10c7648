// The engine's socket handles are read as EngineSocketHandle here, apart from
// the model definitions' sockets.
#define ModelSocket EngineSocketHandle
#include "scene/scene_systems.h"
#include "shell/engine_interfaces.h"
#include "shell/systems.h"
#include "testing/game/module_engine.h"
#undef ModelSocket

#include "world/character_proxy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/db_world.h"
#include "database/storage.h"
#include "foundation/angles.h"
#include "testing/at_scope_end.h"
#include "testing/game/records.h"
#include "testing/temp_folder.h"
#include "world/location_path_grid.h"
#include "world/location_proxy.h"
#include "world/tests/proxy_world.h"
#include "world/world_hooks.h"

namespace {

using test_support::A;
using test_support::Record;

// Script arguments built from texts (atoms) and numbers (floats); the views
// point into the holder, which outlives the command.
class Args {
public:
    Args(std::initializer_list<const char*> atoms) {
        for (const char* text : atoms)
            atoms_.push_back(A(text));
    }
    Args& Float(float value) {
        floats_.push_back(value);
        return *this;
    }
    // Atoms come first and numbers after them, whatever the order of the calls, so a number can
    // only follow the last atom: {"IDLE", "SPEED"} with Float(2) reads IDLE SPEED 2. The views
    // bind the addresses of the vectors' elements, hence the const_cast; calling Float later may
    // move the numbers and leave older views dangling.
    TypedValueArray Views() const {
        TypedValueArray views;
        for (const Atom& atom : atoms_)
            *views.AppendOne() = TypedValue::BindAtom(const_cast<Atom*>(&atom));
        for (const float& number : floats_)
            *views.AppendOne() = TypedValue::BindFloat(const_cast<float*>(&number));
        return views;
    }

private:
    std::vector<Atom> atoms_;
    std::vector<float> floats_;
};

// What the combat brain's hooks were asked.
struct BrainLog {
    float fov = 180.0f;
    struct Submitted {
        std::string action;
        std::string branch;
        float speed = 0.0f;
        int32_t priority = 0;
        int32_t flags = 0;
    };
    std::vector<Submitted> submitted;
    std::vector<bool> cancels;
    CraftFxList keys;
    std::vector<int32_t> published;
    std::vector<std::string> reset;
};
// The hook lambdas capture nothing and reach the log of the running test through this pointer. It
// is set in SetUp and must not be null while those hooks are installed.
BrainLog* brainLog = nullptr;

// Delivery and target are fixed, so two keys built from the same effect and branch agree in every
// field set here and count as equal.
CraftFxEntry Key(const char* effect, const char* branch) {
    CraftFxEntry key;
    key.effect = A(effect);
    key.delivery = A("wear");
    key.target = A("Health");
    key.branch = A(branch);
    return key;
}

class CharacterProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(world_test::StartSceneEngine());
        folder_.WriteTesterDatabase();
        // The tests compute with these numbers: 30 and 400 give the guard a body and a sense
        // footprint, and the range of 10 becomes 20 at a model scale of 2. The guard and the hero
        // share the text, so where they answer differently the cause is their template kind, not
        // their model.
        const char* guard =
            "BEGIN model guard\n  STRING FileName = walker\n  STRING FileSource = b\n"
            "  FLOAT RadOuter = 30\n  FLOAT RadSense = 400\n  FLOAT RadRange = 10\n"
            "  ATOM Actor = ACT_GUARD\nEND\n"
            "BEGIN skin plain\n  ATOM Name = Plain\nEND\n";
        folder_.Write("src/server/Character/CHA_GUARD.hxm", guard);
        folder_.Write("src/server/Character/CHA_HERO.hxm", guard);
        // Both radii are 1.0, at which neither footprint is set up; the footprint test compares
        // this with the guard's 30 and 400.
        folder_.Write("src/server/Character/CHA_TINY.hxm",
                      "BEGIN model tiny\n  STRING FileName = walker\n  STRING FileSource = b\n"
                      "  FLOAT RadOuter = 1.0\n  FLOAT RadSense = 1.0\n  ATOM Actor = ACT_GUARD\n"
                      "END\n");
        // The two named groups give three actor groups and channels, with "lower" at index 2, so
        // index 0 is taken by one that is not named here. WALK is the only action with ranges and
        // a move speed, which the geometry test scales.
        folder_.Write("src/server/Actor/ACT_GUARD.hxm",
                      "BEGIN actor guard\n  ATOM Groups = upper lower\nEND\n"
                      "BEGIN action DEFAULT\nEND\n"
                      "BEGIN animation DEFAULT\n  ATOM SI = default\n  INTEGER Loops = 1\nEND\n"
                      "BEGIN action IDLE\nEND\n"
                      "BEGIN animation IDLE\n  ATOM SI = idle\n  INTEGER Loops = 1\nEND\n"
                      "BEGIN action WALK\n  ATOM MoveGroup = lower\n"
                      "  FLOATS RangeMin = 50 60 70\n  FLOATS RangeMax = 100 110 120\n"
                      "  FLOATS MoveSpeed = 0 0 100\nEND\n"
                      "BEGIN animation WALK\n  ATOM Group = lower\n  ATOM SI = walk\nEND\n");
        // The tiny one's own "Actor" document wins over its definition's.
        folder_.Write("src/server/Actor/CHA_TINY.hxm",
                      "BEGIN actor tiny\n  ATOM Groups = upper\nEND\n");
        folder_.Write("src/server/Object/PRP_STOOL.hxm",
                      "BEGIN model stool\n  FLOAT RadInner = 0\n  FLOAT RadOuter = 0\nEND\n");
        world_.Open();
        ASSERT_TRUE(test_support::DefineTemplates({
            {"CHA_GUARD", "character"},
            {"CHA_HERO", "player"},
            {"CHA_TINY", "character"},
            {"PRP_STOOL", "prop"},
        }));

        brainLog = &log_;
        // Starting from default hooks keeps settings of an earlier test out of this one; only the
        // hooks assigned below differ from the defaults.
        GetCharacterProxyHooks() = CharacterProxyHooks();
        CharacterProxyHooks& hooks = GetCharacterProxyHooks();
        hooks.bindBrain = [](DbCharacter&, ScriptVariableBatch& batch) {
            // The address inside the log is bound, not a copy of the number, so a test can prove
            // by comparing pointers that the variable came from this hook.
            batch.Bind(A("bFOV"), TypedValue::BindFloat(&brainLog->fov), false);
        };
        hooks.submitRequest = [](DbCharacter&, PipeAction* node, int32_t priority, int32_t flags) {
            // The texts are copied out before the release below, since the node may be gone after
            // it. A node without a branch is logged with an empty text.
            brainLog->submitted.push_back({node->action.Text(),
                                           node->branch.IsValid() ? node->branch.Text() : "",
                                           node->speed, priority, flags});
            // The hook takes over a reference to the node and has to drop it, also when it answers
            // false.
            node->Release();
            return false;
        };
        hooks.cancelActions = [](DbCharacter&, bool forced) {
            brainLog->cancels.push_back(forced);
            return true;
        };
        hooks.craftEffectKeys = [](DbCharacter&) { return brainLog->keys; };
        hooks.publishCraftEffect = [](DbCharacter&, int32_t index) {
            brainLog->published.push_back(index);
        };
        hooks.resetCraftVariables = [](DbCharacter&, const CraftFxEntry& key) {
            brainLog->reset.push_back(key.effect.Text());
        };
    }
    void TearDown() override {
        // The world closes while the hooks are still in place, so one that is called during
        // closing finds a valid log. The hooks are then replaced before the pointer they read
        // through becomes null.
        world_.Close();
        GetCharacterProxyHooks() = CharacterProxyHooks();
        brainLog = nullptr;
        DestroySystems();
    }

    // The record's new world object, kept by the record.
    CharacterProxy* Make(const char* id) {
        DbObject* record = Record(id);
        // A function that returns a value cannot use the ASSERT macros, so a missing record is
        // reported here and null is returned; callers assert on the result before using it.
        EXPECT_NE(record, nullptr);
        if (!record) return nullptr;
        CharacterProxy* proxy = CharacterProxy::Create(record);
        // From here the record keeps the object and the returned pointer is only borrowed, so
        // tests do not release it.
        record->SetProxy(proxy);
        return proxy;
    }

    static Atom VarAtom(CharacterProxy& proxy, const char* name) {
        return proxy.FindVariable(A(name)).ToAtom();
    }

    // Members are destroyed in reverse order, so the folder with the written documents outlasts
    // the world declared after it.
    test_support::TempWorkingFolder folder_{"duskwold_characters"};
    world_test::ProxyWorld world_;
    BrainLog log_;
};

TEST_F(CharacterProxyTest, TheBrainAndLockPropertiesComeOnlyWithACharacterRecord) {
    CharacterProxy* guard = Make("CHA_GUARD");
    ASSERT_NE(guard, nullptr);
    auto* character = static_cast<DbCharacter*>(Record("CHA_GUARD"));
    EXPECT_EQ(guard->GetRecord(), character);
    EXPECT_TRUE(guard->KindName().IsText("character"));
    EXPECT_TRUE(guard->IsHidden());
    ASSERT_NE(guard->FindVariable(A("bFOV")).AsFloat(), nullptr);
    // Equal addresses show that the property is a live view: a write through it reaches the log's
    // number, and in the two checks below the record's own lock fields.
    EXPECT_EQ(guard->FindVariable(A("bFOV")).AsFloat(), &log_.fov);
    EXPECT_EQ(guard->FindVariable(A("lockAction")).AsInteger(), &character->LockAction);
    EXPECT_EQ(guard->FindVariable(A("lockInteract")).AsInteger(), &character->LockInteraction);
    EXPECT_FLOAT_EQ(guard->FindVariable(A("Craft")).ToFloat(), 0.0f);
    EXPECT_TRUE(guard->FindVariable(A("Duration")).IsValid());
    EXPECT_EQ(VarAtom(*guard, "fType"), A("grounded"));
    EXPECT_EQ(VarAtom(*guard, "Pose"), A("DEFAULT"));
    EXPECT_FLOAT_EQ(guard->FindVariable(A("PoseSpeed")).ToFloat(), 1.0f);
    EXPECT_EQ(guard->FindVariable(A("fCollider")).ToInt(), 1);

    // A prop's record is no character's: the object has no record.
    DbObject* stool = Record("PRP_STOOL");
    // This object is not handed to its record, so the test itself owns the reference and releases
    // it at the end.
    CharacterProxy* bare = CharacterProxy::Create(stool);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetRecord(), nullptr);
    EXPECT_EQ(bare->GetLocation(), nullptr);
    for (const char* name : {"bFOV", "lockAction", "lockSave", "Craft", "Duration"})
        EXPECT_FALSE(bare->FindVariable(A(name)).IsValid()) << name;
    EXPECT_EQ(VarAtom(*bare, "fType"), A("grounded"));
    EXPECT_TRUE(bare->FindVariable(A("bTrackTurn")).IsValid());
    bare->Release();
}

TEST_F(CharacterProxyTest, ComponentsActorAndFootprintsFollowTheDefinition) {
    CharacterProxy* guard = Make("CHA_GUARD");
    CharacterProxy* tiny = Make("CHA_TINY");
    ASSERT_TRUE(guard && tiny);
    EXPECT_EQ(guard->QueryComponent(A("TLTOModel")), guard->QueryComponent(A("TLTOCharacter")));
    EXPECT_EQ(guard->QueryComponent(A("t3dActor")), &guard->Actor());
    EXPECT_EQ(guard->QueryComponent(A("tPipePlayer")), &guard->Queue());
    EXPECT_EQ(guard->QueryComponent(A("tModel")), &guard->Host());
    // The turn target test casts a visual component back to PlacedProxy, so the address returned
    // here has to be that of this base.
    EXPECT_EQ(guard->QueryComponent(A("THBVisual")), static_cast<PlacedProxy*>(guard));

    EXPECT_EQ(guard->ActorName(), A("ACT_GUARD"));
    // "upper" and "lower" plus the unnamed first group make 3; the tiny one's own document names
    // only "upper", which makes 2.
    EXPECT_EQ(guard->Actor().GroupCount(), 3);
    EXPECT_EQ(tiny->ActorName(), A("CHA_TINY"));
    EXPECT_EQ(tiny->Actor().GroupCount(), 2);

    struct Row {
        const char* what;
        PathFootprint& footprint;
        int32_t mask, kind, flags;
    };
    // A footprint that is not set up shows mask and kind -1 and no flags. The guard's sense has
    // kind 0, so 0 must not be read as "unused".
    const Row rows[] = {
        {"guard body", guard->Body(), 0, 1, 4},
        {"guard sense", guard->Sense(), 11, 0, 2},
        {"tiny body (RadOuter 1.0)", tiny->Body(), -1, -1, 0},
        {"tiny sense (RadSense 1.0)", tiny->Sense(), -1, -1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.footprint.mask, row.mask);
        EXPECT_EQ(row.footprint.kind, row.kind);
        EXPECT_EQ(row.footprint.flags, row.flags);
        EXPECT_EQ(row.footprint.owner, &static_cast<CharacterProxy&>(
                                            row.footprint.owner == &guard->Host() ? *guard : *tiny)
                                            .Host());
    }
    EXPECT_EQ(guard->Body().shapeName, A("outer"));
    EXPECT_EQ(guard->Sense().shapeName, A("sense"));
    EXPECT_TRUE(guard->TerminateAll(A("Termination"), 1.0f));
    EXPECT_EQ(guard->Count(), 0);
}

TEST_F(CharacterProxyTest, PlayPoseIsIdempotentAndOnlyARealSpeedChangeRestartsIt) {
    CharacterProxy* guard = Make("CHA_GUARD");
    ASSERT_NE(guard, nullptr);
    t3dActor& actor = guard->Actor();
    auto play = [&](const Args& args) {
        guard->RunCommand(A("PLAY"), A("Pose"), args.Views(), -1);
    };
    // A failed ASSERT in a lambda leaves only the lambda, not the test around it.
    auto walk = [&] {
        PlayRequest request;
        request.action = A("WALK");
        ASSERT_TRUE(actor.Select(request));
    };

    play(Args{"IDLE"});
    EXPECT_EQ(guard->CurrentPose(), A("IDLE"));
    EXPECT_EQ(actor.Selection().action, A("IDLE"));

    struct Row {
        const char* what;
        Args args;
        bool restarts;
    };
    // The rows build on each other and must stay in this order. The pose starts as IDLE at speed
    // 1; a difference of 0.0005 counts as equal, while 1.002 restarts it. SPEED without a value
    // then means 1 again, which is 0.002 away from the speed now playing and so restarts once
    // more.
    const Row rows[] = {
        {"the same pose again", Args{"IDLE"}, false},
        {"a speed 0.0005 away", Args{"IDLE", "SPEED"}.Float(1.0005f), false},
        {"a speed 0.002 away", Args{"IDLE", "SPEED"}.Float(1.002f), true},
        {"SPEED last, without value", Args{"IDLE", "SPEED"}, true},
        {"another pose", Args{"WALK"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        walk();
        // DEFAULT is selected on the actor directly, so the character still believes its old pose
        // is playing. It serves as a marker: if it survives the PLAY below, the command did
        // nothing; if it is gone, the pose was started again.
        actor.Select(PlayRequest{A("DEFAULT"), Atom()});
        play(row.args);
        EXPECT_EQ(actor.Selection().action == A("DEFAULT"), !row.restarts);
    }

    // A pose reset makes the same pose start again, from its beginning.
    play(Args{"IDLE"});
    // The actor is moved off IDLE without the character noticing, so only the reset can make the
    // same PLAY start it again.
    actor.Select(PlayRequest{A("WALK"), Atom()});
    EXPECT_TRUE(guard->RunCommand(A("SYSTEM"), A("PoseReset"), TypedValueArray(), -1));
    EXPECT_EQ(guard->CurrentPose(), Atom());
    // The reset only leaves a request behind; the next PLAY starts the pose and uses the request
    // up.
    EXPECT_TRUE(guard->Model().BaseRestartRequested());
    play(Args{"IDLE"});
    EXPECT_EQ(actor.Selection().action, A("IDLE"));
    EXPECT_FALSE(guard->Model().BaseRestartRequested());

    // Without arguments: the "Pose" property at "PoseSpeed".
    guard->SetVarAtom(A("Pose"), A("WALK"));
    guard->SetVarFloat(A("PoseSpeed"), 2.0f);
    play(Args{});
    EXPECT_EQ(guard->CurrentPose(), A("WALK"));
    EXPECT_FLOAT_EQ(guard->CurrentPoseSpeed(), 2.0f);
    // An empty pose falls back to DEFAULT and a negative speed to 1, so bad property values still
    // give a playable pose.
    guard->SetVarAtom(A("Pose"), Atom());
    guard->SetVarFloat(A("PoseSpeed"), -1.0f);
    play(Args{});
    EXPECT_EQ(guard->CurrentPose(), A("DEFAULT"));
    EXPECT_FLOAT_EQ(guard->CurrentPoseSpeed(), 1.0f);
}

TEST_F(CharacterProxyTest, PlayActionHandsTheBrainANodeWithItsOptions) {
    CharacterProxy* guard = Make("CHA_GUARD");
    ASSERT_NE(guard, nullptr);
    auto action = [&](const Args& args) {
        // The command answers true even though the submit hook returns false, and also when there
        // are no arguments.
        EXPECT_TRUE(guard->RunCommand(A("PLAY"), A("Action"), args.Views(), -1));
    };
    action(Args{"WALK", "SPEED"});
    action(Args{"WALK", "BRANCH", "B1", "SPEED"}.Float(2.0f));
    action(Args{"WALK", "WAIT"});
    // Without an action name nothing is submitted, which is why three entries are expected after
    // four commands.
    action(Args{});
    ASSERT_EQ(log_.submitted.size(), 3u);
    EXPECT_EQ(log_.submitted[0].action, "WALK");
    // SPEED as the last word has no number to read, so the speed stays at 1.
    EXPECT_FLOAT_EQ(log_.submitted[0].speed, 1.0f);
    EXPECT_EQ(log_.submitted[0].priority, 3);
    EXPECT_EQ(log_.submitted[0].flags, 4);
    EXPECT_EQ(log_.submitted[1].branch, "B1");
    EXPECT_FLOAT_EQ(log_.submitted[1].speed, 2.0f);
    // WAIT adds 1 to the 4 that the plain request carries.
    EXPECT_EQ(log_.submitted[2].flags, 5);

    action(Args{"CANCEL"});
    action(Args{"END"});
    // Both words reach the cancel hook as a forced cancel.
    EXPECT_EQ(log_.cancels, (std::vector<bool>{true, true}));
}

TEST_F(CharacterProxyTest, AnUnresolvableTurnTargetSwitchesTrackingOffAtTheNextLogicPass) {
    DbObject* stool = Record("PRP_STOOL");
    ASSERT_NE(stool, nullptr);
    auto* stoolProxy = static_cast<PlacedProxy*>(FindVisualComponent(ProxyOfRecord(stool)));
    ASSERT_NE(stoolProxy, nullptr);
    // Yaw 0 looks along +z and 90 along +x, so a stool 100 units out on x asks for a turn to 90
    // degrees.
    stoolProxy->position = Vec3(100.0f, 0.0f, 0.0f);

    CharacterProxy* guard = Make("CHA_GUARD");
    ASSERT_NE(guard, nullptr);
    // Tracking is worked out in Update, which does nothing for a hidden character, so it has to be
    // shown first.
    guard->SetShown(true);
    ASSERT_FALSE(guard->IsHidden());

    guard->SetVarAtom(A("bTrackTurn"), A("PRP_STOOL"));
    guard->Update(0);
    EXPECT_TRUE(guard->Actor().Tracking().Turning());
    EXPECT_FLOAT_EQ(guard->Actor().Tracking().TurnTarget().y, 90.0f);
    EXPECT_EQ(VarAtom(*guard, "bTrackTurn"), A("PRP_STOOL"));

    guard->SetVarAtom(A("bTrackTurn"), A("NOBODY_THERE"));
    // Setting the variable does not check the name. It stands until the next Update tries to find
    // the object, fails, and clears both the variable and the name remembered from the last pass.
    EXPECT_EQ(VarAtom(*guard, "bTrackTurn"), A("NOBODY_THERE"));
    guard->Update(0);
    EXPECT_EQ(VarAtom(*guard, "bTrackTurn"), Atom());
    EXPECT_EQ(guard->TurnTrack().last, Atom());

    // An explicit turn replaces a tracked one.
    guard->SetVarAtom(A("bTrackTurn"), A("PRP_STOOL"));
    guard->Update(0);
    guard->TurnTo(Vec3(0.0f, 45.0f, 0.0f));
    // Were the name left in the variable, the next Update could aim at the stool again and
    // override the 45 degrees.
    EXPECT_EQ(VarAtom(*guard, "bTrackTurn"), Atom());
    EXPECT_FLOAT_EQ(guard->Actor().Tracking().TurnTarget().y, 45.0f);
    guard->TurnRelease();
    EXPECT_FALSE(guard->Actor().Tracking().Turning());
}

TEST_F(CharacterProxyTest, ShowingSetsUpTheChannelsAndStartsThePose) {
    CharacterProxy* guard = Make("CHA_GUARD");
    ASSERT_NE(guard, nullptr);
    guard->SetShown(true);
    ASSERT_FALSE(guard->IsHidden());
    ASSERT_NE(guard->Model().Channels(), nullptr);
    EXPECT_EQ(guard->Model().Channels()->Count(), 3);
    EXPECT_EQ(guard->Model().FindChannel(A("lower")), 2);
    EXPECT_EQ(guard->CurrentPose(), A("DEFAULT"));
    // This is the SI entry of the actor document's DEFAULT animation, not the name of the pose.
    EXPECT_EQ(guard->Model().Channels()->BaseDescription().animation, A("default"));
    // The walker's skeleton: the pelvis and two spine nodes.
    EXPECT_EQ(guard->Actor().Tracking().Nodes().Count(), guard->Model().GetNodeCount());
    // A hidden character's update does nothing.
    guard->SetShown(false);
    // A name that cannot be found works as a probe: an Update that really ran would have cleared
    // it.
    guard->SetVarAtom(A("bTrackTurn"), A("NOBODY_THERE"));
    guard->Update(0);
    EXPECT_EQ(VarAtom(*guard, "bTrackTurn"), A("NOBODY_THERE"));
}

TEST_F(CharacterProxyTest, HidingClearsTheTenLocksAndHidesTheInventory) {
    CharacterProxy* guard = Make("CHA_GUARD");
    auto* character = static_cast<DbCharacter*>(Record("CHA_GUARD"));
    DbObject* stool = Record("PRP_STOOL");
    ASSERT_TRUE(guard && stool);
    *character->Inventory.AppendOne() = stool;
    guard->SetShown(true);
    // The stool has to be visible before the guard is hidden, or its hidden state afterwards would
    // prove nothing.
    stool->ShowProxy(true);
    ASSERT_FALSE(stool->IsProxyHidden());
    // These point into the record itself, so the loops below write and read the fields that hiding
    // has to clear.
    int32_t* locks[] = {&character->LockWaypt,    &character->LockContact,
                        &character->LockBehavior, &character->LockQueue,
                        &character->LockAction,   &character->LockChat,
                        &character->LockDialog,   &character->LockInteraction,
                        &character->LockAI,       &character->LockSave};
    for (int32_t* lock : locks)
        *lock = 7;
    // Starting from 7 shows that each lock is set to 0 outright; a lock merely counted down by one
    // would still hold 6.
    guard->SetShown(false);
    EXPECT_TRUE(guard->IsHidden());
    for (int32_t* lock : locks)
        EXPECT_EQ(*lock, 0);
    EXPECT_TRUE(stool->IsProxyHidden());
    // Showing does not show the inventory.
    guard->SetShown(true);
    EXPECT_TRUE(stool->IsProxyHidden());
}

TEST_F(CharacterProxyTest, CraftVisualsPairOnAndOffOneToOneWithEqualKeys) {
    CharacterProxy* guard = Make("CHA_GUARD");
    ASSERT_NE(guard, nullptr);
    const CraftFxEntry heal = Key("Heal", "B_HEAL");
    const CraftFxEntry burn = Key("Burn", "B_BURN");
    log_.keys = CraftFxList(2);
    log_.keys[0] = heal;
    log_.keys[1] = heal;
    guard->UpdateCraftEffects();
    // The published number is the key's index in the new list. Two equal keys are two effects, so
    // both indices appear.
    EXPECT_EQ(log_.published, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(guard->CraftEffects().Count(), 2);

    // Nothing changed: nothing new, nothing ended.
    guard->UpdateCraftEffects();
    EXPECT_EQ(log_.published.size(), 2u);
    EXPECT_TRUE(log_.reset.empty());

    // One of the two ends, a new one begins.
    log_.keys = CraftFxList(2);
    log_.keys[0] = burn;
    log_.keys[1] = heal;
    // One old heal pairs with the heal now at index 1 and runs on although its index may have
    // changed. The other finds no partner and is reset, and burn, new at index 0, is published.
    guard->UpdateCraftEffects();
    EXPECT_EQ(log_.published, (std::vector<int32_t>{0, 1, 0}));
    EXPECT_EQ(log_.reset, (std::vector<std::string>{"Heal"}));

    log_.keys = CraftFxList();
    guard->UpdateCraftEffects();
    // With an empty list nothing pairs, so the remaining two are reset in the order of the last
    // list, burn before heal.
    EXPECT_EQ(log_.reset, (std::vector<std::string>{"Heal", "Burn", "Heal"}));
    EXPECT_EQ(guard->CraftEffects().Count(), 0);
}

TEST_F(CharacterProxyTest, BlockedDistanceAheadTable) {
    CharacterProxy* guard = Make("CHA_GUARD");
    CharacterProxy* hero = Make("CHA_HERO");
    ASSERT_TRUE(guard && hero);
    // The scale is a global that other tests read too. The loop below uses only EXPECT, which does
    // not leave the test, so the line that restores it is reached.
    const float savedScale = PathCellScale;
    PathCellScale = 100.0f;
    // 500 units behind a guard at the origin is beyond the scale of 100. The other cell, 10 units
    // ahead, is within it but has no links, so there is no neighbour to look at.
    PathRecord behind;
    behind.centre = Vec4(0.0f, 0.0f, -500.0f, 1.0f);
    PathRecord under;
    under.centre = Vec4(0.0f, 0.0f, 10.0f, 1.0f);
    struct Row {
        const char* what;
        CharacterProxy* who;
        PathRecord* cell;
        float expected;
    };
    // -1 means that nothing blocks the way, while 0 means blocked on the spot. Without a cell both
    // characters are free; a cell too far off stops both. Only the last pair differs: with no
    // neighbour ahead the guard is stopped and the player may go on.
    const Row rows[] = {
        {"no cell", guard, nullptr, -1.0f},
        {"no cell, player", hero, nullptr, -1.0f},
        {"a cell behind beyond the scale", guard, &behind, 0.0f},
        {"a cell behind beyond the scale, player", hero, &behind, 0.0f},
        {"nothing in the cone", guard, &under, 0.0f},
        {"nothing in the cone, player", hero, &under, -1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.who->SetPathCell(row.cell);
        EXPECT_EQ(row.who->BlockedDistanceAhead(0.0f), row.expected);
    }
    // The two cells live on this function's stack, while the characters stay with their records
    // until the world closes, so the pointers are dropped before the cells go.
    guard->SetPathCell(nullptr);
    hero->SetPathCell(nullptr);
    PathCellScale = savedScale;
}

// A row of three linked ground cells of one file unit (64 world units) along z, the
// given one blocked.
PathFile Row(int blocked) {
    PathFile file;
    file.verticalCellSize = 2.0f;
    for (int iz = 0; iz < 3; ++iz) {
        PathFileCell& cell = file.cells.emplace_back();
        cell.index = iz;
        cell.z = static_cast<int16_t>(iz);
        cell.flags = iz == blocked ? PathRecord::kBlocked : 0;
        // Centres are in file units: times 64, the cells lie at x 32, y 64 and z 32, 96 and 160.
        cell.centre = Vec4(0.5f, 1.0f, iz + 0.5f, 1.0f);
        // The last number is the index of the neighbour. Each pair is linked in both directions,
        // and the two ends of the row have one link only.
        if (iz > 0) cell.links.push_back({10, 0.0f, iz - 1});
        if (iz < 2) cell.links.push_back({10, 0.0f, iz + 1});
    }
    return file;
}

TEST_F(CharacterProxyTest, AReloadedGridDropsThePathCellOfTheGridBefore) {
    constexpr int32_t kCellCode = 16;
    CharacterProxy* guard = Make("CHA_GUARD");
    ASSERT_NE(guard, nullptr);
    // Clearing the grid and the globals in a scope guard also covers a failed ASSERT, which would
    // leave the test early and skip plain clean-up lines at the end.
    const test_support::AtScopeEnd restore([saved = PathCellScale] {
        GlobalPathGrid().Clear();
        PathGridLoaded = false;
        PathCellScale = saved;
    });
    // Yaw 0 faces along +z, down the row.
    ASSERT_GT(AnglesToAxis(Vec3(0.0f, 0.0f, 0.0f), 2).z, 0.99f);
    // Only the far cell is blocked here, so cell 1, the one next to the guard, is free.
    GlobalPathGrid().Assign(Row(2));
    PathGridLoaded = true;
    PathCellScale = 192.0f;
    // This is exactly the centre of cell 0 in world units, so the look-up below has one clear
    // answer.
    guard->position = Vec3(32.0f, 64.0f, 32.0f);
    guard->RefreshPathCell(0, kCellCode);
    ASSERT_EQ(guard->PathCell(), GlobalPathGrid().Cell(0));
    // The neighbour ahead is free.
    EXPECT_EQ(guard->BlockedDistanceAhead(0.0f), -1.0f);

    // The walker has not moved, so its cell is not looked up again; but the grid is
    // reloaded under it: the old cell is gone and never read (the sanitizer would
    // see it), and the next look-up finds the cell of the new grid, whose
    // neighbour ahead is blocked.
    GlobalPathGrid().Assign(Row(1));
    // The character still counts its cell as up to date, since it did not move. The change of grid
    // therefore has to be noticed when the cell is read, not through this flag.
    EXPECT_FALSE(guard->CellDirty());
    EXPECT_EQ(guard->PathCell(), nullptr);
    // Until the next look-up the character stands without a cell, which answers -1 as in the table
    // above, although the new grid blocks the way.
    EXPECT_EQ(guard->BlockedDistanceAhead(0.0f), -1.0f);
    guard->RefreshPathCell(0, kCellCode);
    ASSERT_EQ(guard->PathCell(), GlobalPathGrid().Cell(0));
    // The blocked neighbour's centre is at z 96 and the guard at 32, which leaves 64.
    EXPECT_FLOAT_EQ(guard->BlockedDistanceAhead(0.0f), 64.0f);

    // A grid cleared and then loaded again, too.
    GlobalPathGrid().Clear();
    // Clearing alone already drops the cell; the grid loaded next has to be looked up anew, even
    // though its cells are the same as in the first.
    EXPECT_EQ(guard->PathCell(), nullptr);
    GlobalPathGrid().Assign(Row(2));
    guard->RefreshPathCell(0, kCellCode);
    EXPECT_EQ(guard->PathCell(), GlobalPathGrid().Cell(0));
}

TEST_F(CharacterProxyTest, ActionGeometryScalesRangesAndMoveAndAddsTheRangeOnce) {
    CharacterProxy* guard = Make("CHA_GUARD");
    ASSERT_NE(guard, nullptr);
    guard->Model().SetScale(Vec3(2.0f, 2.0f, 2.0f));
    auto* node = new PipeAction();
    // The test takes its own reference, so the node stays alive through both calls, and gives it
    // back at the end.
    node->AddRef();
    node->action = A("WALK");
    ActionGeometryRecord out;
    ASSERT_TRUE(guard->ActionGeometry(node, out));
    const float range = guard->GetShapeValue(A("range"));
    // The model's RadRange of 10 at scale 2. It is already scaled here and must not be doubled
    // again below.
    EXPECT_FLOAT_EQ(range, 20.0f);
    EXPECT_FLOAT_EQ(out.rangeMin.x, 100.0f);
    EXPECT_FLOAT_EQ(out.rangeMin.z, 140.0f);
    // The upper range is 100 * 2 + 20 = 220 on x and 120 * 2 + 20 = 260 on z. The lower range is
    // only scaled, 50 * 2 = 100, without the 20; adding the range twice would give 240 on x.
    EXPECT_FLOAT_EQ(out.rangeMax.x, 200.0f + range);
    EXPECT_FLOAT_EQ(out.rangeMax.z, 240.0f + range);
    EXPECT_FLOAT_EQ(out.moveSpeed.z, 200.0f);

    node->action = A("NO_SUCH_ACTION");
    // An action that the actor document lacks is answered with false, so callers have to check the
    // result before using the geometry.
    EXPECT_FALSE(guard->ActionGeometry(node, out));
    node->Release();
}

}  // namespace

TEST_F(CharacterProxyTest, BodiesAndContactModelsAreTheCharacterObjects) {
    CharacterProxy* guard = Make("CHA_GUARD");
    ASSERT_NE(guard, nullptr);
    // Any body level answers as a body, whatever its exact type; other
    // objects and null answer null.
    world::CharacterLevel level;
    PlacedProxy placed;
    struct Row {
        const char* what;
        RecordProxy* proxy;
        world::CharacterLevel* body;
    } const rows[] = {
        {"character", guard, guard},
        {"another body level", &level, &level},
        {"placed object", &placed, nullptr},
        {"null", nullptr, nullptr},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CharacterBodyOf(row.proxy), row.body) << row.what;

    // The footprints name the object for the contact lists, as its host does.
    EXPECT_EQ(guard->Body().ownerModel, guard);
    EXPECT_EQ(guard->Sense().ownerModel, guard);
    EXPECT_EQ(guard->Host().GetProxy(), guard);
    // A footprint made by hand with one contact is enough: the list is built from the ownerModel
    // of each contact, here the guard's body.
    PathFootprint sense(0, 0, 1);
    *sense.contacts.AppendOne() = &guard->Body();
    const SharedArray<WorldProxy*, 8> models = sense.ListContactModels();
    // A fatal check, because the next line reads the first element.
    ASSERT_EQ(models.Count(), 1);
    EXPECT_EQ(models[0], guard);
}
