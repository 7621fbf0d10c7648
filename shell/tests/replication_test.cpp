// Replicated objects and their field watchers: when fields are dirty, what an update
// carries, what a received update changes, and the resend requests for references
// that cannot be resolved yet.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "foundation/plugin_factory.h"
#include "foundation/symbol.h"
#include "foundation/wstring.h"
#include "shell/tests/replication_support.h"
#include "shell/wdistributable.h"
#include "shell/wnode_object.h"

namespace {

// An object with a vector moved by the test and two counters with different rates.
class Mover : public WDistributable {
public:
    Mover() {
        RegisterField(kFieldVector, position, -1);    // 1
        RegisterField(kFieldInt, &everyLook, -1);     // 2
        RegisterField(kFieldInt, &tenPerSecond, 10);  // 3
    }
    float position[3] = {};
    int32_t everyLook = 0;
    int32_t tenPerSecond = 0;
};
// Wire sizes of Mover's values by field index.
const std::vector<int> kMoverSizes = {4, 12, 4, 4};

// An object with one field of every kind.
class AllKinds : public WDistributable {
public:
    AllKinds() {
        RegisterField(kFieldByte, &byte, -1);               // 1
        RegisterField(kFieldShort, &shortValue, -1);        // 2
        RegisterField(kFieldInt, &intValue, -1);            // 3
        RegisterField(kFieldFloat, &floatValue, -1);        // 4
        RegisterField(kFieldString, &text, -1);             // 5
        RegisterField(kFieldSymbol, &symbol, -1);           // 6
        RegisterField(kFieldVector, vector, -1);            // 7
        RegisterField(kFieldRotation, rotation, -1);        // 8
        RegisterField(kFieldHandle, &handle, -1);           // 9
        RegisterField(kFieldObjectRef, &ref, -1);           // 10
        RegisterField(kFieldIndexedRefList, &indexed, -1);  // 11
        RegisterField(kFieldRefList, &refs, -1);            // 12
        AddFieldWatcher(raw, sizeof(raw), -1);              // 13
    }
    uint8_t byte = 0;
    int16_t shortValue = 0;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    WString text;
    Symbol symbol;
    float vector[3] = {};
    float rotation[4] = {};
    EngineHandle handle = 0;
    WDistributable* ref = nullptr;
    DynArray<WDistributable*> indexed;
    DynArray<WDistributable*> refs;
    uint8_t raw[6] = {};
};

PluginFactoryFor<Mover> moverFactory("TestMover", "TestPlugin");
PluginFactoryFor<AllKinds> allKindsFactory("TestAllKinds", "TestPlugin");
PluginFactoryFor<WDistributable> plainFactory("TestPlain", "TestPlugin");

// The field indices of an update (128/1) of the object, given the wire size of each
// field's value; empty for any other message.
std::vector<int> UpdateFields(const platform::engine::ClientMessage& sent, int32_t id,
                              const std::vector<int>& sizes) {
    Wire wire(sent);
    if (wire.U32() != 128 || wire.U8() != 1 || wire.U32() != static_cast<uint32_t>(id)) return {};
    std::vector<int> fields;
    const uint32_t count = wire.U8();
    for (uint32_t i = 0; i < count; ++i) {
        const int index = static_cast<int>(wire.U8());
        fields.push_back(index);
        for (int b = 0; b < sizes.at(static_cast<size_t>(index)); ++b)
            wire.U8();
    }
    EXPECT_TRUE(wire.ok && wire.AtEnd());
    return fields;
}

// The fields of the single update sent to the client since the last look (none when
// nothing was sent).
std::vector<int> SentUpdate(EngineClient client, int32_t id, const std::vector<int>& sizes) {
    auto sent = TakeSent(client);
    if (sent.empty()) return {};
    EXPECT_EQ(sent.size(), 1u);
    return UpdateFields(sent[0], id, sizes);
}

// A distribution packet from the client, after its message id and sub-type.
void FromClient(ReplicationScope& scope, int subType, const Bytes& bytes) {
    Inbound in(bytes.data);
    scope.manager.OnReceivePacket(subType, scope.client, in.message);
}

TEST(FieldWatcherTest, VectorIsSentOnceItsChangeReachesATenth) {
    ReplicationScope scope;
    Mover mover;
    mover.SetFactory(&moverFactory);
    scope.manager.AddObject(&mover);
    std::vector<bool> sent;
    for (int step = 1; step <= 4; ++step) {
        mover.position[0] = static_cast<float>(step) * 0.05f;
        scope.clock.time = static_cast<float>(step) * 0.06f;
        mover.SendUpdate(0);
        const std::vector<int> fields = SentUpdate(scope.client, mover.ObjectId(), kMoverSizes);
        sent.push_back(!fields.empty() && fields[0] == 1);
    }
    EXPECT_EQ(sent, (std::vector<bool>{false, true, false, true}));
}

// Raw fields of every size, those whose copy the watcher keeps in itself and those
// too large for that: a change of any one byte makes the field dirty once, and the
// unchanged field is never dirty.
TEST(FieldWatcherTest, RawFieldsOfEverySizeAreDirtyWhenAnyByteChanged) {
    for (int32_t size : {1, 2, 3, 4, 8, 15, 16, 17, 40}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> field(static_cast<size_t>(size), 7);
        std::unique_ptr<FieldWatcher> watcher(CreateRawFieldWatcher(field.data(), size, -1));
        ASSERT_NE(watcher, nullptr);
        EXPECT_FALSE(watcher->IsDirty(1.0f));
        for (int32_t at : {0, size / 2, size - 1}) {
            field[static_cast<size_t>(at)] ^= 0x80;
            EXPECT_TRUE(watcher->IsDirty(1.0f)) << "byte " << at;
            EXPECT_FALSE(watcher->IsDirty(1.0f)) << "byte " << at;
        }
    }
    // The kinds 1, 2 and 4 of the table the same way.
    int32_t word = 5;
    std::unique_ptr<FieldWatcher> ints(CreateFieldWatcher(kFieldInt, &word, -1));
    EXPECT_FALSE(ints->IsDirty(1.0f));
    word = 5 + (1 << 24);
    EXPECT_TRUE(ints->IsDirty(1.0f));
    EXPECT_FALSE(ints->IsDirty(1.0f));
    int16_t half = 3;
    std::unique_ptr<FieldWatcher> shorts(CreateFieldWatcher(kFieldShort, &half, -1));
    half = 3 + (1 << 8);
    EXPECT_TRUE(shorts->IsDirty(1.0f));
    EXPECT_FALSE(shorts->IsDirty(1.0f));
}

// A received raw value lands in the field and in the watcher's copy, for copies kept
// in the watcher and copies kept outside it alike: the field is not dirty after the
// read, a later change of its last byte is, and a short message changes nothing.
TEST(FieldWatcherTest, ReceivedRawValueBecomesTheCopyForEverySize) {
    for (int32_t size : {1, 4, 16, 17, 40}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> field(static_cast<size_t>(size), 0);
        std::unique_ptr<FieldWatcher> watcher(CreateRawFieldWatcher(field.data(), size, -1));
        ASSERT_NE(watcher, nullptr);
        std::vector<uint8_t> value(static_cast<size_t>(size));
        for (int32_t i = 0; i < size; ++i)
            value[static_cast<size_t>(i)] = static_cast<uint8_t>(i + 1);
        {
            const std::vector<uint8_t> shortValue(value.begin(), value.end() - 1);
            Inbound in(shortValue);
            EXPECT_EQ(watcher->Read(in.message), 0);
            EXPECT_FALSE(watcher->Arrived());
            EXPECT_EQ(field, std::vector<uint8_t>(static_cast<size_t>(size), 0));
        }
        Inbound in(value);
        EXPECT_EQ(watcher->Read(in.message), 0);
        EXPECT_TRUE(watcher->Arrived());
        EXPECT_EQ(field, value);
        EXPECT_FALSE(watcher->IsDirty(1.0f));
        field.back() ^= 0x40;
        EXPECT_TRUE(watcher->IsDirty(1.0f));
        EXPECT_FALSE(watcher->IsDirty(1.0f));
    }
}

// Vectors (three floats, threshold 0.1) and rotations (four floats, threshold 0.01):
// a move of the last component below the threshold is not dirty, one that reaches it
// is, and the copy then takes the whole value.
TEST(FieldWatcherTest, FloatFieldsAreDirtyOnceTheirLastComponentMovesByTheThreshold) {
    struct Case {
        int32_t kind;
        int count;
        float below;
        float reach;
    };
    for (const Case& c :
         {Case{kFieldVector, 3, 0.05f, 0.125f}, Case{kFieldRotation, 4, 0.005f, 0.0125f}}) {
        SCOPED_TRACE(c.kind);
        float value[4] = {};
        std::unique_ptr<FieldWatcher> watcher(CreateFieldWatcher(c.kind, value, -1));
        ASSERT_NE(watcher, nullptr);
        EXPECT_EQ(watcher->Size(), c.count * 4);
        value[c.count - 1] = c.below;
        EXPECT_FALSE(watcher->IsDirty(1.0f));
        value[c.count - 1] = c.reach;
        EXPECT_TRUE(watcher->IsDirty(1.0f));
        EXPECT_FALSE(watcher->IsDirty(1.0f));
        value[c.count - 1] = c.reach - c.below;
        EXPECT_FALSE(watcher->IsDirty(1.0f));
        value[c.count - 1] = -c.reach;
        EXPECT_TRUE(watcher->IsDirty(1.0f));
    }
}

TEST(FieldWatcherTest, RateTenLooksAtMostEveryTenthOfASecondRateMinusOneAlways) {
    ReplicationScope scope;
    Mover mover;
    mover.SetFactory(&moverFactory);
    scope.manager.AddObject(&mover);
    std::vector<std::vector<int>> updates;
    for (int step = 1; step <= 5; ++step) {
        ++mover.everyLook;
        ++mover.tenPerSecond;
        scope.clock.time = static_cast<float>(step) * 0.06f;
        mover.SendUpdate(0);
        updates.push_back(SentUpdate(scope.client, mover.ObjectId(), kMoverSizes));
    }
    const std::vector<std::vector<int>> expected = {{2, 3}, {2}, {2, 3}, {2}, {2, 3}};
    EXPECT_EQ(updates, expected);
}

TEST(FieldWatcherTest, FullUpdateThrottleAndQuietObject) {
    ReplicationScope scope;
    Mover mover;
    mover.SetFactory(&moverFactory);
    scope.manager.AddObject(&mover);
    const int32_t id = mover.ObjectId();

    scope.clock.time = 1.0f;
    mover.SendUpdate(-1);  // every field, though none changed
    EXPECT_EQ(SentUpdate(scope.client, id, kMoverSizes), (std::vector<int>{0, 1, 2, 3}));

    ++mover.everyLook;
    scope.clock.time = 1.02f;  // within the object's 0.05 s
    mover.SendUpdate(0);
    EXPECT_TRUE(TakeSent(scope.client).empty());
    scope.clock.time = 1.06f;
    mover.SendUpdate(0);
    EXPECT_EQ(SentUpdate(scope.client, id, kMoverSizes), (std::vector<int>{2}));

    scope.clock.time = 2.0f;  // nothing changed since
    mover.SendUpdate(0);
    EXPECT_TRUE(TakeSent(scope.client).empty());
}

TEST(FieldWatcherTest, EveryKindRoundTripsAndArrivesOnce) {
    ReplicationScope scope;
    WDistributable first;
    WDistributable second;
    first.SetFactory(&plainFactory);
    second.SetFactory(&plainFactory);
    scope.manager.AddObject(&first);
    scope.manager.AddObject(&second);

    AllKinds source;
    source.byte = 200;
    source.shortValue = -1234;
    source.intValue = 123456789;
    source.floatValue = 2.5f;
    source.text = "a text";
    source.symbol = "a symbol";
    source.vector[1] = 3.0f;
    source.rotation[3] = 1.0f;
    source.handle = 77;
    source.ref = &first;
    source.indexed.Add(&second);
    source.indexed.Add(&first);
    source.refs.Add(&first);
    source.refs.Add(&second);
    for (int i = 0; i < 6; ++i)
        source.raw[i] = static_cast<uint8_t>(i + 1);
    source.SendUpdate(-1);
    auto sent = TakeSent(scope.client);
    ASSERT_EQ(sent.size(), 1u);

    AllKinds copy;
    // The update after its message id, sub-type and object id.
    std::vector<uint8_t> body(sent[0].bytes.begin() + 9, sent[0].bytes.end());
    for (int pass = 0; pass < 2; ++pass) {
        Inbound in(body);
        copy.ReceiveUpdate(scope.client, in.message);
    }
    EXPECT_EQ(copy.byte, 200);
    EXPECT_EQ(copy.shortValue, -1234);
    EXPECT_EQ(copy.intValue, 123456789);
    EXPECT_EQ(copy.floatValue, 2.5f);
    EXPECT_STREQ(copy.text.Text(), "a text");
    EXPECT_EQ(copy.symbol, source.symbol);
    EXPECT_EQ(copy.vector[1], 3.0f);
    EXPECT_EQ(copy.rotation[3], 1.0f);
    EXPECT_EQ(copy.handle, 77u);
    EXPECT_EQ(copy.ref, &first);
    ASSERT_EQ(copy.indexed.Count(), 2);
    EXPECT_EQ(copy.indexed[0], &second);
    EXPECT_EQ(copy.indexed[1], &first);
    EXPECT_EQ(copy.refs.Count(), 2);
    EXPECT_NE(copy.refs.IndexOf(&first), -1);
    EXPECT_NE(copy.refs.IndexOf(&second), -1);
    EXPECT_EQ(copy.raw[5], 6);
    // Each field counted once although it arrived twice; then the object is valid.
    EXPECT_EQ(copy.ArrivedCount(), copy.FieldCount());
    EXPECT_TRUE(copy.IsValid());
    EXPECT_TRUE(TakeSent(scope.client).empty());  // nothing asked again
}

// An object's send compares each field with the copy its watcher keeps: a change
// of any one field, of any kind (and of a field that is not the object's own
// member), sends that field alone and once; and a copy that received the whole
// object finds nothing dirty.
TEST(FieldWatcherTest, AChangedFieldOfAnyKindIsSentAloneAndOnce) {
    ReplicationScope scope;
    WDistributable other;
    other.SetFactory(&plainFactory);
    scope.manager.AddObject(&other);
    AllKinds object;
    object.SetFactory(&allKindsFactory);
    scope.manager.AddObject(&object);
    static int32_t farAway = 0;  // a field outside the object
    const int farIndex = object.RegisterField(kFieldInt, &farAway, -1);
    ASSERT_EQ(farIndex, 14);

    const std::vector<std::function<void()>> changes = {
        [&] { object.SetLinkId(5); },
        [&] { object.byte = 9; },
        [&] { object.shortValue = 300; },
        [&] { object.intValue = 1 << 20; },
        [&] { object.floatValue = -1.5f; },
        [&] { object.text = "changed"; },
        [&] { object.symbol = "another symbol"; },
        [&] { object.vector[2] = 0.25f; },
        [&] { object.rotation[0] = 0.5f; },
        [&] { object.handle = 12; },
        [&] { object.ref = &other; },
        [&] { object.indexed.Add(&other); },
        [&] { object.refs.Add(&other); },
        [&] { object.raw[5] = 1; },
        [&] { farAway = 3; },
    };
    float time = 1.0f;
    for (size_t index = 0; index < changes.size(); ++index) {
        SCOPED_TRACE(index);
        changes[index]();
        for (const uint32_t expected : {1u, 0u}) {
            time += 1.0f;
            scope.clock.time = time;
            object.SendUpdate(0);
            auto sent = TakeSent(scope.client);
            ASSERT_EQ(sent.size(), expected);
            if (expected == 0) break;
            Wire wire(sent[0]);
            EXPECT_EQ(wire.U32(), 128u);
            EXPECT_EQ(wire.U8(), 1u);
            EXPECT_EQ(wire.U32(), static_cast<uint32_t>(object.ObjectId()));
            EXPECT_EQ(wire.U8(), 1u);
            EXPECT_EQ(wire.U8(), index);
        }
    }

    // A copy that receives the whole object, lists of references included,
    // finds nothing dirty afterwards: every read refreshes the watcher's copy.
    object.SendUpdate(-1);
    auto sent = TakeSent(scope.client);
    ASSERT_EQ(sent.size(), 1u);
    AllKinds copy;
    const int32_t copyFar = copy.RegisterField(kFieldInt, &farAway, -1);
    ASSERT_EQ(copyFar, farIndex);
    const std::vector<uint8_t> body(sent[0].bytes.begin() + 9, sent[0].bytes.end());
    Inbound in(body);
    copy.ReceiveUpdate(scope.client, in.message);
    ASSERT_TRUE(copy.IsValid());
    TakeSent(scope.client);
    scope.clock.time = time + 1.0f;
    copy.SendUpdate(0);
    EXPECT_TRUE(TakeSent(scope.client).empty());
}

TEST(FieldWatcherTest, KindsOutsideTheTableAndFieldsBeyondTheLimitAreRefused) {
    WDistributable object;
    int32_t value = 0;
    for (int32_t kind : {0, 13, -1})
        EXPECT_EQ(object.RegisterField(kind, &value, -1), -1) << kind;
    EXPECT_EQ(object.FieldCount(), 1);  // the link id
    while (object.FieldCount() < WDistributable::kMaxFields)
        ASSERT_GE(object.RegisterField(kFieldInt, &value, -1), 0);
    EXPECT_EQ(object.RegisterField(kFieldInt, &value, -1), -1);
    EXPECT_EQ(object.AddFieldWatcher(&value, 4, -1), -1);
}

// An object with a reference to another one.
class Holder : public WDistributable {
public:
    Holder() {
        RegisterField(kFieldObjectRef, &ref, -1);  // 1
        RegisterField(kFieldInt, &number, -1);     // 2
    }
    WDistributable* ref = nullptr;
    int32_t number = 0;
};
PluginFactoryFor<Holder> holderFactory("TestHolder", "TestPlugin");

TEST(FieldWatcherTest, ReferenceToAnObjectNotYetValidAsksForThatFieldAgain) {
    ReplicationScope scope;
    Holder holder;
    holder.SetFactory(&holderFactory);
    WDistributable target;
    target.SetFactory(&plainFactory);
    scope.manager.AddObject(&holder);
    scope.manager.AddObject(&target);
    target.SetValid(false);
    TakeSent(scope.client);

    const Bytes update = Bytes()
                             .U32(static_cast<uint32_t>(holder.ObjectId()))
                             .U8(2)
                             .U8(2)
                             .U32(7)
                             .U8(1)
                             .U32(static_cast<uint32_t>(target.ObjectId()));
    FromClient(scope, ADistributionMng::kUpdate, update);
    EXPECT_EQ(holder.number, 7);
    EXPECT_EQ(holder.ref, nullptr);
    auto sent = TakeSent(scope.client);
    ASSERT_EQ(sent.size(), 1u);
    Wire wire(sent[0]);
    EXPECT_EQ(wire.U32(), 128u);
    EXPECT_EQ(wire.U8(), 4u);
    EXPECT_EQ(wire.U32(), static_cast<uint32_t>(holder.ObjectId()));
    EXPECT_EQ(wire.U8(), 1u);
    EXPECT_EQ(wire.U8(), 1u);  // the reference field
    EXPECT_TRUE(wire.ok && wire.AtEnd());

    target.SetValid(true);
    FromClient(scope, ADistributionMng::kUpdate, update);
    EXPECT_EQ(holder.ref, &target);
    EXPECT_TRUE(TakeSent(scope.client).empty());
}

TEST(FieldWatcherTest, MalformedUpdatesChangeNothing) {
    ReplicationScope scope;
    Holder holder;
    holder.SetFactory(&holderFactory);
    scope.manager.AddObject(&holder);
    const uint32_t id = static_cast<uint32_t>(holder.ObjectId());
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"value cut short", Bytes().U32(id).U8(2).U8(2).U32(5).U8(0).U32(9).Cut(2)},
        {"index beyond the fields", Bytes().U32(id).U8(2).U8(2).U32(5).U8(50).U32(9)},
        {"negative index", Bytes().U32(id).U8(2).U8(2).U32(5).U8(0xff).U32(9)},
        {"negative count", Bytes().U32(id).U8(0x80).U8(2).U32(5)},
        {"count without fields", Bytes().U32(id).U8(3).U8(2).U32(5)},
    };
    for (const Case& c : cases) {
        FromClient(scope, ADistributionMng::kUpdate, c.bytes);
        EXPECT_EQ(holder.number, 0) << c.what;
        EXPECT_EQ(holder.LinkId(), -1) << c.what;
        EXPECT_TRUE(TakeSent(scope.client).empty()) << c.what;
    }
}

TEST(FieldWatcherTest, ResendRequestAnswersTheKnownFieldsOnly) {
    ReplicationScope scope;
    Holder holder;
    holder.SetFactory(&holderFactory);
    scope.manager.AddObject(&holder);
    const uint32_t id = static_cast<uint32_t>(holder.ObjectId());
    holder.number = 42;
    TakeSent(scope.client);

    FromClient(scope, ADistributionMng::kResendRequest,
               Bytes().U32(id).U8(3).U8(2).U8(90).U8(0xff));
    auto sent = TakeSent(scope.client);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(UpdateFields(sent[0], holder.ObjectId(), {4, 4, 4}), (std::vector<int>{2}));

    // Cut short: no answer.
    FromClient(scope, ADistributionMng::kResendRequest, Bytes().U32(id).U8(3).U8(2));
    EXPECT_TRUE(TakeSent(scope.client).empty());
}

// A node that records what placed objects ask of it.
class RecordingNode final : public WNodeBase {
public:
    Vec4 GetPosition(WNodeBase*) override { return Vec4(1.0f, 2.0f, 3.0f, 1.0f); }
    void SetPosition(const Vec4&, WNodeBase*) override {}
    Matrix4 GetMatrix(WNodeBase*) override { return Matrix4(); }
    void SetMatrix(const Matrix4&, WNodeBase*) override {}
    void AlignAxis(int, const Vec4&, WNodeBase*) override {}
    void SetOrientation(const Vec3&, const Vec3&, WNodeBase*) override {}
    void SetOrientationAngles(float, float, float, WNodeBase*) override {}
    void SetYaw(float angle, WNodeBase*) override { yaw = angle; }
    void AddChild(WNodeBase*) override {}
    void AttachObject(WNodeObject* object) override { object->SetNode(this); }
    void DetachObject(WNodeObject* object) override { detached.push_back(object); }
    const char* NameText() const override { return "room"; }

    float yaw = 0.0f;
    std::vector<WNodeObject*> detached;
};

class RecordingDirectory final : public WNodeDirectory {
public:
    WNodeBase* FindNodeByName(const char*) override { return nullptr; }
    WNodeBase* FindNodeById(int32_t id) override {
        return node != nullptr && node->ObjectId() == id ? node : nullptr;
    }
    WNodeBase* node = nullptr;
};

PluginFactoryFor<WNodeObject> placedFactory("TestPlaced", "TestPlugin");

TEST(NodeObjectTest, ArrivingNodeIdHangsTheObjectOnItsNode) {
    ReplicationScope scope;
    RecordingDirectory directory;
    TheNodeDirectory = &directory;
    RecordingNode node;
    node.SetObjectId(12);
    node.SetLinkId(99);
    {
        WNodeObject placed;
        placed.SetFactory(&placedFactory);
        scope.manager.AddObject(&placed);
        EXPECT_EQ(WNodeObject::NodeFieldIndex, 1);
        EXPECT_EQ(placed.GetPosition(nullptr).w, 1.0f);  // no node yet
        EXPECT_EQ(placed.GetMatrix(nullptr).m[15], 0.0f);
        TakeSent(scope.client);

        const Bytes update =
            Bytes().U32(static_cast<uint32_t>(placed.ObjectId())).U8(1).U8(1).U32(12);
        FromClient(scope, ADistributionMng::kUpdate, update);  // no such node yet
        auto sent = TakeSent(scope.client);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(
            sent[0].bytes,
            Bytes().U32(128).U8(4).U32(static_cast<uint32_t>(placed.ObjectId())).U8(1).U8(1).data);
        EXPECT_EQ(placed.Node(), nullptr);

        directory.node = &node;
        FromClient(scope, ADistributionMng::kUpdate, update);
        EXPECT_TRUE(TakeSent(scope.client).empty());
        EXPECT_EQ(placed.Node(), &node);
        EXPECT_EQ(placed.LinkId(), 99);
        EXPECT_EQ(placed.GetPosition(nullptr).y, 2.0f);
        placed.SetYaw(45.0f, nullptr);
        EXPECT_EQ(node.yaw, 45.0f);
        EXPECT_TRUE(node.detached.empty());
    }
    EXPECT_EQ(node.detached.size(), 1u);  // the object left its node when it went
    TheNodeDirectory = nullptr;
}

}  // namespace
