#include "script/script_model_part.h"

#include "foundation/angles.h"

ScriptModelPart::~ScriptModelPart() = default;

bool ScriptModelPart::HasEngineObject() const {
    return hasEngineObject_;
}

void ScriptModelPart::CreateEngineObject(const SharedString&) {
    hasEngineObject_ = true;
}

void ScriptModelPart::ReleaseEngineObject() {
    hasEngineObject_ = false;
}

void ScriptModelPart::StartAutorunEffects() {}

Atom ScriptModelPart::SelectVariant(Atom variant) {
    // Without a definition there is no variant to choose: the name stays.
    return variant;
}

AtomArray ScriptModelPart::CurrentScriptNodes() const {
    return AtomArray();
}

void ScriptModelPart::SelectAnchor(Atom) {}

void ScriptModelPart::ReadDefinition(Atom, Atom, const char*) {}

TLTOModel* ScriptModelPart::AsModel() {
    return nullptr;
}

void (*TLTOModel::LoadDefinition)(TLTOModel& model, Atom kind, Atom name,
                                  const char* folder) = nullptr;
const ModelVariant* (*TLTOModel::FindVariantNamed)(const ModelDefinition* definition,
                                                   Atom name) = nullptr;
Atom (*TLTOModel::VariantName)(const ModelVariant* variant) = nullptr;
AtomArray (*TLTOModel::VariantScripts)(const ModelVariant* variant) = nullptr;

TLTOModel::~TLTOModel() = default;

void TLTOModel::SetPosition(const Vec3& position) {
    position_ = position;
    placementDirty_ = true;
}

void TLTOModel::SetRotation(const Vec3& rotation) {
    rotation_ =
        Vec3(NormalizeAngle(rotation.x), NormalizeAngle(rotation.y), NormalizeAngle(rotation.z));
    placementDirty_ = true;
}

bool TLTOModel::TakePlacementDirty() {
    const bool dirty = placementDirty_;
    placementDirty_ = false;
    return dirty;
}

bool TLTOModel::RunVisualCommand(Atom, Atom, const TypedValueArray&) {
    return false;
}

Atom TLTOModel::SelectVariant(Atom variant) {
    if (!definition_) return variant;
    if (FindVariantNamed) {
        if (const ModelVariant* named = FindVariantNamed(definition_, variant)) variant_ = named;
    }
    return variant_ && VariantName ? VariantName(variant_) : Atom();
}

AtomArray TLTOModel::CurrentScriptNodes() const {
    return variant_ && VariantScripts ? VariantScripts(variant_) : AtomArray();
}

void TLTOModel::ReadDefinition(Atom kind, Atom name, const char* folder) {
    if (LoadDefinition) LoadDefinition(*this, kind, name, folder);
}

void TLTOModel::SetScale(float x, float y, float z) {
    scale_ = Vec3(x, y, z);
    scaleY_ = y;
    scaleH_ = x > z ? x : z;
}

Vec3 TLTOModel::GetSize() const {
    return Vec3(dims_.x * scale_.x, dims_.y * scale_.y, dims_.z * scale_.z);
}

int32_t TLTOModel::Update() {
    lastMove_ = Vec3();
    lastTurn_ = Vec3();
    return 0;
}

WNode* TLTOModel::FindNode(Atom) {
    return nullptr;
}

Vec3 TLTOModel::GetAccessPoint() {
    return Vec3(0.0f, 0.0f, -50.0f * scale_.z);
}

SharedString TLTOModel::GetSocketAddress(Atom, Atom, int32_t) {
    return SharedString();
}
