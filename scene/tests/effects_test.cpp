// Sprites, flares, lens flares, rain volumes, the sky cube, visibility volumes and
// decals in the framework systems of the stand-in engine.

#include <gtest/gtest.h>

#include <string>

#include "foundation/plugin_mng.h"
#include "scene/effects.h"
#include "scene/rain.h"
#include "scene/scene_classes.h"
#include "scene/scene_systems.h"
#include "scene/sequence.h"
#include "scene/sky.h"
#include "scene/tests/scene_engine.h"
#include "scene/visibility.h"
#include "shell/anode.h"
#include "shell/engine_interfaces.h"
#include "shell/engine_transform.h"
#include "shell/systems.h"

namespace {

// The four makers here differ only in the setter they call. The type matters as much as the value:
// several tests pass a float where a vector is read, to pin what the object falls back to.
PropertyValue FloatValue(float value) {
    PropertyValue property;
    property.SetFloat(value);
    return property;
}

PropertyValue IntValue(int32_t value) {
    PropertyValue property;
    property.SetInt(value);
    return property;
}

PropertyValue TextValue(const char* text) {
    PropertyValue property;
    property.SetString(text);
    return property;
}

PropertyValue VectorValue(float x, float y, float z, float w) {
    PropertyValue property;
    property.SetVector4(Vec4(x, y, z, w));
    return property;
}

// Compares x, y and z only. A test that cares about w checks it on its own line.
void ExpectVec(const Vec4& v, float x, float y, float z, const char* what) {
    EXPECT_FLOAT_EQ(v.x, x) << what;
    EXPECT_FLOAT_EQ(v.y, y) << what;
    EXPECT_FLOAT_EQ(v.z, z) << what;
}

// The tests compare exact counts in the global managers and lists, so each one relies on starting
// with no effects, players or listed objects left from another test.
class EffectsTest : public SceneSystemsFixture {
protected:
    template <class T>
    T* Create(const char* className, const char* pluginName) {
        PluginObject* object = GlobalPluginMng().CreateByPlugin(className, pluginName);
        T* typed = dynamic_cast<T*>(object);
        if (typed == nullptr) delete object;
        return typed;
    }

    // A node at the position under the root, shown.
    ANode* Node(const char* name, float x, float y, float z) {
        ANode* node = ANodeMng::MakeNode(name, nullptr);
        node->SetPositionXYZ(x, y, z, nullptr);
        node->Show();
        return node;
    }

    // A camera on its own node at the position, made current.
    ACamera* CurrentCamera(float x, float y, float z) {
        ACamera* camera = TheCameraMng->CreateCamera(Node("eye", x, y, z), nullptr);
        camera->MakeCurrent();
        return camera;
    }

    // Counts the players of the whole sequence manager, not those of one object, so a player left
    // behind by a deleted or restarted object shows up here.
    int Players() const { return TheSequenceMng->GetPlayerCount(); }
};

// Checks that each class name answers only with its own plugin name: the same class asked of
// "NodePlugin" must give null. The objects are deleted without Initialize, and that must leave
// neither a list entry nor a player.
TEST_F(EffectsTest, TheRegistryMakesEachClassWithItsTypeCode) {
    struct Case {
        const char* className;
        const char* plugin;
        int typeCode;
    };
    const Case cases[] = {
        {"ARain", "user", 12},
        {"ASkyCube", "SkyObjectPlugin", 12},
        {"ASprite", "EffectPlugin", 12},
        {"AFlare", "EffectPlugin", 12},
        {"ALensFlare", "EffectPlugin", 12},
        {"AVisibility", "VisibilityPlugin", 7},
        {"ADecal", "DecalPlugin", 12},
    };
    for (const Case& c : cases) {
        auto* object = CreatePlaced<WNodeObject>(c.className, c.plugin);
        ASSERT_NE(object, nullptr) << c.className;
        EXPECT_STREQ(object->ClassNameText(), c.className);
        EXPECT_STREQ(object->PluginNameText(), c.plugin);
        EXPECT_EQ(object->GetTypeCode(), c.typeCode) << c.className;
        delete object;
        EXPECT_EQ(GlobalPluginMng().CreateByPlugin(c.className, "NodePlugin"), nullptr);
    }
    EXPECT_EQ(TheEffectMng->GetCount(), 0);
    EXPECT_EQ(Players(), 0);
}

// The sizes are half extents around the node. At (10, 20, 30) with sizes 1, 2, 3 the box runs from
// (9, 18, 27) to (11, 22, 33). Without SizeX the other two sizes are ignored and the box shrinks
// to the node's position.
TEST_F(EffectsTest, RainReadsItsBoxAroundTheNode) {
    struct Case {
        const char* name;
        bool withSizeX;
        Vec4 min;
        Vec4 max;
    };
    const Case cases[] = {
        {"without sizex no size", false, Vec4(10, 20, 30, 1), Vec4(10, 20, 30, 1)},
        {"with sizex all three", true, Vec4(9, 18, 27, 1), Vec4(11, 22, 33, 1)},
    };
    for (const Case& c : cases) {
        ANode* node = Node(c.name, 10.0f, 20.0f, 30.0f);
        auto* rain = CreatePlaced<ARain>("ARain", "user");
        ASSERT_NE(rain, nullptr);
        // Attached before Initialize, since the box is expected around the position of the node
        // that holds the rain.
        node->AttachObject(rain);
        if (c.withSizeX) rain->AddProperty("SizeX", FloatValue(1.0f));
        rain->AddProperty("sizey", FloatValue(2.0f));
        rain->AddProperty("sizez", FloatValue(3.0f));
        EXPECT_EQ(rain->Initialize(), 0);
        ExpectVec(rain->BoxMin(), c.min.x, c.min.y, c.min.z, c.name);
        ExpectVec(rain->BoxMax(), c.max.x, c.max.y, c.max.z, c.name);
        EXPECT_FLOAT_EQ(rain->BoxMin().w, 1.0f);
        EXPECT_FLOAT_EQ(rain->BoxMax().w, 1.0f);
        EXPECT_EQ(rain->MaxDrops(), 0);
        delete rain;
    }
    // This rain hangs on no node and has no size, so Initialize must also cope without either
    // while it reads the remaining settings.
    auto* rain = CreatePlaced<ARain>("ARain", "user");
    rain->AddProperty("MaxDrops", IntValue(300));
    rain->AddProperty("BColor", VectorValue(0.1f, 0.2f, 0.3f, 0.4f));
    rain->AddProperty("TColor", FloatValue(1.0f));  // no vector: zeros
    rain->AddProperty("SplashTex", TextValue("fx/splash"));
    rain->Initialize();
    EXPECT_EQ(rain->MaxDrops(), 300);
    EXPECT_FLOAT_EQ(rain->BottomColor().w, 0.4f);
    EXPECT_FLOAT_EQ(rain->TopColor().x, 0.0f);
    EXPECT_STREQ(rain->SplashTexture().Text(), "fx/splash");
    EXPECT_STREQ(rain->RingTexture().Text(), "");
    EXPECT_EQ(rain->FieldCount(), 3 + 9);  // link id, node id, second id, then its own
    delete rain;
}

TEST_F(EffectsTest, RainStartsOnlyWithADrawingObject) {
    auto* rain = CreatePlaced<ARain>("ARain", "user");
    rain->AddProperty("SplashTex", TextValue("fx/splash"));
    rain->Initialize();
    // The texture is set, yet with no drawing object Start must do nothing at all: no player, no
    // entry in the started list, no drop.
    rain->Start();
    EXPECT_EQ(rain->SplashPlayer(), nullptr);
    EXPECT_EQ(Players(), 0);
    EXPECT_EQ(ARain::StartedList().Count(), 0);
    EXPECT_EQ(rain->DropCount(), 0);

    RainRenderObject drawing;
    // Values other than zero, so that the zeros expected after Start prove that it wrote these
    // members.
    drawing.flag = 9;
    drawing.word = 9;
    // The drawing object is a local of the test. The rain only points to it and must not free it
    // when it is deleted.
    rain->SetRenderObject(&drawing);
    rain->Start();
    rain->Start();  // again: the player is replaced, the rain listed once
    ASSERT_NE(rain->SplashPlayer(), nullptr);
    EXPECT_EQ(rain->SplashPlayer()->Target(), 4);
    EXPECT_EQ(rain->SplashPlayer()->Sequence(), TheSequenceMng->FindSequence("fx/splash"));
    EXPECT_EQ(drawing.flag, 0);
    EXPECT_EQ(drawing.word, 0);
    EXPECT_EQ(drawing.mode, 4);
    EXPECT_EQ(rain->StateWords()[1], 1);
    EXPECT_EQ(rain->DropCount(), 1);
    EXPECT_EQ(Players(), 1);
    EXPECT_EQ(ARain::StartedList().Count(), 1);
    // Deleting a started rain has to take its player along and leave the started list, which would
    // otherwise keep a pointer to a destroyed object.
    delete rain;
    EXPECT_EQ(Players(), 0);
    EXPECT_EQ(ARain::StartedList().Count(), 0);
}

TEST_F(EffectsTest, SpritesAndFlaresReadTheirSettings) {
    // Without properties a sprite is white at 255 per channel, whereas the flare further down
    // defaults to 1 per channel. The two colour scales must not be mixed up.
    auto* plain = CreatePlaced<ASprite>("ASprite", "EffectPlugin");
    plain->Initialize();
    ExpectVec(plain->Color(), 255.0f, 255.0f, 255.0f, "sprite colour");
    ExpectVec(plain->Scale(), 1.0f, 1.0f, 1.0f, "sprite scale");
    EXPECT_FALSE(plain->Bound());
    EXPECT_EQ(TheEffectMng->GetCount(), 1);

    auto* sprite = CreatePlaced<ASprite>("ASprite", "EffectPlugin");
    sprite->AddProperty("radius", FloatValue(3.5f));
    sprite->AddProperty("bind", FloatValue(1.0f));  // present, but no vector
    sprite->AddProperty("color", VectorValue(1.0f, 2.0f, 3.0f, 4.0f));
    sprite->AddProperty("texture", TextValue("fx/spark"));
    sprite->Initialize();
    ExpectVec(sprite->Scale(), 3.5f, 3.5f, 3.5f, "sprite radius");
    ExpectVec(sprite->Color(), 1.0f, 2.0f, 3.0f, "sprite colour");
    // The mere presence of "bind" turns binding on, although a float cannot supply the offset.
    EXPECT_TRUE(sprite->Bound());
    EXPECT_FLOAT_EQ(sprite->BindOffset().w, 1.0f);
    ASSERT_NE(sprite->TexturePlayer(), nullptr);
    EXPECT_EQ(sprite->TexturePlayer()->Sequence(), TheSequenceMng->FindSequence("fx/spark"));

    auto* flare = CreatePlaced<AFlare>("AFlare", "EffectPlugin");
    flare->AddProperty("color", FloatValue(7.0f));
    flare->AddProperty("radius", FloatValue(2.0f));
    flare->AddProperty("fadein", FloatValue(0.25f));
    flare->AddProperty("texture", TextValue("fx/glow"));
    flare->Initialize();
    // The colour was given as the float 7, which is not a vector, so the default of ones stays.
    // Rain's TColor behaves differently in the same case and becomes zeros.
    ExpectVec(flare->Color(), 1.0f, 1.0f, 1.0f, "flare colour");
    EXPECT_FLOAT_EQ(flare->Color().w, 1.0f);
    ExpectVec(flare->Scale(), 2.0f, 2.0f, 2.0f, "flare radius");
    EXPECT_FLOAT_EQ(flare->FadeIn(), 0.25f);
    EXPECT_FLOAT_EQ(flare->FadeOut(), 1.0f);
    EXPECT_STREQ(flare->Texture().Text(), "fx/glow");
    ASSERT_NE(flare->TexturePlayer(), nullptr);
    EXPECT_EQ(flare->FieldCount(), 3 + 5);

    // A texture that arrives on the receiving side takes a new player, target 1.
    WSequence* glow = flare->TexturePlayer()->Sequence();
    // The sequence was fetched beforehand because this call replaces the player. The check
    // afterwards therefore compares sequences, not player pointers: the new player must have found
    // the same one from the unchanged texture name.
    EXPECT_EQ(flare->OnFieldChanged(AFlare::TextureFieldIndex), 0);
    ASSERT_NE(flare->TexturePlayer(), nullptr);
    EXPECT_EQ(flare->TexturePlayer()->Target(), 1);
    EXPECT_EQ(flare->TexturePlayer()->Sequence(), glow);

    auto* lens = CreatePlaced<ALensFlare>("ALensFlare", "EffectPlugin");
    lens->AddProperty("fadeout", FloatValue(3.0f));
    lens->Initialize();
    EXPECT_FLOAT_EQ(lens->FadeIn(), 0.5f);
    EXPECT_FLOAT_EQ(lens->FadeOut(), 3.0f);
    EXPECT_FLOAT_EQ(lens->Parameters()[0], 150.0f);
    // Each of the four initialized effects is listed: the two sprites, the flare and the lens
    // flare.
    EXPECT_EQ(TheEffectMng->GetCount(), 4);

    // Players go with their effects.
    EXPECT_EQ(Players(), 3);
    delete sprite;
    delete flare;
    delete plain;
    // Four effects had only three players: the sprite without a texture still owns one, the lens
    // flare owns none. That is why the count reaches zero while the lens flare is still alive.
    EXPECT_EQ(Players(), 0);
    delete lens;
    EXPECT_EQ(TheEffectMng->GetCount(), 0);
}

// SecondId serves as the shown state here, 1 while shown and 0 once hidden. The two updates differ
// only in the SetPlaying call between them, so a sprite that was never set playing must not be
// taken for one whose sequence has ended.
TEST_F(EffectsTest, ASpriteHidesItselfOnlyWhenItsPlayingSequenceEnds) {
    ANode* node = Node("sprite_node", 0.0f, 0.0f, 0.0f);
    auto* sprite = CreatePlaced<ASprite>("ASprite", "EffectPlugin");
    node->AttachObject(sprite);
    sprite->Initialize();
    node->Show();
    ASSERT_NE(sprite->TexturePlayer(), nullptr);
    ASSERT_FALSE(sprite->TexturePlayer()->IsPlaying());
    sprite->Update(0.1f);
    EXPECT_EQ(sprite->SecondId(), 1);  // not playing: stays shown
    sprite->SetPlaying(true);
    sprite->Update(0.1f);
    EXPECT_EQ(sprite->SecondId(), 0);
}

// Every "?" in the texture name is replaced by the face's two letters, in the order up, dn, fr,
// bk, rt, lf. This order is also the index FacePlayer takes. A name without "?" gives all six
// faces the same sequence.
TEST_F(EffectsTest, SkyFacesAreNamedByTheTexture) {
    struct Case {
        const char* texture;
        const char* faces[6];
    };
    const Case cases[] = {
        {"sky/day_?.dtx",
         {"sky/day_up.dtx", "sky/day_dn.dtx", "sky/day_fr.dtx", "sky/day_bk.dtx", "sky/day_rt.dtx",
          "sky/day_lf.dtx"}},
        {"sky/plain",
         {"sky/plain", "sky/plain", "sky/plain", "sky/plain", "sky/plain", "sky/plain"}},
        {"?/?", {"up/up", "dn/dn", "fr/fr", "bk/bk", "rt/rt", "lf/lf"}},
    };
    for (const Case& c : cases) {
        auto* sky = CreatePlaced<ASkyCube>("ASkyCube", "SkyObjectPlugin");
        sky->AddProperty("texture", TextValue(c.texture));
        sky->AddProperty("alpha", FloatValue(0.5f));
        sky->AddProperty("inner", VectorValue(5.0f, 6.0f, 7.0f, 0.0f));
        sky->Initialize();
        EXPECT_FLOAT_EQ(sky->Alpha(), 0.5f);
        ExpectVec(sky->Inner(), 5.0f, 6.0f, 7.0f, "inner");
        ExpectVec(sky->Size(), 2000.0f, 2000.0f, 2000.0f, "size");
        sky->Start();
        sky->Start();  // again: the players are replaced, the cube listed once
        EXPECT_EQ(TheSkyObjectList->GetCount(), 1);
        EXPECT_EQ(Players(), 6);
        for (int face = 0; face < 6; ++face) {
            WSequencePlayer* player = sky->FacePlayer(face);
            ASSERT_NE(player, nullptr);
            EXPECT_EQ(player->Target(), 4);
            // FindSequence returns the same sequence for the same name, so comparing pointers is
            // enough to prove which name the face was given.
            EXPECT_EQ(player->Sequence(), TheSequenceMng->FindSequence(c.faces[face]))
                << c.texture << " face " << face;
        }
        delete sky;
        EXPECT_EQ(TheSkyObjectList->GetCount(), 0);
        EXPECT_EQ(Players(), 0);
    }
}

// The centre moves only as far as needed to keep the camera within 20 units, separately on each
// axis. Camera x 25 pulls it to 5 and -25 to -5, while 15 and exactly 20 leave it at 0. In the
// same step y 3 moves nothing and z -40 gives -20.
TEST_F(EffectsTest, SkyCentreFollowsTheCameraWithALag) {
    auto* sky = CreatePlaced<ASkyCube>("ASkyCube", "SkyObjectPlugin");
    sky->Update();  // no camera: the centre stays
    EXPECT_FLOAT_EQ(sky->Centre().x, 0.0f);
    ACamera* camera = CurrentCamera(0.0f, 0.0f, 0.0f);
    ANode* eye = static_cast<ANode*>(camera->Node());
    struct Case {
        float cameraX;
        float centreX;
    };
    for (const Case& c :
         {Case{25.0f, 5.0f}, Case{-25.0f, -5.0f}, Case{15.0f, 0.0f}, Case{20.0f, 0.0f}}) {
        // The result depends on where the centre was before, so every case has to start again from
        // the origin.
        sky->SetCentre(Vec4(0.0f, 0.0f, 0.0f, 1.0f));
        eye->SetPositionXYZ(c.cameraX, 3.0f, -40.0f, nullptr);
        sky->Update();
        EXPECT_FLOAT_EQ(sky->Centre().x, c.centreX) << c.cameraX;
        EXPECT_FLOAT_EQ(sky->Centre().y, 0.0f);
        EXPECT_FLOAT_EQ(sky->Centre().z, -20.0f);
    }
    delete sky;
}

// A module clock whose every frame lasts 0.05 s.
class FixedTimer : public WGameTimer {
public:
    float GetEngineFrameTime() override { return 0.05f; }
};

TEST_F(EffectsTest, SkyTurnsByItsRotationSpeedPerFrameStep) {
    auto* sky = CreatePlaced<ASkyCube>("ASkyCube", "SkyObjectPlugin");
    sky->AddProperty("rotation", VectorValue(1.0f, -2.0f, 0.0f, 1.0f));
    sky->Initialize();
    FixedTimer timer;
    // The global clock is swapped for a local one, so the old pointer must be put back before this
    // test returns. Otherwise the global would point to a destroyed timer.
    WGameTimer* kept = TheGameTimer;
    TheGameTimer = &timer;
    // Lets the clock take in its fixed frame time before the sky uses it. Both sky updates then
    // work with that one step.
    timer.Update();
    sky->Update();
    sky->Update();
    TheGameTimer = kept;
    EXPECT_FLOAT_EQ(sky->Angles()[0], 0.1f);
    EXPECT_FLOAT_EQ(sky->Angles()[1], -0.2f);
    EXPECT_FLOAT_EQ(sky->Angles()[2], 0.0f);
    delete sky;
}

// The tree is hall, room, lamp, with the volume on the room. Checking the lamp shows that a change
// reaches the children, and hiding the hall tests the parent condition.
TEST_F(EffectsTest, VisibilityShowsAndHidesItsNodesSubtree) {
    CurrentCamera(0.0f, 0.0f, 0.0f);
    ANode* hall = Node("hall", 0.0f, 0.0f, 0.0f);
    ANode* room = ANodeMng::MakeNode("room", nullptr);
    hall->AddChild(room);
    room->SetPositionXYZ(100.0f, 0.0f, 0.0f, nullptr);
    ANode* lamp = ANodeMng::MakeNode("lamp", nullptr);
    room->AddChild(lamp);
    auto* volume = CreatePlaced<AVisibility>("AVisibility", "VisibilityPlugin");
    room->AttachObject(volume);
    volume->SetRadius(10.0f);
    volume->Initialize();
    volume->Initialize();  // listed once all the same
    EXPECT_EQ(TheVisibilityList->GetCount(), 1);
    room->Hide();

    // The state word is 0: not visible, nothing changes.
    volume->Update();
    EXPECT_EQ(volume->LastResult(), 0);
    EXPECT_TRUE(room->IsHidden());
    // Set before the first of two updates: shown, then hidden again.
    volume->SetSecondId(1);
    volume->Update();
    EXPECT_EQ(volume->LastResult(), 1);
    EXPECT_FALSE(room->IsHidden());
    EXPECT_FALSE(lamp->IsHidden());
    // Update uses up the state word. It must be set again before each update, or the next one
    // hides the subtree, as the following call shows.
    EXPECT_EQ(volume->SecondId(), 0);
    volume->Update();
    EXPECT_EQ(volume->LastResult(), 0);
    EXPECT_TRUE(room->IsHidden());
    EXPECT_TRUE(lamp->IsHidden());
    // Out of the camera's range: not visible even with the state word set.
    volume->SetSecondId(1);
    room->SetPositionXYZ(20000.0f, 0.0f, 0.0f, nullptr);
    volume->Update();
    EXPECT_TRUE(room->IsHidden());
    // A hidden parent: no update at all.
    room->SetPositionXYZ(100.0f, 0.0f, 0.0f, nullptr);
    // The room is back in range, so only the hidden parent can stop the update now. The state word
    // still being 1 afterwards proves that Update returned before using it up.
    hall->Hide();
    volume->SetSecondId(1);
    volume->Update();
    EXPECT_EQ(volume->SecondId(), 1);
    EXPECT_TRUE(room->IsHidden());
}

TEST_F(EffectsTest, ADecalsEngineObjectFollowsItsNode) {
    ANode* node = Node("wall", 10.0f, 0.0f, 0.0f);
    auto* bare = CreatePlaced<ADecal>("ADecal", "DecalPlugin");
    node->AttachObject(bare);  // no engine object: the move is ignored
    EXPECT_EQ(bare->EngineObject(), 0u);

    auto* decal = CreatePlaced<ADecal>("ADecal", "DecalPlugin");
    EngineCreateRecord record;
    const EngineHandle handle = CreateEngineObject(&record);
    record.ReleaseBuffers();
    ASSERT_NE(handle, 0u);
    // From here the decal owns the engine object: deleting the decal must destroy it, which the
    // handle lookup near the end checks.
    decal->SetEngineObject(handle);
    Matrix4 local;
    local.SetScaledIdentity(1.0f);
    // Row 3 of the matrix holds the translation, so the decal sits at (1, 0, 2) relative to its
    // node.
    local.At(3, 0) = 1.0f;
    local.At(3, 2) = 2.0f;
    decal->SetLocalTransform(local);
    node->SetRotationDegrees(Vec3(0.0f, 90.0f, 0.0f), nullptr);
    node->AttachObject(decal);
    decal->OnNodeMoved(2);
    Matrix4 placed;
    GetEngineObjectTransform(handle, &placed);
    const Matrix4 world = node->WorldMatrix();
    // The local offset turned by the node's rotation, then moved to the node.
    for (int column = 0; column < 3; ++column) {
        // This is row 3 of local times world, written out. The term for row 1 is left out because
        // the local y offset is 0.
        const float expected =
            1.0f * world.At(0, column) + 2.0f * world.At(2, column) + world.At(3, column);
        EXPECT_NEAR(placed.At(3, column), expected, 1e-3f) << column;
        EXPECT_NEAR(placed.At(0, column), world.At(0, column), 1e-3f) << column;
    }
    // The loop compares against the node's own matrix, so it would also pass if the rotation had
    // never been applied. Unturned, the decal would be at x 10 + 1 = 11 and z 0 + 2 = 2, and this
    // line rules that out.
    EXPECT_FALSE(placed.At(3, 0) == 11.0f && placed.At(3, 2) == 2.0f);  // really turned
    decal->Initialize();
    decal->Initialize();
    EXPECT_EQ(TheDecalList->GetCount(), 1);
    delete decal;
    EXPECT_EQ(FrameworkServer->HandleToObject(handle), nullptr);
    EXPECT_EQ(TheDecalList->GetCount(), 0);
    delete bare;
}

// Each placed object goes exactly once at a world reset, whichever list or node
// holds it, and every sequence player goes with its owner.
TEST_F(EffectsTest, AWorldResetDeletesEveryObjectOnce) {
    ANode* node = Node("things", 0.0f, 0.0f, 0.0f);
    // Declared in the test's scope so that it outlives the rain, which is only deleted by the
    // reset below.
    RainRenderObject drawing;
    auto* rain = CreatePlaced<ARain>("ARain", "user");
    node->AttachObject(rain);
    rain->Initialize();
    rain->SetRenderObject(&drawing);
    rain->Start();
    const char* effects[][2] = {
        {"ASprite", "EffectPlugin"},    {"AFlare", "EffectPlugin"},
        {"ALensFlare", "EffectPlugin"}, {"AVisibility", "VisibilityPlugin"},
        {"ADecal", "DecalPlugin"},
    };
    for (const auto& pair : effects) {
        auto* object = CreatePlaced<WNodeObject>(pair[0], pair[1]);
        ASSERT_NE(object, nullptr);
        // Each object now has two holders, this node and, after Initialize, its own list. That is
        // what could make a reset delete it twice.
        node->AttachObject(object);
        object->AddProperty("texture", TextValue("fx/x"));
        object->Initialize();
        // A second Initialize must neither list the object again nor add another player. The exact
        // counts below would reveal either.
        object->Initialize();
    }
    auto* sky = CreatePlaced<ASkyCube>("ASkyCube", "SkyObjectPlugin");
    node->AttachObject(sky);
    // Start alone, without Initialize, is enough to list the sky and make its players.
    sky->Start();
    EXPECT_EQ(TheEffectMng->GetCount(), 3);
    EXPECT_EQ(TheVisibilityList->GetCount(), 1);
    EXPECT_EQ(TheDecalList->GetCount(), 1);
    EXPECT_EQ(TheSkyObjectList->GetCount(), 1);
    // One player for the rain's splash, one each for the sprite and the flare, and six for the
    // sky's faces. The lens flare, visibility volume and decal make none, even with a texture
    // property.
    EXPECT_EQ(Players(), 1 + 2 + 6);
    ASequenceMng* sequences = TheSequenceMng;

    ResetSystems();
    // The reset keeps the same sequence manager, so the zero that follows means the players were
    // really removed, not that a fresh manager was counted.
    EXPECT_EQ(TheSequenceMng, sequences);
    EXPECT_EQ(Players(), 0);
    EXPECT_EQ(TheEffectMng->GetCount(), 0);
    EXPECT_EQ(TheVisibilityList->GetCount(), 0);
    EXPECT_EQ(TheDecalList->GetCount(), 0);
    EXPECT_EQ(TheSkyObjectList->GetCount(), 0);
    // This list belongs to the ARain class, not to a system that a reset could replace, so it is
    // empty only because the rain itself left it.
    EXPECT_EQ(ARain::StartedList().Count(), 0);
}

}  // namespace
