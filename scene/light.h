#pragma once
// Lights and light groups.
//
// ALight (over the light base WLight) is a dynamic point light on a scene node: from
// Start on it owns an engine light object that follows the node and takes the
// light's colour and radius. ALightGroup is the component the engine class
// "LightGroup" makes for a group of lights: it keeps the group's on/off state and
// colour and answers the "show" and "hide" messages. Registered as "ALight" with
// "LightPlugin" and "ALightGroup" with "LightGroupPlugin".

#include <cstdint>

#include "foundation/vec4.h"
#include "platform/engine/api/engine_types.h"
#include "shell/wnode_object.h"

class WMessage;

// The light base: a colour (0, 0, 0, 1) and a radius (0) that its setters store.
class WLight : public WNodeObject {
public:
    WLight() = default;
    // The type code of lights.
    int GetTypeCode() const override { return 5; }

    virtual void SetColor(float r, float g, float b, float a);
    virtual Vec4 GetColor() const { return color_; }
    virtual void SetRadius(float r) { radius_ = r; }
    virtual float GetRadius() const { return radius_; }

protected:
    Vec4 color_{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 secondColor_{0.0f, 0.0f, 0.0f, 1.0f};
    float radius_ = 0.0f;
    int32_t lightKind_ = 0;
    int32_t lightFlag_ = 1;
};

class ALight : public WLight {
public:
    // The engine light's creation record: object type and flags, second flag word.
    static constexpr uint16_t kEngineObjectType = 4;
    static constexpr uint32_t kEngineObjectFlags = 0x10200001;
    static constexpr uint32_t kEngineObjectFlags2 = 1;
    // Engine flags (flag set 0) of the light kinds and of the light flag.
    static constexpr uint32_t kKindFlagA = 0x80;
    static constexpr uint32_t kKindFlagB = 0x20;
    static constexpr uint32_t kLightFlag = 0x8;

    // Registers the radius and the colour for replication.
    ALight();
    // Removes the engine light.
    ~ALight() override;

    // In game mode: "radius" (default 1) and "color" (0 to 255 per component, default
    // (1, 1, 1, 1)) when present; the colour's r, g, b are then scaled by 1/255 and
    // a = 1; registers with the distribution manager.
    int Initialize() override;
    // CreateLight.
    void Start() override { CreateLight(); }
    // With an engine light and a node: the engine light takes the node's world matrix.
    void OnNodeMoved(int kind) override;
    void OnShow() override {}
    void OnHide() override {}

    // The placed family's engine object query: a light answers none (0).
    virtual EngineHandle GetEngineObject() const { return 0; }
    // A new light (through the class registry) with this colour and radius; null when
    // none can be made.
    virtual ALight* CreateShape() const;
    // Stores; with an engine light also sets its colour (r, g, b) or radius.
    void SetColor(float r, float g, float b, float a) override;
    void SetRadius(float r) override;
    // Kind 0 clears flags 0x80 and 0x20, 1 clears 0x80 and sets 0x20, 2 sets 0x80 and
    // clears 0x20; other kinds change no flag. The kind is stored.
    virtual void SetLightKind(int32_t kind);
    virtual int32_t GetLightKind() const { return lightKind_; }
    // Sets or clears the engine flag 0x8; the value is stored.
    virtual void SetLightFlag(int32_t on);
    virtual int32_t GetLightFlag() const { return lightFlag_; }
    // Creates the engine light, sets kind 0, flag 1, the radius and the colour (a = 1),
    // and places it at the node.
    virtual void CreateLight();

    EngineHandle LightObject() const { return engineLight_; }

private:
    // Sets (on) or clears the bits in the engine light's flag set 0.
    void SetEngineFlag(uint32_t bits, bool on);

    EngineHandle engineLight_ = 0;
};

// The component of a light group: its colour, group id, start-on value and initial
// colour, and whether it is shown.
class ALightGroup : public WNodeObject {
public:
    // Registers the group id, the start-on value and the initial colour's first word.
    ALightGroup();
    // Leaves the node manager's per-frame list.
    ~ALightGroup() override;

    // Registers with the distribution manager; reads no property.
    int Initialize() override;
    // Joins the node manager's per-frame list; shown = start on; colour = initial.
    void Start() override;
    // The type code of effects, which light groups share.
    int GetTypeCode() const override { return 12; }
    void OnShow() override { shown_ = 1; }
    void OnHide() override { shown_ = 0; }
    // "show" shows the group, "hide" hides it; other messages are ignored.
    void ReceiveMessage(WMessage* message) override;

    // What the engine class "LightGroup" hands over before initialising it.
    void SetLightGroup(int32_t id, int32_t startOn, const float color[4]);

    Vec4 GetColor() const { return color_; }
    int32_t GroupId() const { return groupId_; }
    int32_t StartOn() const { return startOn_; }
    const float* InitialColor() const { return initialColor_; }
    int32_t Shown() const { return shown_; }

private:
    Vec4 color_{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t groupId_ = -1;
    int32_t startOn_ = 1;
    float initialColor_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int32_t shown_ = 1;
};
