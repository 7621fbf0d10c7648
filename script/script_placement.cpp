// Where a world object's placement meets its model part: the stored
// placement applied to the model, the base scale and the anchor, the binding
// to a socket of the model, and the shape, icon and vector values that
// scripts read.

#include "foundation/random.h"
#include "script/script_host.h"
#include "script/script_model_part.h"
#include "shell/wnode.h"

void ScriptHost::ApplyModelPlacement() {
    TLTOModel* model = PlacedModel();
    Vec3 position;
    Vec3 orientation;
    if (!model || !GetProxy() ||
        !GetScriptHostServices().getOwnerPlacement(*this, position, orientation)) {
        return;
    }
    model->SetRotation(orientation);
    model->SetPosition(position);
}

void ScriptHost::SetBaseScale(float scale) {
    baseScale_ = scale;
    if (TLTOModel* model = PlacedModel()) model->SetUniformScale(scale * scaleChannel_.value);
}

void ScriptHost::SetAnchor(Atom name) {
    anchor_ = name;
    if (model_) model_->SelectAnchor(name);
}

bool ScriptHost::SetAccess(Atom kind) {
    bindingNode_ = Atom();
    bindingExtra_ = 0;
    bindingKind_ = kind;
    return kind.IsText("access");
}

bool ScriptHost::AttachToSocket(Atom kind, Atom node, int32_t extra) {
    bindingKind_ = kind;
    bindingNode_ = node;
    bindingExtra_ = extra;
    boundNode_ = nullptr;
    TLTOModel* model = PlacedModel();
    if (!kind.IsText("socket") || !model || !model->HasObject()) return false;
    boundNode_ = model->FindNode(node);
    return boundNode_ != nullptr;
}

ScriptHost::SocketBinding ScriptHost::GetSocketBinding(Atom kind, Atom node) {
    SocketBinding binding;
    if (AttachToSocket(kind, node, 0)) binding.node = node;
    return binding;
}

Vec3 ScriptHost::GetPosition() {
    if (boundNode_ && !IsHidden()) {
        const Matrix4& world = boundNode_->WorldMatrix();
        return Vec3(world.At(3, 0), world.At(3, 1), world.At(3, 2));
    }
    TLTOModel* model = PlacedModel();
    return model ? model->GetAccessPoint() : Vec3();
}

Vec3 ScriptHost::GetSocketRotation() {
    return boundNode_ && !IsHidden() ? boundNode_->WorldMatrix().GetEulerDegrees() : Vec3();
}

SharedString ScriptHost::GetSocketTransform(Atom kind, Atom name, int32_t number) {
    TLTOModel* model = PlacedModel();
    return model ? model->GetSocketAddress(kind, name, number) : SharedString();
}

float ScriptHost::GetShapeValue(Atom name) {
    TLTOModel* model = PlacedModel();
    const float scaleV = model ? model->ScaleY() : 1.0f;
    const float scaleH = model ? model->ScaleH() : 1.0f;
    DefinitionShape shape;
    bool defined = false;
    if (model && model->Definition()) {
        defined = GetScriptHostServices().readDefinitionShape(model->Definition(), shape);
    }
    if (!defined) shape = DefinitionShape();
    if (name == AtomOf<"mass">()) {
        // Up to 10 % more on every call: 1 + r x 0.1 / 32767.
        const float factor =
            1.0f + static_cast<float>(Random()) * 0.10000002f * (1.0f / kRandomMax);
        return shape.mass * scaleV * factor;
    }
    if (name == AtomOf<"inner">()) return shape.inner * scaleH;
    if (name == AtomOf<"outer">()) return shape.outer * scaleH;
    if (name == AtomOf<"range">()) return shape.range * scaleH;
    if (name == AtomOf<"sense">()) return shape.sense;
    if (name == AtomOf<"below">()) return shape.below;
    if (name == AtomOf<"above">()) return shape.above;
    if (name == AtomOf<"scaleV">() || name == AtomOf<"scaleH">()) return scaleV;
    return 0.0f;
}

Atom ScriptHost::GetIcon(Atom name) const {
    return name == AtomOf<"icon">() ? icon_ : Atom();
}

Vec3 ScriptHost::GetVectorValue(Atom name) {
    TLTOModel* model = PlacedModel();
    if (name == AtomOf<"FOCUS">()) return GetScriptHostServices().playerFocusPosition(*this);
    if (!model) return Vec3();
    if (name == AtomOf<"speedMove">()) return model->GetMoveSpeed();
    if (name == AtomOf<"speedTurn">()) return model->GetTurnSpeed();
    if (name == AtomOf<"size">()) return model->GetSize();
    if (name == AtomOf<"scale">()) return model->GetScale();
    if (name == AtomOf<"dim">()) return model->GetDims();
    return Vec3();
}

namespace {

// Marks or clears the footprint's cells and remembers whether they are marked.
void MarkFootprintCells(PathFootprint& footprint, bool mark) {
    FootprintServices& footprints = GetFootprintServices();
    if (!footprints.markCells) return;
    footprints.markCells(footprint, mark);
    footprint.cellsMarked = mark ? 1 : 0;
}

}  // namespace

void ScriptHost::UpdatePathOccupancy(bool enter, PathFootprint& footprint) {
    if (!GetProxy() || footprint.flags == 0) return;
    if (enter) {
        if (!location_) return;
        FootprintServices& footprints = GetFootprintServices();
        if (footprints.shapeOf) footprint.shape = footprints.shapeOf(*this, footprint.shapeName);
        footprints.enter(location_, footprint);
        if (footprint.MarksCells()) MarkFootprintCells(footprint, true);
        return;
    }
    // The cells are cleared while the footprint is still in its location; its
    // contacts then end there, whether or not this host is still active: an
    // object that hid must not stay listed.
    if (footprint.cellsMarked) MarkFootprintCells(footprint, false);
    GetFootprintServices().leave(footprint);
}

void ScriptHost::MovePathOccupancy(PathFootprint& footprint) {
    if (!GetProxy() || footprint.flags == 0) return;
    // The cells marked before go even when the footprint was switched off
    // since: a switched-off object blocks nothing.
    if (footprint.cellsMarked) MarkFootprintCells(footprint, false);
    FootprintServices& footprints = GetFootprintServices();
    if (footprints.shapeOf) footprint.shape = footprints.shapeOf(*this, footprint.shapeName);
    if (footprint.MarksCells()) MarkFootprintCells(footprint, true);
    footprints.moved(footprint);
}
