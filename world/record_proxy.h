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

#include <cstdint>
#include <type_traits>

#include "database/db_character.h"
#include "database/db_item.h"
#include "database/db_logic.h"
#include "database/db_ops.h"
#include "database/db_root.h"
#include "database/db_world.h"
#include "foundation/atom.h"
#include "world/placed_proxy.h"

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
// The placed world object of the record when its family is "location"
// (any family when `anyFamily`); null otherwise.
PlacedProxy* LocationVisual(DbObject* record, bool anyFamily);

template <class K>
class RecordProxy : public PlacedProxy {
public:
    using Binding = RecordBinding<K>;

    // True when the record has the kind or family that K requires.
    static bool Binds(DbObject* record) {
        if (!record) return false;
        const Atom required = AtomTable::Intern(Binding::name);
        return Binding::byFamily ? record->GetFamily() == required : record->GetKind() == required;
    }

    explicit RecordProxy(DbObject* record)
        : record_(Binds(record) ? static_cast<K*>(record) : nullptr) {}
    ~RecordProxy() override = default;

    Atom KindName() override { return AtomTable::Intern(Binding::name); }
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
