/*
 * Drives an engine light from a scene object's colour, radius and node, and keeps the state of
 * light groups. For ALight, Initialize fills the stored values on the server, and Start creates
 * the engine object and sends them to it. From then on the setters both store and forward, and
 * node moves pass on the world matrix. ALightGroup only keeps state: Start copies it from the
 * start values, and messages switch it on or off.
 */
#include "scene/light.h"

#include <cstring>

#include "foundation/plugin_mng.h"
#include "shell/distribution_mng.h"
#include "shell/engine_interfaces.h"
#include "shell/engine_transform.h"
#include "shell/field_watch.h"
#include "shell/game_info.h"
#include "shell/wmessage.h"
#include "shell/wnode.h"
#include "shell/wnode_mng.h"

namespace {

// Colour properties are given as 0 to 255 per component.
constexpr float kColorScale = 1.0f / 255.0f;

}  // namespace

// ---- WLight ----

void WLight::SetColor(float r, float g, float b, float a) {
    color_ = Vec4(r, g, b, a);
}

// ---- ALight ----

ALight::ALight() {
    RegisterField(kFieldFloat, &radius_, kDefaultRate);
    RegisterField(kFieldVector, &color_, kDefaultRate);
}

ALight::~ALight() {
    if (engineLight_ != 0 && FrameworkServer != nullptr)
        FrameworkServer->RemoveObject(engineLight_);
    engineLight_ = 0;
}

int ALight::Initialize() {
    // Only the server reads the properties; elsewhere the radius and colour have to arrive through
    // the fields registered in the constructor.
    if (!GlobalGameInfo().IsServer()) return 0;
    if (const PropertyValue* radius = FindProperty("radius")) radius_ = radius->GetFloat(1.0f);
    if (const PropertyValue* color = FindProperty("color"))
        color_ = color->GetVector4(Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    // Scales in place: 255, 51, 0 becomes 1, 0.2, 0. Without a "color" property the stored colour
    // is scaled, so a second run would dim it again.
    color_ = Vec4(color_.x * kColorScale, color_.y * kColorScale, color_.z * kColorScale, 1.0f);
    if (TheDistributionMng != nullptr) TheDistributionMng->AddObject(this);
    return 0;
}

void ALight::OnNodeMoved(int /*kind*/) {
    const WNode* node = dynamic_cast<const WNode*>(Node());
    if (engineLight_ == 0 || node == nullptr) return;
    SetEngineObjectTransform(engineLight_, node->WorldMatrix());
}

ALight* ALight::CreateShape() const {
    PluginObject* object = GlobalPluginMng().CreateByPlugin("ALight", "LightPlugin");
    auto* light = dynamic_cast<ALight*>(object);
    if (light == nullptr) {
        // The registry may have made an object of another class, which nobody else receives from
        // here. Deleting null does nothing.
        delete object;
        return nullptr;
    }
    // Only colour and radius carry over; the light kind and the light flag are not copied.
    light->SetColor(color_.x, color_.y, color_.z, color_.w);
    light->SetRadius(radius_);
    return light;
}

void ALight::SetColor(float r, float g, float b, float a) {
    WLight::SetColor(r, g, b, a);
    // The alpha is stored but not sent to the engine.
    if (engineLight_ != 0 && FrameworkServer != nullptr)
        FrameworkServer->SetLightColor(engineLight_, r, g, b);
}

void ALight::SetRadius(float r) {
    WLight::SetRadius(r);
    if (engineLight_ != 0 && FrameworkServer != nullptr)
        FrameworkServer->SetLightRadius(engineLight_, r);
}

void ALight::SetEngineFlag(uint32_t bits, bool on) {
    if (engineLight_ == 0 || EngineCommon == nullptr) return;
    // The last argument selects the bits and the one before it gives their new state: 0x8 on sends
    // 0x8 and 0x8, off sends 0 and 0x8.
    EngineCommon->SetObjectFlags(engineLight_, 0, on ? bits : 0, bits);
}

void ALight::SetLightKind(int32_t kind) {
    // Stored even without an engine light, but CreateLight puts it back to 0, so another kind has
    // to be set after that call.
    lightKind_ = kind;
    switch (kind) {
        case 0:
            SetEngineFlag(kKindFlagA, false);
            SetEngineFlag(kKindFlagB, false);
            break;
        case 1:
            SetEngineFlag(kKindFlagA, false);
            SetEngineFlag(kKindFlagB, true);
            break;
        case 2:
            SetEngineFlag(kKindFlagA, true);
            SetEngineFlag(kKindFlagB, false);
            break;
        default:
            break;
    }
}

void ALight::SetLightFlag(int32_t on) {
    SetEngineFlag(kLightFlag, on != 0);
    lightFlag_ = on;
}

void ALight::CreateLight() {
    // A second call keeps the existing engine object and only sends the settings again.
    if (engineLight_ == 0) {
        EngineCreateRecord record;
        record.objectType = kEngineObjectType;
        record.flags = kEngineObjectFlags;
        record.flags2 = kEngineObjectFlags2;
        engineLight_ = CreateEngineObject(&record);
        record.ReleaseBuffers();
    }
    // The settings follow the creation because the setters reach the engine only once engineLight_
    // is set.
    SetLightKind(0);
    SetLightFlag(1);
    SetRadius(radius_);
    color_.w = 1.0f;
    SetColor(color_.x, color_.y, color_.z, color_.w);
    // OnNodeMoved ignores moves made before the engine light exists; this notice makes up for
    // them.
    if (WNode* node = dynamic_cast<WNode*>(Node())) node->NotifyMoved(WNode::kMovedMatrix);
}

// ---- ALightGroup ----

ALightGroup::ALightGroup() {
    RegisterField(kFieldInt, &groupId_, kDefaultRate);
    RegisterField(kFieldInt, &startOn_, kDefaultRate);
    RegisterField(kFieldInt, &initialColor_[0], kDefaultRate);
}

ALightGroup::~ALightGroup() {
    if (TheNodeMng != nullptr) TheNodeMng->RemoveFromUpdate(this);
}

int ALightGroup::Initialize() {
    if (TheDistributionMng != nullptr) TheDistributionMng->AddObject(this);
    return 0;
}

void ALightGroup::Start() {
    if (TheNodeMng != nullptr) TheNodeMng->AddToUpdate(this);
    // The start values are copied once, so SetLightGroup must come before Start to affect shown_
    // and color_.
    shown_ = startOn_;
    color_ = Vec4(initialColor_[0], initialColor_[1], initialColor_[2], initialColor_[3]);
}

void ALightGroup::ReceiveMessage(WMessage* message) {
    if (message == nullptr) return;
    const char* name = message->NameText();
    if (std::strcmp(name, "show") == 0) {
        OnShow();
    } else if (std::strcmp(name, "hide") == 0) {
        OnHide();
    }
}

void ALightGroup::SetLightGroup(int32_t id, int32_t startOn, const float color[4]) {
    groupId_ = id;
    startOn_ = startOn;
    // A null colour keeps the initial colour, while the id and the start-on value are still
    // replaced.
    if (color != nullptr) {
        for (int i = 0; i < 4; ++i)
            initialColor_[i] = color[i];
    }
}
