/*
 * Checks brushes, the node objects that wrap an existing engine object, and triggers, the brushes
 * that post messages and start scripts on entry. A brush receives its engine handle as a property,
 * and Initialize ties the object to the node: the node takes over the object's position first and
 * moves the object from then on. The engine's flag words, the collider manager's brush map and the
 * script manager's thread list are the outside state the tests read back, and deleting a brush has
 * to undo its part of it.
 */
#include "scene/brush.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/plugin_mng.h"
#include "foundation/wfile.h"
#include "scene/scene_classes.h"
#include "scene/scene_systems.h"
#include "scene/script_mng.h"
#include "scene/tests/scene_engine.h"
#include "scene/tests/tovelbin_writer.h"
#include "shell/anode.h"
#include "shell/engine_interfaces.h"
#include "shell/engine_transform.h"
#include "shell/systems.h"
#include "shell/wmessage.h"
#include "testing/temp_folder.h"

namespace {

// Keeps each message as the text "name:target" in the order of arrival. The strings are copies, so
// they stay valid after the message is gone.
class Recorder : public WNodeObject {
public:
    void ReceiveMessage(WMessage* message) override {
        names.push_back(std::string(message->NameText()) + ":" + message->TargetText());
    }
    std::vector<std::string> names;
};

class BrushTest : public SceneSystemsFixture {
protected:
    // An engine object at (1, 2, 3) with every flag of set 0 on.
    static EngineHandle WorldObject() {
        EngineCreateRecord record;
        // With the flags all on, a bit that a brush clears shows up at once.
        record.flags = 0xFFFFFFFFu;
        record.position = EngineVector{1.0f, 2.0f, 3.0f};
        return CreateEngineObject(&record);
    }
    static uint32_t Flags(EngineHandle handle) {
        uint32_t flags = 0;
        EngineCommon->GetObjectFlags(handle, 0, &flags);
        return flags;
    }
    // A brush of the class on a new node, given the handle as its proxy does.
    template <class T>
    T* Brush(const char* className, EngineHandle handle) {
        // The cast gives null both when the registry makes nothing and when it makes another
        // class, so one check covers the two.
        auto* brush = dynamic_cast<T*>(GlobalPluginMng().CreateByPlugin(className, "BrushPlugin"));
        if (brush == nullptr) return nullptr;
        PropertyValue property;
        // The property carries the handle as a signed integer, hence the cast. A handle of 0 gives
        // a brush without an engine object, which is enough for the trigger tests.
        property.SetInt(static_cast<int32_t>(handle));
        brush->AddProperty("proxyhandle", property);
        ANodeMng::MakeNode(nullptr, nullptr)->AttachObject(brush);
        return brush;
    }
};

TEST_F(BrushTest, RegistryMakesBrushesThatTieTheirEngineObjectToTheNode) {
    auto* bare = dynamic_cast<ABrush*>(GlobalPluginMng().CreateByPlugin("ABrush", "BrushPlugin"));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetTypeCode(), 3);
    EXPECT_EQ(bare->GetEngineObject(), 0u);
    EXPECT_FALSE(bare->IsSolid());
    // The odd starting value 5 proves that GetColor writes the four components even without an
    // engine object: black with alpha 1.
    float rgba[4] = {5, 5, 5, 5};
    bare->GetColor(&rgba[0], &rgba[1], &rgba[2], &rgba[3]);
    EXPECT_EQ(std::vector<float>(rgba, rgba + 4), (std::vector<float>{0, 0, 0, 1}));
    bare->SetSolid(true);  // nothing without an engine object
    EXPECT_FALSE(bare->IsSolid());
    delete bare;

    const EngineHandle handle = WorldObject();
    ABrush* brush = Brush<ABrush>("ABrush", handle);
    ASSERT_NE(brush, nullptr);
    // The mask covers the whole word, so this clears set 0. The value read after Initialize is
    // then exactly what Initialize turns on.
    EngineCommon->SetObjectFlags(handle, 0, 0, 0xFFFFFFFFu);
    EXPECT_EQ(brush->Initialize(), 0);
    EXPECT_EQ(brush->GetEngineObject(), handle);
    EXPECT_EQ(Flags(handle), 0x210100u);
    // The node now stands at (1, 2, 3), where the engine object was created. From the next step on
    // the direction is reversed and the object follows the node.
    const Vec4 at = brush->Node()->GetPosition(nullptr);
    EXPECT_FLOAT_EQ(at.x, 1.0f);
    EXPECT_FLOAT_EQ(at.z, 3.0f);
    brush->Node()->SetPosition(Vec4(7.0f, 0.0f, 0.0f, 1.0f), nullptr);
    EngineVector moved;
    FrameworkServer->GetObjectPos(handle, &moved);
    EXPECT_FLOAT_EQ(moved.x, 7.0f);
    brush->OnShow();
    // Showing sets bit 0x1 and hiding clears it again; the bits from Initialize stay as they are.
    EXPECT_EQ(Flags(handle), 0x210101u);
    brush->OnHide();
    EXPECT_EQ(Flags(handle), 0x210100u);

    auto* trigger = dynamic_cast<ABrushTrigger*>(
        GlobalPluginMng().CreateByPlugin("ABrushTrigger", "BrushPlugin"));
    ASSERT_NE(trigger, nullptr);
    EXPECT_STREQ(trigger->MsgName().Text(), "onenter");
    EXPECT_STREQ(trigger->MsgType().Text(), "trigger");
    EXPECT_EQ(trigger->Unique(), 0);
    delete trigger;

    // The brush removes its engine object when it goes.
    delete brush;
    EXPECT_EQ(FrameworkServer->HandleToObject(handle), nullptr);
}

// A brush lists its engine object with the collider manager once, however often it
// joins, so that a segment hitting the object names the brush's node; it leaves the
// map when it goes.
TEST_F(BrushTest, BrushesJoinTheCollidersBrushMapOnceAndLeaveIt) {
    const EngineHandle handle = WorldObject();
    ABrush* brush = Brush<ABrush>("ABrush", handle);
    ASSERT_NE(brush, nullptr);
    // Holding the handle and hanging on a node are not enough to be in the map; the brush joins
    // later, in the calls below.
    EXPECT_EQ(TheColliderMng->FindBrushNode(handle), nullptr);
    EXPECT_EQ(brush->Initialize(), 0);
    brush->Start();
    EXPECT_EQ(TheColliderMng->FindBrushNode(handle), brush->Node());
    // A single delete has to clear the entry although both Initialize and Start have run, so
    // joining twice must not leave a second one.
    delete brush;
    EXPECT_EQ(TheColliderMng->FindBrushNode(handle), nullptr);
}

TEST_F(BrushTest, SolidOffClearsOnlyTheSolidAndRayFlags) {
    const EngineHandle handle = WorldObject();
    ABrush* brush = Brush<ABrush>("ABrush", handle);
    brush->Initialize();
    brush->SetSolid(false);
    // Solid off removes the two bits of 0x3000 and leaves the other thirty: 0xFFFFFFFF becomes
    // 0xFFFFCFFF. Solid on must restore the full word.
    EXPECT_EQ(Flags(handle), 0xFFFFFFFFu & ~0x3000u);
    EXPECT_FALSE(brush->IsSolid());
    brush->SetSolid(true);
    EXPECT_EQ(Flags(handle), 0xFFFFFFFFu);
    EXPECT_TRUE(brush->IsSolid());
    EXPECT_EQ(brush->SecondId() & 1, 1);
    brush->SetColor(0.5f, 0.25f, 1.0f, 0.75f);
    float r = 0, g = 0, b = 0, a = 0;
    brush->GetColor(&r, &g, &b, &a);
    EXPECT_FLOAT_EQ(g, 0.25f);
    EXPECT_FLOAT_EQ(a, 0.75f);
}

TEST_F(BrushTest, OnEnterScriptSplitsIntoFileCommandAndUnique) {
    const struct {
        const char* script;
        const char* file;
        const char* command;
        int unique;
    } cases[] = {
        {"f:cmd~x", "f", "cmd", 1}, {"f:cmd", "f", "cmd", 0},  {":cmd", "", "cmd", 0},
        {"plain", "plain", "", 0},  {"a:b:c~", "a", "b:c", 1},
    };
    // The first colon ends the file name, so "a:b:c~" gives "a" and "b:c". A tilde ends the
    // command and sets unique; in "f:cmd~x" the x is dropped. Without a colon the whole text is
    // the file and the command stays empty.
    for (const auto& c : cases) {
        auto* trigger = Brush<ABrushTrigger>("ABrushTrigger", 0);
        AddStringProperty(trigger, "onenterscript", c.script);
        trigger->Initialize();
        trigger->Start();
        EXPECT_STREQ(trigger->ScriptFile().Text(), c.file) << c.script;
        EXPECT_STREQ(trigger->ScriptCommand().Text(), c.command) << c.script;
        EXPECT_EQ(trigger->Unique(), c.unique) << c.script;
        delete trigger;
    }
}

TEST_F(BrushTest, OnEnterPostsToTargetsAndRunsTheScriptByFileOrAmongTheLoaded) {
    script_test::Program program;
    program.commands = {{"Open", {5, 5, 5, 0, {}}}, {"Shut", {5, 5, 5, 0, {}}}};
    const test_support::TempFolder folder("brush_script");
    const std::string path =
        script_test::WriteFile(folder, "door.tbin", script_test::WriteTovelBin(program));
    SScriptMng& scripts = SScriptMng::Instance();
    auto* loaded = new SScriptProgram;
    {
        // The file object ends with this block, before the trigger opens the same path for itself.
        WFile file(path.c_str(), WFileBase::kModeRead);
        ASSERT_EQ(loaded->Load(file), 0);
    }
    // The program is handed to the manager here and the test does not delete it afterwards.
    scripts.AddLoadedProgram(loaded);

    Recorder* door = new Recorder;
    ANodeMng::MakeNode("door", nullptr)->AttachObject(door);
    auto* byFile = Brush<ABrushTrigger>("ABrushTrigger", 0);
    // No node is called "missing". That name must be passed over without stopping the message to
    // "door" or the script.
    AddStringProperty(byFile, "target", "door, missing");
    AddStringProperty(byFile, "msgname", "open");
    AddStringProperty(byFile, "msgtype", "prop");
    AddStringProperty(byFile, "onenterscript", (path + ":Open").c_str());
    byFile->Initialize();
    byFile->Start();
    auto* loadedOnly = Brush<ABrushTrigger>("ABrushTrigger", 0);
    // An empty file part means that the command is looked up among the loaded programs, where
    // "Shut" is found.
    AddStringProperty(loadedOnly, "onenterscript", ":Shut~");
    loadedOnly->Initialize();
    loadedOnly->Start();

    // Threads are counted from this value, so the checks do not depend on what the manager already
    // holds.
    const int before = scripts.Threads().Count();
    EXPECT_EQ(byFile->OnEnter(nullptr), 1);
    EXPECT_EQ(door->names, (std::vector<std::string>{"open:prop"}));
    ASSERT_EQ(scripts.Threads().Count(), before + 1);
    // A program read from a file for one thread belongs to that thread. The thread of the second
    // trigger points at the shared loaded program instead.
    EXPECT_EQ(scripts.Threads()[before]->ownsProgram, 1);
    EXPECT_EQ(loadedOnly->OnEnter(nullptr), 1);
    ASSERT_EQ(scripts.Threads().Count(), before + 2);
    EXPECT_EQ(scripts.Threads()[before + 1]->program, loaded);
    EXPECT_EQ(scripts.Threads()[before + 1]->name, Symbol("Shut"));
    // Unique: a second start of the running command is refused.
    loadedOnly->OnEnter(nullptr);
    // The count has not grown: "Shut" was still in the thread list when it was asked for again.
    EXPECT_EQ(scripts.Threads().Count(), before + 2);
}

}  // namespace
