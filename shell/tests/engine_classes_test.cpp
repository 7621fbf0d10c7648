/*
 * Checks the engine classes from outside, by loading a prepared world into the test engine and
 * reading back what the server recorded. Loading the world runs the creation messages, which fill
 * each object's record from its properties. RunFrame then brings the updates, in which objects set
 * their light, play, join the sky or remove themselves, so the number of frames run before a check
 * matters. The tests at the end need no world: one sends a creation message by hand, and the
 * others fetch editor hooks from the module's class list and ask them for strings.
 */
#include "shell/engine_classes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "shell/editor_hooks.h"
#include "shell/module_entry.h"
#include "shell/tests/test_engine.h"

namespace {

using platform::engine::Server;
using platform::engine::ServerObject;

// Every test starts from a fresh load of the "classes" world.
class EngineClassesTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunTestWorld("classes");
        // A failed assertion here keeps the test body from running against the wrong world.
        ASSERT_EQ(server_.WorldName(), "worlds/classes");
    }
    // Looks an object up by its world name. The result may be null, and an object that removes
    // itself must be looked up again after the frame.
    const ServerObject* Object(const char* name) {
        return server_.FindObject(server_.FindByName(name));
    }

    // The server belongs to the shared test engine and outlives the fixture, so tests on sounds
    // and skies compare with counts taken beforehand.
    Server& server_ = TestEngine().GetServer();
};

TEST_F(EngineClassesTest, FlagBooleansOverwriteTheFlagsWordBitByBit) {
    const ServerObject* brush = Object("flagged");
    ASSERT_NE(brush, nullptr);
    // "Flags" 1 first, then Visible false clears 0x1, Solid and Gravity set theirs.
    EXPECT_EQ(brush->flags[0], 0x2000u | 0x20000u);
    EXPECT_EQ(brush->record->renderGroup, 2);  // the low 8 bits of 258
}

TEST_F(EngineClassesTest, NumberedSkinsReplaceTheSkinList) {
    const ServerObject* skinned = Object("skinned");
    ASSERT_NE(skinned, nullptr);
    EXPECT_STREQ(skinned->record->skinNames[0], "a");
    EXPECT_STREQ(skinned->record->skinNames[1], "x");
    EXPECT_STREQ(skinned->record->skinNames[2], "c");  // the empty statement takes no slot
    EXPECT_STREQ(skinned->record->skinNames[3], "");
}

TEST_F(EngineClassesTest, GenericObjectTakesItsTypeAndFileFromTheProperties) {
    const ServerObject* lamp = Object("lamp");
    ASSERT_NE(lamp, nullptr);
    EXPECT_STREQ(lamp->record->filename, "Models/thing.ltb");
    EXPECT_EQ(lamp->record->objectType, 3);  // the long form of 3.9
}

TEST_F(EngineClassesTest, GenericObjectSetsItsLightAndColourAtTheFirstUpdate) {
    // The light and colour are not part of what creation is checked for; they appear only once a
    // frame has delivered the first update.
    TestEngine().RunFrame(0.1f);
    const ServerObject* lamp = Object("lamp");
    EXPECT_FLOAT_EQ(lamp->lightRadius, 42.0f);
    // Colour properties run to 255 and arrive scaled to 1, so 255 reads as 1.0.
    EXPECT_FLOAT_EQ(lamp->color[0], 1.0f);
    EXPECT_FLOAT_EQ(lamp->color[1], 0.0f);
    EXPECT_FLOAT_EQ(lamp->color[2], 1.0f);  // "B" from the class table: 255
}

TEST_F(EngineClassesTest, SoundPlaysOnceAndRemovesItself) {
    std::size_t before = server_.Sounds().size();
    // The bell must exist before the frame. Otherwise the last check, that its name is gone, would
    // also pass for a sound that was never created.
    ASSERT_NE(Object("bell"), nullptr);
    TestEngine().RunFrame(0.1f);
    ASSERT_EQ(server_.Sounds().size(), before + 1);
    const SoundPlayRequest& sound = server_.Sounds().back();
    EXPECT_STREQ(sound.filename, "Sounds/bell.wav");
    // The volume of 80 is below full volume, which adds kSoundVolume, and a sound that is not
    // ambient gets kSoundLocal instead of kSoundAmbient.
    EXPECT_EQ(sound.flags, kSoundOnce | kSoundVolume | kSoundLocal);
    EXPECT_EQ(sound.volume, 80);
    EXPECT_FLOAT_EQ(sound.outerRadius, 50.0f);
    EXPECT_FLOAT_EQ(sound.innerRadius, 10.0f);
    EXPECT_FLOAT_EQ(sound.position.y, 2.0f);
    // Handle 0 is the answer for a name that no object carries.
    EXPECT_EQ(server_.FindByName("bell"), 0u);
}

TEST_F(EngineClassesTest, SkyPointersJoinTheirObjectToTheSkyAndAlwaysGo) {
    std::size_t skies = server_.SkyObjects().size();
    std::size_t boxes = server_.SkyDefs().size();
    // The handle is taken before the frames run, to be compared with the sky entry and used for
    // the flag queries below.
    EngineHandle skybox = server_.FindByName("skybox");
    TestEngine().RunFrame(0.1f);  // first update: the pointer's sky box, the flat sky joins
    TestEngine().RunFrame(0.1f);  // the pointers' second update
    EXPECT_EQ(server_.FindByName("pointer"), 0u);
    EXPECT_EQ(server_.FindByName("lost_pointer"), 0u);

    // Only the pointer with dimensions defines a box: around its position.
    ASSERT_EQ(server_.SkyDefs().size(), boxes + 1);
    // The assertion above ends the test if no box was added, so back() cannot pick up an older
    // one.
    const SkyDef& box = server_.SkyDefs().back();
    EXPECT_FLOAT_EQ(box.outerMin.x, 90.0f);
    EXPECT_FLOAT_EQ(box.outerMax.z, 30.0f);
    EXPECT_FLOAT_EQ(box.innerMax.y, 2.0f);

    // The flat sky joins although it has a zero dimension; the pointer adds the skybox.
    ASSERT_EQ(server_.SkyObjects().size(), skies + 2);
    // The order follows the updates: the flat sky joins in the first frame with index 2, the
    // pointer adds the skybox in the second with index 4.
    EXPECT_EQ(server_.SkyObjects()[skies].second, 2u);
    EXPECT_EQ(server_.SkyObjects()[skies + 1], std::make_pair(skybox, 4u));
    uint32_t flags = 0;
    TestEngine().GetCommon().GetObjectFlags(skybox, kFlagSetMain, &flags);
    // Other bits may be set in the main flags, so only the sky flag is compared; the second set
    // must hold its sky flag and nothing else.
    EXPECT_EQ(flags & kSkyObjectFlag, kSkyObjectFlag);
    TestEngine().GetCommon().GetObjectFlags(skybox, kFlagSetSecond, &flags);
    EXPECT_EQ(flags, kSkyObjectFlag2);
}

TEST_F(EngineClassesTest, StaticSunLightGoesAtItsSecondUpdate) {
    TestEngine().RunFrame(0.1f);
    // Still finding the sun after one frame shows that the first update does not remove it.
    EXPECT_NE(server_.FindByName("sun"), 0u);
    TestEngine().RunFrame(0.1f);
    EXPECT_EQ(server_.FindByName("sun"), 0u);
}

TEST_F(EngineClassesTest, LongNamesAreCutToTheNameSlot) {
    const std::string cut(127, 'n');
    // The lookup is itself a check: the object is found only if its longer name was cut to exactly
    // 127 letters, leaving room for the closing zero.
    const ServerObject* container = Object(cut.c_str());
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->record->objectType, 9);
    EXPECT_EQ(container->flags[0] & 0x20000000u, 0x20000000u);
    EXPECT_STREQ(container->record->filename, cut.c_str());  // "Name" as its file name
    EXPECT_EQ(container->record->containerCode, 70000 & 0xffff);
}

TEST(EngineClasses, ACreationFloatOfNeitherOneNorTwoReadsNoBaseProperties) {
    EngineCreateRecord record;
    // A value other than 0 makes any overwriting visible, even by a cleared flags word.
    record.flags = 5;
    BaseClass object;
    object.OnEngineMessage(kEngineMsgCreate, &record, 0.5f);
    EXPECT_EQ(record.flags, 5u);
    EXPECT_STREQ(record.name, "");
}

// The editor hooks of the class definitions.
std::unique_ptr<EditorHook> HookOf(const char* className) {
    int count = 0;
    int version = 0;
    ClassDef** classes = ObjectDLLSetup(&count, &TestEngine().GetServer(), &version);
    for (int i = 0; i < count; ++i) {
        if (std::string(classes[i]->name) == className && classes[i]->editorHook != nullptr) {
            // editorHook makes a new hook, which the caller owns from here on. A null result
            // stands for an unknown class as well as for one without a hook.
            return std::unique_ptr<EditorHook>(classes[i]->editorHook());
        }
    }
    return nullptr;
}

// Eight 16-byte buffers behind the pointer array that ListStrings fills. The pointers lead into
// the object's own storage, so a copy would still write into the original.
struct StringSlots {
    char storage[8][16] = {};
    char* slots[8];
    StringSlots() {
        for (int i = 0; i < 8; ++i)
            slots[i] = storage[i];
    }
};

TEST(EditorHooks, LightAttenuationListStopsBelowTheMaximumCount) {
    for (const char* lightClass : {"Light", "ObjectLight", "DirLight"}) {
        std::unique_ptr<EditorHook> hook = HookOf(lightClass);
        ASSERT_NE(hook, nullptr) << lightClass;
        StringSlots list;
        uint32_t count = 0;
        // The property name matches in any case. With a maximum of 3 the list ends at two strings,
        // one short of it.
        EXPECT_EQ(hook->ListStrings("", "attenuation", list.slots, &count, 3, 16), kEngineOk);
        ASSERT_EQ(count, 2u);
        EXPECT_STREQ(list.slots[0], "D3D");
        EXPECT_STREQ(list.slots[1], "Linear");
        // An unlisted property, missing slots and a missing count are each refused with the same
        // code.
        EXPECT_EQ(hook->ListStrings("", "LightRadius", list.slots, &count, 8, 16),
                  kEngineUnsupported);
        EXPECT_EQ(hook->ListStrings("", "Attenuation", nullptr, &count, 8, 16), kEngineUnsupported);
        EXPECT_EQ(hook->ListStrings("", "Attenuation", list.slots, nullptr, 8, 16),
                  kEngineUnsupported);
        EXPECT_EQ(hook->Dims("", "Attenuation", "", nullptr, 0), kEngineUnsupported);
    }
    EXPECT_EQ(HookOf("Sound"), nullptr);
}

TEST(EditorHooks, BrushListsSkipStringsThatDoNotFit) {
    std::unique_ptr<EditorHook> hook = HookOf("Brush");
    ASSERT_NE(hook, nullptr);
    StringSlots list;
    uint32_t count = 0;
    // Slots of 9 bytes: "SkyPortal", "RBSplitter", "RenderOnly", "ParticleBlocker" do not fit.
    EXPECT_EQ(hook->ListStrings("", "TYPE", list.slots, &count, 8, 9), kEngineOk);
    // The maximum of 8 is not reached, so size alone decides: "NonSolid" needs 8 letters and the
    // zero, exactly 9 bytes, while "SkyPortal" needs 10. A skipped string leaves no empty slot
    // behind.
    ASSERT_EQ(count, 4u);
    EXPECT_STREQ(list.slots[3], "NonSolid");
    count = 0;
    // With 16-byte slots "ShadowMesh", ten letters and the zero, fits; 9-byte slots would have
    // dropped it.
    EXPECT_EQ(hook->ListStrings("", "Lighting", list.slots, &count, 8, 16), kEngineOk);
    EXPECT_EQ(count, 4u);
    EXPECT_STREQ(list.slots[3], "ShadowMesh");
}

}  // namespace
