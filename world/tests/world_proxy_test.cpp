/*
 * Checks the world object proxies from the bare base class up: the quiet answers of a plain proxy,
 * the nine words a placed one keeps in a save slot, commands, addresses, headings and placement.
 * SaveOf and LoadOf take a proxy through an archive in memory. ReleaseTest supplies the record
 * PRP_Door, which owns a proxy set on it; releasing that proxy inside a running command only
 * queues it until DeleteReleased. The queue, the command depth and the destroyed counter outlive a
 * single test, so the fixture empties the queue and resets the counter.
 */
#include "world/world_proxy.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "database/archive.h"
#include "database/db_generator.h"
#include "database/db_ops.h"
#include "database/tests/registry_support.h"
#include "foundation/memory_stream.h"
#include "script/script_model_part.h"
#include "testing/atoms.h"
#include "world/magic_proxy.h"
#include "world/object_path.h"
#include "world/placed_proxy.h"
#include "world/record_proxy.h"

namespace {

using test_support::A;

// Gives the raw bits, since == calls -0.0f and 0.0f equal and a NaN unequal to itself. memcpy
// reads them without breaking the aliasing rules.
uint32_t Bits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float FromBits(uint32_t bits) {
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// ---------------------------------------------------------------------------
// The safe defaults of a bare world object

TEST(WorldProxyDefaults, EveryOperationAnswersQuietly) {
    // The lambdas below capture by reference and run only in the loop, so the proxy, the archive
    // and the name have to outlive the table.
    WorldProxy proxy;
    MemoryStream stream;
    Archive archive;
    // The archive is opened for writing because Save has to answer true and leave it writing; Load
    // is then asked on the same archive and answers true as well.
    ASSERT_TRUE(archive.BeginWrite(stream));
    const Atom name = A("anything");
    struct Case {
        const char* operation;
        std::function<bool()> quiet;
    };
    const std::vector<Case> cases = {
        {"FindVariable", [&] { return !proxy.FindVariable(name).IsValid(); }},
        {"QueryComponent", [&] { return proxy.QueryComponent(A("THBVisual")) == nullptr; }},
        {"Save", [&] { return proxy.Save(archive) && archive.IsWriting(); }},
        {"Load", [&] { return proxy.Load(archive); }},
        {"IsHidden", [&] { return !proxy.IsHidden(); }},
        {"KindName", [&] { return !proxy.KindName().IsValid(); }},
        {"GetRecord", [&] { return proxy.GetRecord() == nullptr; }},
        {"GetRoutineListCount", [&] { return proxy.GetRoutineListCount() == 0; }},
        {"GetRoutineList", [&] { return proxy.GetRoutineList(0) == nullptr; }},
        {"GetRoutineListName", [&] { return !proxy.GetRoutineListName(0).IsValid(); }},
        {"RunCommand", [&] { return !proxy.RunCommand(name, name, TypedValueArray(2), -1); }},
        {"FireEvent", [&] { return !proxy.FireEvent(name, name, 0.0f); }},
        {"IsEventPending", [&] { return !proxy.IsEventPending(name, name); }},
        {"GetShapeValue", [&] { return proxy.GetShapeValue(name) == 0.0f; }},
        {"GetIcon", [&] { return !proxy.GetIcon(name).IsValid(); }},
        {"GetVectorValue",
         [&] {
             const Vec3 v = proxy.GetVectorValue(name);
             return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
         }},
        {"RunCommandWithAtom", [&] { return !proxy.RunCommandWithAtom(name, name, name); }},
        {"GetNodeAddress",
         [&] { return std::string(proxy.GetNodeAddress(Atom(), Atom(), 0).CStr()).empty(); }},
        {"GetSocketAddress",
         [&] { return std::string(proxy.GetSocketAddress(A("g"), A("n"), 2).CStr()) == "@g@n.2"; }},
        {"FindVisualComponent", [&] { return FindVisualComponent(&proxy) == nullptr; }},
        {"FindScriptHost", [&] { return FindScriptHost(&proxy) == nullptr; }},
        {"YawTo", [&] { return proxy.YawTo(Vec3(0.9f, 0.0f, 0.0f)) == 0; }},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.quiet()) << c.operation;
    // The setters and the update change nothing that can be read back.
    proxy.SetVarInteger(name, 1);
    proxy.SetVarFloat(name, 1.0f);
    proxy.SetVarAtom(name, name);
    proxy.SetVarReference(name, nullptr);
    proxy.Update(0);
    proxy.Update(1);
    proxy.SetShown(true);
    proxy.LeaveSpot();
    proxy.TakeSpot(name, name, 1);
    proxy.TakeFreeSpot(name, name);
    proxy.ApplyPlacement();
    proxy.RunCommandList(AtomArray(5));
    EXPECT_FALSE(proxy.FindVariable(name).IsValid());
    EXPECT_FALSE(proxy.IsHidden());
    EXPECT_EQ(FindVisualComponent(nullptr), nullptr);
    EXPECT_EQ(FindScriptHost(nullptr), nullptr);
}

// A placed proxy without overrides has no spots: its lists are empty, its lookups fail, and taking
// a spot fails too, so the three spot fields keep their unset values.
TEST(WorldProxyDefaults, PlacedOperationsAnswerQuietly) {
    PlacedProxy placed;
    EXPECT_EQ(placed.GetLocation(), nullptr);
    EXPECT_EQ(placed.GetSpotGroups().Count(), 0);
    EXPECT_EQ(placed.GetGroupSpots(A("g")).Count(), 0);
    EXPECT_FALSE(placed.FindSpot(A("g"), A("n"), 0));
    EXPECT_FALSE(placed.FindFirstSpot(A("g")));
    EXPECT_FALSE(placed.ChooseFreeSpot(A("g"), Atom()).name.IsValid());
    EXPECT_EQ(placed.GetSpotPosition().x, 0.0f);
    EXPECT_EQ(placed.GetSpotOrientation().y, 0.0f);
    EXPECT_EQ(placed.GetContactProxies(-1).Count(), 0);
    EXPECT_FALSE(placed.TryTakeSpot(A("g"), A("n"), 0));
    EXPECT_FALSE(placed.TryTakeFreeSpot(A("g"), Atom()));
    EXPECT_FALSE(placed.SpotGroup.IsValid());
    EXPECT_FALSE(placed.SpotName.IsValid());
    EXPECT_EQ(placed.SpotIndex, 0);
}

// ---------------------------------------------------------------------------
// Components

TEST(WorldProxyComponents, NamesAndLookups) {
    const struct {
        WorldProxy::Component component;
        const char* name;
    } names[] = {
        {WorldProxy::kVisual, "THBVisual"},      {WorldProxy::kHost, "tModel"},
        {WorldProxy::kModel, "TLTOModel"},       {WorldProxy::kCharacter, "TLTOCharacter"},
        {WorldProxy::kActor, "t3dActor"},        {WorldProxy::kQueue, "tPipePlayer"},
        {WorldProxy::kEnvironment, "TLTXProxy"},
    };
    for (const auto& row : names)
        EXPECT_STREQ(WorldProxy::ComponentName(row.component).Text(), row.name);
    EXPECT_FALSE(WorldProxy::ComponentName(WorldProxy::kComponentCount).IsValid());
    EXPECT_FALSE(WorldProxy::ComponentName(static_cast<WorldProxy::Component>(-1)).IsValid());

    PlacedProxy placed;
    // A placed proxy is its own visual component and offers none of the others tried here. The
    // name has to match exactly: other case or a trailing space finds nothing.
    EXPECT_EQ(placed.QueryComponent(A("THBVisual")), &placed);
    EXPECT_EQ(FindVisualComponent(&placed), &placed);
    for (const char* other : {"tModel", "TLTOModel", "tPipePlayer", "thbvisual", "", "THBVisual "})
        EXPECT_EQ(placed.QueryComponent(A(other)), nullptr) << other;
    EXPECT_EQ(FindScriptHost(&placed), nullptr);
}

// ---------------------------------------------------------------------------
// The placed part in a save slot

// The slot of what `write` writes, inside an outer record or bare.
PageBuffer SlotOf(bool outerRecord, const std::function<void(Archive&)>& write) {
    // The bytes are taken after FinishWrite, when the archive is complete. The flag lets Save and
    // Load be tried both as part of a record and at the top level, since the slot has to read the
    // same in either place.
    MemoryStream stream;
    Archive writer;
    EXPECT_TRUE(writer.BeginWrite(stream));
    ArchiveRecord header;
    header.id = A("PRP_Door");
    if (outerRecord) {
        EXPECT_TRUE(writer.BeginRecord(header));
    }
    write(writer);
    if (outerRecord) {
        EXPECT_TRUE(writer.EndRecord(header));
    }
    EXPECT_TRUE(writer.FinishWrite());
    return stream.Bytes();
}

// Writes the object's part, inside an outer record or bare.
PageBuffer SaveOf(PlacedProxy& proxy, bool outerRecord) {
    return SlotOf(outerRecord, [&](Archive& writer) { EXPECT_TRUE(proxy.Save(writer)); });
}

// outerRecord has to match the flag used for writing, or the record header would be read as part
// of the slot. False may come from opening, from the record or from Load itself.
bool LoadOf(PlacedProxy& proxy, const PageBuffer& bytes, bool outerRecord) {
    MemoryStream stored;
    stored.AssignBytes(bytes);
    Archive reader;
    if (!reader.OpenRead(stored)) return false;
    ArchiveRecord header;
    if (outerRecord && !reader.BeginRecord(header)) return false;
    return proxy.Load(reader);
}

// Counts the calls of ApplyPlacement, which Load makes once after a complete read and not at all
// after a failed one.
struct Counting : PlacedProxy {
    int applied = 0;
    void ApplyPlacement() override { ++applied; }
};

TEST(PlacedSaveSlot, NineWordsRoundTripBitExact) {
    // Negative zeros, denormals, infinities and NaNs are values that a conversion on the way could
    // change; orientations such as 360 and -180 show that Load does not wrap angles.
    const uint32_t patterns[][6] = {
        {Bits(-0.0f), Bits(0.0f), Bits(-0.0f), Bits(-0.0f), Bits(-0.0f), Bits(-0.0f)},
        {Bits(1.5f), Bits(-2.25f), Bits(1e30f), 0x00000001u, 0x7fc00001u, 0xff800000u},
        {0x80000001u, 0x7f7fffffu, 0x7f800000u, Bits(360.0f), Bits(-180.0f), 0xffc12345u},
    };
    for (bool outer : {true, false}) {
        for (const auto& row : patterns) {
            Counting saved;
            saved.position = Vec3(FromBits(row[0]), FromBits(row[1]), FromBits(row[2]));
            saved.orientation = Vec3(FromBits(row[3]), FromBits(row[4]), FromBits(row[5]));
            saved.SpotGroup = A("EXITS");
            saved.SpotName = A("gate");
            saved.SpotIndex = INT32_MIN;
            Counting loaded;
            ASSERT_TRUE(LoadOf(loaded, SaveOf(saved, outer), outer)) << outer;
            EXPECT_EQ(Bits(loaded.position.x), row[0]);
            EXPECT_EQ(Bits(loaded.position.y), row[1]);
            EXPECT_EQ(Bits(loaded.position.z), row[2]);
            EXPECT_EQ(Bits(loaded.orientation.x), row[3]);
            EXPECT_EQ(Bits(loaded.orientation.y), row[4]);
            EXPECT_EQ(Bits(loaded.orientation.z), row[5]);
            EXPECT_EQ(loaded.SpotGroup, A("EXITS"));
            EXPECT_EQ(loaded.SpotName, A("gate"));
            EXPECT_EQ(loaded.SpotIndex, INT32_MIN);
            EXPECT_EQ(loaded.applied, 1);
        }
    }
}

TEST(PlacedSaveSlot, NoSpotTravelsAsMinusOne) {
    Counting saved;
    Counting loaded;
    // The old values are set first, so the checks prove that an unset spot overwrites them rather
    // than being skipped.
    loaded.SpotGroup = A("old");
    loaded.SpotName = A("old");
    loaded.SpotIndex = 4;
    ASSERT_TRUE(LoadOf(loaded, SaveOf(saved, false), false));
    EXPECT_FALSE(loaded.SpotGroup.IsValid());
    EXPECT_FALSE(loaded.SpotName.IsValid());
    EXPECT_EQ(loaded.SpotIndex, 0);
}

// Only the first `words` of the nine words in the slot.
PageBuffer TruncatedSlot(int words, bool outerRecord) {
    // The slot holds six float words, two atoms at places 6 and 7, and the spot index last. words
    // = 7, for example, ends after the group atom.
    return SlotOf(outerRecord, [&](Archive& writer) {
        for (int i = 0; i < words; ++i) {
            if (i == 6 || i == 7) {
                EXPECT_TRUE(writer.WriteAtom(A("spot")));
            } else {
                EXPECT_TRUE(writer.WriteInt32(0x3f800000));
            }
        }
    });
}

// Each cut from 0 to 8 words has to fail, and ApplyPlacement must not run then, or the object
// would be moved by a half-read placement.
TEST(PlacedSaveSlot, ATruncatedSlotAnswersFalse) {
    for (bool outer : {true, false}) {
        for (int words = 0; words < 9; ++words) {
            Counting loaded;
            EXPECT_FALSE(LoadOf(loaded, TruncatedSlot(words, outer), outer))
                << words << " words, outer " << outer;
            EXPECT_EQ(loaded.applied, 0);
        }
        // All nine words load, which shows that the failures above come from the cut and not from
        // the hand-made layout.
        Counting whole;
        EXPECT_TRUE(LoadOf(whole, TruncatedSlot(9, outer), outer));
    }
}

TEST(PlacedSaveSlot, AnAtomIndexOutsideTheTableAnswersFalse) {
    // No atom is written, so these indexes lie outside the archive's table. A raw -1 is refused as
    // well, so an unset atom has to travel through WriteAtom and not as a bare -1.
    for (int32_t index : {-1, 1, INT32_MAX, INT32_MIN}) {
        MemoryStream stream;
        Archive writer;
        ASSERT_TRUE(writer.BeginWrite(stream));
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE(writer.WriteInt32(0));
        ASSERT_TRUE(writer.WriteInt32(index));
        ASSERT_TRUE(writer.WriteInt32(0));
        ASSERT_TRUE(writer.WriteInt32(0));
        ASSERT_TRUE(writer.FinishWrite());
        Counting loaded;
        EXPECT_FALSE(LoadOf(loaded, stream.Bytes(), false)) << index;
        EXPECT_EQ(loaded.applied, 0);
    }
}

// ---------------------------------------------------------------------------
// Releasing a world object while its own command runs

int destroyed = 0;

// Asked to "vanish", lets its record release it and then goes on using its
// own members, as a handler that ends its object does.
struct Vanishing : PlacedProxy {
    explicit Vanishing(DbObject* record) : record(record) {}
    ~Vanishing() override { ++destroyed; }
    DbObject* GetRecord() override { return record; }
    // Releases itself through the record, which owns the proxy. With a command running, SetProxy
    // only queues the object, so the line after it may still touch a member; without that delay
    // SpotIndex would be written to freed memory.
    bool RunCommand(Atom word, Atom, TypedValueArray, int32_t) override {
        if (!word.IsText("vanish")) return false;
        record->SetProxy(nullptr);
        SpotIndex += 1;  // still this object's memory
        return true;
    }
    DbObject* record;
};

struct Template : DbGenericGenerator {
    Template(const char* id, const char* kind) {
        SetId(A(id));
        Type = A(kind);
    }
};

class ReleaseTest : public RegistryFixture {
protected:
    // The definition is read before a record of that id is asked for. destroyed is reset last, so
    // that the count starts with the test.
    void SetUp() override {
        RegistryFixture::SetUp();
        Template door("PRP_Door", "prop");
        ASSERT_TRUE(ReadBaseDefinitions({&door}));
        door_ = DbFindOrCreate(ObjectHandle(A("PRP_Door"), 0));
        ASSERT_NE(door_, nullptr);
        destroyed = 0;
    }
    // Proxies still queued are deleted while the registry stands, and none is carried over into
    // the next test.
    void TearDown() override {
        WorldProxy::DeleteReleased();
        RegistryFixture::TearDown();
    }
    DbObject* door_ = nullptr;
};

// RunCommandWithAtom counts as a running command. The record lets go at once, so GetProxy is null,
// but the object waits in the queue: released 1 and destroyed 0, until DeleteReleased turns that
// into 0 and 1.
TEST_F(ReleaseTest, AProxyReleasedDuringACommandLivesUntilTheNextTick) {
    auto* proxy = new Vanishing(door_);
    door_->SetProxy(proxy);
    EXPECT_TRUE(proxy->RunCommandWithAtom(A("vanish"), Atom(), A("now")));
    EXPECT_EQ(door_->GetProxy(), nullptr);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(WorldProxy::ReleasedCount(), 1);
    EXPECT_EQ(proxy->SpotIndex, 1);
    WorldProxy::DeleteReleased();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(WorldProxy::ReleasedCount(), 0);
}

TEST_F(ReleaseTest, ACommandListOrNestedScopesDeferToo) {
    auto* proxy = new Vanishing(door_);
    door_->SetProxy(proxy);
    AtomArray list(3);
    list[0] = A("vanish");
    list[1] = A("x");
    list[2] = A("y");
    {
        // RunCommandList runs inside this scope. The depth is back at 1 after it and at 0 after
        // the block, so nested scopes count up and down; leaving the last one deletes nothing,
        // which is left to DeleteReleased.
        WorldProxy::CommandScope outer;
        proxy->RunCommandList(list);
        EXPECT_EQ(WorldProxy::CommandDepth(), 1);
    }
    EXPECT_EQ(WorldProxy::CommandDepth(), 0);
    EXPECT_EQ(destroyed, 0);
    WorldProxy::DeleteReleased();
    EXPECT_EQ(destroyed, 1);
}

// With no command running, no handler can still be using the object, so SetProxy deletes it
// directly and the queue stays empty.
TEST_F(ReleaseTest, AProxyReleasedOutsideACommandEndsAtOnce) {
    door_->SetProxy(new Vanishing(door_));
    door_->SetProxy(nullptr);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(WorldProxy::ReleasedCount(), 0);
}

// ---------------------------------------------------------------------------
// Command lists, visual events and node addresses

// Records the commands and events it is given.
struct Recording : PlacedProxy {
    explicit Recording(DbObject* record) : record(record) {}
    DbObject* GetRecord() override { return record; }
    bool RunCommand(Atom word, Atom subWord, TypedValueArray arguments,
                    int32_t tableIndex) override {
        std::string line = std::string("command ") + word.Text() + " " + subWord.Text();
        for (const TypedValue& argument : arguments)
            line += std::string(" ") + argument.ToAtom().Text();
        lines.push_back(line + " " + std::to_string(tableIndex));
        return true;
    }
    bool FireEvent(Atom event, Atom param, float delay) override {
        lines.push_back(std::string("event ") + event.Text() + " " + param.Text() + " " +
                        std::to_string(delay));
        return true;
    }
    // The value is bound to the member, so it stays valid as long as this object does; another
    // name gives an invalid value, as from a proxy without variables.
    TypedValue FindVariable(Atom name) override {
        return name.IsText("cbUpdateServer") ? TypedValue::BindAtom(&callback) : TypedValue();
    }
    DbObject* record;
    Atom callback;
    std::vector<std::string> lines;
};

// A list needs at least three atoms. One that starts with "branch" becomes an event from its
// second and third atoms, and further ones are dropped; the others become a command whose atoms
// from the third on are arguments, with -1 as table index.
TEST(WorldProxyCommands, CommandListsAndVisualEventsReachTheObject) {
    const struct {
        std::vector<const char*> atoms;
        const char* line;  // null: nothing reaches the object
    } rows[] = {
        {{}, nullptr},
        {{"branch", "END"}, nullptr},
        {{"PLAY", "x"}, nullptr},
        {{"branch", "END", "x"}, "event END x 0.000000"},
        {{"branch", "END", "x", "ignored"}, "event END x 0.000000"},
        {{"OBJECT", "Show", "a", "b"}, "command OBJECT Show a b -1"},
        {{"PLAY", "x", "y"}, "command PLAY x y -1"},
    };
    for (const auto& row : rows) {
        Recording proxy(nullptr);
        AtomArray list(static_cast<int>(row.atoms.size()));
        for (size_t i = 0; i < row.atoms.size(); ++i)
            list[static_cast<int>(i)] = A(row.atoms[i]);
        proxy.RunCommandList(list);
        const std::vector<std::string> expected =
            row.line ? std::vector<std::string>{row.line} : std::vector<std::string>{};
        EXPECT_EQ(proxy.lines, expected) << (row.line ? row.line : "nothing");
    }

    // Visual events go out under the word VISUAL with no delay. The variable form first looks up
    // an atom and fires only if it is set, so of its three calls just the one after callback =
    // "tick" leaves a line.
    Recording proxy(nullptr);
    proxy.FireVisualEvent(A("Show"));
    proxy.FireVisualFromVariable(A("cbUpdateServer"));  // -1: nothing
    proxy.FireVisualFromVariable(A("cbUpdateEngine"));  // no such variable
    proxy.callback = A("tick");
    proxy.FireVisualFromVariable(A("cbUpdateServer"));
    EXPECT_TRUE(proxy.RunCommandWithAtom(A("VISUAL"), A("Play"), A("spin")));
    EXPECT_EQ(proxy.lines,
              (std::vector<std::string>{"event VISUAL Show 0.000000", "event VISUAL tick 0.000000",
                                        "command VISUAL Play spin -1"}));
}

TEST_F(ReleaseTest, NodeAddressesNameTheRecordAndResolveBackToTheAnchor) {
    DbObject* third = DbFindOrCreate(ObjectHandle(A("PRP_Door"), 3));
    ASSERT_NE(third, nullptr);
    auto* proxy = new Recording(third);
    third->SetProxy(proxy);  // owned by the record
    // Not set on door_, so the record does not own it and it may live on the stack.
    Recording plain(door_);
    const struct {
        const char* group;  // null: -1
        const char* name;
        int32_t number;
        const char* address;
        const char* plainAddress;
    } rows[] = {
        {nullptr, nullptr, 0, "PRP_Door.3", "PRP_Door"},
        {"socket", nullptr, 4, "PRP_Door.3", "PRP_Door"},
        {nullptr, "tip", 0, "PRP_Door.3@tip", "PRP_Door@tip"},
        {"socket", "tip", 2, "PRP_Door.3@socket@tip.2", "PRP_Door@socket@tip.2"},
    };
    // Without a node name the group and the number are dropped from the address, so "socket" with
    // number 4 gives plain PRP_Door.3. Reading such an address back therefore expects an unset
    // group and number 0.
    for (const auto& row : rows) {
        const Atom group = row.group ? A(row.group) : Atom();
        const Atom name = row.name ? A(row.name) : Atom();
        const SharedString address = proxy->GetNodeAddress(group, name, row.number);
        EXPECT_STREQ(address.CStr(), row.address);
        EXPECT_STREQ(plain.GetNodeAddress(group, name, row.number).CStr(), row.plainAddress);
        Atom foundGroup;
        ObjectHandle link;
        EXPECT_EQ(proxy->FindProxyByPathWithLinks(ObjectPath(address.CStr()), foundGroup, link),
                  proxy)
            << row.address;
        EXPECT_EQ(foundGroup, row.name ? group : Atom());
        EXPECT_EQ(link.id, name);
        EXPECT_EQ(link.number, row.name ? row.number : 0);
    }
}

// ---------------------------------------------------------------------------
// The record-binding level

TEST_F(ReleaseTest, TheRecordBindsOnlyWithItsFamily) {
    // RecordProxy checks the family of the record it is given: the prop door binds to DbProp, and
    // with another type GetRecord is null.
    ASSERT_EQ(door_->GetFamily(), A("prop"));
    world::RecordProxy<DbProp> prop(door_);
    EXPECT_EQ(prop.GetRecord(), door_);
    EXPECT_STREQ(prop.KindName().Text(), "prop");
    EXPECT_EQ(prop.GetLocation(), nullptr);  // the door lies nowhere
    EXPECT_EQ(prop.QueryComponent(A("THBVisual")), &prop);

    // KindName comes from the template type, not from the record, so it still says "character"
    // with nothing bound.
    world::RecordProxy<DbCharacter> wrong(door_);
    EXPECT_EQ(wrong.GetRecord(), nullptr);
    EXPECT_STREQ(wrong.KindName().Text(), "character");
    EXPECT_EQ(wrong.GetLocation(), nullptr);
    world::RecordProxy<DbEvent> none(nullptr);
    EXPECT_EQ(none.GetRecord(), nullptr);
    EXPECT_EQ(none.GetLocation(), nullptr);
    EXPECT_STREQ(none.GetNodeAddress(Atom(), A("n"), 0).CStr(), "@n");

    // The level of locations adds the operations of a place, answered as by a
    // place that takes none of them.
    world::RecordProxy<DbLocation> place(door_);
    EXPECT_EQ(place.GetRecord(), nullptr);
    EXPECT_STREQ(place.KindName().Text(), "location");
    // The point is handed back unchanged as free, the light is 1 on all three channels, and the
    // path is empty. CreateSpotObject makes no record either, which the lookup of ITM_Knife at the
    // end confirms.
    const Vec3 point(1.5f, -2.0f, 3.0f);
    EXPECT_EQ(place.FindPath(point, Vec3()).Count(), 0);
    const Vec3 free = place.GetFreePoint(point);
    EXPECT_TRUE(free.x == 1.5f && free.y == -2.0f && free.z == 3.0f);
    const Vec3 light = place.GetIllumination(point);
    EXPECT_TRUE(light.x == 1.0f && light.y == 1.0f && light.z == 1.0f);
    EXPECT_EQ(place.SpawnMagic(MagicRequest()), nullptr);
    place.CreateSpotObject(A("ITEMS"), A("ITM_Knife"), 0);
    place.RemoveSpotObject(A("ITEMS"), A("ITM_Knife"), 0);
    place.ReleaseEffects();
    EXPECT_EQ(DbFindObject(A("ITM_Knife"), 0), nullptr);
}

// ---------------------------------------------------------------------------
// Headings

TEST(WorldProxyHeading, YawAndTurnFromTruncatedPlaces) {
    // Headings are whole degrees: 0 looks along +z, 90 along +x, 180 along -z. The turn is the
    // heading minus the truncated yaw, brought into -180 to 180: from 350.7 to 0 is 0 - 350 =
    // -350, plus 360 gives 10.
    const float big = std::numeric_limits<float>::max();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        Vec3 from;
        float yaw;
        Vec3 to;
        int32_t yawTo;
        float turn;
    } cases[] = {
        {{0, 0, 0}, 0, {0.9f, 0, 0}, 0, 0},
        {{0, 0, 0}, 0, {10, 0, 0}, 90, 90},
        {{0, 0, 0}, 0, {0, 0, -10}, 180, 180},
        {{0, 0, 0}, 270, {10, 0, 0}, 90, -180},
        {{0, 0, 0}, 350.7f, {0, 0, 10}, 0, 10},
        {{big, 0, 0}, big, {-big, 0, 0}, 269, nan},  // held at the int32 range
        {{nan, nan, nan}, nan, {0, 0, 0}, 0, 0},     // NaN truncates to 0
    };
    for (const auto& c : cases) {
        PlacedProxy proxy;
        proxy.position = c.from;
        proxy.orientation.y = c.yaw;
        EXPECT_EQ(proxy.YawTo(c.to), c.yawTo) << c.to.x << " " << c.to.z;
        const float turn = proxy.TurnAngleTo(c.to);
        // A NaN in the turn column means that no exact value is expected; the range below is
        // checked even so.
        if (!std::isnan(c.turn)) {
            EXPECT_FLOAT_EQ(turn, c.turn) << c.to.x << " " << c.to.z;
        }
        EXPECT_TRUE(turn >= -180.0f && turn <= 180.0f);
    }
}

// ---------------------------------------------------------------------------
// Placement through records and paths

TEST_F(ReleaseTest, SpotPlacementOfARecord) {
    Vec3 position(7, 7, 7);
    Vec3 orientation(7, 7, 7);
    EXPECT_FALSE(GetSpotPlacement(nullptr, Atom(), Atom(), 0, position, orientation));
    EXPECT_FALSE(GetSpotPlacement(door_, Atom(), Atom(), 0, position, orientation));
    EXPECT_EQ(position.x, 7.0f);
    auto* proxy = new Vanishing(door_);
    proxy->position = Vec3(1, 2, 3);
    proxy->orientation = Vec3(4, 5, 6);
    door_->SetProxy(proxy);
    // A group without a spot name asks for the object's own placement.
    EXPECT_TRUE(GetSpotPlacement(door_, A("group"), Atom(), 0, position, orientation));
    EXPECT_EQ(position.y, 2.0f);
    EXPECT_EQ(orientation.z, 6.0f);
    position = Vec3();
    // An unknown spot answers false and yet fills in the object's own placement, so a caller has
    // to look at the result and not at the values.
    EXPECT_FALSE(GetSpotPlacement(door_, A("group"), A("spot"), 1, position, orientation));
    EXPECT_EQ(position.x, 1.0f);

    Vec3 p;
    Vec3 o;
    EXPECT_FALSE(ResolvePathPlacement(nullptr, ObjectPath("PRP_Door"), p, o));
    EXPECT_TRUE(ResolvePathPlacement(proxy, ObjectPath("PRP_Door"), p, o));
    EXPECT_EQ(p.z, 3.0f);
    EXPECT_FALSE(ResolvePathPlacement(proxy, ObjectPath("PRP_Door@socket@hand"), p, o));
    EXPECT_FALSE(ResolvePathPlacement(proxy, ObjectPath("PRP_Nowhere"), p, o));
}

// ---------------------------------------------------------------------------
// The model part skeleton

TEST(TLTOModelSkeleton, PlacementLinksAndVisualCommands) {
    TLTOModel model;
    EXPECT_FALSE(model.HasObject());
    EXPECT_EQ(model.Definition(), nullptr);
    EXPECT_EQ(model.Variant(), nullptr);
    EXPECT_EQ(model.Owner(), nullptr);
    EXPECT_EQ(model.Host(), nullptr);
    EXPECT_FALSE(model.PlacementDirty());
    model.SetPosition(Vec3(1, -2, 3));
    // Taking the flag also clears it, so one SetPosition is answered with true once.
    EXPECT_TRUE(model.TakePlacementDirty());
    EXPECT_FALSE(model.TakePlacementDirty());
    EXPECT_EQ(model.GetPosition().y, -2.0f);
    // Angles outside 0 to 360 are wrapped: -90 gives 270 and 720.5 gives 0.5. 360 itself counts as
    // inside and stays, while -360 comes out as 0.
    const struct {
        float in;
        float out;
    } angles[] = {{-90, 270}, {720.5f, 0.5f}, {360, 360}, {-360, 0}, {45, 45}};
    for (const auto& a : angles) {
        model.SetRotation(Vec3(a.in, a.in, a.in));
        EXPECT_FLOAT_EQ(model.GetRotation().x, a.out) << a.in;
        EXPECT_FLOAT_EQ(model.GetRotation().z, a.out) << a.in;
    }
    model.CreateEngineObject("door");
    EXPECT_TRUE(model.HasObject());
    // The engine object exists here, so the false answer means that this part does not take the
    // command, not that it is hidden.
    EXPECT_FALSE(model.RunVisualCommand(A("VISUAL"), A("Show"), TypedValueArray(1)));
    model.ReleaseEngineObject();
    EXPECT_FALSE(model.HasObject());
    PlacedProxy owner;
    model.SetOwner(&owner, nullptr);
    EXPECT_EQ(model.Owner(), &owner);
}

}  // namespace
