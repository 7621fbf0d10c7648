#pragma once
// Magic objects: a spell cast into a place is present in the world as a world
// object without a record, made from a copy of the spell request.
//
//   MagicProxyBase   the placed level of spells: the request copy and the
//                    timing values
//   MagicProxy       the concrete kind "magic": its model part and script host
//
// The spell request (MagicRequest, script/magic_request.h) owns its effect, a
// game-rules type (MagicEffect) that the world objects time only through the
// world hooks (world/world_hooks.h); a null effect is the empty effect.
//
// Each magic object's script host is named "MAGIC_%i" from a module-wide
// counter; the game session resets the counter whenever it hides the current
// location.

#include <cstdint>

#include "database/object_handle.h"
#include "foundation/atom.h"
#include "foundation/shared_string.h"
#include "foundation/vec3.h"
#include "script/magic_request.h"
#include "script/script_host.h"
#include "script/script_model_part.h"
#include "world/path_footprint.h"
#include "world/placed_proxy.h"
#include "world/scripted_proxy.h"

class DbObject;
class MagicEffect;

// The placed level of spells: a copy of the request and the timing values.
// The copied effect's duration field becomes the object's spawn countdown in
// seconds (15.0 at construction), while `duration` keeps the request's.
class MagicProxyBase : public PlacedProxy {
public:
    static constexpr float kSpawnSeconds = 15.0f;

    explicit MagicProxyBase(const MagicRequest& request);
    ~MagicProxyBase() override;

    // The spawn countdown: the copied effect's duration field, or a field of
    // the object's own when the request has no effect.
    float& SpawnCountdown();

    // The logic pass (phase 0) on the game ticks that fall on a multiple of
    // the effect's step count: every touching character whose hit switch is
    // "contact" receives a copy of the effect, and the spawn countdown drops
    // by 0.1 s; at 0 or below the object fires ("Craft", "TIMEOUT") and hides.
    void Update(int32_t phase) override;
    // A contact of the object's footprint began ("ON") or ended ("OFF"). At
    // "ON" the hit switch for the other object's record decides: none or
    // "contact" does nothing here; any other switch applies the effect, and
    // "once" then sets "$" to the record, fires ("Craft", "COLLAPSE") and
    // hides the object. Every contact with a record is kept until its "OFF"
    // for the "contact" switch of the update.
    void OnContact(Atom state, int32_t kind, WorldProxy* other) override;
    // A copy of the effect for the record when it is a character.
    void ApplyTo(DbObject* record);
    // True once the object hid itself (timed out or collapsed): it never
    // shows again and its location removes it at the next update.
    bool HasEnded() const { return ended_; }
    // Whether the location removes the magic object now: when it is hidden and
    // either ended or hidden in a shown location. The magic objects of a hidden
    // location are hidden with it and come back when it shows.
    static bool IsFinished(WorldProxy* magic, bool locationHidden);
    // The records the object touches now, in the order the contacts began.
    const SharedArray<ObjectHandle, 8>& ContactRecords() const { return contactRecords_; }

    MagicRequest request;
    // The request's effect duration at construction (0 without an effect).
    float duration = 0.0f;
    float powerInner = 1.0f;
    float powerOuter = 1.0f;

private:
    float ownCountdown_ = kSpawnSeconds;
    bool ended_ = false;
    // Handles, not pointers: a touching record may be destroyed before its
    // contact ends.
    SharedArray<ObjectHandle, 8> contactRecords_;
};

// The world object of a spell: no record (GetRecord null, no location of its
// own), KindName "magic", the components "tModel" (its host), "TLTOModel" (its
// model part) and "THBVisual" (itself). Its save slot part is the placement.
class MagicProxy : public world::ScriptedSocketProxy<MagicProxyBase> {
public:
    // A new magic object for the request: its host takes the next name, the
    // class "Magic" and the request's visual as the definition document under
    // the folder word "Magic".
    static MagicProxy* Create(const MagicRequest& request);
    ~MagicProxy() override;

    void* QueryComponent(Atom name) override;
    Atom KindName() override;

    // The host takes the command; otherwise the placed answer.
    bool RunCommand(Atom word, Atom subWord, TypedValueArray arguments,
                    int32_t tableIndex) override;

    // The update callbacks "cbUpdateServer" / "cbUpdateEngine" while shown,
    // the base's update, then the host's.
    void Update(int32_t phase) override;
    // Nothing when already in that state or, for showing, once the object
    // ended; hiding fires VISUAL "Hide" first, showing fires VISUAL "Show"
    // last.
    void SetShown(bool shown) override;

    // The request's hit switch that applies to the record: the focus's, the
    // owner's, for another character the ally's (when the owner is a
    // character hostile below 0 to it) or the enemy's; -1 for anything else.
    static Atom SelectHitSwitch(const MagicRequest& request, DbObject* record);

    ScriptHost& Host() { return host_; }
    PathFootprint& Footprint() { return footprint_; }
    TLTOModel& Model() { return model_; }

    // Sets the name counter back to 0.
    static void ResetNameCounter();
    // The next unique name "MAGIC_<counter>"; the counter grows by one.
    static SharedString NextName();
    static int32_t NameCounter();

private:
    explicit MagicProxy(const MagicRequest& request);
    ScriptHost& Script() override { return host_; }

    TLTOModel model_;
    ScriptHost host_;
    // Its presence in the location while shown: mask 1, kind 64, reporting
    // contacts to the host, sized by "outer".
    PathFootprint footprint_;
    // "mCraft" of a request without an effect.
    float ownCraft_ = 0.0f;
};
