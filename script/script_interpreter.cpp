// The object command interpreter: the commands that work on any scriptable
// object (variables, lists, branches and the VISUAL sub-commands that show,
// hide, home, anchor, place on a spot, invoke, skin, summon and download).
// World objects take their own words first and hand the rest here; what the
// interpreter does not take is offered to the model part's visual commands.

#include "database/record_services.h"
#include "script/script_branch.h"
#include "script/script_client_command.h"
#include "script/script_host.h"
#include "script/script_model_part.h"
#include "script/script_object.h"

namespace {

// The model part's own handling of the FX command and of the VISUAL
// sub-commands the interpreter leaves (layers and styles), with the values
// built from the arguments. A part without placement (decor) takes none.
bool RunVisualPass(ScriptHost& host, Atom word, Atom subWord, const TypedValueArray& arguments) {
    TLTOModel* model = host.Model() != nullptr ? host.Model()->AsModel() : nullptr;
    if (model == nullptr) return false;
    ScriptValueList values = host.BuildValueList(arguments, 0);
    TypedValueArray views(values.Count());
    for (int32_t i = 0; i < values.Count(); ++i)
        views[i] = values[i].View();
    return model->RunVisualCommand(word, subWord, views);
}

// Every world object named by the values built from the arguments (paths
// starting with "@" from this object, others from the root).
template <typename Action>
void ForEachNamedObject(ScriptHost& host, const TypedValueArray& arguments, Action action) {
    ScriptValueList names = host.BuildValueList(arguments, 0);
    for (ScriptValue& name : names) {
        if (RecordProxy* object = host.ResolveObject(name.View().ToAtom())) action(object);
    }
}

// VISUAL Show / Hide: this object with no arguments, else the named objects.
void ShowObjects(ScriptHost& host, const TypedValueArray& arguments, bool show) {
    if (arguments.Count() == 0) {
        if (RecordProxy* owner = host.GetProxy()) {
            owner->SetShown(show);
        } else {
            host.Show(show);
        }
        return;
    }
    ForEachNamedObject(host, arguments, [show](RecordProxy* object) { object->SetShown(show); });
}

// VISUAL Invoke word sub-word arguments...: runs that command on this object.
void InvokeCommand(ScriptHost& host, const TypedValueArray& arguments) {
    ScriptValueList values = host.BuildValueList(arguments, 0);
    if (values.Count() < 2) return;
    const Atom word = values[0].View().ToAtom();
    const Atom sub = values[1].View().ToAtom();
    TypedValueArray rest(values.Count() - 2);
    for (int32_t i = 2; i < values.Count(); ++i)
        rest[i - 2] = values[i].View();
    if (RecordProxy* owner = host.GetProxy()) {
        owner->RunCommand(word, sub, rest, -1);
    } else {
        host.RunCommand(word, sub, rest, -1);
    }
}

// VISUAL Home [target [kind] node]: the model's engine object under a socket
// node of the target's model, or under the scene root.
void HomeCommand(ScriptHost& host, const TypedValueArray& arguments) {
    TLTOModel* model = host.PlacedModel();
    if (model == nullptr) return;
    RecordProxy* target =
        arguments.Count() > 0 ? host.ResolveObject(arguments[0].ToAtom()) : nullptr;
    ScriptHost* targetHost = target ? GetScriptHostServices().hostOfProxy(target) : nullptr;
    TLTOModel* targetModel = targetHost ? targetHost->PlacedModel() : nullptr;
    if (targetModel == nullptr) {
        model->SetParentNode(nullptr);
        return;
    }
    Atom kind;
    Atom node;
    if (arguments.Count() == 2) {
        kind = AtomOf<"socket">();
        node = arguments[1].ToAtom();
    } else if (arguments.Count() >= 3) {
        kind = arguments[1].ToAtom();
        node = arguments[2].ToAtom();
    }
    if (kind != AtomOf<"socket">()) {
        model->SetParentNode(nullptr);
        return;
    }
    if (WNode* socket = targetModel->FindNode(node)) model->SetParentNode(socket);
}

// VISUAL Spot group name [index]: a free spot of the group and name, or the
// spot of that index, becomes the object's spot.
void SpotCommand(ScriptHost& host, const TypedValueArray& arguments) {
    RecordProxy* location = host.Location();
    ScriptHostServices& services = GetScriptHostServices();
    if (location == nullptr || arguments.Count() < 2 || !services.findLocationSpot) return;
    const Atom group = arguments[0].ToAtom();
    Atom name = arguments[1].ToAtom();
    int32_t index = 0;
    const bool free = arguments.Count() == 2;
    if (!free) index = arguments[2].ToInt();
    if (!services.findLocationSpot(*location, group, free, name, index)) return;
    RecordProxy* owner = host.Model() ? host.Model()->Owner() : nullptr;
    if (owner && name.IsValid()) services.setOwnerSpot(*owner, group, name, index);
}

// VISUAL Skin variants...: the variant the names choose applies at the next
// activation.
void SkinCommand(ScriptHost& host, const TypedValueArray& arguments) {
    TLTOModel* model = host.PlacedModel();
    ModelDefinitionServices& services = GetModelDefinitionServices();
    if (model == nullptr || model->Definition() == nullptr || !services.chooseVariant) return;
    ScriptValueList values = host.BuildValueList(arguments, 0);
    AtomArray names(values.Count());
    for (int32_t i = 0; i < values.Count(); ++i)
        names[i] = values[i].View().ToAtom();
    const ModelVariant* variant = services.chooseVariant(model->Definition(), names);
    if (variant && services.variantName) host.VariantRef() = services.variantName(variant);
}

// VISUAL Download type name: one value of the object in the default list,
// which is emptied first.
void DownloadCommand(ScriptHost& host, const TypedValueArray& arguments) {
    if (arguments.Count() < 2) return;
    const Atom type = arguments[0].ToAtom();
    const Atom name = arguments[1].ToAtom();
    ScriptValueList& list = host.DefaultList();
    list = ScriptValueList();
    if (type == AtomOf<"ATOM">()) {
        *list.AppendOne() = ScriptValue::FromAtom(host.GetIcon(name));
    } else if (type == AtomOf<"FLOAT">()) {
        *list.AppendOne() = ScriptValue::Float(host.GetShapeValue(name));
    } else if (type == AtomOf<"Vector">()) {
        const Vec3 value = host.GetVectorValue(name);
        for (float component : {value.x, value.y, value.z})
            *list.AppendOne() = ScriptValue::Float(component);
    }
}

}  // namespace

bool ScriptHost::RunCommand(Atom word, Atom subWord, TypedValueArray arguments,
                            int32_t tableIndex) {
    if (word == AtomOf<"VAR">()) {
        RunVarCommand(subWord, arguments);
    } else if (word == AtomOf<"VAR$">()) {
        RunVarDollarCommand(subWord, arguments);
    } else if (word == AtomOf<"PLAY">()) {
        RunPlayCommand(subWord, arguments);
        return true;
    } else if (word == AtomOf<"LIST">()) {
        RunListCommand(subWord, arguments);
    } else if (word == AtomOf<"LIST$">()) {
        if (ScriptHost* other = DollarHost()) other->RunListCommand(subWord, arguments);
    } else if (word == AtomOf<"BRANCH">()) {
        RunBranchCommand(subWord, arguments, *this, tableIndex);
        return true;
    } else if (word == AtomOf<"OBJECT">()) {
        // Taken whatever the sub-word.
        RunObjectCommand(subWord, arguments, *this);
        return true;
    } else if (word == AtomOf<"CLIENT">()) {
        RunClientCommand(subWord, arguments, this);
        return true;
    } else if (word == AtomOf<"VISUAL">()) {
        if (subWord == AtomOf<"Show">() || subWord == AtomOf<"Hide">()) {
            ShowObjects(*this, arguments, subWord == AtomOf<"Show">());
            return true;
        }
        if (subWord == AtomOf<"Home">()) {
            HomeCommand(*this, arguments);
            return true;
        }
        if (subWord == AtomOf<"Anchor">()) {
            SetAnchor(arguments.Count() > 0 ? arguments[0].ToAtom() : Atom());
        } else if (subWord == AtomOf<"Spot">()) {
            SpotCommand(*this, arguments);
        } else if (subWord == AtomOf<"Invoke">()) {
            InvokeCommand(*this, arguments);
        } else if (subWord == AtomOf<"Skin">()) {
            SkinCommand(*this, arguments);
        } else if (subWord == AtomOf<"Summon">()) {
            ForEachNamedObject(*this, arguments, [](RecordProxy* object) {
                if (ScriptHost* host = GetScriptHostServices().hostOfProxy(object))
                    host->Activate(true);
            });
            return true;
        } else if (subWord == AtomOf<"Download">()) {
            DownloadCommand(*this, arguments);
        }
    }
    return RunVisualPass(*this, word, subWord, arguments);
}
