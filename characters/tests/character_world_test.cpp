#include "characters/character_world.h"

#include "characters/combat_brain.h"
#include "characters/tests/character_fixture.h"
#include "world/character_proxy.h"

namespace {

class CharacterWorldTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        guard_ = Record<DbCharacter>("CHA_GUARD");
        ASSERT_NE(guard_, nullptr);
        proxy_ = dynamic_cast<CharacterProxy*>(guard_->GetProxy());
        ASSERT_NE(proxy_, nullptr);
    }

    // A node the test holds a reference to, so that it can be read after a
    // refusal.
    PipeAction* HeldNode(const char* action) {
        auto* node = new PipeAction();
        node->AddRef();
        node->action = A(action);
        return node;
    }

    DbCharacter* guard_ = nullptr;
    CharacterProxy* proxy_ = nullptr;
};

TEST_F(CharacterWorldTest, ACreatedCharacterGetsItsWorldObjectWithTheBrainBound) {
    EXPECT_EQ(proxy_->GetRecord(), guard_);
    EXPECT_TRUE(proxy_->KindName().IsText("character"));
    CombatBrain& brain = GetCombatBrain(*guard_);
    EXPECT_EQ(proxy_->FindVariable(A("bFOV")).AsFloat(), &brain.fovLimit);
    EXPECT_EQ(proxy_->FindVariable(A("bFOVFilter")).AsAtom(), &brain.perception);
    EXPECT_EQ(proxy_->FindVariable(A("bHitTarget")).AsReference(), &brain.strike.Target);
    EXPECT_EQ(proxy_->FindVariable(A("bRngTargetKeep")).AsInteger(), &brain.motion.keepBands);
    EXPECT_EQ(proxy_->FindVariable(A("bState")).AsInteger(), &brain.motion.mode);
    // A script's write reaches the brain.
    proxy_->SetVarFloat(A("bFOV"), 60.0f);
    EXPECT_FLOAT_EQ(brain.fovLimit, 60.0f);
}

TEST_F(CharacterWorldTest, ASubmittedActionFollowsTheLockAndThePriorityOfTheRunningOne) {
    CombatBrain& brain = GetCombatBrain(*guard_);
    CharacterProxyHooks& hooks = GetCharacterProxyHooks();

    // Bit 3 of LockAction blocks priority 3: the brain lets the node go.
    guard_->LockAction = 8;
    PipeAction* locked = HeldNode("WAVE");
    EXPECT_FALSE(hooks.submitRequest(*guard_, locked, 3, tPipePlayer::kQueueAnyway));
    EXPECT_EQ(locked->References(), 1);
    locked->Release();
    guard_->LockAction = 0;

    // An empty queue takes any priority; the node waits there.
    PipeAction* wave = HeldNode("WAVE");
    ASSERT_TRUE(hooks.submitRequest(*guard_, wave, 3, tPipePlayer::kQueueAnyway));
    EXPECT_EQ(proxy_->Count(), 1);
    EXPECT_EQ(brain.runningPriority, 3);

    // A move does not displace the scripted action.
    PipeAction* step = HeldNode("MOVE:F");
    EXPECT_FALSE(hooks.submitRequest(*guard_, step, 2, tPipePlayer::kQueueAnyway));
    EXPECT_EQ(proxy_->Count(), 1);
    step->Release();

    // A forced cancel stops what runs and clears the running priority.
    EXPECT_TRUE(hooks.cancelActions(*guard_, true));
    EXPECT_EQ(brain.runningPriority, 0);
    wave->Release();
}

TEST_F(CharacterWorldTest, PlayActionOfAScriptReachesTheQueueThroughTheBrain) {
    // "WAIT" queues it although it cannot start on a hidden character.
    Atom words[] = {A("WAVE"), A("WAIT")};
    TypedValueArray arguments;
    for (Atom& word : words)
        *arguments.AppendOne() = TypedValue::BindAtom(&word);
    EXPECT_TRUE(proxy_->RunCommand(A("PLAY"), A("Action"), arguments, -1));
    ASSERT_EQ(proxy_->Count(), 1);
    EXPECT_EQ(proxy_->RootAt(0)->action, A("WAVE"));
    EXPECT_EQ(GetCombatBrain(*guard_).runningPriority, 3);

    Atom cancel = A("CANCEL");
    TypedValueArray cancelArguments;
    *cancelArguments.AppendOne() = TypedValue::BindAtom(&cancel);
    EXPECT_TRUE(proxy_->RunCommand(A("PLAY"), A("Action"), cancelArguments, -1));
    EXPECT_EQ(GetCombatBrain(*guard_).runningPriority, 0);
}

TEST_F(CharacterWorldTest, WithoutMagicListsNoCraftVisualShows) {
    EXPECT_EQ(GetCharacterProxyHooks().craftEffectKeys(*guard_).Count(), 0);
    proxy_->UpdateCraftEffects();
    EXPECT_EQ(proxy_->CraftEffects().Count(), 0);
}

}  // namespace
