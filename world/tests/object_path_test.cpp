/*
 * Checks how a textual object path such as "CHA_Guard.3@Weapon" is split into parts and then
 * followed through REFERENCE fields to a database record or a world object. The tests share one
 * small graph built by the fixture: a guard and a knife that refer to each other, and a bare
 * record. Tables drive the larger tests, with a text, a starting point and the expected target in
 * a row. Resolving can create records while looking up does not, so the test that compares the two
 * runs its lookups first. The script test replaces the global host services and puts them back at
 * its end.
 */
#include "world/object_path.h"

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "database/db_generator.h"
#include "database/db_ops.h"
#include "database/tests/registry_support.h"
#include "script/script_host.h"
#include "script/script_model_part.h"
#include "testing/atoms.h"
#include "world/placed_proxy.h"

namespace {

using test_support::A;

// The printed parts of a path, "|" between them.
std::string Printed(const ObjectPath& path) {
    // A path without parts gives an empty text. The number is printed even when the source text
    // had none, so "hand" and "hand.0" look the same here.
    std::string text;
    for (int32_t i = 0; i < path.Count(); ++i) {
        if (i > 0) text += "|";
        const ObjectHandle& part = path.parts[i];
        text += std::string(part.id.IsValid() ? part.id.Text() : "<none>") + "." +
                std::to_string(part.number);
    }
    return text;
}

// A world object bound to a record (or to none, as a magic object is).
class TestProxy : public PlacedProxy {
public:
    // A null record is allowed; GetRecord then returns null, and relative paths have no fields to
    // follow.
    explicit TestProxy(DbObject* record) : record_(record) {}
    DbObject* GetRecord() override { return record_; }

private:
    DbObject* record_;
};

// A generic template of the kind, with REFERENCE fields {field, id}.
struct Template : DbGenericGenerator {
    Template(const char* id, const char* kind,
             std::initializer_list<std::pair<const char*, const char*>> references) {
        SetId(A(id));
        Type = A(kind);
        // Name and value are appended in the same pass, so an index means the same field in both
        // lists. For the guard, entry 0 is "Weapon" in one and "ITM_Knife" in the other.
        for (const auto& [field, target] : references) {
            *ReferencePropertyName.AppendOne() = A(field);
            *ReferencePropertyValue.AppendOne() = A(target);
        }
    }
};

// The guard carries a knife (its "Weapon") that lies with the guard (its
// "Location"); both have world objects. "ChatLast" is an ATOM field. The
// bare prop is a record without a world object.
class ObjectPathTest : public RegistryFixture {
protected:
    void SetUp() override {
        RegistryFixture::SetUp();
        Template guard("CHA_Guard", "character", {{"Weapon", "ITM_Knife"}});
        Template knife("ITM_Knife", "weapon", {{"Location", "CHA_Guard"}});
        Template bare("PRP_Bare", "prop", {});
        // The templates must be read before the instances below are requested. A fatal failure in
        // SetUp also keeps the test body from running.
        ASSERT_TRUE(ReadBaseDefinitions({&guard, &knife, &bare}));
        // Number 0 is what a path part without a number parses to, so a plain "CHA_Guard" in a
        // path means this instance.
        guard_ = DbFindOrCreate(ObjectHandle(A("CHA_Guard"), 0));
        knife_ = DbFindOrCreate(ObjectHandle(A("ITM_Knife"), 0));
        bare_ = DbFindOrCreate(ObjectHandle(A("PRP_Bare"), 0));
        // Checked before the records are dereferenced to attach their proxies.
        ASSERT_TRUE(guard_ && knife_ && bare_);
        guardProxy_ = new TestProxy(guard_);
        guard_->SetProxy(guardProxy_);
        knifeProxy_ = new TestProxy(knife_);
        knife_->SetProxy(knifeProxy_);
    }

    // Asks the database directly instead of going through a path, so a test can see whether a path
    // function created an instance.
    static bool Exists(const char* id, int32_t number) {
        return DbFindObject(A(id), number) != nullptr;
    }

    DbObject* guard_ = nullptr;
    DbObject* knife_ = nullptr;
    DbObject* bare_ = nullptr;
    TestProxy* guardProxy_ = nullptr;  // owned by the records
    TestProxy* knifeProxy_ = nullptr;
    // A plain member that is never passed to SetProxy, because the records own the proxies they
    // are given.
    TestProxy magic_{nullptr};
};

TEST_F(ObjectPathTest, TextsParseIntoParts) {
    const struct {
        const char* text;
        int relative;
        const char* parts;
    } cases[] = {
        {nullptr, 0, ""},
        {"", 0, ""},
        {"@", 1, ""},
        {"@@", 1, ""},
        {"CHA_Guard", 0, "CHA_Guard.0"},
        {"CHA_Guard.3@Weapon", 0, "CHA_Guard.3|Weapon.0"},
        {"@Enemy", 1, "Enemy.0"},
        {"@@Enemy@@socket@hand.2@", 1, "Enemy.0|socket.0|hand.2"},
        {"X.7z", 0, "X.7"},
        {"X.", 0, "X.0"},
        {".5", 0, "<none>.5"},
        {".", 0, "<none>.0"},
        {"a..b", 0, "a.0"},
        {"X.-4", 0, "X.-4"},
        {"X.99999999999", 0, "X.2147483647"},
        {"X.-99999999999", 0, "X.-2147483648"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "<null>");
        // Starts out relative with two parts, so a Parse that returned early on null, or appended
        // instead of replacing, would fail the rows that expect nothing.
        ObjectPath path("@stale@parts");
        path.Parse(c.text);
        EXPECT_EQ(path.relative, c.relative);
        EXPECT_EQ(Printed(path), c.parts);
    }
}

TEST_F(ObjectPathTest, PathsResolveFromTheRootFromARecordAndFromAProxy) {
    // How a row resolves its path.
    enum Way {
        // The order matters: the checks after the switch use <= and >= to tell the ways that
        // return records, and the ways that fill in group and link, from the rest.
        kRecordFromRoot,     // FindRecordByPath
        kRecordFromGuard,    // ResolvePath from the guard's record
        kAtomWithoutRecord,  // ResolveRecordPathAtom without a record
        kProxyFromRoot,      // FindProxyByPath
        kProxyFromGuard,     // the guard's object: FindProxyByPath
        kProxyFromMagic,     // the magic object: FindProxyByPath
        kLinksFromRoot,      // FindProxyByPathWithLinks
        kLinksFromGuard,     // the guard's object: FindProxyByPathWithLinks
        kLinksFromMagic,     // the magic object: FindProxyByPathWithLinks
    };
    // Without links the whole path must resolve: "CHA_Guard@Weapon@Weapon" gives null because the
    // knife has no "Weapon". A bare "@" means the starting object itself, so it gives the guard
    // from the guard but null from the root.
    const struct {
        Way way;
        const char* text;
        const char* answer;      // "guard", "knife", "magic", or "" for null
        // The link ways follow references as far as they go. Of the parts left over, a single one
        // becomes the link, two become group and link, and further ones are dropped:
        // "CHA_Guard@Weapon@access@door@rest" stops at the knife with "access" and "door". If the
        // first part names no record it counts as left over too, as "CHA_Nobody" does.
        const char* group = "";  // the anchor (link ways only); "" for -1
        const char* link = "";
        // Belongs to the link part, so "hand.2" expects 2.
        int32_t number = 0;
    } rows[] = {
        {kRecordFromRoot, "CHA_Guard", "guard"},
        {kRecordFromRoot, "CHA_Guard@Weapon", "knife"},
        {kRecordFromRoot, "CHA_Guard@Weapon@Location@@Weapon", "knife"},
        {kRecordFromRoot, "@CHA_Guard@Weapon", "knife"},  // the flag is ignored
        {kRecordFromRoot, "CHA_Guard@ChatLast", ""},      // not a reference
        {kRecordFromRoot, "CHA_Guard@Shield", ""},
        {kRecordFromRoot, "CHA_Guard@Weapon@Weapon", ""},
        {kRecordFromRoot, "CHA_Nobody", ""},
        {kRecordFromRoot, "", ""},
        {kRecordFromRoot, "@", ""},
        {kRecordFromRoot, "@@", ""},
        {kRecordFromRoot, ".", ""},
        {kRecordFromRoot, "a..b", ""},
        {kRecordFromGuard, "@", "guard"},
        {kRecordFromGuard, "@Weapon", "knife"},
        {kRecordFromGuard, "@Weapon@Location", "guard"},
        {kRecordFromGuard, "@ChatLast", ""},
        {kRecordFromGuard, "ITM_Knife", "knife"},  // absolute: from the root
        {kRecordFromGuard, "Weapon", ""},
        {kAtomWithoutRecord, "@CHA_Guard@Weapon", "knife"},
        {kProxyFromRoot, "CHA_Guard@Weapon", "knife"},
        {kProxyFromRoot, "PRP_Bare", ""},  // a record without a world object
        {kProxyFromGuard, "@", "guard"},
        {kProxyFromGuard, "@Weapon", "knife"},
        {kProxyFromGuard, "@Shield", ""},
        {kProxyFromGuard, "ITM_Knife@Location", "guard"},
        {kProxyFromMagic, "@", ""},
        {kProxyFromMagic, "@Weapon", ""},
        {kProxyFromMagic, "ITM_Knife", "knife"},
        {kLinksFromRoot, "CHA_Guard@socket@hand.2", "guard", "socket", "hand", 2},
        {kLinksFromRoot, "CHA_Guard@hand.2", "guard", "", "hand", 2},
        {kLinksFromRoot, "CHA_Guard@Weapon", "knife", "", "", 0},
        {kLinksFromRoot, "CHA_Guard@Weapon@access@door@rest", "knife", "access", "door", 0},
        {kLinksFromRoot, "@CHA_Guard@grip", "guard", "", "grip", 0},
        {kLinksFromRoot, "CHA_Nobody@socket", "", "CHA_Nobody", "socket", 0},
        {kLinksFromRoot, "PRP_Bare@socket@x", "", "socket", "x", 0},
        {kLinksFromRoot, "", "", "", "", 0},
        {kLinksFromGuard, "@socket@hand.1", "guard", "socket", "hand", 1},
        {kLinksFromGuard, "@Weapon@grip", "knife", "", "grip", 0},
        {kLinksFromGuard, "@", "guard", "", "", 0},
        {kLinksFromGuard, "ITM_Knife@socket@tip", "knife", "socket", "tip", 0},
        {kLinksFromMagic, "@socket@hand.3", "magic", "socket", "hand", 3},
        {kLinksFromMagic, "@CHA_Guard", "magic", "", "CHA_Guard", 0},
        {kLinksFromMagic, "@Weapon@grip@rest", "magic", "Weapon", "grip", 0},
        {kLinksFromMagic, "@", "magic", "", "", 0},
        {kLinksFromMagic, "CHA_Guard@socket@hand", "guard", "socket", "hand", 0},
    };
    // An empty column means the default Atom, which is what the outputs hold when no part is left
    // for them.
    auto atomOf = [](const char* text) { return *text ? A(text) : Atom(); };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.way) + " " + row.text);
        const ObjectPath path(row.text);
        // Stale values show that the link functions reset both outputs, even when nothing is
        // found.
        Atom group(A("stale"));
        ObjectHandle link(A("stale"), 9);
        // A void pointer lets records and proxies share one comparison. It compares bare
        // addresses, so the returned base type must start at the same address as the TestProxy.
        const void* answer = nullptr;
        switch (row.way) {
            case kRecordFromRoot:
                answer = FindRecordByPath(path);
                break;
            case kRecordFromGuard:
                answer = ResolvePath(guard_, path);
                break;
            case kAtomWithoutRecord:
                // Takes the unparsed text. With a null record the path starts at the root, even
                // though it begins with "@".
                answer = ResolveRecordPathAtom(A(row.text), nullptr);
                break;
            case kProxyFromRoot:
                answer = FindProxyByPath(path);
                break;
            case kProxyFromGuard:
                answer = guardProxy_->FindProxyByPath(path);
                break;
            case kProxyFromMagic:
                answer = magic_.FindProxyByPath(path);
                break;
            case kLinksFromRoot:
                answer = FindProxyByPathWithLinks(path, group, link);
                break;
            case kLinksFromGuard:
                answer = guardProxy_->FindProxyByPathWithLinks(path, group, link);
                break;
            case kLinksFromMagic:
                answer = magic_.FindProxyByPathWithLinks(path, group, link);
                break;
        }
        const bool records = row.way <= kAtomWithoutRecord;
        const std::string expected = row.answer;
        const void* wanted = nullptr;
        // The cast gives both branches a common type, as DbObject and TestProxy pointers have
        // none.
        if (expected == "guard") wanted = records ? static_cast<void*>(guard_) : guardProxy_;
        if (expected == "knife") wanted = records ? static_cast<void*>(knife_) : knifeProxy_;
        if (expected == "magic") wanted = &magic_;
        EXPECT_EQ(answer, wanted);
        // The other ways never receive group and link, which still hold the stale values there.
        if (row.way >= kLinksFromRoot) {
            EXPECT_EQ(group, atomOf(row.group));
            EXPECT_EQ(link, ObjectHandle(atomOf(row.link), row.number));
        }
    }
}

TEST_F(ObjectPathTest, TheAtomOfAPathResolvesFromTheRecordItIsGiven) {
    // An invalid atom gives null even with a record to start from, unlike "@", which gives that
    // record.
    EXPECT_EQ(ResolveRecordPathAtom(Atom(), guard_), nullptr);
    EXPECT_EQ(ResolveRecordPathAtom(A("@Weapon"), guard_), knife_);
    EXPECT_EQ(ResolveRecordPathAtom(A("@Location"), knife_), guard_);
    EXPECT_EQ(ResolveRecordPathAtom(A("@"), knife_), knife_);
    EXPECT_EQ(ResolveRecordPathAtom(A("CHA_Guard"), knife_), guard_);
    // Without a record "Weapon" is taken as an id from the root, and no record has that id.
    EXPECT_EQ(ResolveRecordPathAtom(A("@Weapon"), nullptr), nullptr);
}

TEST_F(ObjectPathTest, ResolvingMakesMissingInstancesAndTheLookupOnlyFinds) {
    // The find-only lookup makes nothing, whatever it is asked.
    for (const char* text : {"CHA_Guard.5", "CHA_Guard.5@Weapon", "CHA_Guard.99999999999",
                             "CHA_Guard.-99999999999", "CHA_Nobody.2"}) {
        SCOPED_TRACE(text);
        // These checks must come before the creating calls below, which make instances 5 and
        // INT_MAX.
        EXPECT_EQ(LookupRecordByPath(nullptr, ObjectPath(text)), nullptr);
    }
    EXPECT_FALSE(Exists("CHA_Guard", 5));
    // 99999999999 is clamped to INT_MAX when parsed, so this is the instance that text names.
    EXPECT_FALSE(Exists("CHA_Guard", INT_MAX));
    EXPECT_EQ(LookupRecordByPath(nullptr, ObjectPath("CHA_Guard@Weapon")), knife_);
    EXPECT_EQ(LookupRecordByPath(guard_, ObjectPath("@Weapon")), knife_);

    // Complete and partial resolution make the instance the first part names.
    DbObject* fifth = FindRecordByPath(ObjectPath("CHA_Guard.5"));
    ASSERT_NE(fifth, nullptr);
    EXPECT_EQ(fifth->Number(), 5);
    // The same lookup gave null above; now it finds the record that FindRecordByPath made.
    EXPECT_EQ(LookupRecordByPath(nullptr, ObjectPath("CHA_Guard.5")), fifth);
    Atom group;
    ObjectHandle link;
    EXPECT_EQ(FindProxyByPathWithLinks(ObjectPath("CHA_Guard.6@socket@x"), group, link), nullptr);
    EXPECT_TRUE(Exists("CHA_Guard", 6));  // made, but without a world object

    // A huge number saturates: that instance is made; a huge negative one
    // names an instance that is never made.
    DbObject* last = FindRecordByPath(ObjectPath("CHA_Guard.99999999999"));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Number(), INT_MAX);
    EXPECT_EQ(FindRecordByPath(ObjectPath("CHA_Guard.-99999999999")), nullptr);
    EXPECT_FALSE(Exists("CHA_Guard", INT_MIN));
    // With the last number taken no further instance can be numbered.
    EXPECT_EQ(DbCreateInstance(A("CHA_Guard"), 0, 0), nullptr);
}

TEST_F(ObjectPathTest, ScriptHostsNamePathsFromTheirOwnObject) {
    // A copy, taken before the install changes the shared services.
    const ScriptHostServices saved = GetScriptHostServices();
    InstallObjectPathServices();
    // Declared before the host that takes its address, so it is destroyed after that host.
    ScriptModelPart guardModel;
    guardModel.SetOwner(guardProxy_, guard_);
    ScriptHost guardHost(&guardModel, A("Character"), A("CHA_Guard"), "Characters",
                         SharedString("CHA_Guard"));
    // SetOwner is not called, so "@Weapon" has nothing to start from and gives null, while
    // "CHA_Guard@Weapon" still reaches the knife.
    ScriptModelPart loneModel;  // a host without a world object
    ScriptHost loneHost(&loneModel, A("Object"), A("PRP_Lone"), "Props", SharedString("PRP_Lone"));
    const struct {
        ScriptHost* host;
        Atom text;
        WorldProxy* found;
    } cases[] = {
        {&guardHost, A("@"), guardProxy_},
        {&guardHost, A("@Weapon"), knifeProxy_},
        {&guardHost, A("ITM_Knife@Location"), guardProxy_},
        {&guardHost, A("@Shield"), nullptr},
        {&guardHost, Atom(), nullptr},
        {&loneHost, A("@Weapon"), nullptr},
        {&loneHost, A("CHA_Guard@Weapon"), knifeProxy_},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.IsValid() ? c.text.Text() : "<none>");
        EXPECT_EQ(GetScriptHostServices().resolveObjectPath(*c.host, c.text), c.found);
    }
    // Reached even if a check above fails, since EXPECT_EQ does not leave the function. An ASSERT
    // in the loop could skip this and leave the installed services to later tests.
    GetScriptHostServices() = saved;
}

}  // namespace
