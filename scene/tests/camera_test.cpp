/*
 * Checks cameras and the manager that keeps their list, the default camera and the current one.
 * CreateCamera makes a camera, hangs it on a node if one is given and lists it, while a camera
 * taken straight from the registry stays unlisted. Deleting a camera removes its engine object and
 * passes on the default or current role, so the tests follow those two pointers through a chain of
 * deletions. Visibility is a matter of distance from the node, within a near and far band that can
 * be set, saved and loaded.
 */
#include "scene/camera.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/plugin_mng.h"
#include "foundation/wfile.h"
#include "scene/scene_classes.h"
#include "scene/scene_systems.h"
#include "scene/tests/scene_engine.h"
#include "shell/anode.h"
#include "shell/engine_interfaces.h"
#include "shell/systems.h"
#include "testing/temp_folder.h"

namespace {

// Cameras in the framework systems of the stand-in engine.
class CameraTest : public SceneSystemsFixture {
protected:
    // A null name gives a camera without a node, for the tests that need only the list or the
    // stored values.
    ACamera* Camera(const char* nodeName) {
        ANode* node = nodeName != nullptr ? ANodeMng::MakeNode(nodeName, nullptr) : nullptr;
        return TheCameraMng->CreateCamera(node, nullptr);
    }
};

TEST_F(CameraTest, TheRegistryMakesACameraWithItsEngineObject) {
    PluginObject* object = GlobalPluginMng().CreateByPlugin("ACamera", "CameraPlugin");
    auto* camera = dynamic_cast<ACamera*>(object);
    ASSERT_NE(camera, nullptr);
    EXPECT_STREQ(camera->PluginNameText(), "CameraPlugin");
    EXPECT_EQ(camera->GetTypeCode(), 4);
    // A camera's own engine object is reached through CameraObject. GetEngineObject stays 0 here,
    // so the two calls cannot replace each other.
    EXPECT_EQ(camera->GetEngineObject(), 0u);
    const EngineHandle handle = camera->CameraObject();
    ASSERT_NE(handle, 0u);
    EXPECT_NE(FrameworkServer->HandleToObject(handle), nullptr);
    EXPECT_EQ(TheCameraMng->GetCount(), 0);  // listed only once initialised
    delete camera;
    EXPECT_EQ(FrameworkServer->HandleToObject(handle), nullptr);

    // The class exists, but under another plug-in name; both must match.
    EXPECT_EQ(GlobalPluginMng().CreateByPlugin("ACamera", "EffectPlugin"), nullptr);
    EXPECT_EQ(TheCameraMng->CreateCamera(nullptr, "NoSuchCamera"), nullptr);
    EXPECT_EQ(TheCameraMng->CreateCamera(nullptr, "ARain"), nullptr);  // not a camera plug-in
    EXPECT_EQ(TheCameraMng->GetCount(), 0);
}

TEST_F(CameraTest, NewCameraSeesPointsFromZeroToTenThousandUnits) {
    ACamera* camera = Camera("eye");
    ANode* node = static_cast<ANode*>(camera->Node());
    ASSERT_NE(node, nullptr);
    // The node is moved off the origin so that the cases prove a distance from the camera and not
    // from the world's centre.
    node->SetPositionXYZ(100.0f, 50.0f, -20.0f, nullptr);
    const Vec3 eye = camera->NodePosition();
    EXPECT_FLOAT_EQ(eye.x, 100.0f);
    struct Case {
        Vec3 offset;
        int32_t visible;
    };
    const Case cases[] = {
        {Vec3(0.0f, 0.0f, 0.0f), 1},        {Vec3(0.0f, 0.0f, 1.0f), 1},
        {Vec3(-5000.0f, 0.0f, 0.0f), 1},    {Vec3(10000.0f, 0.0f, 0.0f), 1},
        {Vec3(6000.0f, -8000.0f, 0.0f), 1}, {Vec3(0.0f, 0.0f, 10001.0f), 0},
        {Vec3(-8000.0f, 0.0f, 6001.0f), 0},
    };
    // The offset (6000, -8000, 0) is exactly 10000 long and still visible, while (-8000, 0, 6001)
    // comes to about 10000.6 and is not. Points on opposite sides are seen alike, so the direction
    // plays no part in these cases.
    for (const Case& c : cases) {
        const Vec3 point(eye.x + c.offset.x, eye.y + c.offset.y, eye.z + c.offset.z);
        EXPECT_EQ(camera->IsPointVisible(point), c.visible) << c.offset.x << "," << c.offset.z;
        // The sphere is judged by its centre: at 10001 units a radius of 50 would reach back into
        // the range, yet the answer is 0.
        EXPECT_EQ(camera->IsSphereVisible(point, 50.0f), c.visible);
    }
    // A band of 10 to 100: closer points are hidden too.
    camera->SetParams(0.0f, 10.0f, 100.0f);
    // The camera stands at x = 100, so the three points are 5, 10 and 101 away. The near limit of
    // 10 itself counts as visible.
    EXPECT_EQ(camera->IsPointVisible(Vec3(105.0f, 50.0f, -20.0f)), 0);
    EXPECT_EQ(camera->IsPointVisible(Vec3(110.0f, 50.0f, -20.0f)), 1);
    EXPECT_EQ(camera->IsPointVisible(Vec3(201.0f, 50.0f, -20.0f)), 0);
}

TEST_F(CameraTest, MovingTheNodeMovesTheEngineObject) {
    ACamera* camera = Camera("mover");
    static_cast<ANode*>(camera->Node())->SetPositionXYZ(3.0f, -4.0f, 12.5f, nullptr);
    EngineVector position;
    // An assertion, so that the position is not compared after a failed call.
    ASSERT_EQ(FrameworkServer->GetObjectPos(camera->CameraObject(), &position), kEngineOk);
    EXPECT_FLOAT_EQ(position.x, 3.0f);
    EXPECT_FLOAT_EQ(position.y, -4.0f);
    EXPECT_FLOAT_EQ(position.z, 12.5f);
}

TEST_F(CameraTest, RemovalMovesTheDefaultAndTheCurrentCamera) {
    ACamera* a = Camera(nullptr);
    ACamera* b = Camera(nullptr);
    ACamera* c = Camera(nullptr);
    EXPECT_EQ(TheCameraMng->GetDefault(), a);  // the first one added
    // Creating cameras fills the default but not the current one; that takes MakeCurrent.
    EXPECT_EQ(TheCameraMng->GetCurrent(), nullptr);
    b->MakeCurrent();
    delete a;  // the default goes: the first listed (c, moved into a's place)
    EXPECT_EQ(TheCameraMng->GetDefault(), c);
    EXPECT_EQ(TheCameraMng->GetCurrent(), b);
    delete b;  // the current goes: the default takes its place
    EXPECT_EQ(TheCameraMng->GetCurrent(), c);
    ACamera* d = Camera(nullptr);
    // This gives c both roles again, so the next delete has to replace the two pointers at once.
    c->MakeCurrent();
    delete c;  // current and default: the first remaining camera becomes both
    EXPECT_EQ(TheCameraMng->GetDefault(), d);
    EXPECT_EQ(TheCameraMng->GetCurrent(), d);
    delete d;
    EXPECT_EQ(TheCameraMng->GetDefault(), nullptr);
    EXPECT_EQ(TheCameraMng->GetCurrent(), nullptr);
    EXPECT_EQ(TheCameraMng->GetCount(), 0);
}

TEST_F(CameraTest, AddingTwiceListsOnceAndNamesFindTheirCamera) {
    ACamera* first = Camera("cam_one");
    ACamera* second = Camera("cam_two");
    // Creation has already listed this camera at place 1. Adding it again answers that place and
    // changes nothing.
    EXPECT_EQ(TheCameraMng->Add(second), 1);
    EXPECT_EQ(TheCameraMng->Add(second), 1);
    EXPECT_EQ(TheCameraMng->GetCount(), 2);
    EXPECT_EQ(TheCameraMng->IndexOf(first), 0);
    EXPECT_EQ(TheCameraMng->FindByName(Symbol("cam_two")), second);
    EXPECT_EQ(TheCameraMng->FindByName(Symbol("cam_three")), nullptr);
}

TEST_F(CameraTest, CloneIsListedWithTheSameValuesAndHangsOnNoNode) {
    ACamera* original = Camera("original");
    // Three different values, so that a clone with swapped fields would fail.
    original->SetParams(0.5f, 2.0f, 300.0f);
    ACamera* clone = original->Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, original);
    EXPECT_EQ(clone->Node(), nullptr);
    // The clone has to be listed, because the test does not delete it and leaves it to the
    // manager.
    EXPECT_GE(TheCameraMng->IndexOf(clone), 0);
    EXPECT_FLOAT_EQ(clone->FirstParam(), 0.5f);
    EXPECT_FLOAT_EQ(clone->NearDistance(), 2.0f);
    EXPECT_FLOAT_EQ(clone->FarDistance(), 300.0f);
    EXPECT_TRUE(clone->IsStarted());
}

TEST_F(CameraTest, SaveAndLoadKeepTheBandAndAShortFileChangesNothing) {
    const test_support::TempFolder folder("camera_save");
    const std::string path = folder.File("camera.bin");
    ACamera* saved = Camera(nullptr);
    saved->SetParams(1.0f, 2.0f, 3.0f);
    {
        // The writer lives only in this block, so it is finished before the same path is opened
        // for reading.
        WFile out(path.c_str(), WFileBase::kModeWrite);
        EXPECT_EQ(saved->Save(out), 0);
    }
    ACamera* loaded = Camera(nullptr);
    {
        WFile in(path.c_str(), WFileBase::kModeRead);
        EXPECT_EQ(loaded->Load(in), 0);
        // The file holds one camera. The second load finds no data, answers 1 and must leave the
        // values of the first load alone, which the checks below confirm.
        EXPECT_EQ(loaded->Load(in), 1);  // nothing left
    }
    EXPECT_FLOAT_EQ(loaded->FirstParam(), 1.0f);
    EXPECT_FLOAT_EQ(loaded->NearDistance(), 2.0f);
    EXPECT_FLOAT_EQ(loaded->FarDistance(), 3.0f);
    EXPECT_EQ(loaded->GetFirstMatrix().m[0], 0.0f);
}

// A world load drops the cameras with their manager, placed or not; so does the
// systems' end.
TEST_F(CameraTest, ResetDeletesTheCameras) {
    Camera("placed")->MakeCurrent();
    Camera(nullptr);
    // The two cameras are gone after this, so no pointer to them is kept. The manager is read
    // through its global again, as the reset replaces it.
    ResetSystems();
    ASSERT_NE(TheCameraMng, nullptr);
    EXPECT_EQ(TheCameraMng->GetCount(), 0);
    EXPECT_EQ(TheCameraMng->GetCurrent(), nullptr);
    // Creation must work with the new manager too. This camera is left for the end of the systems
    // to delete.
    Camera("again");
}

}  // namespace
