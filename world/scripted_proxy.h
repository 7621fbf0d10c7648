#pragma once
// What a scriptable world object answers by asking its script host, written once for
// every kind that has one. A world object derives from the level it needs over its own
// base and answers Script() with its host (the host stays a member of the object, made
// after the object's model part, which the host drives):
//
//   ScriptedProxy<Base>        the variables, hidden or not, events fired and pending
//                              (locations, events, exits, items, props, characters,
//                              magic objects)
//   ScriptedModelProxy<Base>   and the model's shape values, icons, vectors and socket
//                              addresses (events, exits, items, props, characters,
//                              magic objects)
//   ScriptedSocketProxy<Base>  and the spots as the model's sockets and access points,
//                              placed by the host (characters, magic objects)

#include <cstdint>

#include "database/typed_value.h"
#include "foundation/atom.h"
#include "foundation/shared_string.h"
#include "foundation/vec3.h"
#include "script/script_host.h"
#include "world/spot_record.h"
#include "world/world_proxy.h"

class DbObject;

namespace world {

template <class Base>
class ScriptedProxy : public Base {
public:
    using Base::Base;

    void SetVarReference(Atom name, DbObject* record) override {
        Script().SetVarReference(name, record);
    }
    void SetVarAtom(Atom name, Atom value) override { Script().SetVarAtom(name, value); }
    void SetVarInteger(Atom name, int32_t value) override { Script().SetVarInteger(name, value); }
    void SetVarFloat(Atom name, float value) override { Script().SetVarFloat(name, value); }
    TypedValue FindVariable(Atom name) override { return Script().FindVariable(name); }
    void BindVariable(Atom name, const TypedValue& view, bool saved) override {
        Script().BindVariable(name, view, saved);
    }
    bool IsHidden() override { return Script().IsHidden(); }
    bool FireEvent(Atom event, Atom param, float delay) override {
        WorldProxy::CommandScope scope;
        return Script().FireEvent(event, param, delay, -1);
    }
    bool IsEventPending(Atom event, Atom param) override {
        return Script().IsEventPending(event, param);
    }

protected:
    // The object's script host.
    virtual ScriptHost& Script() = 0;
};

template <class Base>
class ScriptedModelProxy : public ScriptedProxy<Base> {
public:
    using ScriptedProxy<Base>::ScriptedProxy;

    float GetShapeValue(Atom name) override { return this->Script().GetShapeValue(name); }
    Atom GetIcon(Atom name) override { return this->Script().GetIcon(name); }
    Vec3 GetVectorValue(Atom name) override { return this->Script().GetVectorValue(name); }
    SharedString GetSocketAddress(Atom group, Atom name, int32_t number) override {
        return this->Script().GetSocketTransform(group, name, number);
    }
};

template <class Base>
class ScriptedSocketProxy : public ScriptedModelProxy<Base> {
public:
    using ScriptedModelProxy<Base>::ScriptedModelProxy;

    void ApplyPlacement() override { this->Script().ApplyModelPlacement(); }
    bool FindSpot(Atom group, Atom name, int32_t index) override {
        return this->Script().AttachToSocket(group, name, index);
    }
    bool FindFirstSpot(Atom group) override { return this->Script().SetAccess(group); }
    SpotChoice ChooseFreeSpot(Atom group, Atom filter) override {
        const ScriptHost::SocketBinding binding = this->Script().GetSocketBinding(group, filter);
        SpotChoice choice;
        choice.name = binding.node;
        choice.index = binding.extra;
        return choice;
    }
    Vec3 GetSpotPosition() override { return this->Script().GetPosition(); }
    Vec3 GetSpotOrientation() override { return this->Script().GetSocketRotation(); }
};

}  // namespace world
