// The location editor's back end: the current location, spot editing, saving
// the spot tables and the lists sent to the clients.

#include "world/location_editing.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "database/db_ops.h"
#include "database/db_world.h"
#include "database/object_handle.h"
#include "database/storage.h"
#include "foundation/text_document.h"
#include "shell/engine_interfaces.h"
#include "world/location_proxy.h"
#include "world/world_proxy.h"

namespace {

// The handle is what lasts between calls; the pointer is good only right after a validation, which
// looks the record up anew. SetLocation resets and fills both together.
struct EditorState {
    ObjectHandle currentHandle{Atom(), 0};
    DbObject* currentRecord = nullptr;
};

// One state for the whole process, built at the first call, which is why the editor's methods can
// be static.
EditorState& State() {
    static EditorState state;
    return state;
}

// Spots of these groups come with an object, which AddSpot makes and DeleteSpot removes.
bool IsObjectGroup(Atom group) {
    return group == AtomOf<"ITEMS">() || group == AtomOf<"PROPS">();
}

bool IsKindOrFamily(DbObject* record, Atom what) {
    return record->GetKind() == what || record->GetFamily() == what;
}

// The content type of a group that is no group of its own: the kind or
// family of the record whose id it is (instance 0, found or made as record
// references are).
int32_t RecordContentType(Atom group) {
    if (group < 0) return 0;
    // The lookup may make a record, so building the content list for an unusual group name can add
    // to the database.
    DbObject* record = DbFindOrCreate(ObjectHandle(group, 0));
    if (!record) return 0;
    if (IsKindOrFamily(record, AtomOf<"item">())) return 2;
    if (IsKindOrFamily(record, AtomOf<"character">())) return 3;
    if (IsKindOrFamily(record, AtomOf<"prop">())) return 1;
    return 0;
}

Vec3 TimesTen(const Vec3& v) {
    return Vec3(v.x * 10.0f, v.y * 10.0f, v.z * 10.0f);
}

std::string FormatVector(const Vec3& v) {
    // A float prints in at most 47 characters here (sign, 39 digits, point, 6 decimals), so three
    // of them with two blanks and the end mark need 144 bytes.
    char text[192];
    std::snprintf(text, sizeof text, "%f %f %f", static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z));
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// The current location

RecordArray LocationEditing::ListLocations() {
    DbGame* game = CurrentGame();
    return game ? game->ActiveLocations : RecordArray();
}

void LocationEditing::SetLocation(DbObject* record) {
    EditorState& state = State();
    // Cleared first, so that the early return below leaves no current location instead of the
    // previous one.
    state.currentHandle = ObjectHandle(Atom(), 0);
    state.currentRecord = nullptr;
    const RecordArray locations = ListLocations();
    DbObject* current = nullptr;
    if (record && ObjectPtr(record).IsFamily(AtomOf<"location">()) &&
        locations.IndexOf(record) >= 0) {
        current = record;
    } else if (locations.Count() > 0) {
        current = locations[0];
    }
    if (!current) return;
    state.currentHandle = ObjectHandle::FromRecord(current);
    state.currentRecord = current;
}

void LocationEditing::EnsureLocation(const ObjectHandle& handle) {
    // The handle is turned into a record before SetLocation runs. This order matters because
    // ValidateLocation passes a reference to the very handle that SetLocation clears. A handle
    // whose record is not found gives null, and SetLocation then falls back to the first listed
    // location.
    SetLocation(handle.id >= 0 ? DbFindObject(handle.id, handle.number) : nullptr);
}

DbObject* LocationEditing::ValidateLocation() {
    EnsureLocation(State().currentHandle);
    return State().currentRecord;
}

LocationProxy* LocationEditing::CurrentLocation() {
    if (!ValidateLocation()) return nullptr;
    // Read after the validation, so the handle may name another location than it did before the
    // call.
    return LocationProxy::FromProxy(FindLocationProxy(State().currentHandle));
}

// ---------------------------------------------------------------------------
// Spot editing

bool LocationEditing::IsSpotText(Atom text, bool asValue) {
    if (text < 0) return false;
    const char* characters = text.Text();
    if (!characters || !*characters) return false;
    for (const char* c = characters; *c; ++c) {
        // Without the cast, bytes above 127 would be negative where char is signed, and would be
        // refused as control characters.
        const auto byte = static_cast<unsigned char>(*c);
        if (byte <= 32 || byte == ';' || byte == '"' || byte == '\'') return false;
    }
    if (!asValue) return true;
    // A number token is stored as a number: it must print back as the same
    // text ("007" or "1.5" would not).
    TextDocument probe;
    // The probe sends the text through the same SetEntry that WriteSpots uses. Its block holds
    // this one entry, so entry 0 is the value read back.
    probe.AddBlock(AtomOf<"spot">(), AtomOf<"probe">());
    probe.SetEntry(AtomOf<"ATOM">(), AtomOf<"Name">(), characters);
    return probe.GetAtom(0, Atom()) == text;
}

bool LocationEditing::IsWritableSpot(const SpotRecord& spot) {
    // The group is written as a block name, the name and filters as values. A group "007"
    // therefore passes while a name "007" does not.
    if (!IsSpotText(spot.group, false) || !IsSpotText(spot.name, true)) return false;
    for (const Atom filter : spot.filter) {
        if (!IsSpotText(filter, true)) return false;
    }
    return true;
}

bool LocationEditing::AddSpot(SpotRecord& spot) {
    LocationProxy* location = CurrentLocation();
    // Checked before anything changes: on false the caller's record and the table are as they
    // were.
    if (!location || !IsWritableSpot(spot)) return false;
    SpotTable& table = location->Spots();
    // Starting at -1 gives the first spot index 0. Gaps are not filled: with 0 and 2 in the table
    // the next index is 3, but deleting the highest frees its number again.
    int32_t highest = -1;
    for (const SpotRecord& other : table) {
        if (other.group == spot.group && other.name == spot.name && other.index > highest)
            highest = other.index;
    }
    spot.index = highest + 1;
    const Vec3& origin = location->Environs().origin;
    // Changes the caller's record too: with the origin (10, 0, 0), a world position (12, 0, 5)
    // becomes (2, 0, 5). Passing the same record in again needs a world position put back first,
    // or the origin is subtracted twice.
    spot.position -= origin;
    *table.AppendOne() = spot;
    // The row is already in the table when the object is made for it.
    if (IsObjectGroup(spot.group)) location->CreateSpotObject(spot.group, spot.name, spot.index);
    // The new index is above every index of its group and name: the find
    // selects the new spot.
    location->FindSpot(spot.group, spot.name, spot.index);
    return true;
}

bool LocationEditing::GetSpot(SpotRecord& spot) {
    LocationProxy* location = CurrentLocation();
    // The caller fills in only group, name and index. FindSpot moves the location's selection,
    // which SelectedSpot then gives as the row, so even a read changes what BroadcastSelection
    // sends next.
    if (!location || !location->FindSpot(spot.group, spot.name, spot.index)) return false;
    spot = location->Spots()[location->SelectedSpot()];
    return true;
}

bool LocationEditing::SetSpot(const SpotRecord& spot) {
    LocationProxy* location = CurrentLocation();
    // The row is found by the record's own group, name and index, so those three cannot be changed
    // here. As the search comes before the text check, a refused record still moves the selection.
    if (!location || !location->FindSpot(spot.group, spot.name, spot.index)) return false;
    if (!IsWritableSpot(spot)) return false;
    location->Spots()[location->SelectedSpot()] = spot;
    return true;
}

void LocationEditing::DeleteSpot(Atom group, Atom name, int32_t index) {
    LocationProxy* location = CurrentLocation();
    if (!location) return;
    // The object goes while its row is still listed; the row is searched for afterwards, so the
    // index used for the removal is current.
    if (IsObjectGroup(group)) location->RemoveSpotObject(group, name, index);
    if (location->FindSpot(group, name, index))
        location->Spots().RemoveRange(location->SelectedSpot(), 1);
}

bool LocationEditing::SaveAllSpots() {
    const RecordArray locations = ListLocations();
    for (DbObject* record : locations) {
        // A listed record without a location object in the world is passed over, and its document
        // stays as it is.
        if (LocationProxy* location = LocationProxy::FromProxy(ProxyOfRecord(record)))
            location->WriteSpots();
    }
    return true;
}

void LocationEditing::SnapObjectToSpot(const SpotRecord& spot) {
    LocationProxy* location = CurrentLocation();
    // Must come first: GetSpotOrientation and GetSpotPosition take no arguments and answer for the
    // selected spot.
    if (!location || !location->FindSpot(spot.group, spot.name, spot.index)) return;
    WorldProxy* object = location->FindObjectOnSpot(spot.group, spot.name, spot.index);
    PlacedProxy* placed = FindVisualComponent(object);
    if (!placed) return;
    placed->orientation = location->GetSpotOrientation();
    placed->position = location->GetSpotPosition();
    // Called last, once both the orientation and the position are set.
    object->ApplyPlacement();
}

// ---------------------------------------------------------------------------
// The lists sent to the clients

PlacementRecord LocationEditing::MakePlacement(const LocationProxy& location,
                                               const SpotRecord& spot) {
    PlacementRecord record;
    const Atom group = spot.group;
    if (group == AtomOf<"PROPS">()) {
        record.first = 1;
        record.second = 1;
    } else if (group == AtomOf<"EXITS">()) {
        record.first = 4;
    } else if (group == AtomOf<"ITEMS">()) {
        record.first = 2;
    } else if (group == AtomOf<"collider">()) {
        record.first = 5;
    } else if (group == AtomOf<"camera">()) {
        record.first = 6;
    } else {
        record.first = RecordContentType(group);
    }
    // Undoes the subtraction in AddSpot: origin (10, 0, 0) plus stored (2, 0, 5) gives world (12,
    // 0, 5).
    record.vectors[0] = location.Environs().origin.Add(spot.position);
    record.vectors[1] = spot.orientation;
    record.vectors[2] = TimesTen(spot.scale);
    return record;
}

void LocationEditing::ListContents() {
    EditorRecordArray records;
    if (LocationProxy* location = CurrentLocation()) {
        const SpotTable& table = location->Spots();
        // Record s describes table row s, so the row numbers sent by BroadcastSelection and
        // ListSpotsOfGroup count in the same order as this list.
        records.ResetSize(table.Count());
        for (int32_t s = 0; s < table.Count(); ++s)
            records[s] = MakePlacement(*location, table[s]);
    }
    BroadcastEditorRecords(records);
}

void LocationEditing::BroadcastSelection() {
    LocationProxy* location = CurrentLocation();
    if (!location) return;
    const int32_t selected = location->SelectedSpot();
    // No search runs here, so the selection is whatever an earlier call left. The range check
    // keeps out "none" and a row beyond the end of a table that has shrunk.
    if (selected < 0 || selected >= location->Spots().Count()) return;
    BroadcastEditorValue(selected);
    PlacementRecord record;
    record.first = 1;
    record.second = 0;
    record.vectors[0] = location->GetSpotPosition();
    record.vectors[1] = location->GetSpotOrientation();
    record.vectors[2] = TimesTen(location->Spots()[selected].scale);
    BroadcastEditorRecord(record);
}

void LocationEditing::ListSpotsOfGroup(Atom group) {
    LocationProxy* location = CurrentLocation();
    if (!location) return;
    IntArray indices;
    const SpotTable& table = location->Spots();
    for (int32_t s = 0; s < table.Count(); ++s) {
        // Collects table rows, not the spots' own index fields. DeleteSpot moves later rows up, so
        // numbers sent before a deletion no longer fit after it.
        if (table[s].group == group) *indices.AppendOne() = s;
    }
    BroadcastEditorValues(indices);
}

void LocationEditing::SelectSpot(Atom group, Atom name, int32_t index) {
    LocationProxy* location = CurrentLocation();
    if (location && location->FindSpot(group, name, index)) {
        // Relies on the FindSpot in the condition having just set the selection.
        BroadcastSelection();
    } else {
        BroadcastEditorValue(-1);
    }
}

void LocationEditing::ClearClients() {
    BroadcastEditorReset();
}

// ---------------------------------------------------------------------------
// Saving a location's spots

void LocationProxy::WriteSpots() {
    if (!record_) return;
    const Atom locationClass = AtomOf<"Location">();
    const Atom id = record_->Id();
    TextDocument* document = StorageFindBlock(locationClass, id);
    if (!document) return;

    // The blocks that are not spots, in their order.
    SharedStringArray lines;
    Atom kind;
    Atom name;
    // The walk over the block headers must start at the top, wherever an earlier reader left the
    // document.
    document->Rewind();
    while (document->NextBlockHeader(kind, name)) {
        if (kind == AtomOf<"spot">()) continue;
        lines.AppendAll(document->FormatBlock(kind, name));
        *lines.AppendOne() = SharedString("");
    }
    // Only after the loop: from here until Parse, the collected lines are the sole copy this
    // method has of the other blocks.
    document->Clear();
    document->Parse(lines, kCombineDuplicate);

    // Then the spots in table order. A spot whose texts are not .hxm tokens
    // cannot be written so that it reads back; the editor never stores one.
    for (const SpotRecord& spot : spots_) {
        if (!LocationEditing::IsWritableSpot(spot)) continue;
        // Opens the block that the SetEntry calls below fill, so it has to precede them for each
        // spot.
        document->AddBlock(AtomOf<"spot">(), spot.group);
        document->SetEntry(AtomOf<"ATOM">(), AtomOf<"Name">(), spot.name.Text());
        if (spot.filter.Count() > 0) {
            std::string filter;
            for (const Atom atom : spot.filter) {
                filter += atom.Text();
                // The blank separates the names: "a" and "b" become "a b ". IsWritableSpot has
                // refused names holding a blank, so the list splits back into the same names. A
                // spot without filters gets no Filter entry at all.
                filter += ' ';
            }
            document->SetEntry(AtomOf<"ATOMS">(), AtomOf<"Filter">(), filter.c_str());
        }
        const std::string index = std::to_string(spot.index);
        document->SetEntry(AtomOf<"INTEGER">(), AtomOf<"Index">(), index.c_str());
        // Written as stored, relative to the origin, with six decimals; finer differences are lost
        // in the text.
        document->SetEntry(AtomOf<"FLOATS">(), AtomOf<"Pos">(),
                           FormatVector(spot.position).c_str());
        document->SetEntry(AtomOf<"FLOATS">(), AtomOf<"Ori">(),
                           FormatVector(spot.orientation).c_str());
    }
    document->Rewind();

    // Only a plain name becomes a file name: nothing is written outside the
    // work folder.
    std::string error;
    // The order of the conditions matters: the export runs only for a plain name, and the message
    // is built only when the export failed and there is a server to print it. The document in
    // memory already holds the new spots by now, whatever the export gives.
    if (IsPlainPathComponent(id.Text()) && !StorageExportBlock(locationClass, id, &error) &&
        EngineServer != nullptr) {
        const std::string line = std::string("LocationEditing: the spots of '") + id.Text() +
                                 "' are not saved: " + error;
        EngineServer->CPrint(line.c_str());
    }
}
