/*
 * Checks box areas that hang on nodes, the manager that lists them, and a vegetation effect that
 * hides its node by camera distance. An area reads its size and name from properties at Initialize
 * and tests points relative to its node, so a test adds properties, attaches the node and then
 * initializes. The managers TheAreaMng, TheEffectMng and TheCameraMng are shared state: the counts
 * and list positions expected here hold because each test starts with empty managers and knows the
 * order in which it created its objects.
 */
#include "scene/area.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/plugin_mng.h"
#include "scene/scene_classes.h"
#include "scene/scene_systems.h"
#include "scene/tests/scene_engine.h"
#include "scene/vegi_area.h"
#include "shell/anode.h"
#include "shell/systems.h"

namespace {

class AreaTest : public SceneSystemsFixture {
protected:
    // An area of the class with half extents (x, y, z) on a new node at `at`.
    template <class T = AArea>
    T* Place(const char* className, const char* node, const Vec4& at, float x, float y, float z,
             const char* areaName = nullptr) {
        // Null here means the registry did not make the class as a T. The tests assert on the
        // returned pointer before they rely on it.
        T* area = CreatePlaced<T>(className, "AreaPlugin");
        if (area == nullptr) return nullptr;
        AddFloatProperty(area, "sizex", x);
        AddFloatProperty(area, "sizey", y);
        AddFloatProperty(area, "sizez", z);
        // Without a name the property is left out altogether, so the area falls back to the
        // default of its class instead of holding an empty name.
        if (areaName != nullptr) AddStringProperty(area, "areaname", areaName);
        ANode* holder = ANodeMng::MakeNode(node, nullptr);
        holder->SetPosition(at, nullptr);
        holder->AttachObject(area);
        // Initialize comes last because it reads the properties added above; a property added
        // later needs another Initialize, as the sound area's effect does in the first test.
        area->Initialize();
        return area;
    }
};

TEST_F(AreaTest, KindsAnswerTheirNamesAndReadTheirProperties) {
    const Vec4 origin(0.0f, 0.0f, 0.0f, 1.0f);
    AArea* plain = Place("AArea", "plain", origin, 1.0f, 1.0f, 1.0f, "cave");
    auto* liquid = Place<ALiquidArea>("ALiquidArea", "pool", origin, 1.0f, 1.0f, 1.0f, "pond");
    auto* sound = Place<ASoundFXArea>("ASoundFXArea", "echo", origin, 1.0f, 1.0f, 1.0f, "hall");
    auto* force = CreatePlaced<AForceArea>("AForceArea", "AreaPlugin");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(liquid, nullptr);
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(force, nullptr);
    PropertyValue push;
    push.SetVector4(Vec4(0.0f, 9.0f, 0.0f, 1.0f));
    force->AddProperty("force", push);
    AddStringProperty(force, "areaname", "wind");
    AddStringProperty(sound, "effect", "drip");
    force->Initialize();
    // Place has already initialized this area once. The second call picks up "effect", which was
    // added afterwards.
    sound->Initialize();

    struct Case {
        WArea* area;
        const char* name;
    };
    // Liquid and sound areas answer the fixed name of their kind and not their "areaname". The
    // plain and the force area answer the property, so "cave" and "wind" come back.
    const Case cases[] = {{plain, "cave"}, {liquid, "liquid"}, {sound, "soundfx"}, {force, "wind"}};
    for (const Case& test : cases) {
        EXPECT_STREQ(test.area->GetAreaName().Text(), test.name);
        EXPECT_EQ(test.area->GetTypeCode(), 10);
    }
    // The given name is not lost on a liquid area: it stays readable as the stored name while
    // GetAreaName answers "liquid".
    EXPECT_STREQ(liquid->StoredName().Text(), "pond");
    EXPECT_STREQ(force->GetKindName().Text(), "force");
    EXPECT_FLOAT_EQ(force->GetForce().y, 9.0f);
    EXPECT_STREQ(sound->GetEffect().Text(), "drip");
    EXPECT_STREQ(CreatePlaced<AArea>("AArea", "AreaPlugin")->GetAreaName().Text(), "unknown");
    // The four areas above and the unnamed one from the line before make five; that last one
    // counts although it was never initialized.
    EXPECT_EQ(TheAreaMng->GetCount(), 5);

    Vec4 min;
    Vec4 size;
    plain->GetBounds(&min, &size);
    EXPECT_FLOAT_EQ(min.x, -1.0f);
    EXPECT_FLOAT_EQ(min.w, 1.0f);
    // The size holds half extents. With sizex = sizez = 1 the box runs from -1 to 1, so min is -1
    // while size stays 1, not 2.
    EXPECT_FLOAT_EQ(size.z, 1.0f);
    // The extent is the length of the half-extent vector: the root of 1 + 1 + 1 is 1.7320508, and
    // 3, 4, 0 below gives 5.
    EXPECT_NEAR(plain->Extent(), 1.7320508f, 1e-5f);
    plain->SetBounds(Vec4(0.0f, 0.0f, 0.0f, 1.0f), Vec4(3.0f, 4.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(plain->Extent(), 5.0f);
}

TEST_F(AreaTest, PointsOnTheFacesAreInsideAndTheBoxTurnsWithItsNode) {
    AArea* area = Place("AArea", "room", Vec4(10.0f, 0.0f, 0.0f, 1.0f), 2.0f, 3.0f, 4.0f);
    ASSERT_NE(area, nullptr);
    struct Case {
        Vec4 point;
        bool inside;
        bool insideTurned;
    };
    // Turned a quarter about y, the box's x half extent (2) lies along the world's z
    // and its z half extent (4) along the world's x.
    const Case cases[] = {
        {{10.0f, 0.0f, 0.0f, 1.0f}, true, true},    {{12.0f, 3.0f, 4.0f, 1.0f}, true, false},
        {{8.0f, -3.0f, -4.0f, 1.0f}, true, false},  {{12.01f, 0.0f, 0.0f, 1.0f}, false, true},
        {{10.0f, 3.01f, 0.0f, 1.0f}, false, false}, {{10.0f, 0.0f, 4.01f, 1.0f}, false, false},
        {{13.5f, 0.0f, 0.0f, 1.0f}, false, true},   {{10.0f, 0.0f, 3.0f, 1.0f}, true, false},
    };
    // Take (12.01, 0, 0): it lies 2.01 from the centre along x, past the half extent of 2. After
    // the turn the limit along x is 4, so the same point is inside.
    for (const Case& test : cases) {
        EXPECT_EQ(area->Contains(test.point), test.inside)
            << test.point.x << " " << test.point.y << " " << test.point.z;
    }
    area->Node()->SetYaw(90.0f, nullptr);
    // The position is given again after the yaw, so both loops measure from the same centre and
    // only the turn differs.
    area->Node()->SetPosition(Vec4(10.0f, 0.0f, 0.0f, 1.0f), nullptr);
    for (const Case& test : cases) {
        EXPECT_EQ(area->Contains(test.point), test.insideTurned)
            << "turned " << test.point.x << " " << test.point.y << " " << test.point.z;
    }
    // Without size properties only the node's position is inside.
    AArea* spot = Place("AArea", "spot", Vec4(1.0f, 2.0f, 3.0f, 1.0f), 0.0f, 0.0f, 0.0f);
    CreatePlaced<AArea>("AArea", "AreaPlugin");
    ASSERT_NE(spot, nullptr);
    EXPECT_FLOAT_EQ(spot->Extent(), 0.0f);
    EXPECT_TRUE(spot->Contains(Vec4(1.0f, 2.0f, 3.0f, 1.0f)));
    // An offset of 0.001 is already outside, so the test for a box of no size has no tolerance
    // that wide.
    EXPECT_FALSE(spot->Contains(Vec4(1.0f, 2.0f, 3.001f, 1.0f)));
}

TEST_F(AreaTest, ManagerCollectsNestedAreasInListOrderAndFindsByName) {
    const Vec4 origin(0.0f, 0.0f, 0.0f, 1.0f);
    AArea* outer = Place("AArea", "outer", origin, 10.0f, 10.0f, 10.0f, "zone");
    auto* water = Place<ALiquidArea>("ALiquidArea", "water", origin, 5.0f, 5.0f, 5.0f);
    AArea* inner = Place("AArea", "inner", origin, 2.0f, 2.0f, 2.0f, "zone");
    AArea* away = Place("AArea", "away", Vec4(100.0f, 0.0f, 0.0f, 1.0f), 1.0f, 1.0f, 1.0f, "zone");
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(away, nullptr);

    DynArray<WArea*> found;
    // The point (1, 1, 1) is within half extents 10, 5 and 2 of the origin. The fourth area covers
    // x from 99 to 101 and stays out.
    EXPECT_EQ(TheAreaMng->CollectAt(Vec4(1.0f, 1.0f, 1.0f, 1.0f), found), 3);
    ASSERT_EQ(found.Count(), 3);
    EXPECT_EQ(found[0], outer);
    EXPECT_EQ(found[1], water);
    EXPECT_EQ(found[2], inner);
    // Only the outer box reaches x = 7, so one area joins the three already there. The result is
    // the length of the whole array, not the number just found.
    EXPECT_EQ(TheAreaMng->CollectAt(Vec4(7.0f, 0.0f, 0.0f, 1.0f), found), 4);  // appended
    found.Release();

    // Both the outer and the inner area are called "zone" and hold the point; the one listed first
    // wins.
    EXPECT_EQ(TheAreaMng->FindAt(Vec4(1.0f, 1.0f, 1.0f, 1.0f), "zone"), outer);
    // This area was given no name, and it is found by the name of its kind.
    EXPECT_EQ(TheAreaMng->FindAt(Vec4(1.0f, 1.0f, 1.0f, 1.0f), "liquid"), water);
    EXPECT_EQ(TheAreaMng->FindAt(Vec4(100.0f, 0.0f, 0.0f, 1.0f), "zone"), away);
    EXPECT_EQ(TheAreaMng->FindAt(Vec4(1.0f, 1.0f, 1.0f, 1.0f), "soundfx"), nullptr);
    EXPECT_EQ(TheAreaMng->FindAt(Vec4(1.0f, 1.0f, 1.0f, 1.0f), nullptr), nullptr);

    // The lookup goes by the node's name. The area's own name is "zone", which three areas share.
    EXPECT_EQ(TheAreaMng->FindByName(Symbol("inner")), inner);
    EXPECT_EQ(TheAreaMng->FindByName(Symbol("nowhere")), nullptr);

    // Listed once; a removed area's place takes the last one.
    EXPECT_EQ(TheAreaMng->Add(inner), 2);
    EXPECT_EQ(TheAreaMng->Add(nullptr), -1);
    EXPECT_EQ(TheAreaMng->GetCount(), 4);
    // Deleting an area also unlists it. Outer, water, inner, away becomes away, water, inner, so
    // code that walks the list by index must not expect the order to survive a removal.
    delete outer;
    EXPECT_EQ(TheAreaMng->GetCount(), 3);
    EXPECT_EQ(TheAreaMng->GetAt(0), away);
    TheAreaMng->Remove(water, true);
    EXPECT_EQ(TheAreaMng->GetCount(), 2);
    TheAreaMng->UpdateAll();
    TheAreaMng->DeleteAll();
    EXPECT_EQ(TheAreaMng->GetCount(), 0);
    EXPECT_EQ(TheAreaMng->GetAt(0), nullptr);
}

TEST_F(AreaTest, VegetationReadsItsPropertiesAndFollowsTheCameraDistance) {
    auto* plants = CreatePlaced<AVegiAreaFX>("AVegiAreaFX", "AreaFxPlugin");
    ASSERT_NE(plants, nullptr);
    EXPECT_EQ(plants->GetTypeCode(), 12);
    EXPECT_EQ(plants->GetEffectKind(), 1);
    // These are the defaults before any property is added. The later checks on seed and density
    // depend on them.
    EXPECT_FLOAT_EQ(plants->Density(), 100.0f);
    EXPECT_FLOAT_EQ(plants->MaxRotateY(), 360.0f);
    EXPECT_EQ(plants->Seed(), 1111);
    EXPECT_FLOAT_EQ(plants->MinSize().x, 10.0f);
    AddFloatProperty(plants, "sizex", 3.0f);
    AddFloatProperty(plants, "sizez", 4.0f);
    AddFloatProperty(plants, "distance", 50.0f);
    AddStringProperty(plants, "texture", "grass");
    PropertyValue seed;
    seed.SetInt(7);
    plants->AddProperty("seed", seed);
    AddStringProperty(plants, "density", "thick");  // the wrong kind keeps the value
    plants->Initialize();
    // The vegetation is listed with the effect manager, unlike the areas above.
    EXPECT_EQ(TheEffectMng->GetCount(), 1);
    Vec4 min;
    Vec4 size;
    plants->GetBounds(&min, &size);
    EXPECT_FLOAT_EQ(min.x, -3.0f);
    EXPECT_FLOAT_EQ(size.y, 0.0f);  // not given: as it was
    EXPECT_FLOAT_EQ(size.w, 1.0f);
    EXPECT_FLOAT_EQ(plants->Distance(), 50.0f);
    EXPECT_STREQ(plants->Texture().Text(), "grass");
    EXPECT_EQ(plants->Seed(), 7);
    EXPECT_FLOAT_EQ(plants->Density(), 100.0f);
    // The radius comes from the half extents 3, 0 and 4: the root of 9 + 0 + 16 is 5. The camera
    // cases below subtract it.
    EXPECT_NEAR(plants->VisibilityRadius(), 5.0f, 1e-5f);

    ANode* field = ANodeMng::MakeNode("field", nullptr);
    field->AttachObject(plants);
    // Shown explicitly, so that the check after the update without a camera starts from a known
    // state.
    field->Show();
    plants->UpdateVisibility(0.0f);  // no camera: nothing
    EXPECT_FALSE(field->IsHidden());

    ANode* eye = ANodeMng::MakeNode("eye", nullptr);
    ACamera* camera = TheCameraMng->CreateCamera(eye, nullptr);
    ASSERT_NE(camera, nullptr);
    camera->MakeCurrent();
    struct Case {
        float cameraX;
        bool hidden;
        float distance;
    };
    const Case cases[] = {
        {2.0f, false, 0.0f},  // inside the radius: stored as 0
        {40.0f, false, 40.0f - 5.0f}, {60.0f, true, 60.0f - 5.0f},     // beyond the distance
        {20.0f, false, 20.0f - 5.0f}, {20000.0f, true, 20.0f - 5.0f},  // the camera does not see it
    };
    // The rows run in order on one object. At 60 the distance is 55, past the limit of 50, and the
    // node hides; at 20 it is 15 and the node shows again. At 20000 the node hides, but the stored
    // distance remains the 15 of the row before.
    for (const Case& test : cases) {
        eye->SetPosition(Vec4(test.cameraX, 0.0f, 0.0f, 1.0f), nullptr);
        plants->UpdateVisibility(0.0f);
        EXPECT_EQ(field->IsHidden(), test.hidden) << test.cameraX;
        EXPECT_NEAR(plants->CameraDistance(), test.distance, 1e-3f) << test.cameraX;
    }
}

}  // namespace
