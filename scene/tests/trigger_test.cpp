/*
 * Checks trigger boxes from their properties through segment tests to the messages they post. The
 * fixture builds triggers and targets on named nodes, then moves an object by testing a segment
 * through the trigger manager. Each such test both collects the hit triggers and updates which
 * objects every trigger holds inside, so the order of the calls within a test matters. Recorders
 * on the target nodes show what was posted, and some tests also look into the message queue. Other
 * tests cover id lists, the box intersection, destroyed objects and the manager's own bookkeeping.
 */
#include "scene/trigger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/plugin_mng.h"
#include "scene/scene_classes.h"
#include "scene/scene_systems.h"
#include "scene/tests/scene_engine.h"
#include "shell/anode.h"
#include "shell/systems.h"
#include "shell/wmessage.h"

namespace {

// Hangs on a target node and keeps what reaches it.
class Recorder : public WNodeObject {
public:
    void ReceiveMessage(WMessage* message) override {
        // An entry joins the message's name and its target text, as in "onenter:trigger". With
        // default properties the second part is the trigger's message type, not the name of the
        // target node.
        names.push_back(std::string(message->NameText()) + ":" + message->TargetText());
        // Other messages add a name but no object, so the two lists run in step only while trigger
        // messages alone arrive.
        if (auto* trigger = dynamic_cast<WTriggerMessage*>(message))
            objects.push_back(trigger->object);
    }
    std::vector<std::string> names;
    std::vector<WNodeObject*> objects;
};

// A moving thing; its second id is its trigger id.
class Mobile : public WNodeObject {};

class TriggerTest : public SceneSystemsFixture {
protected:
    // A trigger box of half extents `half` at x on the node `name`, posting to
    // `target`, read from its properties and started.
    ATrigger* Trigger(const char* name, float x, float half, const char* target = "",
                      const char* ids = nullptr) {
        ANode* node = ANodeMng::MakeNode(name, nullptr);
        node->SetPositionXYZ(x, 0.0f, 0.0f, nullptr);
        auto* trigger =
            dynamic_cast<ATrigger*>(GlobalPluginMng().CreateByPlugin("ATrigger", "TriggerPlugin"));
        AddFloatProperty(trigger, "sizex", half);
        AddFloatProperty(trigger, "sizey", half);
        AddFloatProperty(trigger, "sizez", half);
        AddStringProperty(trigger, "target", target);
        if (ids != nullptr) AddStringProperty(trigger, "triggerid", ids);
        node->AttachObject(trigger);
        trigger->Initialize();
        trigger->Start();
        return trigger;
    }
    // The recorder is attached to its node and the tests never delete it; they only read it
    // through the returned pointer.
    Recorder* Target(const char* name) {
        auto* recorder = new Recorder;
        ANodeMng::MakeNode(name, nullptr)->AttachObject(recorder);
        return recorder;
    }
    // Moves the object along the segment and returns the number of hits. This is not a pure query:
    // it can post enter, inside and exit messages. The hits are cleared first so that each call
    // can be checked alone.
    int Test(const Vec3& from, const Vec3& to, WNodeObject* object) {
        hits_.Clear();
        return TheTriggerMng->TestSegment(from, to, object, hits_);
    }

    DynArray<ATrigger*> hits_;
};

// Covers the defaults, then Initialize on a trigger that has no node. The sizes 3, 0 and 4 have a
// length of 5, yet the expected radius is 6, so the radius is larger than the bare half diagonal.
TEST_F(TriggerTest, RegistryMakesTriggersAndMessagesWithTheirDefaults) {
    PluginObject* object = GlobalPluginMng().CreateByPlugin("ATrigger", "TriggerPlugin");
    auto* trigger = dynamic_cast<ATrigger*>(object);
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->GetTypeCode(), 10);
    EXPECT_EQ(trigger->Flags() & 3, 3);
    EXPECT_STREQ(trigger->MsgName().Text(), "onenter");
    EXPECT_STREQ(trigger->MsgType().Text(), "trigger");
    EXPECT_STREQ(trigger->Target().Text(), "");
    EXPECT_TRUE(trigger->IsShown());
    EXPECT_EQ(trigger->UseRay(), 0);
    EXPECT_FLOAT_EQ(trigger->Radius(), 0.0f);
    EXPECT_FLOAT_EQ(trigger->Size().w, 1.0f);
    // Eight fields after the three of every node object.
    EXPECT_EQ(trigger->FieldCount(), 3 + 8);

    // Names ignore case; a property of another kind gives the default.
    AddStringProperty(trigger, "MsgName", "open");
    AddStringProperty(trigger, "useray", "1");
    AddFloatProperty(trigger, "SizeX", 3.0f);
    AddFloatProperty(trigger, "sizez", 4.0f);
    trigger->Initialize();
    EXPECT_STREQ(trigger->MsgName().Text(), "open");
    EXPECT_STREQ(trigger->MsgType().Text(), "trigger");
    EXPECT_EQ(trigger->UseRay(), 0);
    EXPECT_FLOAT_EQ(trigger->Size().x, 3.0f);
    EXPECT_FLOAT_EQ(trigger->Size().y, 0.0f);
    EXPECT_FLOAT_EQ(trigger->Radius(), 6.0f);
    EXPECT_TRUE(trigger->IsValid());
    EXPECT_EQ(TheTriggerMng->GetCount(), 1);
    // Initializing again must not register the trigger twice; deleting it then takes it off the
    // manager's list.
    trigger->Initialize();
    EXPECT_EQ(TheTriggerMng->GetCount(), 1);
    delete trigger;
    EXPECT_EQ(TheTriggerMng->GetCount(), 0);

    PluginObject* message = GlobalPluginMng().CreateByPlugin("WTriggerMessage", "MessagePlugin");
    EXPECT_NE(dynamic_cast<WTriggerMessage*>(message), nullptr);
    // An object made through the registry and not attached anywhere belongs to the caller.
    delete message;
}

// The text "x" counts as id 0 rather than being skipped, while blank text gives no ids at all.
TEST_F(TriggerTest, TriggerIdListsAreTrimmedSortedAndUnique) {
    const struct {
        const char* text;
        std::vector<int32_t> ids;
    } cases[] = {
        {"3, 1 ,3", {1, 3}}, {"  ", {}}, {"", {}}, {"x, 2", {0, 2}}, {"-4,7,-4, 0", {-4, 0, 7}},
    };
    for (const auto& c : cases) {
        SortedSet<int32_t> ids;
        // A leftover id that no case expects, which shows that parsing replaces the old contents
        // of the set.
        ids.Insert(99);
        ParseTriggerIds(c.text, ids);
        std::vector<int32_t> got;
        for (int i = 0; i < ids.Count(); ++i)
            got.push_back(ids.At(i));
        EXPECT_EQ(got, c.ids) << c.text;
    }
}

// An end of the segment that lies inside is returned as it is, the start taking precedence, and a
// point on a face counts as inside. Otherwise the answer is where the segment enters: from x = -3
// to 3 it meets the box after a third of the way, at x = -1.
TEST_F(TriggerTest, SegmentAgainstBoxGivesTheFirstPointInside) {
    const Vec3 lo(-1.0f, -1.0f, -1.0f);
    const Vec3 hi(1.0f, 1.0f, 1.0f);
    const struct {
        const char* what;
        Vec3 p0, p1;
        bool hit;
        Vec3 point;
    } cases[] = {
        {"start inside", {0.5f, 0, 0}, {5, 0, 0}, true, {0.5f, 0, 0}},
        {"end inside", {5, 0, 0}, {0, 0.5f, 0}, true, {0, 0.5f, 0}},
        {"start on a face", {1, 1, 1}, {5, 5, 5}, true, {1, 1, 1}},
        {"through x", {-3, 0.5f, 0}, {3, 0.5f, 0}, true, {-1, 0.5f, 0}},
        {"through z", {0, 0, 4}, {0, 0, -4}, true, {0, 0, 1}},
        {"both beyond max y", {0, 2, 0}, {3, 3, 0}, false, {}},
        {"passing beside", {-3, 2, 0}, {3, 1.5f, 0}, false, {}},
        {"no length outside", {2, 0, 0}, {2, 0, 0}, false, {}},
    };
    for (const auto& c : cases) {
        // No expected point has a coordinate of 9, so a hit that fails to write its point is
        // noticed.
        Vec3 point(9, 9, 9);
        EXPECT_EQ(SegmentHitsBox(lo, hi, c.p0, c.p1, &point), c.hit) << c.what;
        if (!c.hit) continue;
        EXPECT_FLOAT_EQ(point.x, c.point.x) << c.what;
        EXPECT_FLOAT_EQ(point.y, c.point.y) << c.what;
        EXPECT_FLOAT_EQ(point.z, c.point.z) << c.what;
    }
}

// Creation order is list order, and a trigger whose key is already taken moves up by 0.001. Box c
// begins at x = 0.02, but since it holds the segment's end, its hit point is that end at 0.5 and
// its key 0.25. That is why e, entered at 0.15, comes before it.
TEST_F(TriggerTest, HitsComeNearestFirstAndEqualKeysInListOrder) {
    // The segment runs from 0 to 0.5 along x. Keys (squared distance from the start
    // to the hit): a and b hold the start (0; b, listed later, 0.001); e is crossed
    // at 0.15 (0.0225); c and d hold the end (0.25; d, listed later, 0.251).
    ATrigger* c = Trigger("c", 1.02f, 1.0f);
    ATrigger* e = Trigger("e", 0.25f, 0.1f);
    ATrigger* a = Trigger("a", 0.0f, 1.0f);
    ATrigger* b = Trigger("b", 0.5f, 1.0f);
    ATrigger* d = Trigger("d", 1.04f, 1.0f);
    ATrigger* far = Trigger("far", 50.0f, 1.0f);
    Mobile mobile;
    EXPECT_EQ(Test(Vec3(0, 0, 0), Vec3(0.5f, 0, 0), &mobile), 5);
    ASSERT_EQ(hits_.Count(), 5);
    // Reads the hits as one contiguous array, which needs the count asserted just above.
    EXPECT_EQ(std::vector<ATrigger*>(&hits_[0], &hits_[0] + 5),
              (std::vector<ATrigger*>{a, b, e, c, d}));
    EXPECT_FALSE(far->IsInside(&mobile));
    // No length: a hit exactly where the point lies inside.
    EXPECT_EQ(Test(Vec3(50.5f, 0, 0), Vec3(50.5f, 0, 0), &mobile), 1);
    EXPECT_EQ(hits_[0], far);
    // The same test that hit far also missed a, so the object has left a.
    EXPECT_FALSE(a->IsInside(&mobile));
}

TEST_F(TriggerTest, EnterOnceThenInsideThenExitAtTheFirstMiss) {
    Recorder* door = Target("door");
    // Names in the target list are separated by commas and trimmed; one without a node is passed
    // over and does not hold up the others.
    Trigger("gate", 0.0f, 1.0f, " door , nowhere");
    Mobile mobile;
    // The five moves give enter, inside, inside, exit and then nothing: once the object is out, a
    // further miss is silent.
    Test(Vec3(-5, 0, 0), Vec3(0, 0, 0), &mobile);
    Test(Vec3(0, 0, 0), Vec3(0.5f, 0, 0), &mobile);
    Test(Vec3(0.5f, 0, 0), Vec3(0.2f, 0, 0), &mobile);
    Test(Vec3(5, 0, 0), Vec3(6, 0, 0), &mobile);
    Test(Vec3(6, 0, 0), Vec3(7, 0, 0), &mobile);
    EXPECT_EQ(door->names, (std::vector<std::string>{"onenter:trigger", "oninside:trigger",
                                                     "oninside:trigger", "onexit:trigger"}));
    ASSERT_EQ(door->objects.size(), 4u);
    EXPECT_EQ(door->objects[0], &mobile);
}

// Hiding the node freezes the trigger's set. A miss while hidden posts no exit and a hit adds
// nobody; the object that was inside is sent out by the first miss after the trigger is shown
// again.
TEST_F(TriggerTest, HiddenTriggerNeitherEntersNorExitsAndKeepsItsSet) {
    Recorder* door = Target("door");
    ATrigger* gate = Trigger("gate", 0.0f, 1.0f, "door");
    Mobile inside;
    Mobile outside;
    Test(Vec3(0, 0, 0), Vec3(0, 0, 0), &inside);
    static_cast<WNode*>(gate->Node())->Hide();
    EXPECT_FALSE(gate->IsShown());
    Test(Vec3(9, 0, 0), Vec3(9, 0, 0), &inside);
    Test(Vec3(0, 0, 0), Vec3(0, 0, 0), &outside);
    EXPECT_TRUE(gate->IsInside(&inside));
    EXPECT_FALSE(gate->IsInside(&outside));
    static_cast<WNode*>(gate->Node())->Show();
    Test(Vec3(9, 0, 0), Vec3(9, 0, 0), &inside);
    EXPECT_EQ(door->names, (std::vector<std::string>{"onenter:trigger", "onexit:trigger"}));
}

TEST_F(TriggerTest, IdSetRejectsOtherObjectsAndSendsThoseInsideOut) {
    Recorder* door = Target("door");
    ATrigger* gate = Trigger("gate", 0.0f, 1.0f, "door", "3, 1 ,3");
    EXPECT_EQ(gate->TriggerIds().Count(), 2);
    Mobile accepted;
    accepted.SetSecondId(3);
    Mobile refused;
    refused.SetSecondId(2);
    EXPECT_EQ(Test(Vec3(0, 0, 0), Vec3(0, 0, 0), &accepted), 1);
    EXPECT_EQ(Test(Vec3(0, 0, 0), Vec3(0, 0, 0), &refused), 0);
    EXPECT_FALSE(gate->IsInside(&refused));
    // The id is looked at on every test, not only on entry. Changing it to 2 while the object
    // stands inside makes the next test count as a miss, so the trigger lets it go and posts the
    // exit.
    accepted.SetSecondId(2);
    EXPECT_EQ(Test(Vec3(0, 0, 0), Vec3(0, 0, 0), &accepted), 0);
    EXPECT_FALSE(gate->IsInside(&accepted));
    EXPECT_EQ(door->names, (std::vector<std::string>{"onenter:trigger", "onexit:trigger"}));
}

// The two boxes overlap at x = 0, so each object enters both. Deleting one must remove it from
// both sets and leave the other object where it is.
TEST_F(TriggerTest, AnObjectDestroyedInsideLeavesEverySet) {
    ATrigger* first = Trigger("first", 0.0f, 1.0f);
    ATrigger* second = Trigger("second", 0.5f, 1.0f);
    auto* mobile = new Mobile;
    Mobile stays;
    Test(Vec3(0, 0, 0), Vec3(0, 0, 0), mobile);
    Test(Vec3(0, 0, 0), Vec3(0, 0, 0), &stays);
    EXPECT_EQ(first->InsideCount(), 2);
    EXPECT_EQ(second->InsideCount(), 2);
    delete mobile;
    EXPECT_EQ(first->InsideCount(), 1);
    EXPECT_EQ(second->InsideCount(), 1);
    EXPECT_TRUE(first->IsInside(&stays));
}

TEST_F(TriggerTest, QueuedMessagesForgetADyingObjectAndTrigger) {
    // The trigger needs a target that exists, or there would be no messages in the queue to look
    // at.
    Target("door");
    ATrigger* gate = Trigger("gate", 0.0f, 1.0f, "door");
    auto* mobile = new Mobile;
    Mobile stays;
    Test(Vec3(0, 0, 0), Vec3(0, 0, 0), mobile);
    Test(Vec3(0, 0, 0), Vec3(0, 0, 0), &stays);
    ASSERT_EQ(TheMessageMng->GetQueueCount(), 2);
    // The message stays in the queue with its object set to null, so whoever handles a trigger
    // message must expect a null object. The same holds for its trigger once that is deleted.
    delete mobile;
    auto* first = dynamic_cast<WTriggerMessage*>(TheMessageMng->GetQueued(0));
    auto* second = dynamic_cast<WTriggerMessage*>(TheMessageMng->GetQueued(1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->object, nullptr);
    EXPECT_EQ(second->object, &stays);
    EXPECT_EQ(second->trigger, gate);
    EXPECT_EQ(second->senderNode, gate->Node());
    delete gate;
    EXPECT_EQ(second->trigger, nullptr);
}

// Target names are looked up when a message is posted, so a node made after Start is still found.
// The recorder has its message without any dispatch call here, and the queue still counts one; the
// trigger with the empty target added none.
TEST_F(TriggerTest, TargetsResolveLateAndAnEmptyTargetPostsNothing) {
    Trigger("gate", 0.0f, 1.0f, "late");
    Trigger("silent", 0.0f, 1.0f, "");
    Mobile mobile;
    Recorder* late = Target("late");  // made after the trigger started
    Test(Vec3(0, 0, 0), Vec3(0, 0, 0), &mobile);
    EXPECT_EQ(late->names, (std::vector<std::string>{"onenter:trigger"}));
    EXPECT_EQ(TheMessageMng->GetQueueCount(), 1);
}

TEST_F(TriggerTest, ManagerMakesFindsAndRemovesTriggers) {
    ANode* node = ANodeMng::MakeNode("made", nullptr);
    WTrigger* made = TheTriggerMng->CreateTrigger("ATrigger", node);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Node(), node);
    // A trigger is found by the name of the node it hangs on.
    EXPECT_EQ(TheTriggerMng->FindByName(Symbol("made")), made);
    EXPECT_EQ(TheTriggerMng->FindByName(Symbol("other")), nullptr);
    EXPECT_EQ(TheTriggerMng->CreateTrigger("ARain", node), nullptr);
    // The manager starts out disabled, yet the other tests get their hits without enabling it, so
    // TestSegment does not depend on this switch.
    EXPECT_FALSE(TheTriggerMng->IsEnabled());
    TheTriggerMng->Enable();
    EXPECT_TRUE(TheTriggerMng->IsEnabled());
    TheTriggerMng->RemoveAll();
    EXPECT_EQ(TheTriggerMng->GetCount(), 0);
    // Shows that RemoveAll takes triggers off their nodes too, and that the refused "ARain" left
    // nothing attached.
    EXPECT_EQ(node->GetObjectCount(), 0);
}

}  // namespace
