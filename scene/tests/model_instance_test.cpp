/*
 * Drives model instances of one loaded model against the test engine's server, from creation and
 * deletion to what they send and receive. The model manager makes the instances and lists them,
 * and each holds an engine object whose flags, pieces and file names are read back through the
 * engine interfaces. A client added in the set-up collects outgoing messages; tests empty that
 * queue first, then take the bytes and feed them to a second instance. Further tests cover
 * trackers, fades, controllers, textures, hit boxes and attached nodes. Systems are created before
 * each test and destroyed after it.
 */
#include "scene/model_instance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/engine_file_stream.h"
#include "foundation/plugin_mng.h"
#include "platform/engine/bit_message.h"
#include "scene/model_mng.h"
#include "scene/scene_classes.h"
#include "scene/scene_systems.h"
#include "scene/tests/scene_engine.h"
#include "shell/anode.h"
#include "shell/cache_mng.h"
#include "shell/engine_interfaces.h"
#include "shell/engine_transform.h"
#include "shell/net_message.h"
#include "shell/systems.h"
#include "shell/wnode_mng.h"
#include "testing/game/inbound_message.h"
#include "testing/game/module_engine.h"
#include "testing/temp_folder.h"

namespace {

using platform::engine::ClientMessage;
using platform::engine::Server;

// A received message over the bytes of a sent one, its header read up to the packet
// type (custom packets) or the object id (updates).
class Inbound : public test_support::Inbound {
public:
    // The reads must follow the order of the wire, since each one moves the message on. Four bytes
    // of id, one of sub type, four of object id and one of packet type make ten, so the payload of
    // a custom packet starts at byte 10. Afterwards the message stands at the payload, ready for
    // the receiver.
    explicit Inbound(const std::vector<uint8_t>& bytes,
                     platform::engine::ObjectResolver objects = {})
        : test_support::Inbound(bytes, std::move(objects)) {
        messageId = message.ReadUInt32();
        subType = static_cast<int>(message.ReadUInt8());
        message.ReadUInt32();  // the object id
        if (messageId == 129) packetType = static_cast<int>(message.ReadUInt8());
    }

    uint32_t messageId = 0;
    int subType = -1;
    // Stays -1 unless the message id is 129, since other messages have no such byte.
    int packetType = -1;
};

// Instances of the demo game's hero in the stand-in engine, with fresh systems and a
// client that collects what the instances send.
class ModelInstanceTest : public ::testing::Test {
protected:
    // The order counts: the systems must exist before TheModelMng is used, and the file roots must
    // be known before LoadModel, because the model's path is relative to one of them. The
    // temporary folder is a second root, so a test can write its own model files there and load
    // them by bare name. The client is added before any instance exists, so it also gets what
    // creating one sends.
    void SetUp() override {
        InstallSceneSystems();
        ASSERT_EQ(CreateSystems(), 0);
        SceneTestEngine().Files().AddRoot(DEMO_GAME_SOURCE_DIR);
        SceneTestEngine().Files().AddRoot(folder_.Path().string());
        EngineFileStream::SetService(server_.GetFileService());
        client_ = server_.AddClient();
        model_ = TheModelMng->LoadModel("Models/Hero/hero.model");
        ASSERT_NE(model_, nullptr);
    }
    void TearDown() override {
        server_.RemoveClient(client_);
        DestroySystems();
    }

    AModelInstance* NewInstance() { return TheModelMng->CreateInstance(model_, "AModelInstance"); }
    uint32_t Flags(EngineHandle object, uint32_t set) {
        uint32_t flags = 0;
        EngineCommon->GetObjectFlags(object, set, &flags);
        return flags;
    }
    // The custom packets sent since the last call.
    std::vector<std::vector<uint8_t>> Packets() {
        // Taking the messages empties the client's queue, and whatever is not a custom packet is
        // dropped on the way. Tests therefore also call this without using the result, to forget
        // what was sent so far. The first byte is enough to tell the type, as the id is written
        // low byte first.
        std::vector<std::vector<uint8_t>> packets;
        for (const ClientMessage& sent : server_.TakeClientMessages(client_)) {
            if (!sent.bytes.empty() && sent.bytes[0] == 129) packets.push_back(sent.bytes);
        }
        return packets;
    }
    // The object id in the header is read but not used to pick a target, so a packet from one
    // instance can be handed to another.
    void Deliver(const std::vector<uint8_t>& bytes, AModelInstance* receiver) {
        Inbound in(bytes);
        receiver->OnReceivePacket(in.packetType, in.message);
    }
    int CallCount(const std::string& name) { return callLog_.Count(name); }

    // Members are built in the order they are declared, and callLog_ takes server_, so server_ has
    // to stay above it.
    Server& server_ = SceneTestEngine().GetServer();
    test_support::TestCallLog callLog_{server_};
    test_support::TempFolder folder_{"model_instances"};
    EngineClient client_ = 0;
    AModel* model_ = nullptr;
};

TEST_F(ModelInstanceTest, TheEngineObjectGetsItsFlagsAndPieces) {
    AModelInstance* instance = NewInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(TheModelMng->GetInstanceCount(), 1);
    const EngineHandle object = instance->GetEngineObject();
    EXPECT_EQ(Flags(object, kFlagSetMain), 0x10280101u);
    EXPECT_EQ(Flags(object, kFlagSetSecond), 0x10u);
    EXPECT_STREQ(instance->GetModelName().Text(), "Models/Hero/hero.model");
    // The flags are added to what the object has.
    EngineCommon->SetObjectFlags(object, kFlagSetMain, 0x4, 0xFFFFFFFFu);
    EngineCommon->SetObjectFlags(object, kFlagSetSecond, 0x20, 0xFFFFFFFFu);
    // A second run on an object with extra bits must merge, not overwrite: 0x10280101 with 0x4
    // gives 0x10280105, and 0x10 with 0x20 gives 0x30.
    instance->InitEngineObject();
    EXPECT_EQ(Flags(object, kFlagSetMain), 0x10280105u);
    EXPECT_EQ(Flags(object, kFlagSetSecond), 0x30u);
    // body and head shown, cloak and helmet hidden, as the model file has them.
    ASSERT_EQ(instance->GetPieceCount(), 4);
    const int expected[] = {1, 1, 0, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(instance->IsPieceVisible(i), expected[i]) << i;
    EXPECT_EQ(instance->FindPiece("cloak"), 2);
    EXPECT_EQ(instance->FindPiece("tail"), -1);
    // The "normal" packs went to the object.
    EXPECT_STREQ(server_.FindObject(object)->record->skinNames[1],
                 "ModelTextures/Hero/edrith_head.dtx");
    EXPECT_STREQ(server_.FindObject(object)->record->renderStyleNames[0], "RenderStyles/skin.ltb");
}

TEST_F(ModelInstanceTest, AnEngineRefusalDeletesTheInstance) {
    ILTServer* server = FrameworkServer;
    // The server pointer is global, so it is null for this one call and put back before the checks
    // and the tear-down need it.
    FrameworkServer = nullptr;
    AModelInstance* instance = NewInstance();
    FrameworkServer = server;
    EXPECT_EQ(instance, nullptr);
    // A failed creation must leave no entry behind in the manager's list.
    EXPECT_EQ(TheModelMng->GetInstanceCount(), 0);
    EXPECT_EQ(TheModelMng->CreateInstance(model_, "ASprite"), nullptr);
    EXPECT_EQ(TheModelMng->CreateInstance(nullptr, "AModelInstance"), nullptr);
}

TEST_F(ModelInstanceTest, DeletingAnInstanceRemovesItsObject) {
    AModelInstance* instance = NewInstance();
    ASSERT_NE(instance, nullptr);
    const EngineHandle object = instance->GetEngineObject();
    // The server records each use of a handle that was already removed. Comparing the size before
    // and after the delete leaves out older entries and shows that the instance does not touch its
    // object after removing it.
    const size_t removedUses = server_.RemovedHandleUses().size();
    delete instance;
    EXPECT_EQ(TheModelMng->GetInstanceCount(), 0);
    const auto live = server_.Objects();
    EXPECT_EQ(std::find(live.begin(), live.end(), object), live.end());
    EXPECT_EQ(server_.RemovedHandleUses().size(), removedUses);
}

// The manager's instance list: each new instance goes last, one listed again keeps
// its index, and one that leaves is replaced by the last.
TEST_F(ModelInstanceTest, TheListKeepsItsOrderAsInstancesComeAndGo) {
    std::vector<AModelInstance*> made;
    for (int i = 0; i < 5; ++i) {
        made.push_back(NewInstance());
        ASSERT_NE(made.back(), nullptr);
    }
    auto listed = [] {
        std::vector<AModelInstance*> out;
        for (int i = 0; i < TheModelMng->GetInstanceCount(); ++i)
            out.push_back(TheModelMng->GetInstanceAt(i));
        return out;
    };
    EXPECT_EQ(listed(), made);
    // Adding a listed instance again returns the index it has and does not lengthen the list.
    EXPECT_EQ(TheModelMng->AddInstance(made[2]), 2);
    // The last entry fills the gap: made[4] moves from index 4 to index 1 and the others stay
    // where they are.
    delete made[1];
    EXPECT_EQ(listed(), (std::vector<AModelInstance*>{made[0], made[4], made[2], made[3]}));
    // With false the instance only leaves the list and stays alive, which is why it can be added
    // again below and why the test deletes it itself at the end.
    TheModelMng->RemoveInstance(made[3], false);
    EXPECT_EQ(listed(), (std::vector<AModelInstance*>{made[0], made[4], made[2]}));
    EXPECT_EQ(TheModelMng->AddInstance(made[3]), 3);
    // Index 0 becomes free and made[3], the last entry, takes it.
    TheModelMng->RemoveInstance(made[0], true);
    EXPECT_EQ(listed(), (std::vector<AModelInstance*>{made[3], made[4], made[2]}));
    TheModelMng->RemoveInstance(made[0], false);  // not listed: nothing
    EXPECT_EQ(TheModelMng->GetInstanceCount(), 3);
    EXPECT_EQ(TheModelMng->AddInstance(nullptr), -1);
    // The entries moved into freed places are known where they stand now.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(TheModelMng->AddInstance(listed()[i]), i);
    // made[2] is last and moves to index 1; the next removal moves it on to index 0. An index left
    // stale by the first move would make the second go wrong.
    TheModelMng->RemoveInstance(made[4], false);
    EXPECT_EQ(listed(), (std::vector<AModelInstance*>{made[3], made[2]}));
    TheModelMng->RemoveInstance(made[3], false);
    EXPECT_EQ(listed(), (std::vector<AModelInstance*>{made[2]}));
    delete made[3];
    delete made[4];
}

TEST_F(ModelInstanceTest, PiecesSendOnlyChanges) {
    AModelInstance* instance = NewInstance();
    // Creating the instance may have sent packets of its own, so the queue is emptied before
    // counting.
    Packets();
    instance->SetPieceVisible(0, 1);  // already visible
    // The model has no piece called "tail" and only four pieces, so this call and the next name
    // nothing that could change.
    instance->SetPieceVisibleByName("tail", 0);
    instance->SetPieceVisible(99, 0);
    EXPECT_TRUE(Packets().empty());
    EXPECT_EQ(instance->SetPieceVisibleByName("cloak", 1), 2);
    EXPECT_EQ(instance->IsPieceVisibleByName("cloak"), 1);
    // Starts as true, so the check passes only if the engine really wrote false.
    bool hidden = true;
    EngineModel->GetPieceHideStatus(instance->GetEngineObject(), 2, &hidden);
    EXPECT_FALSE(hidden);
    EXPECT_EQ(Packets().size(), 1u);
}

TEST_F(ModelInstanceTest, PacketsReachAReceivingInstance) {
    AModelInstance* sender = NewInstance();
    AModelInstance* receiver = NewInstance();
    Packets();

    // This call, the hiding and the matrix below send one packet each, in that order, so
    // packets[0] is the piece packet that is altered later.
    sender->SetPieceVisible(3, 1);
    sender->Hide();
    NodeControl* control = sender->GetNodeControl("head");
    ASSERT_NE(control->point, nullptr);
    Matrix4 turned;
    turned.SetEulerDegrees(Vec3(0.0f, 90.0f, 0.0f));
    turned.At(3, 3) = 1.0f;
    sender->SetNodeControlMatrix(sender->FindNodeControl("head"), turned);
    const auto packets = Packets();
    ASSERT_EQ(packets.size(), 3u);

    // A packet cut short, or naming a piece the receiver lacks, changes nothing.
    for (const auto& packet : packets) {
        // Dropping just the last byte is the hardest case, as all earlier fields still read well.
        // The receiver must have read the whole packet before it changes anything.
        Deliver(std::vector<uint8_t>(packet.begin(), packet.end() - 1), receiver);
    }
    std::vector<uint8_t> badPiece = packets[0];
    // The payload starts at byte 10 with the piece index, low byte first: 0xE8 + 0x03 * 256 = 232
    // + 768 = 1000, far beyond the four pieces.
    badPiece[10] = 0xE8;  // piece index 1000
    badPiece[11] = 0x03;
    Deliver(badPiece, receiver);
    EXPECT_EQ(receiver->IsPieceVisible(3), 0);
    EXPECT_TRUE(receiver->IsShown());
    // Even the entry for the node control must not appear for a rejected packet; the complete one
    // creates it below.
    EXPECT_EQ(receiver->GetNodeControlCount(), 0);

    for (const auto& packet : packets)
        Deliver(packet, receiver);
    EXPECT_EQ(receiver->IsPieceVisible(3), 1);
    EXPECT_FALSE(receiver->IsShown());
    EXPECT_EQ(Flags(receiver->GetEngineObject(), kFlagSetMain) & 0x1u, 0u);
    ASSERT_EQ(receiver->GetNodeControlCount(), 1);
    Matrix4 received;
    receiver->GetNodeControlMatrix(&received, receiver->FindNodeControl("head"));
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(received.m[i], turned.m[i], 1e-5f) << i;
}

TEST_F(ModelInstanceTest, AColourCloseToTheStoredOneChangesNothing) {
    ANode* parentNode = ANodeMng::MakeNode("parent", nullptr);
    ANode* childNode = ANodeMng::MakeNode("child", nullptr);
    // Colours and fades pass down the node tree, so the two instances are related only through the
    // nodes they are attached to.
    parentNode->AddChild(childNode);
    AModelInstance* parent = NewInstance();
    AModelInstance* child = NewInstance();
    parentNode->AttachObject(parent);
    childNode->AttachObject(child);
    const float childColor[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    child->SetColor(childColor, false);

    // These differ from the stored 1.0 by 0.000005, which counts as equal. The exact comparison
    // with 1.0 below shows that the close values are not stored.
    const float close[4] = {1.000005f, 0.999995f, 1.0f, 1.0f};
    parent->SetColor(close, true);
    float out[4];
    parent->GetColor(out);
    EXPECT_EQ(out[0], 1.0f);
    child->GetColor(out);
    EXPECT_EQ(out[0], 0.5f);  // not recursed either

    const float alphaOnly[4] = {1.0f, 1.0f, 1.0f, 0.5f};
    // A change in alpha alone is enough to pass the comparison, and the child then takes the whole
    // colour, not just the alpha.
    parent->SetColor(alphaOnly, true);
    child->GetColor(out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[3], 0.5f);

    parent->SetFarFade(10.0f, 30.0f, true);
    EXPECT_EQ(child->GetFarFadeEnd(), 30.0f);
    // The test names the nodes and not the instances, so the search goes by the name of the node
    // an instance is attached to.
    EXPECT_EQ(TheModelMng->FindInstance("child"), child);
    EXPECT_EQ(TheModelMng->FindInstance("nobody"), nullptr);
}

TEST_F(ModelInstanceTest, TrackersReuseReleasedIdsLastFreedFirst) {
    AModelInstance* instance = NewInstance();
    // Clears what creating the instance logged, so the counts below cover the tracker calls alone.
    server_.ClearCallLog();
    EXPECT_EQ(instance->AllocateTracker(), 1);
    EXPECT_EQ(instance->AllocateTracker(), 2);
    EXPECT_EQ(instance->AllocateTracker(), 3);
    // Released ids are handed out again in reverse order: 2 and then 3 go back, so 3 and then 2
    // come out, and only then the unused 4.
    instance->ReleaseTracker(2);
    instance->ReleaseTracker(3);
    instance->ReleaseTracker(3);    // twice: once only
    instance->ReleaseTracker(255);  // the main tracker stays
    instance->ReleaseTracker(200);  // never handed out
    instance->ReleaseTracker(-1);
    // Of the six releases only the first two reach the engine. The repeated 3, the main tracker
    // 255, the unused 200 and -1 are turned away before any call.
    EXPECT_EQ(CallCount("RemoveTracker"), 2);
    EXPECT_EQ(instance->AllocateTracker(), 3);
    EXPECT_EQ(instance->AllocateTracker(), 2);
    EXPECT_EQ(instance->AllocateTracker(), 4);
    EXPECT_EQ(CallCount("AddTracker"), 6);
    for (const auto& call : server_.CallLog())
        EXPECT_EQ(call.result, kEngineOk) << call.ToString();
    // Ids stop below the main tracker.
    for (int id = 5; id < 255; ++id)
        ASSERT_EQ(instance->AllocateTracker(), id);
    EXPECT_EQ(instance->AllocateTracker(), -1);
}

TEST_F(ModelInstanceTest, FarAndNearFades) {
    AModelInstance* instance = NewInstance();
    const EngineHandle object = instance->GetEngineObject();
    // The far fade falls from 1 at the start distance to 0 at the end: at 15 it is (20 - 15) / (20
    // - 10) = 0.5, and at 12 it is 0.8.
    instance->SetFarFade(10.0f, 20.0f, false);
    instance->UpdateFadeAt(15.0f);
    EXPECT_FLOAT_EQ(instance->GetFade(), 0.5f);
    instance->UpdateFadeAt(20.0f);
    EXPECT_FLOAT_EQ(instance->GetFade(), 0.0f);
    // A fade of 0 also hides the instance and clears the visible bit 0x1 of its object; coming
    // back into range has to undo both.
    EXPECT_FALSE(instance->IsShown());
    EXPECT_EQ(Flags(object, kFlagSetMain) & 0x1u, 0u);
    instance->UpdateFadeAt(12.0f);
    EXPECT_TRUE(instance->IsShown());
    EXPECT_EQ(Flags(object, kFlagSetMain) & 0x1u, 0x1u);
    EXPECT_FLOAT_EQ(instance->GetFade(), 0.8f);

    // The near fade rises from 0 at 2 to 1 at 4, so at 3 it is (3 - 2) / (4 - 2) = 0.5. The far
    // fade still applies: at 5 neither reduces the result, and at 15 the far fade alone gives 0.5.
    instance->SetNearFade(2.0f, 4.0f, false);
    const float cases[][2] = {{1.0f, 0.0f}, {3.0f, 0.5f}, {5.0f, 1.0f}, {15.0f, 0.5f}};
    for (const auto& c : cases) {
        instance->UpdateFadeAt(c[0]);
        EXPECT_FLOAT_EQ(instance->GetFade(), c[1]) << c[0];
    }
    // Without a camera nothing changes; with the default distances the fade is 1.
    instance->UpdateFadeAt(3.0f);
    instance->UpdateFade();
    EXPECT_FLOAT_EQ(instance->GetFade(), 0.5f);
    instance->SetFarFade(100000.0f, 100000.0f, false);
    instance->SetNearFade(-1.0f, -1.0f, false);
    instance->UpdateFade();
    EXPECT_FLOAT_EQ(instance->GetFade(), 1.0f);
}

TEST_F(ModelInstanceTest, FadeByTheCurrentCamera) {
    ANode* modelNode = ANodeMng::MakeNode("faded", nullptr);
    ANode* cameraNode = ANodeMng::MakeNode("eye", nullptr);
    AModelInstance* instance = NewInstance();
    modelNode->AttachObject(instance);
    ACamera* camera = TheCameraMng->CreateCamera(cameraNode, nullptr);
    ASSERT_NE(camera, nullptr);
    TheCameraMng->SetCurrent(camera);
    instance->SetFarFade(10.0f, 20.0f, false);
    // The model's node stays at the origin, so the distance is the square root of 81 + 144, which
    // is 15, halfway between 10 and 20.
    cameraNode->SetPositionXYZ(0.0f, 9.0f, 12.0f, nullptr);  // 15 away
    instance->UpdateFade();
    EXPECT_FLOAT_EQ(instance->GetFade(), 0.5f);
    cameraNode->SetPositionXYZ(0.0f, 0.0f, 20.0f, nullptr);
    instance->UpdateFade();
    EXPECT_FLOAT_EQ(instance->GetFade(), 0.0f);
    EXPECT_EQ(Flags(instance->GetEngineObject(), kFlagSetMain) & 0x1u, 0u);
}

TEST_F(ModelInstanceTest, TheInstanceHoldsOneController) {
    AModelInstance* instance = NewInstance();
    auto* first = static_cast<WTimerController*>(TheControllerMng->Create(kControllerTimer, "a"));
    auto* second = static_cast<WTimerController*>(TheControllerMng->Create(kControllerTimer, "b"));
    instance->SetController(first);
    EXPECT_EQ(first->IsAttached(), 1);
    // The instance has one slot, so taking the second controller must first release the first one.
    instance->SetController(second);
    EXPECT_EQ(first->IsAttached(), 0);
    EXPECT_EQ(second->IsAttached(), 1);
    EXPECT_EQ(instance->GetController(), second);

    TheControllerMng->UpdateAll(0.25f);  // the first one, no longer held, goes
    EXPECT_EQ(TheControllerMng->GetCount(), 1);

    // The four commands reach the held controller.
    second->SetDuration(1.0f);
    instance->StartController();
    TheControllerMng->UpdateAll(0.25f);
    EXPECT_FLOAT_EQ(second->Remaining(), 0.75f);
    instance->PauseController();
    TheControllerMng->UpdateAll(0.25f);
    EXPECT_FLOAT_EQ(second->Remaining(), 0.75f);
    instance->ResumeController();
    // With 0 the reset does not give back the time already used: the next step leaves 0.75 - 0.25
    // = 0.5 and not 1.0 - 0.25.
    instance->ResetController(0);
    TheControllerMng->UpdateAll(0.25f);
    EXPECT_FLOAT_EQ(second->Remaining(), 0.5f);
    EXPECT_EQ(TheControllerMng->GetCount(), 1);

    // A held controller that is destroyed clears the instance's slot; an instance
    // that goes lets its controller go.
    delete second;
    // The controller has to tell its holder when it is destroyed; otherwise the instance would
    // keep a dangling pointer.
    EXPECT_EQ(instance->GetController(), nullptr);
    WController* third = TheControllerMng->Create(kControllerTimer, "c");
    instance->SetController(third);
    delete instance;
    // Deleting the instance only detaches the controller, so it may still be read here. The next
    // UpdateAll destroys it, and third must not be used after that.
    EXPECT_EQ(third->IsAttached(), 0);
    TheControllerMng->UpdateAll(0.25f);
    EXPECT_EQ(TheControllerMng->GetCount(), 0);
}

TEST_F(ModelInstanceTest, TextureSlotsStayInsideTheRecord) {
    AModelInstance* instance = NewInstance();
    server_.ClearCallLog();
    // Textures have slots 0 to 31 and render styles 0 to 7. A slot outside these must be refused
    // before the record is written or the engine is called.
    instance->SetTexture(32, "outside");
    instance->SetTexture(-1, "outside");
    instance->SetRenderStyle(8, "outside");
    EXPECT_EQ(CallCount("SetObjectFilenames"), 0);
    const std::string longName(300, 't');
    // Slot 31 is the highest one allowed, and a name of 300 characters is cut to its first 127.
    instance->SetTexture(31, longName.c_str());
    EXPECT_EQ(std::string(instance->CreationRecord().skinNames[31]), longName.substr(0, 127));
    // A pack filled by the caller may carry any slot.
    model_->Info().texturePacks[0].entries.Add(scene::SymbolEntry{Symbol("far"), 4000});
    model_->Info().renderStylePacks[0].entries.Add(scene::SymbolEntry{Symbol("far"), -3});
    // Both packs now hold an entry with an impossible slot. Selecting them still succeeds and
    // returns the pack's index, so such entries are skipped without failing the whole pack.
    EXPECT_EQ(instance->SelectTexturePack("normal"), 0);
    EXPECT_EQ(instance->SelectRenderStylePack("normal"), 0);
    EXPECT_EQ(instance->SelectTexturePack("winter"), 1);
    EXPECT_STREQ(instance->CreationRecord().skinNames[0],
                 "ModelTextures/Hero/edrith_body_winter.dtx");
    EXPECT_EQ(instance->SelectTexturePack("summer"), -1);
    // The selected texture must also be in the cache; the lookup uses the lower-case form of the
    // path.
    ASSERT_NE(CacheMng->Find("modeltextures/hero/edrith_body_winter.dtx"), nullptr);
    EXPECT_EQ(CacheMng->Find("modeltextures/hero/edrith_body_winter.dtx")->type, 0);
}

TEST_F(ModelInstanceTest, HitBoxesBindToModelPointsAndTakeRays) {
    // Each line gives a point name, then the box's lowest and highest corner relative to that
    // point. "tail" is there on purpose, as the hero has no such point.
    std::ofstream(folder_.File("boxes.hitbox")) << "head -12 -5 -12 12 22 12\n"
                                                   "tail -1 -1 -1 1 1 1\n"
                                                   "spine -20 0 -12 20 40 12\n";
    std::ofstream(folder_.File("boxed.model")) << "model = Models/Hero/hero.ltb\n"
                                                  "hitbox = boxes.hitbox\n";
    model_ = TheModelMng->LoadModel("boxed.model");
    ASSERT_NE(model_, nullptr);
    ASSERT_EQ(model_->GetHitBoxCount(), 3);
    AModelInstance* instance = NewInstance();
    ASSERT_EQ(instance->BindHitBoxes(), 0);
    // The model keeps all three boxes and the instance only those whose point exists. Indexes on
    // the instance therefore close up: 1 is "spine", not "tail".
    ASSERT_EQ(instance->GetHitBoxCount(), 2);  // no model point "tail"
    EXPECT_STREQ(instance->GetHitBox(1).nodeName.Text(), "spine");
    EXPECT_EQ(instance->GetHitBox(0).pointValue, model_->FindPoint("head")->value);
    EXPECT_TRUE(instance->AreHitBoxesActive());
    EXPECT_EQ(Flags(instance->GetEngineObject(), kFlagSetMain) & 0x2000u, 0x2000u);
    // Binding again must rebuild the list and not append to it.
    EXPECT_EQ(instance->BindHitBoxes(), 0);
    EXPECT_EQ(instance->GetHitBoxCount(), 2);

    // The head sits at 177 units; a ray through it, from the front.
    ModelRayResult result;
    // With the point at 177 the head's box spans 172 to 199 in height and -12 to 12 in depth. The
    // ray at height 187 starts at z = -100 and enters at z = -12, so the distance is 88.
    EXPECT_EQ(instance->RayTest(Vec4(0, 187, -100, 1), Vec4(0, 187, 100, 1), &result), 1);
    EXPECT_EQ(result.instance, instance);
    EXPECT_EQ(result.hitBox, 0);
    EXPECT_NEAR(result.distance, 88.0f, 1e-3f);
    EXPECT_NEAR(result.point.z, -12.0f, 1e-3f);
    // A farther hit leaves the record alone but still counts.
    ModelRayResult nearer;
    // The distance in the result acts as a limit: 88 is beyond the 10 set here, so the call
    // reports a hit but fills nothing in. One result can thus be passed to many instances and end
    // up with the nearest hit.
    nearer.distance = 10.0f;
    EXPECT_EQ(instance->RayTest(Vec4(0, 187, -100, 1), Vec4(0, 187, 100, 1), &nearer), 1);
    EXPECT_EQ(nearer.instance, nullptr);
    // Starting inside the spine's box hits at the start.
    ModelRayResult inside;
    EXPECT_EQ(instance->RayTest(Vec4(0, 140, 0, 1), Vec4(0, 140, 500, 1), &inside), 1);
    EXPECT_EQ(inside.hitBox, 1);
    EXPECT_NEAR(inside.distance, 0.0f, 1e-3f);
    // The ray runs 100 units to the side, well past boxes that reach only 12 and 20 units
    // sideways.
    EXPECT_EQ(instance->RayTest(Vec4(100, 187, -100, 1), Vec4(100, 187, 100, 1), &result), 0);

    AModelInstance* bare =
        TheModelMng->CreateInstance(TheModelMng->GetModel("bare"), "AModelInstance");
    ASSERT_NE(bare, nullptr);
    // This model has no hit boxes, so there is nothing to bind and the call returns 1 instead of
    // 0.
    EXPECT_EQ(bare->BindHitBoxes(), 1);
}

TEST_F(ModelInstanceTest, NodesAtModelPointsAndTheTransformFollowingTheNode) {
    ANode* node = ANodeMng::MakeNode("hero", nullptr);
    AModelInstance* instance = NewInstance();
    node->AttachObject(instance);
    node->SetPositionXYZ(10.0f, 0.0f, 0.0f, nullptr);
    instance->SyncTransform();
    EngineVector position;
    FrameworkServer->GetObjectPos(instance->GetEngineObject(), &position);
    // SyncTransform has already run here, so the zero shows that without the flag the node's move
    // is left out.
    EXPECT_EQ(position.x, 0.0f);  // the object follows the node only when asked to
    instance->SetInstanceFlags(WModelInstance::kFlagFollowNode);
    TheModelMng->SyncAll();
    FrameworkServer->GetObjectPos(instance->GetEngineObject(), &position);
    EXPECT_EQ(position.x, 10.0f);

    WNode* sword = instance->AttachNodeAt("weapon", "sword");
    ASSERT_NE(sword, nullptr);
    EXPECT_STREQ(sword->NameText(), "sword");
    // The new node becomes a child of the instance's own node and so moves along with it.
    EXPECT_EQ(sword->Parent(), node);
    EXPECT_EQ(instance->FindAttachment("weapon"), sword);
    EXPECT_TRUE(instance->HasModelNode("weapon"));
    EngineTransform socket;
    ModelSocket handle = 0;
    // The engine's own answer for the socket is the reference, so the test needs no fixed
    // coordinates for the weapon.
    ASSERT_EQ(EngineModel->GetSocket(instance->GetEngineObject(), "weapon", &handle), kEngineOk);
    EngineModel->GetSocketTransform(instance->GetEngineObject(), handle, &socket, true);
    const Vec4 at = sword->GetPosition(nullptr);
    EXPECT_NEAR(at.x, socket.position.x, 1e-3f);
    EXPECT_NEAR(at.y, socket.position.y, 1e-3f);
    EXPECT_EQ(instance->AttachNodeAt("tail", nullptr), nullptr);

    ANode* hand = ANodeMng::MakeNode("hand_l", nullptr);
    ANode* nothing = ANodeMng::MakeNode("nothing", nullptr);
    // The node's own name picks the model point: "hand_l" exists and gives 0, while "nothing"
    // matches no point and gives 1. Only the first joins the sword in the attachment count.
    EXPECT_EQ(instance->AttachObject(hand), 0);
    EXPECT_EQ(instance->AttachObject(nothing), 1);
    EXPECT_EQ(instance->GetAttachmentCount(), 2);
}

TEST_F(ModelInstanceTest, AReceivingInstanceTakesTheFields) {
    AModelInstance* sender = NewInstance();
    const float scale[4] = {2.0f, 3.0f, 4.0f, 1.0f};
    sender->SetScale(scale);
    sender->SetFarFade(50.0f, 70.0f, false);
    const float color[4] = {0.25f, 0.5f, 0.75f, 0.5f};
    sender->SetColor(color, false);
    // The setters above may have sent messages too. Dropping them makes sent[0] the message that
    // SendUpdate writes.
    server_.TakeClientMessages(client_);
    sender->SendUpdate(-1);
    auto sent = server_.TakeClientMessages(client_);
    ASSERT_FALSE(sent.empty());

    // The receiving side's own object stands for the sender's.
    EngineCreateRecord record;
    record.objectType = kObjectTypeModel;
    CopyBounded(record.filename, sizeof record.filename, "Models/Hero/hero.ltb");
    const EngineHandle own = CreateEngineObject(&record);
    ASSERT_NE(own, 0u);
    // Made through the plugin manager and not through CreateInstance, so it is given no model
    // here; the model and the object have to come from the update.
    auto* receiver = dynamic_cast<AModelInstance*>(
        GlobalPluginMng().CreateByPlugin("AModelInstance", "ModelPlugin"));
    ASSERT_NE(receiver, nullptr);
    const auto receive = [&] {
        // Reading uses up a message, so each call wraps the same bytes afresh. The resolver
        // answers any object id with the receiver's own object, because the id in the bytes is the
        // sender's.
        Inbound update(sent[0].bytes, [own](uint32_t) { return own; });
        ASSERT_EQ(update.messageId, 128u);
        receiver->ReceiveUpdate(client_, update.message);
    };
    receive();
    EXPECT_EQ(receiver->GetModel(), model_);
    EXPECT_EQ(receiver->GetEngineObject(), own);
    // The object arrives before the name: only the next update hands it to the model,
    // which then reads its tables from it without listing anything twice.
    EXPECT_EQ(model_->Info().flags & ModelInfo::kFlagOutsideObject, 0u);
    // Counted before the second update, so that reading the tables from the new object can be
    // shown to add no points.
    const int points = model_->GetPointCount();
    receive();
    EXPECT_EQ(model_->PrototypeObject(), own);
    EXPECT_EQ(model_->Info().flags & ModelInfo::kFlagOutsideObject, ModelInfo::kFlagOutsideObject);
    EXPECT_EQ(model_->GetPointCount(), points);
    float out[4];
    receiver->GetScale(out);
    EXPECT_EQ(out[1], 3.0f);
    receiver->GetColor(out);
    EXPECT_EQ(out[2], 0.75f);
    EXPECT_EQ(out[3], 0.5f);
    EXPECT_EQ(receiver->GetFarFadeEnd(), 70.0f);
    delete receiver;
}

}  // namespace
