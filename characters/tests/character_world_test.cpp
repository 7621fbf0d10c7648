/*
 * Checks how a character's world object, its CombatBrain and its action queue are joined. Script
 * variables on the proxy point straight at brain members, submitted actions pass the brain's lock
 * and priority checks before they are queued, and the actor's document supplies the reach of
 * fighting moves. The fixture creates one guard, and the tests act on it through the proxy hooks,
 * script commands or BrainWorld::Game(), then read the outcome back from the proxy, the brain or
 * the node. Nodes are reference counted, so a test that reads a node after handing it over must
 * hold its own reference until the last read.
 */
#include "characters/character_world.h"

#include <iterator>
#include <sstream>
#include <string>

#include "characters/brain_world.h"
#include "characters/combat_brain.h"
#include "characters/fighting_schools.h"
#include "characters/strike_resolution.h"
#include "characters/tests/character_fixture.h"
#include "foundation/text_document.h"
#include "world/character_proxy.h"

namespace {

class CharacterWorldTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        guard_ = Record<DbCharacter>("CHA_GUARD");
        ASSERT_NE(guard_, nullptr);
        // No proxy is assigned here, so creating the record must already have attached one. The
        // cast gives null both for a missing proxy and for one of another class, and the assertion
        // below stops the test in either case.
        proxy_ = dynamic_cast<CharacterProxy*>(guard_->GetProxy());
        ASSERT_NE(proxy_, nullptr);
    }

    // A node the test holds a reference to, so that it can be read after a
    // refusal.
    PipeAction* HeldNode(const char* action) {
        auto* node = new PipeAction();
        // This reference belongs to the test, so each caller owes one Release once it has finished
        // reading the node.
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
    // These checks compare addresses, not values: a variable that held a copy of the member would
    // fail even if both were equal.
    EXPECT_EQ(proxy_->FindVariable(A("bFOV")).AsFloat(), &brain.fovLimit);
    EXPECT_EQ(proxy_->FindVariable(A("bFOVFilter")).AsAtom(), &brain.perception);
    EXPECT_EQ(proxy_->FindVariable(A("bHitTarget")).AsReference(), &brain.strike.Target);
    EXPECT_EQ(proxy_->FindVariable(A("bRngTargetKeep")).AsInteger(), &brain.motion.keepBands);
    EXPECT_EQ(proxy_->FindVariable(A("bState")).AsInteger(), &brain.motion.mode);
    // A script's write reaches the brain.
    proxy_->SetVarFloat(A("bFOV"), 60.0f);
    EXPECT_FLOAT_EQ(brain.fovLimit, 60.0f);
}

// Every property of the brain is a view of its member, bound in this order
// right after "PoseSpeed".
TEST_F(CharacterWorldTest, TheBrainsPropertiesAreViewsOfItsMembersInOrder) {
    CombatBrain& brain = GetCombatBrain(*guard_);
    const struct {
        const char* name;
        int32_t kind;
        const void* member;
    } rows[] = {
        {"bFOV", kTypeFloat, &brain.fovLimit},
        {"bFOVRay", kTypeInteger, &brain.rayChecks},
        {"bFOVFilter", kTypeAtom, &brain.perception},
        {"bCombat", kTypeInteger, &brain.inCombat},
        {"bCombatState", kTypeAtom, &brain.stance},
        {"bGuard", kTypeAtom, &brain.guardAtom},
        {"bRngTarget", kTypeInteger, &brain.motion.seekBands},
        {"bRngTargetBusy", kTypeInteger, &brain.motion.keepOnTargetBands},
        {"bRngTargetKeep", kTypeInteger, &brain.motion.keepBands},
        {"bHitHit", kTypeFloat, &brain.strike.HitFraction},
        {"bHitTarget", kTypeReference, &brain.strike.Target},
        {"bHitDmgP", kTypeFloat, &brain.strike.Piercing},
        {"bHitDmgB", kTypeFloat, &brain.strike.Bashing},
        {"bHitChain", kTypeInteger, &brain.strikeCount},
        {"bState", kTypeInteger, &brain.motion.mode},
    };
    // The kind is checked along with the address, because a view of the right member under the
    // wrong kind would misread it.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const TypedValue view = proxy_->FindVariable(A(row.name));
        EXPECT_EQ(view.kind, row.kind);
        EXPECT_EQ(view.address, row.member);
    }
    const AtomArray& names = proxy_->Host().Variables().BoundNames();
    const int at = names.IndexOf(A("PoseSpeed"));
    ASSERT_GE(at, 0);
    // Row i is expected at index at + 1 + i, so the fifteen rows reach from at + 1 to at + 15 and
    // the list must be longer than at + 15. This has to be an assertion, since the loop below
    // would otherwise index past the end. Names bound after the last row are allowed.
    ASSERT_GT(names.Count(), at + static_cast<int>(std::size(rows)));
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(names[at + 1 + static_cast<int>(i)], A(rows[i].name)) << i;
}

TEST_F(CharacterWorldTest, ASubmittedActionFollowsTheLockAndThePriorityOfTheRunningOne) {
    CombatBrain& brain = GetCombatBrain(*guard_);
    CharacterProxyHooks& hooks = GetCharacterProxyHooks();

    // Bit 3 of LockAction blocks priority 3: the brain lets the node go.
    guard_->LockAction = 8;
    PipeAction* locked = HeldNode("WAVE");
    EXPECT_FALSE(hooks.submitRequest(*guard_, locked, 3, tPipePlayer::kQueueAnyway));
    // One reference means that only the test still holds the node; a queue that had kept it would
    // make this 2.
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
    // kQueueAnyway does not override priority: 2 is below the running 3, so the node is refused
    // and the count stays at 1.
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
    // The loop variable must be a reference. BindAtom takes an address, and a copy made for each
    // turn would be gone before RunCommand reads the arguments.
    for (Atom& word : words)
        *arguments.AppendOne() = TypedValue::BindAtom(&word);
    EXPECT_TRUE(proxy_->RunCommand(A("PLAY"), A("Action"), arguments, -1));
    ASSERT_EQ(proxy_->Count(), 1);
    EXPECT_EQ(proxy_->RootAt(0)->action, A("WAVE"));
    // A script's action runs at priority 3, the level that refuses a move of priority 2 in the
    // test above.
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

// The guard's actor: a guard with its definition block, and a strike.
const char* const kGuardActor = R"(BEGIN actor guard
  ATOM    Groups = upper
END
BEGIN animation DEFAULT
  ATOM    SI = idle
END
BEGIN animation OH:Guard
  ATOM    SI = guard
END
BEGIN props OH:Guard
  ATOM    Weapons = sword
  INTEGER Slot = 2
END
BEGIN action OH:Cut
  FLOATS  RangeMin = 40 40 60
  FLOATS  RangeMax = 90 90 120
  FLOAT   AngleMin = -30
END
BEGIN animation OH:Cut
  ATOM    SI = cut
END
)";

TEST_F(CharacterWorldTest, TheActorAnswersTheFightingSchoolsQueries) {
    SharedStringArray lines;
    std::istringstream in(kGuardActor);
    // Parse takes an array of lines, so the text is split at its line breaks first.
    for (std::string line; std::getline(in, line);)
        *lines.AppendOne() = SharedString(line.c_str());
    TextDocument document;
    document.Parse(lines, kCombineDuplicate);
    proxy_->Actor().LoadDocument(document);
    // What the fighting schools ask of the character's body.
    world::CharacterLevel& body = *proxy_;

    EXPECT_TRUE(body.HasAction(A("OH:Guard")));
    EXPECT_FALSE(body.HasAction(A("OH:Nothing")));

    TextDocument block;
    ASSERT_TRUE(body.ActionBlock(A("OH:Guard"), block));
    const AtomArray weapons = block.GetAtomList(block.FindEntry(A("Weapons")));
    ASSERT_EQ(weapons.Count(), 1);
    EXPECT_EQ(weapons[0], A("sword"));
    EXPECT_EQ(block.GetInt(block.FindEntry(A("Slot")), 0), 2);
    EXPECT_FALSE(body.ActionBlock(A("OH:Nothing"), block));

    // A move's reach comes from its action (the character's "range" shape
    // value included); a move the actor lacks keeps the reach it had.
    SchoolHand& table = GetCombatBrain(*guard_).schools[0].hands[0];
    for (const char* name : {"OH:Cut", "OH:Nothing"}) {
        SchoolMove& move = *table.moves.AppendOne();
        move.name = A(name);
        // Both moves start with the same reach of 7, a value found nowhere in the actor's text, so
        // any change after the refresh must come from the action's block.
        move.RangeMin = move.RangeMax = 7.0f;
        move.AngleMin = -7.0f;
        move.AngleMax = 7.0f;
    }
    FightingSchools::RefreshSchoolSlot(GetCombatBrain(*guard_), 0);
    const SchoolMove& cut = table.moves[0];
    // The block lists 40 40 60 and 90 90 120, and the last number of each list is the one
    // expected: 60 for the minimum and 120, plus the shape value, for the maximum. It has no
    // AngleMax, yet 30, the opposite of AngleMin, is expected instead of the old 7.
    EXPECT_FLOAT_EQ(cut.RangeMin, 60.0f);
    EXPECT_FLOAT_EQ(cut.RangeMax, 120.0f + proxy_->GetShapeValue(A("range")));
    EXPECT_FLOAT_EQ(cut.AngleMin, -30.0f);
    EXPECT_FLOAT_EQ(cut.AngleMax, 30.0f);
    const SchoolMove& nothing = table.moves[1];
    EXPECT_FLOAT_EQ(nothing.RangeMin, 7.0f);
    EXPECT_FLOAT_EQ(nothing.RangeMax, 7.0f);
    EXPECT_FLOAT_EQ(nothing.AngleMin, -7.0f);
    EXPECT_FLOAT_EQ(nothing.AngleMax, 7.0f);
}

TEST_F(CharacterWorldTest, TheBrainsNodesCarryItsSettingsOntoTheQueue) {
    BrainWorld& queue = BrainWorld::Game();
    PipeActionSettings settings;
    settings.action = A("OH:Cut");
    settings.branch = A("B");
    settings.speed = 1.5f;
    settings.clipStart = 0.25f;
    settings.clipEnd = 0.75f;
    settings.interruptible = 0;
    settings.nonBlocking = 0;
    settings.displace = 1;
    PipeAction* node = queue.MakeAction(settings);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->action, A("OH:Cut"));
    EXPECT_EQ(node->branch, A("B"));
    EXPECT_FLOAT_EQ(node->speed, 1.5f);
    EXPECT_FLOAT_EQ(node->clipStartChoice, 0.25f);
    EXPECT_FLOAT_EQ(node->clipEndChoice, 0.75f);
    // Two settings change their names on the node: nonBlocking 0 arrives as background false, and
    // displace 1 as force true.
    EXPECT_FALSE(node->interruptible);
    EXPECT_FALSE(node->background);
    EXPECT_TRUE(node->force);
    // MakeAction hands the node out with no reference counted, so the caller must add one before
    // enqueuing if it wants to read the node later.
    EXPECT_EQ(node->References(), 0);

    // Queued (WAIT: the hidden guard cannot start it), it is queued until
    // cancelled; a request's visual sees its marks.
    queue.AddReference(node);
    ASSERT_TRUE(queue.Enqueue(*guard_, node, tPipePlayer::kQueueAnyway));
    EXPECT_EQ(queue.QueuedCount(*guard_), 1);
    EXPECT_TRUE(queue.IsQueued(*guard_, node));
    *node->acts.AppendOne() = A("strike");
    // The marks are the node's own acts list: the atom appended above comes back from VisualMarks,
    // and clearing empties the list on the node itself.
    StrikeActions& strikes = StrikeActions::Game();
    const AtomArray marks = strikes.VisualMarks(node);
    ASSERT_EQ(marks.Count(), 1);
    EXPECT_EQ(marks[0], A("strike"));
    strikes.ClearVisualMarks(node);
    EXPECT_EQ(node->acts.Count(), 0);
    EXPECT_TRUE(queue.StopAll(*guard_, true));
    // The queue is counted only after a tick, so these checks do not show that StopAll alone
    // empties it.
    proxy_->Queue().Tick(AnimTimeValue());
    EXPECT_EQ(queue.QueuedCount(*guard_), 0);
    EXPECT_FALSE(queue.IsQueued(*guard_, node));
    EXPECT_FALSE(queue.IsCompleted(node)) << "stopped before it played";
    // The test's reference is dropped last because IsQueued and IsCompleted above still take the
    // node after it has left the queue.
    queue.DropReference(node);

    // A character without a world object has no queue: a node handed to it
    // is released.
    DbCharacter* wolf = Record<DbCharacter>("CHA_WOLF");
    ASSERT_NE(wolf, nullptr);
    // Takes away the world object, and with it the queue that Enqueue would need.
    wolf->SetProxy(nullptr);
    EXPECT_FALSE(queue.HasActionQueue(*wolf));
    PipeAction* held = queue.MakeAction(settings);
    // Without this reference the refusal would release the node for good, and the count read below
    // would touch freed memory.
    held->AddRef();
    EXPECT_FALSE(queue.Enqueue(*wolf, held, 0));
    EXPECT_EQ(held->References(), 1) << "only the test's own reference is left";
    held->Release();
}

}  // namespace
