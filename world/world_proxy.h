#pragma once
// WorldProxy: the object that stands for a record in the running world (a
// character, location, exit, item, prop or event with a visual) or for a
// spell cast into a place. It is the database's proxy seam (RecordProxy) with
// the further operations every world object answers; each has a harmless
// default, so any caller can address any object without knowing its kind.
// Kinds differ by the operations they override and by the components they
// answer to a lookup by name:
//
//   "THBVisual"   the object as its PlacedProxy (every placed kind)
//   "tModel"      its ScriptHost
//   "TLTOModel"   its model part
//   "TLTOCharacter", "t3dActor", "tPipePlayer"
//                 a character's skeletal model, actor and action queue
//   "TLTXProxy"   a location's environment document (a UiDocument)
//
// The record owns its world object (DbObject::SetProxy) and lets it go with
// Release. A world object never owns its record.
//
// A world object is never deleted under its own running code: while any
// command or event runs (a CommandScope is open), released objects are kept
// aside and deleted by DeleteReleased, which the game session calls at the
// start of every tick.

#include <cstdint>

#include "database/record_services.h"
#include "database/typed_value.h"
#include "foundation/atom.h"
#include "foundation/shared_array.h"
#include "foundation/shared_string.h"
#include "foundation/vec3.h"
#include "world/path_footprint.h"

class Archive;
class DbObject;
class PlacedProxy;
class ScriptHost;
class UiDocument;
struct ObjectHandle;
struct ObjectPath;

class WorldProxy : public RecordProxy {
public:
    WorldProxy() = default;
    ~WorldProxy() override;
    WorldProxy(const WorldProxy&) = delete;
    WorldProxy& operator=(const WorldProxy&) = delete;

    // Deletes the object, or keeps it aside for DeleteReleased while a
    // command runs.
    void Release() override;
    // Open while a world object runs a command or fires an event; scopes nest.
    class CommandScope {
    public:
        CommandScope();
        ~CommandScope();
        CommandScope(const CommandScope&) = delete;
        CommandScope& operator=(const CommandScope&) = delete;
    };
    static int32_t CommandDepth();
    // Deletes the objects released while a command ran (in release order).
    static void DeleteReleased();
    // How many released objects wait for DeleteReleased.
    static int32_t ReleasedCount();

    // Script variables (the kinds with a script host forward to it).
    virtual void SetVarInteger(Atom name, int32_t value);
    virtual void SetVarFloat(Atom name, float value);
    virtual void BindVariable(Atom name, const TypedValue& view, bool saved);
    // The component of that name (see the file comment); null when none.
    virtual void* QueryComponent(Atom name);
    // The object's part of a save slot; true, writing / reading nothing, here.
    virtual bool Save(Archive& archive);
    virtual bool Load(Archive& archive);
    // The kind name ("location", "magic" ...); -1 here.
    virtual Atom KindName();
    // The bound record; null here and for objects without one.
    virtual DbObject* GetRecord();
    virtual bool IsEventPending(Atom event, Atom param);
    // Named shape and vector values of the object; 0.0 and (0, 0, 0) here.
    virtual float GetShapeValue(Atom name);
    virtual Vec3 GetVectorValue(Atom name);
    // The object path text naming the object, or an anchor on it: the printed
    // handle of the record, then, when name is not -1, "@group" (when group is
    // not -1) and "@" + the printed handle {name, number}.
    virtual SharedString GetNodeAddress(Atom group, Atom name, int32_t number);
    // The address of a socket; the node address here.
    virtual SharedString GetSocketAddress(Atom group, Atom name, int32_t number);

    // The world object at the end of the path (world/object_path.h): a
    // relative path walks from the bound record (null without one), any other
    // from the database root.
    WorldProxy* FindProxyByPath(const ObjectPath& path);
    // Walks as far as the path resolves, the same way, and answers the world
    // object reached with the anchor of the parts left over in `group` and
    // `link`. An object without a record answers a relative path with itself,
    // its parts becoming the anchor.
    virtual WorldProxy* FindProxyByPathWithLinks(const ObjectPath& path, Atom& group,
                                                 ObjectHandle& link);

    // A list of at least three atoms: "branch" fires (second, third) at once;
    // any other first atom runs the command (first, second, views of the rest).
    void RunCommandList(const AtomArray& list);
    // RunCommand with a one-element list {ATOM, value}.
    bool RunCommandWithAtom(Atom word, Atom subWord, Atom value);
    // FireEvent ("VISUAL", param, 0).
    void FireVisualEvent(Atom param);
    // When the variable read as an atom is >= 0: FireEvent ("VISUAL", it, 0).
    void FireVisualFromVariable(Atom variable);

    // The yaw, in whole degrees, of the direction from the object's position
    // (its "THBVisual" placement; the origin without one) to the point, both
    // first truncated to whole numbers (0 when they meet). The truncations
    // saturate at the int32 range.
    int32_t YawTo(const Vec3& point);
    // YawTo (point) minus the object's truncated yaw, brought into [-180, 180].
    float TurnAngleTo(const Vec3& point);
    // The shape the object's footprint presents, sized by the shape value of
    // that name: its position, the "size" height above it (plus "above", with
    // "below" beneath it, for "sense") and the radius (world/shared_proxy.cpp).
    FootprintShape GetFootprintShape(Atom radiusName);

    enum Component {
        kVisual,
        kHost,
        kModel,
        kCharacter,
        kActor,
        kQueue,
        kEnvironment,
        kComponentCount
    };
    // The atom of a component name; -1 for a value outside the enum.
    static Atom ComponentName(Component component);
};

// Inline, like the component queries that use it: the brains and the engine
// ask for the visual component of every object they look at, many times a
// tick, and a call for the name and another for each comparison cost more
// than the query itself.
inline Atom WorldProxy::ComponentName(Component component) {
    switch (component) {
        case kVisual:
            return AtomOf<"THBVisual">();
        case kHost:
            return AtomOf<"tModel">();
        case kModel:
            return AtomOf<"TLTOModel">();
        case kCharacter:
            return AtomOf<"TLTOCharacter">();
        case kActor:
            return AtomOf<"t3dActor">();
        case kQueue:
            return AtomOf<"tPipePlayer">();
        case kEnvironment:
            return AtomOf<"TLTXProxy">();
        case kComponentCount:
            break;
    }
    return Atom();
}

// The object's "THBVisual" component; null for a null object.
inline PlacedProxy* FindVisualComponent(WorldProxy* proxy) {
    if (!proxy) return nullptr;
    return static_cast<PlacedProxy*>(
        proxy->QueryComponent(WorldProxy::ComponentName(WorldProxy::kVisual)));
}
// The object's "tModel" component, its script host; null for a null object.
ScriptHost* FindScriptHost(WorldProxy* proxy);
// The world object of a record; null when the record is null or has none.
WorldProxy* ProxyOfRecord(DbObject* record);
// The world object of the record named by the handle (found, or made from its
// definition); null when there is no record or it has no world object.
WorldProxy* FindProxyByHandle(Atom id, int32_t number);
// As FindProxyByHandle, but null unless the record's family is "location".
WorldProxy* FindLocationProxy(const ObjectHandle& handle);
