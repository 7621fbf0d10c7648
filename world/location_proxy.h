#pragma once
// LocationProxy: the world object of a "location" record. Besides its
// placement it carries what belongs to a place: the environment (fog, far
// plane, camera mode, illumination, sky box) read from the "world" block of
// the location's definition document (class "Location", named by the record's
// id) and published as the UI document "EEnvironment"; the spot table read
// from its "spot" blocks; the decor objects that exist while the location is
// shown; showing and hiding everything it holds; and its script host.
//
// One location is the active one: showing a location makes it active, hiding
// one clears it. Entering a location's world (LoadPathGrid) autosaves unless a
// slot was just loaded, loads its path grid file and then its world file.
//
// The footprints of the objects standing in the location (world/path_footprint.h)
// are held in two sets, those present and those moved since the last logic
// tick; the logic pass brings their contacts up to date. Hiding the location
// empties both sets and removes its "__map_" nodes.

#include <cstdint>
#include <string>
#include <vector>

#include "database/typed_value.h"
#include "foundation/shared_array.h"
#include "foundation/shared_string.h"
#include "foundation/vec3.h"
#include "script/script_host.h"
#include "script/script_model_part.h"
#include "world/location_path_grid.h"
#include "world/path_footprint.h"
#include "world/placed_proxy.h"
#include "world/record_proxy.h"
#include "world/scripted_proxy.h"
#include "world/spot_record.h"

class TextDocument;
class UiDocument;

class LocationProxy : public world::ScriptedProxy<world::RecordProxy<DbLocation>> {
public:
    // A new proxy for the record; a record whose family is not "location"
    // gives a proxy without a record (no definition, no spots, defaults). The
    // record-binding level answers KindName ("location"), GetRecord and
    // GetLocation (the enclosing location, the record's own "Location").
    static LocationProxy* Create(DbObject* record);
    ~LocationProxy() override;

    // True when the record's family is "location".
    static bool IsLocationRecord(DbObject* record);
    // The location shown now; null when none.
    static LocationProxy* GetActive();
    // The proxy as a location: the proxy itself when its kind is "location",
    // else null.
    static LocationProxy* FromProxy(WorldProxy* proxy);

    // ---- the world-object operations
    // "tModel" the host, "TLTOModel" the model part, "TLTXProxy" the
    // environment document, else the placed lookup.
    void* QueryComponent(Atom name) override;
    // The placed part, then the host's script part.
    bool Save(Archive& archive) override;
    bool Load(Archive& archive) override;
    void Update(int32_t phase) override;
    void SetShown(bool shown) override;
    // "PLAY" "Decor" fires (argument 0, argument 1) on the decor objects named
    // in the host's default list; "PLAY" "Magic" is taken and does nothing;
    // other commands go to the host.
    bool RunCommand(Atom word, Atom subWord, TypedValueArray arguments,
                    int32_t tableIndex) override;

    // ---- spots
    AtomArray GetSpotGroups() override;
    SpotChoiceList GetGroupSpots(Atom group) override;
    bool FindSpot(Atom group, Atom name, int32_t index) override;
    bool FindFirstSpot(Atom group) override;
    SpotChoice ChooseFreeSpot(Atom group, Atom filter) override;
    // origin + the selected spot's position; its orientation.
    Vec3 GetSpotPosition() override;
    Vec3 GetSpotOrientation() override;
    // The first object of the location's lists ("Props", "Items",
    // "Characters", "Exits", "Events") standing on the spot; null when none.
    WorldProxy* FindObjectOnSpot(Atom group, Atom name, int32_t index);

    // ---- the location's own operations
    // Re-reads the spot table and the environment from the definition
    // document and publishes the environment.
    void ReloadDefinition();
    // Writes the environment members into the environment document.
    void PublishEnvironment();
    // Writes the spot table back into the definition document (its other
    // blocks first, in their order, then one "spot" block per spot) and
    // exports the document into the user's work folder when the record's id
    // is a plain file name (world/location_editing.cpp).
    void WriteSpots();
    // (illumination + (1 - illumination) x daylight) x ambient in every
    // component; daylight 0.8 for the parts of day 0 and 2, 0.2 for 3, else 1.
    Vec3 GetIllumination(const Vec3& point) override;
    // Enters the location's world: autosave unless a slot was just loaded,
    // the path grid file, then the world file. Answers the world load's result.
    // The grid counts as loaded (PathGridLoaded) only when its file loads; the
    // previous world's grid goes in any case. World and grid names must be
    // plain file names ([A-Za-z0-9_.-], no ".."): a grid name that is not
    // leaves no grid, a world name that is not is refused (false) before
    // anything changes; both are logged.
    bool LoadPathGrid();
    static bool LoadPathGrid(WorldProxy* location);

    // ---- the path grid's queries (world units; world/path_grid.cpp). Without a
    // loaded grid the cell queries answer null.
    // The way points from one position to another: [from, to] without a grid;
    // empty when either position has no free cell or both share one, or when no
    // route exists; else the centres of the route's cells (the walker's own
    // cell dropped once it stands past it), ending at the goal cell's centre.
    PathPoints FindPath(const Vec3& from, const Vec3& to) override;
    // The centre of the free cell for the point; the point itself when there is
    // none (or no grid).
    Vec3 GetFreePoint(const Vec3& point) override;
    // The walkable cell for the point.
    static PathRecord* FindFreeCell(const Vec3& point);
    // The cell a walker at the point now occupies, starting from its cell
    // before (the hint, which must belong to the grid loaded now).
    static PathRecord* TrackCell(const Vec3& point, PathRecord* hint);
    // TrackCell with a hint, else FindFreeCell. The location is not consulted:
    // there is one grid for the whole game.
    static PathRecord* FindCell(WorldProxy* location, const Vec3& point, PathRecord* hint);
    // ---- presence and contacts (world/location_world.cpp). The location is
    // given as a world object; nothing for one that is not a location or for a
    // null footprint.
    // Adds the footprint to the present footprints, unless it is there.
    static void AddPresent(WorldProxy* location, PathFootprint* footprint);
    // Adds the footprint to the footprints moved this tick, unless it is there.
    static void AddMoved(WorldProxy* location, PathFootprint* footprint);
    // The footprint leaves: every contact ends ("OFF" to each side that reacts
    // to the other) and it is taken out of the present and moved footprints.
    static void RemoveContacts(WorldProxy* location, PathFootprint* footprint);
    // Marks (or clears) the grid cells within the footprint's radius of its
    // centre; nothing without a loaded grid.
    static void MarkPathOccupancy(WorldProxy* location, PathFootprint* footprint, bool mark);
    // Brings the contacts of the moved footprints up to date and reports the
    // changes; the moved set is empty afterwards. Handlers run inside: what they
    // move joins this walk, what they take away is not visited again.
    void UpdateContacts();
    // The location with that serial number; null when it is gone (or for 0).
    static LocationProxy* FindBySerial(uint64_t serial);
    int32_t PresentCount() const { return presentCount_; }
    // How many contact walks looked footprints up in the grid of the present
    // footprints.
    int64_t ContactGridBuilds() const { return contactGridBuilds_; }
    int32_t MovedCount() const { return movedCount_; }

    // Creates the record that the spot names (an item from the template
    // `name` for the group "ITEMS", else a new instance of the definition
    // `name`), moves it into this location and onto the spot; nothing when no
    // record is made (world/shared_proxy.cpp).
    void CreateSpotObject(Atom group, Atom name, int32_t index) override;
    // Destroys the record of the item standing on the spot; anything else on
    // the spot stays.
    void RemoveSpotObject(Atom group, Atom name, int32_t index) override;
    // A magic object made from the request, placed, shown unless the location
    // is hidden, and kept with the location's effects; null when none is made
    // (world/shared_proxy.cpp).
    WorldProxy* SpawnMagic(const MagicRequest& request) override;
    // Destroys every magic object of the location.
    void ReleaseEffects() override;
    // A magic object the location owns from now on (appended to its effects).
    void AddEffect(WorldProxy* magic);

    // ---- the objects of the record's lists, by index (null for a record
    // without a world object); the counts are 0 for a proxy that is not a
    // location or has no record.
    static int32_t CharacterCount(WorldProxy* location);
    static WorldProxy* CharacterAt(WorldProxy* location, int32_t index);
    static int32_t PropCount(WorldProxy* location);
    static WorldProxy* PropAt(WorldProxy* location, int32_t index);
    static int32_t ItemCount(WorldProxy* location);
    static WorldProxy* ItemAt(WorldProxy* location, int32_t index);
    static int32_t ExitCount(WorldProxy* location);
    static WorldProxy* ExitAt(WorldProxy* location, int32_t index);
    static int32_t EventCount(WorldProxy* location);
    static WorldProxy* EventAt(WorldProxy* location, int32_t index);
    static int32_t EffectCount(WorldProxy* location);
    static WorldProxy* EffectAt(WorldProxy* location, int32_t index);

    // ---- state (read by the editor, the session and tests)
    ScriptHost& Host() { return host_; }
    TLTOModel& Model() { return model_; }
    UiDocument* Environment() const { return environment_; }
    const SpotTable& Spots() const { return spots_; }
    SpotTable& Spots() { return spots_; }
    int32_t SelectedSpot() const { return selectedSpot_; }
    const SharedString& WorldFile() const { return worldFile_; }
    const SharedString& PathGridFile() const { return pathGridFile_; }
    int32_t DecorCount() const { return decorHosts_.Count(); }
    ScriptHost* DecorHostAt(int32_t index) const;

    // The environment as read (the names of the "world" block's keys).
    struct EnvironmentValues {
        Vec3 origin;
        Vec3 fogColor{255.0f, 255.0f, 255.0f};
        int32_t fog = 0;
        int32_t fpCamera = 0;
        float fogNearestZ = 500.0f;
        float fogNearZ = 500.0f;
        float fogFarZ = 5000.0f;
        float farZ = 30000.0f;
        float farCamera = 500.0f;
        float horizonLow = 500.0f;
        float illumination = 1.0f;
        float ambient = 1.0f;
        int32_t interior = 0;
    };
    const EnvironmentValues& Environs() const { return env_; }

private:
    explicit LocationProxy(DbObject* record);

    // ReloadDefinition into an environment document that is reset already
    // (a new one).
    void ReadDefinition();
    void ReadSpot(TextDocument& document);
    void ReadWorldBlock(TextDocument& document);
    void BuildDecor();
    void ReleaseDecor();
    void BuildMapNodes();
    // Removes the scene nodes BuildMapNodes made (found by name).
    void RemoveMapNodes();
    // Empties the present and moved sets; their footprints leave the location.
    void ReleasePresence();
    void TakeOutOfSets(PathFootprint* footprint);
    void TakeOutOfMoved(PathFootprint* footprint);
    // The record's list of that field name; null without a record.
    RecordArray* RecordList(const char* field) const;
    static int32_t ListCount(WorldProxy* location, const char* field);
    static WorldProxy* ListAt(WorldProxy* location, const char* field, int32_t index);

    ScriptHost& Script() override { return host_; }

    SharedArray<WorldProxy*, 32> effects_;
    TLTOModel model_;
    ScriptHost host_;
    SpotTable spots_;
    int32_t selectedSpot_ = 0;
    SharedString worldFile_;
    // Why the definition names no world file, so that entering the location loads
    // "LINGO" in its place ("" when it names one); told on the console at the next
    // entry only.
    std::string worldFileProblem_;
    EnvironmentValues env_;
    UiDocument* environment_ = nullptr;
    SharedArray<ScriptHost*, 8> decorHosts_;
    SharedArray<ScriptModelPart*, 8> decorModels_;
    SharedString pathGridFile_;
    // A footprint that leaves a set leaves a null in its place (each knows
    // where it stands, PathFootprint::presentAt and movedAt), so that the
    // others keep their order and places without a search or a shift; a set
    // with more nulls than footprints is closed up. The counts are of the
    // footprints.
    // lists_bench LocationLeave/10000: 54 ns a footprint against 1,106 ns searched.
    FootprintList present_;
    FootprintList moved_;
    int32_t presentCount_ = 0;
    int32_t movedCount_ = 0;
    // Takes the footprint out of the set where it stands at *at; a set left
    // mostly empty is closed up.
    static void LeaveSet(FootprintList& set, int32_t& count, PathFootprint* footprint,
                         int32_t PathFootprint::*at, bool closeUp);
    // Drops the set's entries before `from` and its nulls, keeping the
    // footprints' order and places (*at); how many are kept.
    static int32_t CloseUp(FootprintList& set, int32_t PathFootprint::*at, int32_t from);
    // Empties both sets; their footprints stand in neither.
    void ClearSets();
    // The location's serial number (from 1), by which footprints name the
    // location that holds them.
    uint64_t serial_ = 0;
    // Set while UpdateContacts walks moved_: leaving footprints are then nulled
    // in place so that the walk's indices stay right.
    bool walkingMoved_ = false;
    // The present footprints by place, made at the first contact walk that
    // needs it (null before): footprints that enter, leave or move are listed
    // again at once, in the walk and between walks, so that one grid serves
    // every walk and a walk lists again only what moved.
    class ContactGrid;
    ContactGrid* grid_ = nullptr;
    void DropContactGrid();
    int64_t contactGridBuilds_ = 0;
    // UpdateContacts' working lists, kept for their storage.
    std::vector<PathFootprint*> walkNearby_;
    std::vector<PathFootprint*> walkCandidates_;
    // The footprints moved into the moved set and those that entered while the
    // walk runs, in order.
    std::vector<PathFootprint*> walkMoved_;
    std::vector<PathFootprint*> walkAdded_;
    // The names of the "__map_" nodes built at the last show.
    SharedStringArray mapNodes_;
};

// The world object of one of the footprint's contacts as its contact lists
// give it (PathFootprint::ListContactModels): null when the footprint does not
// react to the contact or the contact has no owner. Inline: the perception
// walks a character's contacts with it every tick.
inline WorldProxy* ContactModelOf(const PathFootprint& footprint, const PathFootprint* contact) {
    if (!contact || (contact->kind & footprint.mask) == 0 || !contact->owner) return nullptr;
    if (contact->ownerModel) return contact->ownerModel;
    return static_cast<WorldProxy*>(contact->owner->GetProxy());
}

// The location world object a script host stands in: the location of its world
// object's visual part, else the active location (ScriptHostServices::findHostLocation).
RecordProxy* HostLocationProxy(ScriptHost& host);

// Fills the hooks through which the script host finds its location, the
// objects named by paths and the host of a world object, and the record
// hooks through which location records create their world objects. Called
// once at start-up (the game shell does it before the game starts). The model
// parts' definition hooks are filled too (InstallModelDefinitionServices).
void InstallWorldServices();
// The script host's reach into the locations' spots ("VISUAL" "Spot"); done
// by InstallWorldServices.
void InstallSpotServices();
