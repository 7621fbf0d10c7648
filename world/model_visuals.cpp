// The model part's looks: definition layers and styles ("VISUAL"), effects
// ("FX") with their slots and visual instances, and socket addresses.

// The engine's socket handles are read as EngineSocketHandle here (see
// model_part.cpp).
#define ModelSocket EngineSocketHandle
#include "scene/model_instance.h"
#include "shell/anode.h"
#undef ModelSocket

#include <cstdint>

#include "database/record_services.h"
#include "foundation/log.h"
#include "world/model_part.h"
#include "world/object_path.h"
#include "world/world_proxy.h"

namespace {

// The value of argument i read as a float (0 when there is none).
float FloatArg(const TypedValueArray& arguments, int32_t i) {
    return i < arguments.Count() ? arguments[i].ToFloat() : 0.0f;
}

// A vector from the arguments after the action: three values give
// themselves, one or two the first three times, none (0, 0, 0).
Vec3 VectorArg(const TypedValueArray& arguments) {
    // The count includes the action word at index 0, so four arguments mean three values.
    // "Position" with 5 has count 2 and gives (5, 5, 5). With 1 and 2 the count is 3 and the
    // result is (1, 1, 1): the second value is not read.
    const int32_t count = arguments.Count();
    if (count >= 4) {
        return Vec3(FloatArg(arguments, 1), FloatArg(arguments, 2), FloatArg(arguments, 3));
    }
    if (count >= 2) {
        const float v = FloatArg(arguments, 1);
        return Vec3(v, v, v);
    }
    return Vec3();
}

bool HasWord(const AtomArray& words, const char* text) {
    for (const Atom word : words)
        if (word.IsText(text)) return true;
    return false;
}

// The effect entry of that name in the variant's effect libraries, searched in
// library order; null when none has it.
const ModelEffectEntry* FindLibraryEffect(const ModelVariant* variant, Atom key) {
    if (variant == nullptr) return nullptr;
    // The first library holding the name wins, so when two libraries define the same effect, their
    // order in the variant decides which one is used.
    for (const ModelDefinitionFile* library : variant->effectLibraries) {
        if (library == nullptr) continue;
        for (const ModelEffectEntry& entry : library->effects)
            if (entry.name == key) return &entry;
    }
    return nullptr;
}

}  // namespace

bool ModelPart::RunVisualCommand(Atom word, Atom subWord, const TypedValueArray& arguments) {
    const bool fx = word.IsText("FX");
    const bool visual = word.IsText("VISUAL");
    // The result tells whether the word belongs here, not whether anything changed: a hidden
    // object, missing arguments or an unknown sub-word still give true.
    if (!fx && !visual) return false;
    // The argument check is what lets RunEffectCommand and the code below read arguments[0]
    // without a test of their own. While the object is hidden, commands are dropped, so they
    // neither make nor change an effect slot.
    if (node_ == nullptr || arguments.Count() < 1) return true;
    if (fx) {
        RunEffectCommand(subWord, arguments);
        return true;
    }
    const Atom name = arguments[0].ToAtom();
    if (subWord.IsText("ShowLayer")) {
        ShowLayer(name, true);
    } else if (subWord.IsText("ShowStyle")) {
        ShowStyle(name, true);
    } else if (subWord.IsText("HideLayer")) {
        ShowLayer(name, false);
    } else if (subWord.IsText("HideStyle")) {
        ShowStyle(name, false);
    }
    return true;
}

// Slots and visual instances are parallel arrays: one index names both halves of an effect. A slot
// is made from the library only on the first use of its key; later commands find the same slot,
// with the changes made to it since.
int32_t ModelPart::FindOrMakeEffectSlot(Atom key) {
    for (int32_t i = 0; i < effectSlots_.Count(); ++i)
        if (effectSlots_[i].key == key) return i;
    const ModelEffectEntry* entry = FindLibraryEffect(Variant(), key);
    if (entry == nullptr) return -1;
    *visualInstances_.AppendOne() = entry->effect;
    EffectSlot* slot = effectSlots_.AppendOne();
    slot->key = key;
    // The flag words must be in the slot, and the library's effect in the instance, before
    // InitEffectSlot runs, because it derives the scale mask from the former and the placement
    // from the latter.
    slot->flagWords = entry->flags;
    const int32_t index = effectSlots_.Count() - 1;
    InitEffectSlot(visualInstances_[index], effectSlots_[index]);
    return index;
}

void ModelPart::RunEffectCommand(Atom key, const TypedValueArray& arguments) {
    const int32_t index = FindOrMakeEffectSlot(key);
    // A key that neither the slots nor the libraries know gives -1, and the command is dropped
    // without a log line.
    if (index < 0 || index >= visualInstances_.Count()) return;
    VisualInstance& instance = visualInstances_[index];
    EffectSlot& slot = effectSlots_[index];
    const Atom action = arguments[0].ToAtom();
    const bool hasValue = arguments.Count() >= 2;
    if (action.IsText("run")) {
        StartEffect(instance, slot);
    } else if (action.IsText("update")) {
        // An update takes the slot's axes and position again at the current scale, but not its
        // spot. A spot changed by "Spot" reaches the instance only with the next "run".
        PlaceFromSlot(instance, slot);
        VisualInstance::PublishChange(instance);
    } else if (action.IsText("terminate")) {
        VisualInstance::Withdraw(instance);
    } else if (action.IsText("intensity")) {
        // Only stores the value: nothing is published here. Without a value the old setting stays,
        // as for the other single-number actions.
        if (hasValue) instance.intensity = FloatArg(arguments, 1);
    } else if (action.IsText("scale")) {
        if (hasValue) instance.scale = FloatArg(arguments, 1);
    } else if (action.IsText("density")) {
        if (hasValue) instance.density = FloatArg(arguments, 1);
    } else if (action.IsText("Duration")) {
        if (hasValue) instance.duration = FloatArg(arguments, 1);
    } else if (action.IsText("Orientation")) {
        instance.Rotate(VectorArg(arguments));
    } else if (action.IsText("X")) {
        // Unlike the single-number actions, a vector action without values is not ignored:
        // VectorArg then gives (0, 0, 0), which replaces the stored vector.
        slot.axisX = VectorArg(arguments);
    } else if (action.IsText("Y")) {
        slot.axisY = VectorArg(arguments);
    } else if (action.IsText("Z")) {
        slot.axisZ = VectorArg(arguments);
    } else if (action.IsText("Position")) {
        slot.position = VectorArg(arguments);
    } else if (action.IsText("Name")) {
        if (hasValue) instance.name = arguments[1].ToAtom();
    } else if (action.IsText("Spot")) {
        if (hasValue) {
            const Atom spot = arguments[1].ToAtom();
            // The text is kept unresolved, so each "run" looks the target up afresh. An invalid
            // atom clears the spot.
            slot.spot = spot.IsValid() ? SharedString(spot.Text()) : SharedString();
        }
    }
}

void ModelPart::InitEffectSlot(VisualInstance& instance, EffectSlot& slot) {
    slot.spot = instance.spot;
    slot.position = instance.position;
    slot.axisX = instance.axisX;
    slot.axisY = instance.axisY;
    slot.axisZ = instance.axisZ;
    // All four bits start set (1 + 2 + 4 + 8 = 15) and the flag words only clear them, so their
    // order does not matter. "noScaleY" alone leaves 15 - 2 = 13; "noScale" leaves 0 whatever else
    // is listed. Other words, such as "autorun", do not touch the mask.
    slot.scaleMask = EffectSlot::kScaleAxisX | EffectSlot::kScaleAxisY | EffectSlot::kScaleAxisZ |
                     EffectSlot::kScalePosition;
    for (const Atom word : slot.flagWords) {
        if (word.IsText("noScale")) {
            slot.scaleMask = 0;
        } else if (word.IsText("noScaleX")) {
            slot.scaleMask &= ~EffectSlot::kScaleAxisX;
        } else if (word.IsText("noScaleY")) {
            slot.scaleMask &= ~EffectSlot::kScaleAxisY;
        } else if (word.IsText("noScaleZ")) {
            slot.scaleMask &= ~EffectSlot::kScaleAxisZ;
        } else if (word.IsText("noScalePos")) {
            slot.scaleMask &= ~EffectSlot::kScalePosition;
        }
    }
}

void ModelPart::StartEffect(VisualInstance& instance, EffectSlot& slot) {
    // The spot and the placement must be filled in before Publish, which is handed the instance as
    // it stands.
    instance.spot = ResolveSpot(slot.spot);
    PlaceFromSlot(instance, slot);
    VisualInstance::Publish(instance);
}

void ModelPart::PlaceFromSlot(VisualInstance& instance, const EffectSlot& slot) {
    // Each call starts again from the slot's unscaled vectors, so scaling never builds up over
    // repeated updates: at scale 2 a position of 10 gives 20 every time, not 20 and then 40.
    instance.axisX = slot.axisX;
    instance.axisY = slot.axisY;
    instance.axisZ = slot.axisZ;
    instance.position = slot.position;
    if ((slot.scaleMask & EffectSlot::kScaleAxisX) != 0) ApplyScale(instance.axisX);
    if ((slot.scaleMask & EffectSlot::kScaleAxisY) != 0) ApplyScale(instance.axisY);
    if ((slot.scaleMask & EffectSlot::kScaleAxisZ) != 0) ApplyScale(instance.axisZ);
    if ((slot.scaleMask & EffectSlot::kScalePosition) != 0) ApplyScale(instance.position);
}

void ModelPart::StartAutorunEffects() {
    // The smaller count keeps the index valid in both parallel arrays.
    const int32_t count = effectSlots_.Count() < visualInstances_.Count()
                              ? effectSlots_.Count()
                              : visualInstances_.Count();
    for (int32_t i = 0; i < count; ++i) {
        if (HasWord(effectSlots_[i].flagWords, "autorun"))
            StartEffect(visualInstances_[i], effectSlots_[i]);
    }
}

void ModelPart::SetTextureSlot(int32_t slot, const SharedString& path) {
    if (instance_ == nullptr) return;
    // The slot number comes from definition data, so it is checked before it reaches the engine. A
    // number equal to the count is already out of range. A refused slot or path leaves the current
    // texture in place.
    if (slot < 0 || slot >= kTextureSlotCount) {
        MainLog.Printf("texture slot %d refused: slots are 0 to %d", static_cast<int>(slot),
                       static_cast<int>(kTextureSlotCount - 1));
        return;
    }
    if (!CheckResourcePath(path, "texture")) return;
    instance_->SetTexture(slot, path.CStr());
}

void ModelPart::SetRenderStyleSlot(int32_t slot, const SharedString& path) {
    if (instance_ == nullptr) return;
    if (slot < 0 || slot >= kRenderStyleSlotCount) {
        MainLog.Printf("render-style slot %d refused: slots are 0 to %d", static_cast<int>(slot),
                       static_cast<int>(kRenderStyleSlotCount - 1));
        return;
    }
    if (!CheckResourcePath(path, "render-style")) return;
    instance_->SetRenderStyle(slot, path.CStr());
}

void ModelPart::ShowLayer(Atom name, bool show) {
    const ModelDefinition* definition = Definition();
    const ModelVariant* variant = Variant();
    if (definition == nullptr || variant == nullptr || instance_ == nullptr) return;
    // The loop goes on after a match, so every layer entry sharing the name is shown or hidden.
    for (const ModelLayer& layer : definition->layers) {
        if (layer.name != name) continue;
        const int32_t lists = layer.textureLists.Count();
        if (!show) {
            for (const Atom piece : layer.pieces)
                instance_->SetPieceVisibleByName(piece.Text(), 0);
            // Hiding covers only the slots that showing would have filled: with one texture list
            // and three slots, just the first slot is restored. A slot for which the variant has
            // no texture of its own keeps the layer's texture.
            for (int32_t k = 0; k < lists && k < layer.textureSlots.Count(); ++k) {
                const int32_t slot = layer.textureSlots[k];
                const SharedStringArray own = variant->TextureList(slot);
                if (own.Count() > 0 && DefinitionFile() != nullptr)
                    SetTextureSlot(slot, TexturePath(*DefinitionFile(), *variant, own[0]));
            }
            continue;
        }
        // Layers on one channel replace each other: every piece of that channel is hidden first.
        // This has to come before the layer's own pieces are shown, since they may be on the same
        // channel and would be hidden again. Entry i of layerPieces belongs to entry i of
        // pieceChannels.
        if (layer.channel.IsValid()) {
            const int32_t pieces = definition->layerPieces.Count();
            for (int32_t i = 0; i < pieces && i < definition->pieceChannels.Count(); ++i) {
                if (definition->pieceChannels[i] == layer.channel)
                    instance_->SetPieceVisibleByName(definition->layerPieces[i].Text(), 0);
            }
        }
        for (const Atom piece : layer.pieces)
            instance_->SetPieceVisibleByName(piece.Text(), 1);
        for (int32_t k = 0; k < lists && k < layer.textureSlots.Count(); ++k) {
            const SharedStringArray& list = layer.textureLists[k];
            if (list.Count() > 0 && DefinitionFile() != nullptr) {
                SetTextureSlot(layer.textureSlots[k],
                               TexturePath(*DefinitionFile(), *variant, list[0]));
            }
        }
    }
}

void ModelPart::ShowStyle(Atom name, bool show) {
    const ModelDefinition* definition = Definition();
    if (definition == nullptr || Variant() == nullptr || instance_ == nullptr) return;
    const ModelStyle* style = nullptr;
    // Only the first style of that name counts, unlike ShowLayer, which handles all matches.
    for (const ModelStyle& candidate : definition->styles) {
        if (candidate.name == name) {
            style = &candidate;
            break;
        }
    }
    if (style == nullptr) return;
    // Key k names the render style for slot values[k]; entries without a partner are ignored.
    const int32_t pairs =
        style->keys.Count() < style->values.Count() ? style->keys.Count() : style->values.Count();
    if (show) {
        for (int32_t k = 0; k < pairs; ++k)
            SetRenderStyleSlot(style->values[k], RenderStylePath(style->keys[k]));
        return;
    }
    // Back to the definition's first style for the slots that it lists.
    const ModelStyle& fallback = definition->styles[0];
    // The first style exists here because the search above found a match in the same list. If the
    // hidden style used slot 2 and the first style lists slots 0 and 2, j is 1 and its keys[1]
    // goes back into slot 2. A slot the first style does not list stays as it is.
    for (int32_t k = 0; k < pairs; ++k) {
        const int32_t j = fallback.values.IndexOf(style->values[k]);
        if (j >= 0 && j < fallback.keys.Count())
            SetRenderStyleSlot(style->values[k], RenderStylePath(fallback.keys[j]));
    }
}

void ModelPart::RunOwnerCommands(const AtomArray& list) {
    // The cast relies on the owner of a model part always being a world object.
    if (RecordProxy* owner = Owner()) static_cast<WorldProxy*>(owner)->RunCommandList(list);
}

SharedString ModelPart::ResolveSpot(const SharedString& text) {
    const ObjectPath path(text.CStr());
    RecordProxy* owner = Owner();
    // Without an owner there is no record to start a relative path from, so its parts are read as
    // an anchor on this part itself: "@hand" means socket "hand", and "@socket@hand" says the same
    // with the kind written out.
    if (owner == nullptr && path.relative != 0) {
        Atom kind;
        Atom name;
        int32_t number = 0;
        if (path.Count() >= 2) {
            kind = path.parts[0].id;
            name = path.parts[1].id;
            number = path.parts[1].number;
        } else if (path.Count() == 1) {
            kind = AtomOf<"socket">();
            name = path.parts[0].id;
            number = path.parts[0].number;
        }
        return GetSocketAddress(kind, name, number);
    }
    Atom group;
    ObjectHandle link;
    WorldProxy* target =
        owner != nullptr
            ? static_cast<WorldProxy*>(owner)->FindProxyByPathWithLinks(path, group, link)
            : FindProxyByPathWithLinks(path, group, link);
    // With a single part left over, the group stays invalid, and GetSocketAddress reads a name
    // without a kind as a socket.
    if (target != nullptr) return target->GetSocketAddress(group, link.id, link.number);
    // When no world object is found, the caller gets the text back as written.
    return text;
}

SharedString ModelPart::GetSocketAddress(Atom kind, Atom name, int32_t number) const {
    (void)number;
    if (node_ == nullptr) return SharedString();
    SharedString result(node_->NameText());
    if (name.IsValid() && !kind.IsValid()) kind = AtomOf<"socket">();
    // From here on a failure gives the bare node name, not an empty text: another kind, an unknown
    // socket or a missing socket node all address the object as a whole. Empty is returned only
    // while the object has no node.
    if (!kind.IsText("socket") || instance_ == nullptr || pivot_ == nullptr) return result;
    // socketNames_ and socketNodes_ are parallel, so the index of the name also finds its node
    // entry.
    const int32_t index = socketNames_.IndexOf(name);
    if (index < 0 || index >= socketNodes_.Count() || !socketNodes_[index].IsValid()) return result;
    if (const WNode* node = FindNode(name)) {
        result.Append("@");
        result.Append(node->NameText());
    }
    return result;
}
