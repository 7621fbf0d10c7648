#pragma once
// world::RecordProxy<K>: the level of the world objects between the placed
// level and the concrete kinds that binds the object to its record of kind K.
// The record is bound only when it has the kind's required kind or family;
// otherwise the object exists without a record (GetRecord answers null and the
// operations that need the record do nothing). The object never owns its
// record, which outlives it.
//
//   K             bound when          KindName    location of the object
//   DbCharacter   family "character"  "character" the record's "Location"
//   DbLocation    family "location"   "location"  "Location" when a location
//   DbItem        family "item"       "item"      "Location" when a location
//   DbProp        family "prop"       "prop"      "Location" when a location
//   DbExit        family "exit"       "exit"      the first location listing it
//   DbEvent       kind "event"        "event"     the first location listing it
//
// The template lives in the namespace `world` because the database's proxy
// seam, from which every world object derives, is the class ::RecordProxy.
//
// The level of locations (RecordProxy<DbLocation>) adds the operations of a
// place after the placed ones (LocationLevel); the location overrides those it
// answers.

#include <cstdint>
#include <type_traits>

#include "database/db_character.h"
#include "database/db_item.h"
#include "database/db_logic.h"
#include "database/db_ops.h"
#include "database/db_root.h"
#include "database/db_world.h"
#include "foundation/atom.h"
#include "world/location_path_grid.h"
#include "world/placed_proxy.h"

struct MagicRequest;
class PipeAction;
class TextDocument;
struct ActionGeometryRecord;

namespace world {

// How each record kind binds: `byFamily` compares the record's family, else
// its kind, with `name`. Kinds with a "Location" field take their location
// from it, exits and events from the location lists that hold them.
template <class K>
struct RecordBinding;

template <>
struct RecordBinding<DbCharacter> {
    static constexpr const char* name = "character";
    static constexpr bool byFamily = true;
};
template <>
struct RecordBinding<DbLocation> {
    static constexpr const char* name = "location";
    static constexpr bool byFamily = true;
};
template <>
struct RecordBinding<DbItem> {
    static constexpr const char* name = "item";
    static constexpr bool byFamily = true;
};
template <>
struct RecordBinding<DbProp> {
    static constexpr const char* name = "prop";
    static constexpr bool byFamily = true;
};
template <>
struct RecordBinding<DbExit> {
    static constexpr const char* name = "exit";
    static constexpr bool byFamily = true;
};
template <>
struct RecordBinding<DbEvent> {
    static constexpr const char* name = "event";
    static constexpr bool byFamily = false;
};

// The world object of the location among the first location records (in the
// database's order) whose Exits (exits true) or Events list holds the record.
PlacedProxy* FindListingLocation(DbObject* record, bool exits);

// While a scope is open, FindListingLocation answers from an index of every
// location's Exits and Events lists, built at its first use: placing all the
// exits and events of a world asks once per object, and every search without
// the index walks all records. An answer of the index is given only while its
// location is still live and still lists the record; otherwise, and for a
// record the index does not hold, the records are searched as without one.
// Scopes nest; the index goes when the outermost one closes.
class ListingIndexScope {
public:
    ListingIndexScope();
    ~ListingIndexScope();
    ListingIndexScope(const ListingIndexScope&) = delete;
    ListingIndexScope& operator=(const ListingIndexScope&) = delete;
};
// The placed world object of the record when its family is "location"
// (any family when `anyFamily`); null otherwise.
PlacedProxy* LocationVisual(DbObject* record, bool anyFamily);

// The operations of a place, with the answers of a location that takes none
// of them: nothing is created, removed or spawned, a path is empty, a free
// point is the point itself and the illumination is full.
class LocationLevel : public PlacedProxy {
public:
    // Creates the object that the spot (group, name, index) names and moves it
    // onto the spot; nothing here.
    virtual void CreateSpotObject(Atom group, Atom name, int32_t index);
    // Removes the item standing on the spot; nothing here.
    virtual void RemoveSpotObject(Atom group, Atom name, int32_t index);
    // The way points from one position to another; empty here.
    virtual PathPoints FindPath(const Vec3& from, const Vec3& to);
    // The nearest point an object may stand on; the point itself here.
    virtual Vec3 GetFreePoint(const Vec3& point);
    // A magic object made from the request, placed and kept by the location;
    // null here.
    virtual WorldProxy* SpawnMagic(const MagicRequest& request);
    // Destroys every magic object the location keeps; nothing here.
    virtual void ReleaseEffects();
    // The light at the point as three factors; (1, 1, 1) here.
    virtual Vec3 GetIllumination(const Vec3& point);
};

// The operations of a character's body (its path cell, action queue, turning
// and spine), with the answers of a body that takes none of them: nothing
// changes, and the answers are false, 0, null, -1.0 or the zero vector. The
// character's world object answers them all (world/character_proxy.h).
class CharacterLevel : public PlacedProxy {
public:
    // Code 16 looks the path cell under the object up again; the word is
    // not used.
    virtual void RefreshPathCell(int32_t word, int32_t code);
    // The distance to the nearest blocked path cell ahead along the yaw;
    // -1.0 here.
    virtual float BlockedDistanceAhead(float yaw);
    // ---- the action queue
    virtual bool Enqueue(PipeAction* node, int32_t flags);
    virtual bool Terminate(PipeAction* node, Atom name, float value);
    virtual bool CancelAll(bool force);
    virtual bool Cancel(PipeAction* node, bool force);
    virtual bool ChangeSpeed(PipeAction* node);
    virtual PipeAction* CurrentOf(PipeAction* root);
    virtual PipeAction* Foreground();
    virtual PipeAction* RootAt(int32_t index);
    virtual int32_t Count();
    virtual bool TerminateAll(Atom name, float value);
    virtual bool Clear(bool force);
    virtual void SetOwnerWord(int32_t word);
    virtual bool ActionGeometry(PipeAction* node, ActionGeometryRecord& out);
    virtual bool ActionProps(PipeAction* node, TextDocument& target);
    virtual int32_t CountActionsWithPrefix(Atom name);
    // ---- the actor's actions
    // Whether the actor has an action of that name.
    virtual bool HasAction(Atom name);
    // The definition block of the actor's action of that name: the block is
    // left at it; false when the actor has no such action.
    virtual bool ActionBlock(Atom name, TextDocument& block);
    // ---- turning and the spine
    virtual void SpineLookAt(const Vec3& point);
    virtual void SpineTo(const Vec3& angles);
    virtual void SpineRelease();
    virtual Vec3 SpineLeftover();
    virtual void TurnToward(const Vec3& point);
    virtual void TurnTo(const Vec3& angles);
    virtual void TurnRelease();
    virtual Vec3 TurnOffset();
    virtual void PlayPose(Atom pose, float speed);
};

// The level a record kind's binding derives from: locations add the
// operations of a place, characters those of a body, the other kinds none.
template <class K>
using RecordLevelBase = std::conditional_t<
    std::is_same_v<K, DbLocation>, LocationLevel,
    std::conditional_t<std::is_same_v<K, DbCharacter>, CharacterLevel, PlacedProxy>>;

template <class K>
class RecordProxy : public RecordLevelBase<K> {
public:
    using Binding = RecordBinding<K>;

    // The atom of the kind's name, interned at its first use and kept: the
    // brains ask every contact's kind each tick.
    static Atom BindingName() {
        static const Atom name = AtomTable::Intern(Binding::name);
        return name;
    }
    // True when the record has the kind or family that K requires.
    static bool Binds(DbObject* record) {
        if (!record) return false;
        const Atom required = BindingName();
        return Binding::byFamily ? record->GetFamily() == required : record->GetKind() == required;
    }

    explicit RecordProxy(DbObject* record)
        : record_(Binds(record) ? static_cast<K*>(record) : nullptr) {}
    ~RecordProxy() override = default;

    Atom KindName() override { return BindingName(); }
    DbObject* GetRecord() override { return record_; }
    PlacedProxy* GetLocation() override {
        if (!record_) return nullptr;
        if constexpr (requires(K & k) { k.Location; }) {
            return LocationVisual(record_->Location,
                                  /*anyFamily=*/std::is_same_v<K, DbCharacter>);
        } else {
            return FindListingLocation(record_, std::is_same_v<K, DbExit>);
        }
    }

    K* Record() const { return record_; }

protected:
    K* record_ = nullptr;
};

}  // namespace world
