#pragma once
// The small world objects of four record kinds: events (with an "Object"
// definition), exits, items lying in the world and props. Each is a placed
// object bound to its record (world::RecordProxy<K>) with a model part and a
// script host whose definition is the "Object" document named after the
// record's id, under the folder word "Props". They differ in what they ask of
// the record, in their footprint on the location's path grid, in the collider
// switch "fCollider" (events and props) and in how they update and show:
//
//   kind    footprint (mask, kind, flags) from the definition     fCollider
//   event   RadOuter > 1.0: (1, 4, 2), else none                 yes
//   exit    always (0, 2, 4)                                      no
//   item    no footprint                                          no
//   prop    RadInner > 1.0: (0, 2, 1), else RadOuter > 1.0:       yes
//           (0, 2, 4), else none
//
// "none" is the default footprint (-1, -1, 0), which a location never
// registers; flags bit 0 marks path-grid cells, bit 1 reports contacts to the
// host, bit 2 makes the object present. The radii count only when strictly
// greater than 1.0, and only with a definition.

#include <cstdint>

#include "database/db_item.h"
#include "database/db_logic.h"
#include "database/db_world.h"
#include "foundation/atom.h"
#include "script/script_host.h"
#include "world/model_part.h"
#include "world/path_footprint.h"
#include "world/record_proxy.h"
#include "world/scripted_proxy.h"

struct ModelDefinition;

// The values an object's footprint starts with; the location's path grid
// registers a footprint whose flags are not 0.
struct FootprintValues {
    bool active = true;
    int32_t mask = -1;
    int32_t kind = -1;
    int32_t flags = 0;
    // The shape value that gives the footprint's radius.
    Atom radiusName;

    friend bool operator==(const FootprintValues& a, const FootprintValues& b) {
        return a.active == b.active && a.mask == b.mask && a.kind == b.kind && a.flags == b.flags &&
               a.radiusName == b.radiusName;
    }
};

// The footprints of the table above, each with the radius name "outer"; a
// null definition is one without "Object" document.
FootprintValues EventFootprint(const ModelDefinition* definition);
FootprintValues ExitFootprint();
FootprintValues PropFootprint(const ModelDefinition* definition);

// True when the record's family is "prop".
bool IsProp(DbObject* record);

namespace world {

// What the four kinds share: the model part (the engine's, which makes the
// object's scene node, model instance and collider while it is shown), the
// script host (every variable, event and command goes to it) and the
// placement and host parts of a save slot.
template <class K>
class ObjectProxy : public ScriptedModelProxy<RecordProxy<K>> {
public:
    // The footprint leaves its location first: its partners hear the
    // contacts end (the dying object's scripts hear nothing) and its cells
    // are cleared.
    ~ObjectProxy() override;

    // "tModel" the host, "TLTOModel" the model part, else the placed answer.
    void* QueryComponent(Atom name) override;
    // The placement, then (when that succeeded) the host's part.
    bool Save(Archive& archive) override;
    bool Load(Archive& archive) override;
    // The host takes the command; otherwise the default (false).
    bool RunCommand(Atom word, Atom subWord, TypedValueArray arguments,
                    int32_t tableIndex) override;
    // The model part takes the stored orientation, then the stored position.
    void ApplyPlacement() override;

    ScriptHost& Host() { return host_; }
    ModelPart& Model() { return model_; }
    // The footprint's values now; the footprint itself, which the location
    // holds while the object is shown (flags not 0).
    FootprintValues Footprint() const;
    PathFootprint& Presence() { return footprint_; }

protected:
    explicit ObjectProxy(DbObject* record);
    ScriptHost& Script() override { return host_; }
    // The steps after the members are made: the model part's owner, the
    // common properties and (with `collider`) "fCollider", the definition's
    // variables, then the footprint values.
    void Finish(bool collider, const FootprintValues& footprint);

    // Phase 0 fires the "VISUAL" named by "cbUpdateServer", phase 1 the one
    // named by "cbUpdateEngine", while shown; then the host's update.
    // Answers whether the object was shown before the host's update.
    bool UpdateVisualAndHost(int32_t phase);
    // The collider switch and the placement decide the footprint after an
    // update of phase 0: a moved object or a changed switch sets the
    // footprint's active state from "fCollider" and moves it in the location.
    void UpdateFootprint(int32_t phase, bool followCollider);
    // Hiding takes the footprint out of the location and fires "VISUAL"
    // "Hide"; the host shows or hides and the placement is applied; showing
    // registers the footprint and fires "VISUAL" "Show" after. Nothing when the
    // object is in that state already. `withFootprint` is false for items.
    void Show(bool shown, bool withFootprint);

    ModelPart model_;
    ScriptHost host_;
    PathFootprint footprint_;
    int32_t collider_ = 1;
};

}  // namespace world

// An event with an "Object" definition.
class EventProxy : public world::ObjectProxy<DbEvent> {
public:
    // Null when no "Object" document of the record's id exists.
    static EventProxy* Create(DbObject* record);
    void Update(int32_t phase) override;
    void SetShown(bool shown) override { Show(shown, true); }

private:
    explicit EventProxy(DbObject* record) : ObjectProxy(record) {}
};

class ExitProxy : public world::ObjectProxy<DbExit> {
public:
    static ExitProxy* Create(DbObject* record);
    void Update(int32_t phase) override;
    void SetShown(bool shown) override { Show(shown, true); }

private:
    explicit ExitProxy(DbObject* record) : ObjectProxy(record) {}
};

class ItemProxy : public world::ObjectProxy<DbItem> {
public:
    static ItemProxy* Create(DbObject* record);
    void Update(int32_t phase) override;
    void SetShown(bool shown) override { Show(shown, false); }
    // A slot saved while items had a bare world object holds an empty part
    // for each: nothing to read, the item keeps its state.
    bool Load(Archive& archive) override;

private:
    explicit ItemProxy(DbObject* record) : ObjectProxy(record) {}
};

// A prop wears a variant drawn among those without "Filter" (else the first).
class PropProxy : public world::ObjectProxy<DbProp> {
public:
    static PropProxy* Create(DbObject* record);
    void Update(int32_t phase) override;
    void SetShown(bool shown) override { Show(shown, true); }

private:
    explicit PropProxy(DbObject* record) : ObjectProxy(record) {}
};
