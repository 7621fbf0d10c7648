#include "script/script_model_part.h"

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
