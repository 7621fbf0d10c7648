/*
 * Exercises the node tree: places set and read relative to other nodes, notifications to attached
 * objects, and the manager's lookup, reset, stepping and cloning. The fixture creates the shell
 * systems before each test and destroys them afterwards, so each test builds its own small tree
 * under the root. Matrices use row vectors, with the translation in row 3, so a child's world
 * matrix is its local one times the parent's. A null reference node means world space.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/plugin_mng.h"
#include "shell/anode.h"
#include "shell/distribution_mng.h"
#include "shell/systems.h"
#include "shell/wnode_mng.h"

namespace {

// A placed object that counts its node's notifications.
class CountingObject : public WNodeObject {
public:
    // The log is borrowed and may be null. Objects given the same log record their notifications
    // in one common order.
    explicit CountingObject(std::vector<int>* log = nullptr) : log_(log) {}
    void OnNodeMoved(int kind) override {
        ++moved;
        lastKind = kind;
        if (log_ != nullptr) log_->push_back(kind);
    }
    void OnHide() override { ++hidden; }
    void OnShow() override { ++shown; }

    int moved = 0;
    // Stays -1 until the first notification.
    int lastKind = -1;
    int hidden = 0;
    int shown = 0;

private:
    std::vector<int>* log_;
};

Matrix4 Translation(float x, float y, float z) {
    Matrix4 m = IdentityMatrix();
    m.At(3, 0) = x;
    m.At(3, 1) = y;
    m.At(3, 2) = z;
    return m;
}

// A turn about y by the angle in degrees, then a translation.
Matrix4 YawAt(float degrees, float x, float y, float z) {
    // Degrees to radians: the factor is pi / 180.
    const float r = degrees * 0.017453292f;
    Matrix4 m = Translation(x, y, z);
    // Each row is the image of one axis. At 90 degrees x becomes (0, 0, -1) and z becomes (1, 0,
    // 0).
    m.At(0, 0) = std::cos(r);
    m.At(0, 2) = -std::sin(r);
    m.At(2, 0) = std::sin(r);
    m.At(2, 2) = std::cos(r);
    return m;
}

// The tolerance absorbs the rounding of sines, cosines and chained products. A mismatch does not
// stop the loop, so every wrong element is named.
void ExpectMatrixNear(const Matrix4& actual, const Matrix4& expected) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], expected.m[i], 1e-4f) << "element " << i;
}

class NodeTest : public ::testing::Test {
protected:
    // A fatal failure here makes the framework skip the test body.
    void SetUp() override { ASSERT_EQ(CreateSystems(), 0); }
    void TearDown() override { DestroySystems(); }

    // A null name asks for an automatic one. A null result is reported but still returned, so the
    // caller would go on with it.
    ANode* Make(const char* name) {
        ANode* node = ANodeMng::MakeNode(name, nullptr);
        EXPECT_NE(node, nullptr);
        return node;
    }
    // Fetched on each call, because a test may rebuild the systems and with them the root.
    WNode* Root() { return TheNodeMng->GetRoot(); }
};

TEST_F(NodeTest, MatrixSetRelativeToTheParentReadsBackRelativeToIt) {
    ANode* parent = Make("parent");
    ANode* child = Make("child");
    // The parent is both turned and moved, so multiplying in the wrong order would give another
    // world place.
    parent->SetMatrix(YawAt(30.0f, 4.0f, 1.0f, -2.0f), nullptr);
    parent->AddChild(child);
    const Matrix4 m = YawAt(-75.0f, 1.0f, 2.0f, 3.0f);
    child->SetMatrix(m, parent);
    ExpectMatrixNear(child->GetMatrix(parent), m);
    // The world place is the local one carried by the parent.
    ExpectMatrixNear(child->WorldMatrix(), ComposeMatrices(m, parent->WorldMatrix()));
    // Set in world terms, read back in world terms.
    const Matrix4 w = YawAt(120.0f, -5.0f, 0.5f, 9.0f);
    // The parent's turn and offset have to be taken out of w to get the local matrix; otherwise
    // they would be applied twice in the world matrix.
    child->SetMatrix(w, nullptr);
    ExpectMatrixNear(child->GetMatrix(nullptr), w);
    ExpectMatrixNear(child->WorldMatrix(), w);
}

TEST_F(NodeTest, UnderAnIdentityParentWorldAndLocalAgree) {
    ANode* parent = Make("parent");
    ANode* child = Make("child");
    parent->AddChild(child);
    // The parent has not been moved, so a matrix relative to the root serves as the local one too.
    child->SetMatrix(YawAt(45.0f, 3.0f, 0.0f, 1.0f), Root());
    ExpectMatrixNear(child->LocalMatrix(), child->WorldMatrix());
}

TEST_F(NodeTest, TheTopOfTheTreeHasNoMatrixAndIgnoresSets) {
    Matrix4 zero;
    // GetMatrix on the root gives a default-constructed matrix, while WorldMatrix gives the
    // identity, so the two are not interchangeable there.
    ExpectMatrixNear(Root()->GetMatrix(nullptr), zero);
    Root()->SetMatrix(Translation(1.0f, 2.0f, 3.0f), nullptr);
    ExpectMatrixNear(Root()->WorldMatrix(), IdentityMatrix());
    const Vec4 position = Root()->GetPosition(nullptr);
    EXPECT_EQ(position.w, 1.0f);
    EXPECT_EQ(position.x, 0.0f);
}

TEST_F(NodeTest, MovingAParentUpdatesTheSubtreeAndNotifiesEachObjectOnce) {
    ANode* a = Make("a");
    ANode* b = Make("b");
    ANode* c = Make("c");
    a->AddChild(b);
    b->AddChild(c);
    // The offsets add up along the chain: c stands at a's place plus (1, 2, 0).
    b->SetMatrix(Translation(1.0f, 0.0f, 0.0f), a);
    c->SetMatrix(Translation(0.0f, 2.0f, 0.0f), b);
    auto* onA = new CountingObject;
    auto* onB = new CountingObject;
    auto* onC1 = new CountingObject;
    auto* onC2 = new CountingObject;
    a->AttachObject(onA);
    b->AttachObject(onB);
    c->AttachObject(onC1);
    c->AttachObject(onC2);
    // Attaching is itself a notification, which is why the counters are set to zero before the
    // moves.
    EXPECT_EQ(onC2->lastKind, WNode::kMovedAttached);
    for (CountingObject* object : {onA, onB, onC1, onC2})
        object->moved = 0;

    a->SetMatrix(Translation(10.0f, 0.0f, 0.0f), nullptr);
    for (CountingObject* object : {onA, onB, onC1, onC2}) {
        // One call on a gives one notification per object, however deep its node lies and however
        // many objects share it.
        EXPECT_EQ(object->moved, 1);
        EXPECT_EQ(object->lastKind, WNode::kMovedMatrix);
    }
    const Vec4 atC = c->GetPosition(nullptr);
    // 10 from a plus 1 from b; the 2 in y is c's own offset.
    EXPECT_NEAR(atC.x, 11.0f, 1e-5f);
    EXPECT_NEAR(atC.y, 2.0f, 1e-5f);

    a->SetPosition(Vec4(0.0f, 0.0f, 5.0f, 1.0f), nullptr);
    for (CountingObject* object : {onA, onB, onC1, onC2}) {
        // The counters run on from the first move, so 2 means one more notification.
        EXPECT_EQ(object->moved, 2);
        EXPECT_EQ(object->lastKind, WNode::kMovedPosition);
    }
    const Vec4 moved = c->GetPosition(nullptr);
    // The new position replaces the old one: a's 10 in x is gone and only b's 1 is left.
    EXPECT_NEAR(moved.x, 1.0f, 1e-5f);
    EXPECT_NEAR(moved.z, 5.0f, 1e-5f);
}

TEST_F(NodeTest, PositionIsExpressedAlongTheAxesOfTheReferenceNode) {
    ANode* reference = Make("reference");
    ANode* node = Make("node");
    // With a reference that is turned as well as moved, merely subtracting the positions would
    // leave 6 in x and fail.
    reference->SetMatrix(YawAt(90.0f, 4.0f, 0.0f, 0.0f), nullptr);
    node->SetMatrix(Translation(10.0f, 0.0f, 0.0f), nullptr);
    const Vec4 p = node->GetPosition(reference);
    // The offset (6, 0, 0) along the turned axes: x now points to -z, z to +x.
    EXPECT_NEAR(p.x, 0.0f, 1e-4f);
    EXPECT_NEAR(p.z, 6.0f, 1e-4f);
}

TEST_F(NodeTest, TwoNodesOfOneNameCountAsTheSameNode) {
    ANode* parent = Make("twin");
    ANode* other = Make("twin");
    ANode* child = Make("child");
    parent->AddChild(child);
    const Matrix4 m = YawAt(20.0f, 1.0f, 1.0f, 1.0f);
    child->SetMatrix(m, other);  // relative to "the parent" by name: taken as local
    ExpectMatrixNear(child->LocalMatrix(), m);
    // Names need not be unique; here the lookup returns the twin made first.
    EXPECT_EQ(Root()->FindNode(Symbol("twin")), parent);
    EXPECT_EQ(TheNodeMng->FindNodeByName("nothing"), nullptr);
}

TEST_F(NodeTest, YawStartsAtTheOriginOfTheReferenceWhileOrientationKeepsThePlace) {
    ANode* node = Make("node");
    node->SetMatrix(Translation(3.0f, 4.0f, 5.0f), nullptr);
    // Only the rotation part changes, so the node stays at (3, 4, 5).
    node->SetOrientationAngles(0.0f, 90.0f, 0.0f, nullptr);
    EXPECT_NEAR(node->GetPosition(nullptr).x, 3.0f, 1e-5f);
    // SetYaw builds the whole matrix anew from the reference's origin, so the translation is lost.
    // A caller who wants to keep the place must use the call above or set the position again.
    node->SetYaw(90.0f, nullptr);
    EXPECT_NEAR(node->GetPosition(nullptr).x, 0.0f, 1e-5f);
    EXPECT_NEAR(node->GetPosition(nullptr).z, 0.0f, 1e-5f);
}

TEST_F(NodeTest, RotationDegreesTurnTheNodeWhereItStands) {
    ANode* parent = Make("parent");
    ANode* node = Make("node");
    parent->SetMatrix(YawAt(90.0f, 7.0f, 0.0f, 0.0f), nullptr);
    parent->AddChild(node);
    node->SetMatrix(Translation(2.0f, 3.0f, 4.0f), nullptr);
    // The cast gives both list elements one type, which the braced list needs.
    for (WNode* relTo : {static_cast<WNode*>(parent), Root()}) {
        // Under the turned parent the same angles mean another world rotation, so they are read
        // back against the same reference. The world position must not change in either case.
        node->SetRotationDegrees(Vec3(10.0f, 20.0f, 30.0f), relTo);
        const Vec4 p = node->GetPosition(nullptr);
        EXPECT_NEAR(p.x, 2.0f, 1e-4f);
        EXPECT_NEAR(p.y, 3.0f, 1e-4f);
        EXPECT_NEAR(p.z, 4.0f, 1e-4f);
        Vec3 angles;
        // The angles are filled in only on success, so a failure ends the test before they are
        // read.
        ASSERT_TRUE(node->GetRotationDegrees(relTo, &angles));
        EXPECT_NEAR(angles.x, 10.0f, 1e-3f);
        EXPECT_NEAR(angles.y, 20.0f, 1e-3f);
        EXPECT_NEAR(angles.z, 30.0f, 1e-3f);
    }
}

TEST_F(NodeTest, AlignAxisTurnsTheAxisAlongTheDirection) {
    ANode* node = Make("node");
    node->SetMatrix(Translation(1.0f, 2.0f, 3.0f), nullptr);
    // The direction is exactly opposite to the starting z axis. Their cross product is zero there
    // and yields no axis to turn about, which makes this the hard case.
    node->AlignAxis(2, Vec4(0.0f, 0.0f, -2.0f, 0.0f), nullptr);
    const Matrix4& w = node->WorldMatrix();
    // The direction has length 2 but the axis stays a unit vector, so -1 and not -2.
    EXPECT_NEAR(w.At(2, 2), -1.0f, 1e-5f);
    EXPECT_NEAR(w.At(3, 0), 1.0f, 1e-5f);
    EXPECT_NEAR(w.At(3, 2), 3.0f, 1e-5f);
}

TEST_F(NodeTest, ResetKeepsDollarNamedChildrenOfTheRoot) {
    // Counts are compared with this start value, so nodes the systems may have made themselves do
    // not matter.
    const int before = TheNodeMng->GetNodeCount();
    ANode* kept = Make(ANode::kDistRootName);
    ANode* gone = Make("world_thing");
    ANode* below = Make("below");
    gone->AddChild(below);
    ASSERT_EQ(TheNodeMng->GetNodeCount(), before + 3);
    TheNodeMng->Reset();
    // The pointers gone and below are no longer valid after the reset, so the nodes are looked up
    // by name.
    EXPECT_EQ(TheNodeMng->FindNodeByName(ANode::kDistRootName), kept);
    EXPECT_EQ(TheNodeMng->FindNodeByName("world_thing"), nullptr);
    EXPECT_EQ(TheNodeMng->FindNodeByName("below"), nullptr);
    EXPECT_EQ(TheNodeMng->GetNodeCount(), before + 1);
    EXPECT_EQ(Root()->GetChildCount(), 1);
}

TEST_F(NodeTest, AutomaticNamesFollowTheRootsOwn) {
    // The fixture has already built the systems. They are taken down to read the counter in
    // between, and built again for the test and TearDown.
    DestroySystems();
    const int first = ANode::AutoNameCounter();
    ASSERT_EQ(CreateSystems(), 0);
    EXPECT_STREQ(Root()->NameText(), "$Root");
    EXPECT_EQ(Root()->Parent(), nullptr);
    EXPECT_EQ(TheNodeMng->GetNodeCount(), 0);  // the root is in no list
    for (int i = 1; i <= 3; ++i) {
        ANode* node = Make(nullptr);
        // If first were 4, the three nodes would be ANode5, ANode6 and ANode7.
        EXPECT_EQ(std::string(node->NameText()), "ANode" + std::to_string(first + i));
        EXPECT_EQ(node->Parent(), Root());
    }
}

TEST_F(NodeTest, JointNodeWithoutPositionFollowKeepsItsPlaceButTurns) {
    PluginObject* made = GlobalPluginMng().CreateByPlugin("AJointNode", "NodePlugin");
    // The cast gives null both for a failed creation and for another class, so one check covers
    // the two.
    auto* joint = dynamic_cast<AJointNode*>(made);
    ASSERT_NE(joint, nullptr);
    PropertyValue zero;
    zero.SetInt(0);
    // The property goes in before Initialize, so that the joint starts out with position following
    // turned off.
    joint->AddProperty("updatepos", zero);
    ASSERT_EQ(joint->Initialize(), 0);
    EXPECT_FALSE(joint->FollowsPosition());
    EXPECT_TRUE(joint->FollowsRotation());

    ANode* parent = Make("parent");
    parent->AddChild(joint);
    const Vec4 before = joint->GetPosition(nullptr);
    parent->SetMatrix(YawAt(90.0f, 10.0f, 0.0f, 5.0f), nullptr);
    const Vec4 after = joint->GetPosition(nullptr);
    EXPECT_NEAR(after.x, before.x, 1e-5f);
    EXPECT_NEAR(after.z, before.z, 1e-5f);
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 3; ++c) {
            // Only the upper 3x3 part is compared: row 3 holds the translation, which differs
            // because the joint stayed behind.
            EXPECT_NEAR(joint->WorldMatrix().At(row, c), parent->WorldMatrix().At(row, c), 1e-5f);
        }
    }
}

TEST_F(NodeTest, AParentLoopIsRefused) {
    ANode* a = Make("a");
    ANode* b = Make("b");
    ANode* c = Make("c");
    a->AddChild(b);
    b->AddChild(c);
    c->AddChild(a);  // would close a -> b -> c -> a
    // The refused call must leave a where it was, not detach it first.
    EXPECT_EQ(a->Parent(), Root());
    EXPECT_EQ(c->GetChildCount(), 0);
    // A node as its own child is the shortest loop.
    a->AddChild(a);
    EXPECT_EQ(a->Parent(), Root());
    // Moving still ends.
    a->SetMatrix(Translation(1.0f, 0.0f, 0.0f), nullptr);
    EXPECT_NEAR(c->GetPosition(nullptr).x, 1.0f, 1e-5f);
}

TEST_F(NodeTest, ReceivedParentIdsHangTheNodeOnlyUnderKnownNodes) {
    ANode* parent = Make("parent");
    ANode* node = Make("node");
    auto* field =
        static_cast<int32_t*>(node->Watcher(ANode::FieldBase + ANode::kFieldParentId)->Field());
    *field = 100000;  // nobody has this id yet
    // The test writes the value into the watched field itself and then reports the change by hand.
    // A result of 1 says the id names no node yet, and the node keeps its parent.
    EXPECT_EQ(node->OnFieldChanged(ANode::FieldBase + ANode::kFieldParentId), 1);
    EXPECT_EQ(node->Parent(), Root());
    *field = parent->ObjectId();
    EXPECT_EQ(node->OnFieldChanged(ANode::FieldBase + ANode::kFieldParentId), 0);
    EXPECT_EQ(node->Parent(), parent);
    // A parent id that would close a loop changes nothing.
    auto* parentField =
        static_cast<int32_t*>(parent->Watcher(ANode::FieldBase + ANode::kFieldParentId)->Field());
    *parentField = node->ObjectId();
    // The result is 0 here too, so 0 does not prove that the parent was changed.
    EXPECT_EQ(parent->OnFieldChanged(ANode::FieldBase + ANode::kFieldParentId), 0);
    EXPECT_EQ(parent->Parent(), Root());
}

TEST_F(NodeTest, NodeQuaternionFollowsTheLocalRotation) {
    ANode* node = Make("node");
    node->SetMatrix(Translation(1.0f, 0.0f, 0.0f), nullptr);
    // The quaternions q and -q are the same rotation; no turn is stored here with w = -1.
    EXPECT_FLOAT_EQ(node->Rotation().w, -1.0f);
    node->SetMatrix(YawAt(180.0f, 0.0f, 0.0f, 0.0f), nullptr);
    // For a half turn about y, w is cos 90 = 0 and y is sin 90 = 1 in size; its sign is left open.
    EXPECT_NEAR(std::fabs(node->Rotation().y), 1.0f, 1e-5f);
    EXPECT_NEAR(node->Rotation().w, 0.0f, 1e-5f);
}

TEST_F(NodeTest, NodeMarkedToGoWhenEmptyDeletesItselfWithItsLastObject) {
    ANode* lone = Make("lone");
    ANode* parentOfOne = Make("parent_of_one");
    parentOfOne->AddChild(Make("kid"));
    auto* first = new CountingObject;
    auto* second = new CountingObject;
    lone->AttachObject(first);
    parentOfOne->AttachObject(second);
    // The flag is added to those already set, so none of them is lost.
    lone->SetNodeFlags(lone->NodeFlags() | WNode::kFlagDeleteWhenEmpty);
    parentOfOne->SetNodeFlags(parentOfOne->NodeFlags() | WNode::kFlagDeleteWhenEmpty);
    // Deleting an object detaches it from its node. For lone this also deletes the node, so its
    // pointer must not be used afterwards.
    delete first;
    delete second;
    EXPECT_EQ(TheNodeMng->FindNodeByName("lone"), nullptr);
    // This node has lost its object too, but its child still keeps it.
    EXPECT_EQ(TheNodeMng->FindNodeByName("parent_of_one"), parentOfOne);
}

TEST_F(NodeTest, HidingAndShowingReachTheWholeSubtree) {
    ANode* a = Make("a");
    ANode* b = Make("b");
    a->AddChild(b);
    auto* object = new CountingObject;
    b->AttachObject(object);
    a->Show();
    EXPECT_FALSE(b->IsHidden());
    // The object hangs on the child, so the count shows that the call was passed down.
    EXPECT_EQ(object->shown, 1);
    a->Hide();
    EXPECT_TRUE(b->IsHidden());
    EXPECT_EQ(object->hidden, 1);
    // A child added to a shown node is shown.
    a->Show();
    ANode* late = Make("late");
    a->AddChild(late);
    EXPECT_FALSE(late->IsHidden());
}

// Objects of the per-frame list that leave it during their own step.
class SteppingObject : public WNodeObject {
public:
    explicit SteppingObject(bool leave) : leave_(leave) {}
    void Step(float frameTime) override {
        (void)frameTime;
        ++steps;
        // Changes the list while the manager is walking through it.
        if (leave_) TheNodeMng->RemoveFromUpdate(this);
    }
    int steps = 0;

private:
    bool leave_;
};

TEST_F(NodeTest, StepReachesEveryListedObjectEvenWhenOneLeaves) {
    SteppingObject leaving(true);
    SteppingObject staying(false);
    EXPECT_EQ(TheNodeMng->AddToUpdate(&leaving), 0);
    EXPECT_EQ(TheNodeMng->AddToUpdate(&staying), 1);
    // The result is the object's index. Adding a listed object again returns its present index and
    // makes no second entry.
    EXPECT_EQ(TheNodeMng->AddToUpdate(&staying), 1);
    // The leaving object is at index 0. When it goes, the other slides from 1 to 0, and a walk
    // that simply counted on would skip it.
    TheNodeMng->Step(0.1f);
    EXPECT_EQ(leaving.steps, 1);
    EXPECT_EQ(staying.steps, 1);
    EXPECT_EQ(TheNodeMng->GetUpdateCount(), 1);
    // The objects live on the stack, so the list must let go of them before the test returns.
    TheNodeMng->ClearUpdate();
}

TEST_F(NodeTest, CloneCopiesTheSubtreeAtTheSameLocalPlaces) {
    ANode* source = Make("source");
    ANode* child = Make("source_child");
    source->AddChild(child);
    child->SetMatrix(YawAt(30.0f, 1.0f, 2.0f, 3.0f), source);
    WNode* clone = TheNodeMng->CloneTree(source, "copy");
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->NameText(), "copy");
    ASSERT_EQ(clone->GetChildCount(), 1);
    // Local matrices are compared, since they hold wherever the copy's top is placed.
    ExpectMatrixNear(clone->GetChild(0)->LocalMatrix(), child->LocalMatrix());
    // Cloning the root does not clone its own clone.
    const int children = Root()->GetChildCount();
    WNode* all = TheNodeMng->CloneTree(Root(), "all");
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->GetChildCount(), children);
}

}  // namespace
