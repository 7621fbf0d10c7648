#pragma once
// Magic objects: a spell cast into a place is present in the world as a world
// object without a record, made from a copy of the spell request.
//
//   MagicRequest     the spell request: its effect, who casts it where and at
//                    what, and what touching each kind of character does
//   MagicProxyBase   the placed level of spells: the request copy and the
//                    timing values
//   MagicProxy       the concrete kind "magic": its model part and script host
//
// The effect is a game-rules type (MagicEffect) that the world objects hold by
// pointer and copy, destroy and time only through the world hooks
// (world/world_hooks.h); a null effect is the empty effect.
//
// Each magic object's script host is named "MAGIC_%i" from a module-wide
// counter; the game session resets the counter whenever it hides the current
// location.

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/shared_string.h"
#include "foundation/vec3.h"
#include "script/script_host.h"
#include "script/script_model_part.h"
#include "world/placed_proxy.h"

class DbObject;
class MagicEffect;

struct MagicRequest {
    MagicRequest() = default;
    // Copies every field; the effect is copied whole (its lists shared).
    MagicRequest(const MagicRequest& other);
    MagicRequest& operator=(const MagicRequest& other);
    // Destroys the effect copy.
    ~MagicRequest();

    // The effect, owned by the request; null for the empty effect.
    MagicEffect* effect = nullptr;
    // The character the spell comes from.
    DbObject* owner = nullptr;
    // The location where a visible spell is spawned.
    DbObject* location = nullptr;
    // The visual of the magic object; -1 when the spell has none.
    Atom visual;
    // The record the spell is aimed at.
    DbObject* focus = nullptr;
    // A spot reference: group, name, index.
    Atom spotGroup;
    Atom spotName;
    int32_t spotIndex = 0;
    Vec3 targetPosition;
    Vec3 targetOrientation;
    Vec3 originPosition;
    Vec3 originOrientation;
    // What touching such a character does ("contact", "once" or another
    // word); -1 each until set.
    Atom hitEnemy;
    Atom hitAlly;
    Atom hitOwner;
    Atom hitFocus;

private:
    // Every field but the effect.
    void CopyFields(const MagicRequest& other);
};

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

    MagicRequest request;
    // The request's effect duration at construction (0 without an effect).
    float duration = 0.0f;
    float powerInner = 1.0f;
    float powerOuter = 1.0f;

private:
    float ownCountdown_ = kSpawnSeconds;
};

// The world object of a spell: no record (GetRecord null, no location of its
// own), KindName "magic", the components "tModel" (its host), "TLTOModel" (its
// model part) and "THBVisual" (itself). Its save slot part is the placement.
class MagicProxy : public MagicProxyBase {
public:
    // A new magic object for the request: its host takes the next name, the
    // class "Magic" and the request's visual as the definition document under
    // the folder word "Magic".
    static MagicProxy* Create(const MagicRequest& request);
    ~MagicProxy() override;

    void* QueryComponent(Atom name) override;
    Atom KindName() override;

    ScriptHost& Host() { return host_; }
    TLTOModel& Model() { return model_; }

    // Sets the name counter back to 0.
    static void ResetNameCounter();
    // The next unique name "MAGIC_<counter>"; the counter grows by one.
    static SharedString NextName();
    static int32_t NameCounter();

private:
    explicit MagicProxy(const MagicRequest& request);

    TLTOModel model_;
    ScriptHost host_;
};
