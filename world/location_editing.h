#pragma once
// The back end of the location editor: the editor's current location, the
// operations that add, read, change and delete the spots of its spot table,
// put an object back on its spot, write the spot tables back into the
// locations' definition documents (and export them into the user's work
// folder), and the lists sent to every client so that they can draw the
// spots (client data kinds 1000 to 1004).
//
// The locations the editor may work on are the game record's
// "ActiveLocations". The current location is kept by handle and pointer and
// checked again at every operation (the validation rule): a listed record of
// family "location" stays current, otherwise the first listed one becomes
// current, and with an empty list there is none. Without a current location
// adding, reading and changing answer false, deleting, snapping and the group
// list do nothing and the content list goes out empty.
//
// Spot positions in the table are relative to the location's origin; AddSpot
// takes a world position, GetSpot and SetSpot work on the stored (relative)
// form, the lists to the clients carry world positions.
//
// Everything the editor stores becomes .hxm text when the tables are saved:
// a group, name or filter name that is not one .hxm token (empty, holding a
// blank, a control character, ';' or a quote, or a number that would read
// back as another text) is refused by AddSpot and SetSpot and never written,
// so that a saved document reads back as it was written.

#include <cstdint>

#include "database/db_root.h"
#include "foundation/atom.h"
#include "shell/channel/client_channel.h"
#include "world/spot_record.h"

class LocationProxy;

// One spot as the clients draw it (44 bytes): {type, flag, world position,
// orientation, scale x 10}. Types: 1 "PROPS" (flag 1), 4 "EXITS", 2 "ITEMS",
// 5 "collider", 6 "camera"; for another group the record whose id it is:
// 2 an item, 3 a character, 1 a prop; else 0.
using PlacementRecord = EditorRecord;

class LocationEditing {
public:
    // A copy of the game's "ActiveLocations" (empty without a game).
    static RecordArray ListLocations();
    // The validation rule on the current location; the current record after it.
    static DbObject* ValidateLocation();
    // The validation rule on the record.
    static void SetLocation(DbObject* record);
    // The validation rule on the live record of the handle.
    static void EnsureLocation(const ObjectHandle& handle);
    // The world object of the current location after the validation rule;
    // null when there is none.
    static LocationProxy* CurrentLocation();

    // Appends the spot (a world position) to the current location's table with
    // the index 1 + the highest index among the spots of its group and name
    // (0 for the first), stored relative to the origin; the caller's record
    // receives the index and the stored position. "ITEMS" and "PROPS" spots
    // get their object. The new spot is selected. False without a location or
    // for a text that is not one token.
    static bool AddSpot(SpotRecord& spot);
    // Finds (selects) the spot (group, name, index) and copies it out.
    static bool GetSpot(SpotRecord& spot);
    // Finds the spot and overwrites it with the record; false when not found or
    // for a filter name that is not one token.
    static bool SetSpot(const SpotRecord& spot);
    // Removes the spot (later spots move up); for "ITEMS" and "PROPS" the item
    // standing on it is destroyed first, found or not.
    static void DeleteSpot(Atom group, Atom name, int32_t index);
    // WriteSpots of every listed location. Always true.
    static bool SaveAllSpots();
    // Puts the object standing on the spot (group, name, index of the record)
    // onto the spot's placement.
    static void SnapObjectToSpot(const SpotRecord& spot);

    // Kind 1000: one record per spot of the current location, in table order.
    static void ListContents();
    // Kinds 1002 (the selected spot's table index) and 1003 (its record, type 1,
    // flag 0) when the location has a selected spot; nothing otherwise.
    static void BroadcastSelection();
    // Kind 1004: the table indices of the group's spots.
    static void ListSpotsOfGroup(Atom group);
    // BroadcastSelection when the spot is found, else kind 1002 with -1.
    static void SelectSpot(Atom group, Atom name, int32_t index);
    // Kind 1001.
    static void ClearClients();

    // The record of one spot as the content list gives it.
    static PlacementRecord MakePlacement(const LocationProxy& location, const SpotRecord& spot);
    // True when the atom's text is one .hxm token that reads back the same as
    // a block name (`asValue` false) or as an ATOM entry's value.
    static bool IsSpotText(Atom text, bool asValue);
    // True when every text of the spot can be written.
    static bool IsWritableSpot(const SpotRecord& spot);
};
