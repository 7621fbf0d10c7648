#pragma once
// ScriptHost: the script state that every scriptable world object carries: its
// variables, its value lists, the handler tables built from the Script nodes
// of its model variant, its delayed events and its motion channels. It is the
// receiver of every event fired at the object.
//
// Events: FireEvent either runs the first matching handler of the tables at
// once, command by command, or queues a PendingEvent that the host's logic
// pass (Update phase 0, ten per second of game time) fires when its delay has
// run out. While the game shell's ScriptingOff switch is set, FireEvent does
// nothing at all. The value that travels with an event is the variable "$".

#include <cstddef>
#include <cstdint>

#include "database/typed_value.h"
#include "foundation/atom.h"
#include "foundation/seam.h"
#include "foundation/shared_array.h"
#include "foundation/shared_string.h"
#include "foundation/vec3.h"
#include "script/motion_channel.h"
#include "script/pending_event.h"
#include "script/script_footprint.h"
#include "script/script_table.h"
#include "script/script_value.h"
#include "script/script_variables.h"

class Archive;
class DbObject;
struct ModelDefinition;
class RecordProxy;
class ScriptModelPart;
class TLTOModel;
class WNode;

using ScriptListArray = SharedArray<ScriptValueList, 8>;

class ScriptHost {
public:
    // Nested event firings deeper than this are refused with a log line, so a
    // script whose handlers fire each other cannot exhaust the stack.
    static constexpr int32_t kMaxEventDepth = 64;
    // Commands one dispatch of an event may execute, nested handlers included
    // (jumps can loop, handlers can fire each other more than once); the rest is
    // stopped with a log line.
    static constexpr int32_t kMaxCommandsPerRun = 100000;

    // `model` is the owner's model part (the host stores itself in it); `kind`,
    // `name` and `definitionPath` select the owner's model definition;
    // `ownerName` is the printed handle of the owner's record (it names the
    // engine object and the trace file).
    ScriptHost(ScriptModelPart* model, Atom kind, Atom name, const char* definitionPath,
               const SharedString& ownerName);
    ~ScriptHost();
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    // ---- variables
    TypedValue FindVariable(Atom name) { return variables_.Find(name); }
    void SetVarInteger(Atom name, int32_t value);
    void SetVarFloat(Atom name, float value);
    void SetVarAtom(Atom name, Atom value);
    // An ATOM variable (always so for a new one) receives the record's printed
    // name; a variable of another kind the record through conversion.
    void SetVarReference(Atom name, DbObject* record);
    // Binds a member view under the name (nothing for kind 0); `saved` puts the
    // name on the saved names.
    void BindVariable(Atom name, const TypedValue& view, bool saved) {
        variables_.Bind(name, view, saved);
    }
    // BindVariable(name, view, false) for each row of a table in order.
    template <size_t N>
    void BindVariables(const ScriptVariableRow (&rows)[N]) {
        variables_.BindAll(rows, static_cast<int32_t>(N));
    }
    // Room for that many more own variables and bound views: a world object
    // that binds its properties one after another says first how many come.
    void ReserveVariables(int32_t own, int32_t bound) { variables_.Reserve(own, bound); }
    // The variable read as an atom; -1 when absent.
    Atom GetVarAtom(Atom name);
    ScriptVariables& Variables() { return variables_; }

    // ---- lists
    ScriptValueList& DefaultList() { return defaultList_; }
    // The list of that name; the default list for a negative name; null when no
    // named list has it.
    ScriptValueList* FindList(Atom name);
    ScriptValueList* FindOrCreateList(Atom name);
    // Views of the list's entries in order; empty when there is no such list.
    // The views point into the list: callers read them at once.
    TypedValueArray GetListValues(Atom name);
    const ScriptListArray& Lists() const { return lists_; }
    const AtomArray& ListNames() const { return listNames_; }
    // A new list from the arguments from `start` on: "LIST" (this host) or
    // "LIST$" (the host of the "$" object) first gives a private copy of the
    // list named by the next argument (the default list when there is none;
    // empty for a name reading as -1, a missing host or list); otherwise one
    // value per argument, a record as the ATOM of its printed name.
    ScriptValueList BuildValueList(const TypedValueArray& arguments, int32_t start);
    // One sub-command of the LIST family on the default list: "Set",
    // "Prepend", "Append", "Load", "Save", "Vector", "Delete", "Index"; any
    // other sub-word does nothing.
    void RunListCommand(Atom subWord, const TypedValueArray& arguments);

    // ---- assignments
    // VAR: the arguments are evaluated as an expression; a result with a kind
    // is assigned (with conversion) to the variable `name`, which is created
    // with the result's kind when absent. No value resets an existing variable
    // to its kind's default and creates nothing.
    void RunVarCommand(Atom name, const TypedValueArray& arguments);
    // VAR$: the expression is evaluated here and its value sent as "VAR name
    // value" to the object named by "$"; nothing when there is none.
    void RunVarDollarCommand(Atom name, const TypedValueArray& arguments);

    // ---- objects by name
    // The world object named by the atom's text as an object path (relative to
    // this host's object when it starts with "@"); null for -1 or none.
    RecordProxy* ResolveObject(Atom path);
    // ResolveObject of the variable "$" read as an atom.
    RecordProxy* ResolveDollarObject();
    // The script host of the "$" object; null when there is none.
    ScriptHost* DollarHost();

    // ---- showing and scripting
    // On (when off): the handler tables are built from the model variant's
    // Script nodes, scripting is on and the event ("VISUAL", "Create") fires.
    // Off (when on): scripting off, tables dropped, pending events dropped
    // unfired.
    void Activate(bool on);
    // On: only when the model part has no engine object: deactivate, create the
    // engine object named ownerName, activate. Off: the engine object is
    // released, scripting deactivated, scale and orientation channels idle.
    void Show(bool on);
    // True when the model part has no engine object.
    bool IsHidden() const;
    bool IsActive() const { return active_ != 0; }

    // ---- handler tables
    // Replaces the tables by one per node id that resolves, in list order.
    void BuildTables(const AtomArray& nodeIds);
    // Empties the host's table list (the tables stay cached).
    void ReleaseTables();
    // The first handler for (event, param) from table max(tableIndex, 0) on;
    // the found table's index is written back. Null when none matches.
    const ScriptHandler* FindHandler(Atom event, Atom param, int32_t& tableIndex) const;
    // The node id of a table; -1 for a negative index, "OUT_OF_LIST" past the end.
    Atom TableName(int32_t tableIndex) const;
    const ScriptTableList& Tables() const { return tables_; }

    // ---- events
    // Always true. See the class comment.
    bool FireEvent(Atom event, Atom param, float delay, int32_t tableIndex);
    // True when a pending event has this event (any for a negative one) and
    // this param (any for a negative one).
    bool IsEventPending(Atom event, Atom param) const;
    // Counts every pending event down by dt and fires those whose delay ran
    // out, each with its captured "$".
    void TickPending(float dt);
    // Removes the matching pending events (negative event or param: any),
    // firing each first when `fire` is set.
    void FlushPending(Atom event, Atom param, bool fire);
    void RunPending(Atom event, Atom param) { FlushPending(event, param, true); }
    // "SCRIPT run" (fire set) and "SCRIPT terminate" (fire clear): flushes the
    // pending events of the selection that the arguments (read as atoms) give:
    // none = every event; E = event E, any param; E "BRANCH" P = (E, P);
    // "BRANCH" P = ("BRANCH", P). "BRANCH" without P, or E followed by any
    // other word, selects nothing.
    void FlushPendingSelection(const TypedValueArray& arguments, bool fire);
    // The selection of FlushPendingSelection as (event, param), -1 for any;
    // false when the arguments select nothing.
    static bool ReadEventSelection(const TypedValueArray& arguments, Atom& event, Atom& param);
    const PendingEventList& Pending() const { return pending_; }

    // The command interpreter of the host for the words its world object does
    // not take itself; true when the command was taken. The arguments are the
    // host's own copy.
    bool RunCommand(Atom word, Atom subWord, TypedValueArray arguments, int32_t tableIndex);

    // ---- control flow (the SCRIPT family)
    // The index of the next command after the jump at `current`: "BEGIN" 0,
    // "END" -1, a number n current + n (0 ends); an "IF" value that is false
    // or an "IFN" value that is true gives current + 1. A jump with no target
    // or to any other atom would repeat itself without end: it ends the
    // handler (-1) with a line in the script log.
    int32_t Jump(const TypedValueArray& arguments, int32_t current);
    // "var", "unvar", "run", "terminate", "vars"; other sub-words do nothing.
    void RunScriptCommand(Atom subWord, const TypedValueArray& arguments);
    // Handler runs of this host in progress (nested runs count each). The
    // world object must not be deleted while it is above 0.
    int32_t RunningHandlers() const { return runningHandlers_; }

    // A command with its arguments expanded for one run: variable references
    // ("VAR name"), values of the "$" object ("VAR$ name") and joined texts
    // ("<" ... ">") are resolved now.
    ScriptCommand ExpandCommand(const ScriptCommand& command);
    // Views of a command's argument values (they point into the command).
    static TypedValueArray ArgumentViews(ScriptCommand& command);

    // Phase 0 (the logic pass, once per game tick): pending events count down
    // by 0.1 s, and a world collision that the model part reported fires the
    // event ("ON", the atom of "cbCollisionWorld") when that variable is set.
    // Phase 1 (the engine pass, once per frame, by FrameTime capped at
    // 0.1 s): the automatic effects start on the first pass after the object
    // was shown, the running motion channels advance and move, turn and scale
    // the model part, the model part runs its own update and the world object
    // takes the model's placement. Nothing at all while hidden.
    void Update(int32_t phase);

    // ---- motion channels ("PLAY")
    // "PLAY" channel arguments: starts the channel "Scale", "OrientationX/Y/Z"
    // or "PositionX/Y/Z" (see MotionChannel::Start); "Invoke" with an "END"
    // among the arguments makes every channel idle. Any sub-word sets the
    // model part's moved flag.
    void RunPlayCommand(Atom subWord, const TypedValueArray& arguments);
    // value := current, then MotionChannel::Start; true when applied at once.
    static bool PlayChannel(MotionChannel& channel, const TypedValueArray& arguments,
                            float current);
    const MotionChannel& ScaleChannel() const { return scaleChannel_; }
    // 0..2: the X, Y, Z channel of the orientation or the position.
    const MotionChannel& OrientationChannel(int32_t axis) const;
    const MotionChannel& PositionChannel(int32_t axis) const;
    // Read and clear the model part's moved flag and its placed-or-turned flag.
    bool TakeMovedFlag();
    bool TakeSecondChangeFlag();

    // ---- placement and shape values
    // The world object's stored orientation, then its position, go to the
    // model part (nothing without a world object).
    void ApplyModelPlacement();
    // baseScale := scale; the model's uniform scale := scale x the scale
    // channel's value.
    void SetBaseScale(float scale);
    float BaseScale() const { return baseScale_; }
    // anchor := name; the model part selects that anchor entry.
    void SetAnchor(Atom name);
    Atom Anchor() const { return anchor_; }
    // Clears the node binding and keeps the kind; true for "access".
    bool SetAccess(Atom kind);
    // Keeps the binding (kind, node, extra) and binds the engine node of the
    // socket `node` of the model; true when the kind is "socket", the object
    // is shown and the model has that socket. The node is let go when the
    // object hides, with the engine side it belongs to.
    bool AttachToSocket(Atom kind, Atom node, int32_t extra);
    // AttachToSocket (kind, node, 0): {node, 0} when it binds, else {-1, 0}.
    struct SocketBinding {
        Atom node;
        int32_t extra = 0;
    };
    SocketBinding GetSocketBinding(Atom kind, Atom node);
    // The bound node's world position; without one the model's access point.
    Vec3 GetPosition();
    // The Euler angles in degrees of the bound node's world rotation; (0, 0, 0)
    // without one.
    Vec3 GetSocketRotation();
    // The model's socket address text for (kind, name, number).
    SharedString GetSocketTransform(Atom kind, Atom name, int32_t number);
    WNode* BoundNode() const { return boundNode_; }
    // "mass" (randomised up to +10 %), "inner", "outer", "range", "sense",
    // "below", "above" of the model definition with the model's scale,
    // "scaleV" and "scaleH"; 0.0 for any other name.
    float GetShapeValue(Atom name);
    // The icon for "icon"; -1 for any other name.
    Atom GetIcon(Atom name) const;
    // "speedMove", "speedTurn", "size", "scale", "dim", "FOCUS"; (0, 0, 0) for
    // any other name.
    Vec3 GetVectorValue(Atom name);

    // ---- footprints: the object's presence in its location
    // Entering (true): the footprint takes the world object's shape for its
    // shape-value name and joins the present and moved footprints of the host's
    // location. Leaving (false): its contacts end ("OFF" to each side that
    // reacts to the other) and it leaves the location that holds it. A
    // footprint that blocks path cells marks (enter) or clears (leave) the cells
    // under it. Nothing without a world object or for flags 0; entering needs
    // the host's location, leaving the one that holds the footprint.
    void UpdatePathOccupancy(bool enter, PathFootprint& footprint);
    // The footprint follows its world object: cells under the old shape are
    // cleared, the new shape taken and its cells marked (when it blocks cells),
    // and it joins the moved footprints of the location that holds it. World
    // objects call it when TakeMovedFlag reports a move.
    void MovePathOccupancy(PathFootprint& footprint);
    // A contact of `own` with `other` began or ended (`state` "ON" or "OFF"):
    // the world object hears of it (OnContact) when both footprints belong to
    // world objects; then, when "cbCollision" holds a name, "$" becomes the
    // object path of the other world object (-1 without one) and the event
    // (state, that name) fires from the first table.
    void OnCollision(Atom state, PathFootprint& own, PathFootprint& other);

    // The shape figures of a model definition that the shape values read.
    struct DefinitionShape {
        float mass = 1.0f;
        float inner = 0.0f;
        float outer = 0.0f;
        float range = 0.0f;
        float sense = 0.0f;
        float below = 0.0f;
        float above = 0.0f;
    };

    // ---- save slots
    // The default list, the named lists and the saved variables.
    bool Save(Archive& archive);
    bool Load(Archive& archive);

    // ---- identity
    ScriptModelPart* Model() const { return model_; }
    // The model part with placement; null for none.
    TLTOModel* PlacedModel() const;
    // The world object that owns the host and its record; null without one.
    RecordProxy* GetProxy() const;
    DbObject* GetRecord() const;
    const SharedString& OwnerName() const { return ownerName_; }
    Atom Variant() const { return variant_; }
    Atom Kind() const { return kind_; }
    Atom DefinitionName() const { return definitionName_; }
    const SharedString& DefinitionPath() const { return definitionPath_; }
    RecordProxy* Location() const { return location_; }

    // Members that world objects bind as script properties.
    Atom& AnchorRef() { return anchor_; }
    Atom& VariantRef() { return variant_; }
    Atom& IconRef() { return icon_; }
    float& BaseScaleRef() { return baseScale_; }

    // Creates or sets the variables declared by the "vars" blocks of the
    // definition document (class = kind, name = the definition name), only
    // those named in `names` unless it is empty; a block named "SAVE" puts its
    // variables on the saved names. The host's icon becomes the document's.
    void CreateVarsFromRecord(const AtomArray& names);

private:
    bool FireNow(Atom event, Atom param, int32_t tableIndex);
    void RunHandler(const ScriptTableRef& table, const ScriptHandler& handler, int32_t tableIndex);
    void TraceEvent(Atom event, Atom param, float delay, int32_t tableIndex);
    void FirePendingRecord(const PendingEvent& record);
    // The world object takes the model's position and orientation.
    void StoreModelPlacement(TLTOModel& model);
    // The engine pass: channels, the model's own update, the stored placement.
    void AdvanceChannels(float dt);
    // The value of a variable for VAR / VAR$ expansion: the host's variable,
    // else the bound record's property; a missing value otherwise.
    ScriptValue LookupForExpansion(Atom name);

    ScriptModelPart* model_ = nullptr;
    SharedString ownerName_;
    Atom kind_;
    Atom definitionName_;
    SharedString definitionPath_;
    Atom variant_;
    RecordProxy* location_ = nullptr;
    uint8_t autorunPending_ = 0;
    uint8_t active_ = 0;
    Atom bindingKind_;
    Atom bindingNode_;
    int32_t bindingExtra_ = 0;
    WNode* boundNode_ = nullptr;
    Atom icon_;
    ScriptVariables variables_;
    ScriptValueList defaultList_;
    ScriptListArray lists_;
    AtomArray listNames_;
    ScriptTableList tables_;
    PendingEventList pending_;
    Atom anchor_;
    MotionChannel scaleChannel_;
    float baseScale_ = 1.0f;
    MotionChannel orientationX_;
    MotionChannel orientationY_;
    MotionChannel orientationZ_;
    MotionChannel positionX_;
    MotionChannel positionY_;
    MotionChannel positionZ_;
    int32_t runningHandlers_ = 0;
};

// What the script host asks of the world objects and of the player interface,
// which fill these at start-up; while an entry is empty its step gives the
// quiet result written beside it.
struct ScriptHostServices {
    // Where an activated host stands: the location world object of the
    // host's owner, else the active location; null while empty.
    SeamEntry<RecordProxy*(ScriptHost& host)> findHostLocation{
        "ScriptHostServices::findHostLocation"};
    // The world object named by an object path text (a path starting with "@"
    // is relative to the host's own object); while empty the "$" object is
    // never found.
    SeamEntry<RecordProxy*(ScriptHost& host, Atom path)> resolveObjectPath{
        "ScriptHostServices::resolveObjectPath"};
    // The script host of a world object (its "tModel" component); null while
    // empty.
    SeamEntry<ScriptHost*(RecordProxy* proxy)> hostOfProxy{"ScriptHostServices::hostOfProxy"};
    // The stored placement (position, orientation in degrees) of the host's
    // world object: read (false when there is none) and written; while either
    // is empty the stored placement is left alone.
    SeamEntry<bool(ScriptHost& host, Vec3& position, Vec3& orientation)> getOwnerPlacement{
        "ScriptHostServices::getOwnerPlacement"};
    SeamEntry<void(ScriptHost& host, const Vec3& position, const Vec3& orientation)>
        setOwnerPlacement{"ScriptHostServices::setOwnerPlacement"};
    // The shape figures of the model definition (the world layer's model
    // definitions); false, the defaults kept, while empty.
    SeamEntry<bool(const ModelDefinition* definition, ScriptHost::DefinitionShape& shape)>
        readDefinitionShape{"ScriptHostServices::readDefinitionShape"};
    // The player's focus position for the host's world object (the player
    // interface); (0, 0, 0) while empty.
    SeamEntry<Vec3(ScriptHost& host)> playerFocusPosition{
        "ScriptHostServices::playerFocusPosition"};
    // A spot of the location world object: with `free`, a free spot of the
    // group whose name passes the filter `name` is chosen, and its name and
    // index come back in `name` and `index`; else the spot (group, name,
    // index) is selected. False when the location has no such spot; while
    // empty "VISUAL" "Spot" does nothing.
    SeamEntry<bool(RecordProxy& location, Atom group, bool free, Atom& name, int32_t& index)>
        findLocationSpot{"ScriptHostServices::findLocationSpot"};
    // The world object's spot fields become (group, name, index).
    SeamEntry<void(RecordProxy& owner, Atom group, Atom name, int32_t index)> setOwnerSpot{
        "ScriptHostServices::setOwnerSpot"};
};
ScriptHostServices& GetScriptHostServices();

// What the footprint calls need of the world objects and their locations; the
// world layer fills them at start-up. While an entry is empty its step is
// skipped.
struct FootprintServices {
    // The shape the host's world object presents for the shape-value name.
    SeamEntry<FootprintShape(ScriptHost& host, Atom shapeName)> shapeOf{
        "FootprintServices::shapeOf"};
    // The footprint joins the location's present and moved footprints.
    SeamEntry<void(RecordProxy* location, PathFootprint& footprint)> enter{
        "FootprintServices::enter"};
    // The footprint leaves the location that holds it: its contacts end.
    SeamEntry<void(PathFootprint& footprint)> leave{"FootprintServices::leave"};
    // The footprint joins the moved footprints of the location that holds it.
    SeamEntry<void(PathFootprint& footprint)> moved{"FootprintServices::moved"};
    // Marks (or clears) the path-grid cells under the footprint's shape.
    SeamEntry<void(PathFootprint& footprint, bool mark)> markCells{"FootprintServices::markCells"};
    // The world object `self` hears of a contact with `other` (OnContact with
    // the state and the own footprint's kind).
    SeamEntry<void(RecordProxy* self, Atom state, int32_t kind, RecordProxy* other)> contact{
        "FootprintServices::contact"};
    // The object path text of a world object.
    SeamEntry<SharedString(RecordProxy* proxy)> pathOf{"FootprintServices::pathOf"};
};
FootprintServices& GetFootprintServices();
