/*
 * Keeps a model part's shown state, placement and scale in plain members, and gives neutral
 * answers where an engine object would be needed. Setters store a value and raise a dirty flag,
 * and the Take functions hand that flag over once by clearing it as they read. Definition and
 * variant requests go through one shared service table, so the part itself never looks inside a
 * definition.
 */
#include "script/script_model_part.h"

#include <cmath>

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

// The table is built on the first call and shared by every part; it is returned by reference so
// that start-up code can fill in its entries.
ModelDefinitionServices& GetModelDefinitionServices() {
    static ModelDefinitionServices services;
    return services;
}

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
    // RunVisualPass returns this answer to RunCommand, so with this part a word such as VAR or
    // LIST reports false even though it has run.
    return false;
}

void TLTOModel::AddMove(const Vec3& move) {
    // Moves add up until they are applied: (1, 0, 0) and then (0, 0, 2) leave (1, 0, 2) pending,
    // and position_ is not touched.
    pendingMove_ = pendingMove_.Add(move);
    moveDirty_ = true;
}

void TLTOModel::AddTurn(const Vec3& turn) {
    pendingTurn_ = pendingTurn_.Add(turn);
    turnDirty_ = true;
}

Vec3 TLTOModel::GetSize() const {
    return Vec3(dims.x * scale_.x, dims.y * scale_.y, dims.z * scale_.z);
}

void TLTOModel::ApplyScale(Vec3& value) const {
    value = Vec3(value.x * scale_.x, value.y * scale_.y, value.z * scale_.z);
}

void TLTOModel::StoreScale(const Vec3& scale) {
    scale_ = scale;
    scaleY_ = scale.y;
    scaleH_ = scale.x > scale.z ? scale.x : scale.z;
}

void TLTOModel::SetScale(const Vec3& scale) {
    StoreScale(scale);
    const float x = dims.x * scale.x;
    const float z = dims.z * scale.z;
    // Half the diagonal of the scaled x-z footprint; height plays no part. Dimensions of 30 by 40
    // at scale 1 give a diagonal of 50 and a radius of 25. StoreScale alone leaves the radius as
    // it was.
    radius_ = std::sqrt(x * x + z * z) * 0.5f;
}

bool TLTOModel::TakeMoveDirty() {
    const bool dirty = moveDirty_;
    moveDirty_ = false;
    return dirty;
}

bool TLTOModel::TakeTurnDirty() {
    const bool dirty = turnDirty_;
    turnDirty_ = false;
    return dirty;
}

int32_t TLTOModel::Update() {
    // No scene node to place: the pending values wait for one.
    lastMove_ = Vec3();
    lastTurn_ = Vec3();
    return 0;
}

Atom TLTOModel::SelectVariant(Atom variant) {
    if (!definition_) return variant;
    ModelDefinitionServices& services = GetModelDefinitionServices();
    if (const ModelVariant* named = services.findVariantNamed(definition_, variant))
        variant_ = named;
    return variant_ ? services.variantName(variant_) : Atom();
}

AtomArray TLTOModel::CurrentScriptNodes() const {
    return variant_ ? GetModelDefinitionServices().variantScripts(variant_) : AtomArray();
}

void TLTOModel::ReadDefinition(Atom kind, Atom name, const char* folder) {
    GetModelDefinitionServices().loadDefinition(*this, kind, name, folder);
}

void TLTOModel::SetParentNode(WNode*) {}

WNode* TLTOModel::FindNode(Atom) const {
    // HomeCommand reads null as no such socket and leaves the parent node unchanged.
    return nullptr;
}

Vec3 TLTOModel::GetAccessPoint() const {
    return Vec3(0.0f, 0.0f, -50.0f * scale_.z);
}

SharedString TLTOModel::GetSocketAddress(Atom, Atom, int32_t) const {
    return SharedString();
}
