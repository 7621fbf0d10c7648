#include "scene/model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/engine_file_stream.h"
#include "scene/model_mng.h"
#include "scene/scene_classes.h"
#include "scene/scene_systems.h"
#include "scene/tests/scene_engine.h"
#include "shell/cache_mng.h"
#include "shell/engine_interfaces.h"
#include "shell/systems.h"
#include "testing/heap_peak.h"
#include "testing/temp_folder.h"

namespace {

// Model resources in the stand-in engine, with fresh systems (the model manager among
// them), the demo game's folder and a resource root of the test's own for files
// written on the spot.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneTestEngine();
        InstallSceneSystems();
        ASSERT_EQ(CreateSystems(), 0);
        // The demo game's model files, and files written by the test.
        SceneTestEngine().Files().AddRoot(DEMO_GAME_SOURCE_DIR);
        SceneTestEngine().Files().AddRoot(folder_.Path().string());
        // What the server shell does when the server is initialised.
        EngineFileStream::SetService(SceneTestEngine().GetServer().GetFileService());
    }
    void TearDown() override { DestroySystems(); }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream(folder_.File(name), std::ios::binary) << text;
    }
    // A model whose model info is read from the text.
    AModel* ModelFrom(const std::string& text) {
        Write("info.model", text);
        AModel* model = TheModelMng->GetModel("info");
        EngineFileStream stream;
        EXPECT_EQ(stream.Open("info.model", WFileBase::kModeRead), 0);
        EXPECT_EQ(model->LoadModelInfo(stream), 0);
        return model;
    }

    test_support::TempFolder folder_{"models"};
};

struct InfoCase {
    const char* name;
    std::string text;
    std::function<void(const ModelInfo&)> check;
};

TEST_F(ModelTest, ModelInfoLines) {
    const std::string longName(300, 'n');
    const std::vector<InfoCase> cases = {
        {"a slot and a name", "pack = normal\ntexture = 3, rock\nend\n",
         [](const ModelInfo& info) {
             ASSERT_EQ(info.texturePacks.Count(), 1);
             EXPECT_STREQ(info.texturePacks[0].name.Text(), "normal");
             ASSERT_EQ(info.texturePacks[0].entries.Count(), 1);
             EXPECT_STREQ(info.texturePacks[0].entries[0].name.Text(), "rock");
             EXPECT_EQ(info.texturePacks[0].entries[0].value, 3);
         }},
        {"a bare name takes its own index",
         "pack = p\ntexture = a\n\ttexture=b\ntexture = c\nend\n",
         [](const ModelInfo& info) {
             ASSERT_EQ(info.texturePacks[0].entries.Count(), 3);
             EXPECT_STREQ(info.texturePacks[0].entries[2].name.Text(), "c");
             EXPECT_EQ(info.texturePacks[0].entries[2].value, 2);
         }},
        {"texture at the top level and pack inside a pack are ignored",
         "texture = 3, rock\npack = p\npack = q\nrstyle = 1, s\ntexture = x\nend\n",
         [](const ModelInfo& info) {
             ASSERT_EQ(info.texturePacks.Count(), 1);
             EXPECT_STREQ(info.texturePacks[0].name.Text(), "p");
             ASSERT_EQ(info.texturePacks[0].entries.Count(), 1);
             EXPECT_STREQ(info.texturePacks[0].entries[0].name.Text(), "x");
             EXPECT_EQ(info.renderStylePacks.Count(), 0);
         }},
        {"render-style packs", "rspack = normal\nrstyle = 5, shiny\ntexture = t\nend\n",
         [](const ModelInfo& info) {
             ASSERT_EQ(info.renderStylePacks.Count(), 1);
             ASSERT_EQ(info.renderStylePacks[0].entries.Count(), 1);
             EXPECT_EQ(info.renderStylePacks[0].entries[0].value, 5);
             EXPECT_EQ(info.texturePacks.Count(), 0);
         }},
        {"scale sets only what it gives", "scale = 2\n",
         [](const ModelInfo& info) {
             EXPECT_FLOAT_EQ(info.scale[0], 2.0f);
             EXPECT_FLOAT_EQ(info.scale[1], 1.0f);
             EXPECT_FLOAT_EQ(info.scale[2], 1.0f);
             EXPECT_FLOAT_EQ(info.scale[3], 1.0f);
         }},
        {"end without =", "pack = p\nend\ntexture = a\n",
         [](const ModelInfo& info) { EXPECT_EQ(info.texturePacks[0].entries.Count(), 0); }},
        {"end with =", "pack = p\r\nend =\r\ntexture = a\r\n",
         [](const ModelInfo& info) { EXPECT_EQ(info.texturePacks[0].entries.Count(), 0); }},
        {"slots no engine slot takes are dropped",
         "pack = p\ntexture = 99, x\ntexture = -1, y\ntexture = 32, w\ntexture = 31, z\nend\n"
         "rspack = r\nrstyle = 8, s\nrstyle = 7, t\nend\n",
         [](const ModelInfo& info) {
             ASSERT_EQ(info.texturePacks[0].entries.Count(), 1);
             EXPECT_STREQ(info.texturePacks[0].entries[0].name.Text(), "z");
             ASSERT_EQ(info.renderStylePacks[0].entries.Count(), 1);
             EXPECT_STREQ(info.renderStylePacks[0].entries[0].name.Text(), "t");
         }},
        {"names are cut to the engine's slot size",
         "model = " + longName + "\npack = p\ntexture = 1, " + longName + "\nend\n",
         [](const ModelInfo& info) {
             EXPECT_EQ(info.fileName.Length(), 127);
             EXPECT_EQ(std::string(info.texturePacks[0].entries[0].name.Text()).size(), 127u);
         }},
        {"the rest of an overlong line is not a line of its own",
         "model = x" + std::string(250, ' ') + "pack = evil\npiece = a\nsocket = s\n",
         [](const ModelInfo& info) {
             EXPECT_EQ(info.texturePacks.Count(), 0);
             ASSERT_EQ(info.pieces.Count(), 1);
             EXPECT_EQ(info.sockets.Count(), 1);
         }},
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(ModelFrom(c.text)->Info());
    }
}

TEST_F(ModelTest, HitBoxFiles) {
    AModel* model = TheModelMng->GetModel("boxes");
    Write("three.hitbox", "a 0 0 0 1 1 1\nb -1 -2 -3 4 5 6\n\nc 0 0 0 3 3 3\n");
    EXPECT_EQ(model->LoadHitBox("three.hitbox"), 0);
    ASSERT_EQ(model->GetHitBoxCount(), 2);  // the empty third line ends the file
    EXPECT_STREQ(model->GetHitBox(1).nodeName.Text(), "b");
    EXPECT_FLOAT_EQ(model->GetHitBox(1).min.z, -3.0f);
    EXPECT_FLOAT_EQ(model->GetHitBox(1).max.y, 5.0f);
    EXPECT_EQ(model->GetHitBox(1).pointValue, -1);

    // A node name far beyond its buffer is cut; the lines after it read as usual.
    Write("long.hitbox", std::string(600, 'q') + " 0 0 0 1 1 1\nd 1 2 3 4 5 6\n");
    EXPECT_EQ(model->LoadHitBox("long.hitbox"), 0);
    ASSERT_EQ(model->GetHitBoxCount(), 4);
    EXPECT_EQ(std::string(model->GetHitBox(2).nodeName.Text()), std::string(255, 'q'));
    EXPECT_STREQ(model->GetHitBox(3).nodeName.Text(), "d");
    EXPECT_FLOAT_EQ(model->GetHitBox(3).max.z, 6.0f);

    // A long name that still leaves its numbers on the line keeps them.
    Write("wide.hitbox", std::string(300, 'w') + " 0 0 0 7 8 9\n");
    EXPECT_EQ(model->LoadHitBox("wide.hitbox"), 0);
    EXPECT_FLOAT_EQ(model->GetHitBox(4).max.z, 9.0f);

    EXPECT_EQ(model->LoadHitBox("missing.hitbox"), 1);
    EXPECT_EQ(model->GetHitBoxCount(), 5);
}

TEST_F(ModelTest, AHitBoxFileGivesNoMoreBoxesThanAModelHolds) {
    // 4 MB of one-letter lines would be 2,000,000 boxes.
    std::string lines;
    while (lines.size() < (size_t{4} << 20))
        lines += "x\n";
    Write("many.hitbox", lines);
    AModel* model = TheModelMng->GetModel("many");
    {
        const test_support::HeapPeak peak("a hit box file of 2,000,000 lines");
        EXPECT_EQ(model->LoadHitBox("many.hitbox"), 0);
        EXPECT_LT(peak.Bytes(), static_cast<int64_t>(4 * lines.size()));
    }
    EXPECT_EQ(model->GetHitBoxCount(), WModel::kMaxHitBoxes);
    EXPECT_STREQ(model->GetHitBox(WModel::kMaxHitBoxes - 1).nodeName.Text(), "x");
    // A model that holds its boxes takes no more from another file.
    Write("one.hitbox", "y 0 0 0 2 2 2\n");
    EXPECT_EQ(model->LoadHitBox("one.hitbox"), 0);
    EXPECT_EQ(model->GetHitBoxCount(), WModel::kMaxHitBoxes);
}

TEST_F(ModelTest, AnEmptyHitBoxLineReadsTheDefaultFile) {
    AModel* model = TheModelMng->LoadModel("models/default_hitbox.model");
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->GetHitBoxCount(), 1);
    EXPECT_STREQ(model->GetHitBox(0).nodeName.Text(), "head");
}

TEST_F(ModelTest, LoadingOneFileTwiceReadsItOnce) {
    Write("once.model", "model = Models/Hero/hero.ltb\npiece = extra\n");
    AModel* first = TheModelMng->LoadModel("once.model");
    ASSERT_NE(first, nullptr);
    // Changed on disk: a second read would show it.
    Write("once.model", "model = Models/Props/lantern.ltb\n");
    EXPECT_EQ(TheModelMng->LoadModel("once.model"), first);
    EXPECT_EQ(TheModelMng->GetModelCount(), 1);
    EXPECT_STREQ(first->Info().fileName.Text(), "Models/Hero/hero.ltb");
    EXPECT_EQ(TheModelMng->FindModel("once.model"), first);
    EXPECT_EQ(TheModelMng->FindModel("never.model"), nullptr);
}

// The manager finds its models by name until one leaves it; deleting a model takes it
// off, and the name can then be given to a new one.
TEST_F(ModelTest, ModelsAreFoundByNameUntilTheyLeave) {
    AModel* hero = TheModelMng->GetModel("hero");
    AModel* lantern = TheModelMng->GetModel("lantern");
    EXPECT_EQ(TheModelMng->GetModel("hero"), hero);
    EXPECT_EQ(TheModelMng->FindModel("lantern"), lantern);
    TheModelMng->RemoveModel(hero, true);
    EXPECT_EQ(TheModelMng->FindModel("hero"), nullptr);
    EXPECT_EQ(TheModelMng->FindModel("lantern"), lantern);
    AModel* again = TheModelMng->GetModel("hero");
    EXPECT_EQ(TheModelMng->FindModel("hero"), again);
    EXPECT_EQ(TheModelMng->GetModelCount(), 2);
    TheModelMng->DeleteAll();
    EXPECT_EQ(TheModelMng->FindModel("lantern"), nullptr);
    EXPECT_EQ(TheModelMng->GetModelCount(), 0);
}

// A model that leaves is replaced by the last one in the list.
TEST_F(ModelTest, RemovingAModelMovesTheLastIntoItsPlace) {
    std::vector<AModel*> made;
    for (const char* name : {"a", "b", "c", "d"})
        made.push_back(TheModelMng->GetModel(name));
    auto listed = [] {
        std::vector<AModel*> out;
        for (int i = 0; i < TheModelMng->GetModelCount(); ++i)
            out.push_back(TheModelMng->GetModelAt(i));
        return out;
    };
    TheModelMng->RemoveModel(made[1], true);
    EXPECT_EQ(listed(), (std::vector<AModel*>{made[0], made[3], made[2]}));
    delete made[2];  // the last: the others stay
    EXPECT_EQ(listed(), (std::vector<AModel*>{made[0], made[3]}));
    TheModelMng->RemoveModel(made[0], false);
    EXPECT_EQ(listed(), (std::vector<AModel*>{made[3]}));
    delete made[0];
    // The one moved twice is known where it stands now.
    TheModelMng->RemoveModel(made[3], true);
    EXPECT_EQ(TheModelMng->GetModelCount(), 0);
}

// A unique name is the name itself while it is free, else the name with "#" and the
// smallest free number from 2; a number or name that is freed is given again.
TEST_F(ModelTest, UniqueNamesTakeTheSmallestFreeNumber) {
    EXPECT_EQ(TheModelMng->UniqueName("wolf"), "wolf");
    std::vector<AModel*> wolves;
    for (const char* expected : {"wolf", "wolf#2", "wolf#3", "wolf#4"}) {
        const std::string name = TheModelMng->UniqueName("wolf");
        EXPECT_EQ(name, expected);
        wolves.push_back(TheModelMng->GetModel(name.c_str()));
    }
    EXPECT_EQ(TheModelMng->UniqueName("wolf"), "wolf#5");
    EXPECT_EQ(TheModelMng->UniqueName("wolf"), "wolf#5") << "asking takes no number";
    TheModelMng->RemoveModel(wolves[2], true);
    TheModelMng->RemoveModel(wolves[1], true);
    EXPECT_EQ(TheModelMng->UniqueName("wolf"), "wolf#2");
    TheModelMng->GetModel("wolf#2");
    EXPECT_EQ(TheModelMng->UniqueName("wolf"), "wolf#3");
    // A model made under a numbered name by someone else is skipped.
    TheModelMng->GetModel("wolf#3");
    TheModelMng->GetModel("wolf#5");
    EXPECT_EQ(TheModelMng->UniqueName("wolf"), "wolf#6");
    // Numbers freed together come back lowest first, one taken again under its
    // numbered name skipped.
    TheModelMng->RemoveModel(wolves[3], true);
    TheModelMng->RemoveModel(TheModelMng->FindModel("wolf#5"), true);
    TheModelMng->RemoveModel(TheModelMng->FindModel("wolf#2"), true);
    TheModelMng->GetModel("wolf#2");
    for (const char* expected : {"wolf#4", "wolf#5", "wolf#6", "wolf#7"}) {
        EXPECT_EQ(TheModelMng->UniqueName("wolf"), expected);
        TheModelMng->GetModel(expected);
    }
    TheModelMng->RemoveModel(wolves[0], true);
    EXPECT_EQ(TheModelMng->UniqueName("wolf"), "wolf");
    // Names that only look numbered, and other names, count for themselves.
    TheModelMng->GetModel("fox#x");
    EXPECT_EQ(TheModelMng->UniqueName("fox#x"), "fox#x#2");
    EXPECT_EQ(TheModelMng->UniqueName("fox"), "fox");
    TheModelMng->DeleteAll();
    EXPECT_EQ(TheModelMng->UniqueName("wolf#2"), "wolf#2");
    TheModelMng->GetModel("wolf");
    EXPECT_EQ(TheModelMng->UniqueName("wolf"), "wolf#2");
    // Names numbered below 2 (or with a leading zero) are no numbers the name
    // gives: their leaving frees none of them.
    for (const char* other : {"wolf#1", "wolf#0", "wolf#02"}) {
        TheModelMng->RemoveModel(TheModelMng->GetModel(other), true);
        EXPECT_EQ(TheModelMng->UniqueName("wolf"), "wolf#2") << other;
    }
}

TEST_F(ModelTest, AMissingFileLeavesAnUnnamedModel) {
    EXPECT_EQ(TheModelMng->LoadModel("missing.model"), nullptr);
    EXPECT_EQ(TheModelMng->LoadModel("missing.model"), nullptr);
    EXPECT_EQ(TheModelMng->GetModelCount(), 2);
    EXPECT_TRUE(TheModelMng->GetModelAt(0)->Name().IsEmpty());
}

TEST_F(ModelTest, EngineRefusalFailsTheLoad) {
    Write("refused.model", "model = Models/Hero/hero.ltb\n");
    ILTServer* server = FrameworkServer;
    FrameworkServer = nullptr;
    AModel* model = TheModelMng->LoadModel("refused.model");
    FrameworkServer = server;
    EXPECT_EQ(model, nullptr);
    ASSERT_EQ(TheModelMng->GetModelCount(), 1);
    EXPECT_EQ(TheModelMng->GetModelAt(0)->GetPointCount(), 0);
    EXPECT_STREQ(TheModelMng->GetModelAt(0)->Info().fileName.Text(), "Models/Hero/hero.ltb");
}

TEST_F(ModelTest, TablesFromMemoryAndBuiltAgain) {
    AModel* model = TheModelMng->GetModel("Models/Hero/hero.ltb");
    EXPECT_EQ(TheModelMng->GetModel("Models/Hero/hero.ltb"), model);
    model->Info().fileName = "Models/Hero/hero.ltb";
    model->Info().pieces.Add(scene::SymbolEntry{Symbol("named"), 0});
    ASSERT_EQ(model->LoadFromMemory(), 0);
    const int points = model->GetPointCount();
    const int pieces = model->Info().pieces.Count();
    EXPECT_EQ(points, 12 + 4);  // the nodes but the root, and the sockets
    EXPECT_EQ(pieces, 1 + 4);
    EXPECT_STREQ(model->Info().pieces[0].name.Text(), "named");
    ModelPoint* weapon = model->FindPoint("weapon");
    ASSERT_NE(weapon, nullptr);
    EXPECT_TRUE(weapon->IsSocket());
    EXPECT_EQ(weapon->SocketHandle(), 0u);
    EXPECT_EQ(model->FindPoint("head")->value, 4);
    // The receiving side builds again over its own object: nothing is listed twice
    // and the points stay where they are.
    ASSERT_EQ(model->LoadFromMemory(), 0);
    EXPECT_EQ(model->GetPointCount(), points);
    EXPECT_EQ(model->Info().pieces.Count(), pieces);
    EXPECT_EQ(model->FindPoint("weapon"), weapon);
}

TEST_F(ModelTest, TheDemoGamesModelsLoad) {
    AModel* hero = TheModelMng->LoadModel("Models/Hero/hero.model");
    AModel* lantern = TheModelMng->LoadModel("Models/Props/lantern.model");
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(lantern, nullptr);
    EXPECT_NE(hero->PrototypeObject(), 0u);
    EXPECT_EQ(hero->Info().texturePacks.Count(), 2);
    EXPECT_EQ(hero->Info().sockets.Count(), 4);
    EXPECT_EQ(hero->GetHitBoxCount(), 5);
    EXPECT_NE(hero->FindPoint("hand_r"), nullptr);
    EXPECT_NE(lantern->FindPoint("light"), nullptr);
    EXPECT_EQ(lantern->Info().texturePacks[0].entries[1].value, 1);
    const CacheEntry* file = CacheMng->Find("models/props/lantern.ltb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->type, 2);
}

TEST_F(ModelTest, DeletingTheManagerRemovesThePrototypes) {
    Write("proto.model", "model = Models/Hero/hero.ltb\n");
    AModel* model = TheModelMng->LoadModel("proto.model");
    ASSERT_NE(model, nullptr);
    const EngineHandle prototype = model->PrototypeObject();
    auto& server = SceneTestEngine().GetServer();
    ASSERT_NE(server.FindObject(prototype), nullptr);
    TheModelMng->DeleteAll();
    EXPECT_EQ(TheModelMng->GetModelCount(), 0);
    const auto live = server.Objects();
    EXPECT_EQ(std::find(live.begin(), live.end(), prototype), live.end());
}

}  // namespace
