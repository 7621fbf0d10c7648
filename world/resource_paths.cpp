/*
 * Builds the engine file names and the lists of pieces, textures and effects for one model
 * instance. DescribeModel settles the definition and variant, draws a texture name per slot from
 * the layers and then the variant, and has TexturePath turn each name into a path. Lengths are not
 * tested while paths are built: CheckResourcePath is a separate step for the caller.
 */
#include "world/resource_paths.h"

#include "foundation/log.h"
#include "foundation/random_int.h"
#include "world/model_definition.h"

namespace {

// A random name of the list (RandomInt), drawn anew at each call.
SharedString RandomName(const SharedStringArray& names) {
    // The list must not be empty, or the range would be 0 to -1; both calls in DescribeModel test
    // Count first.
    return names[RandomInt(0, names.Count() - 1)];
}

// "<text>/" appended when the text is not empty.
void AppendFolder(SharedString& path, const SharedString& folder) {
    // The separator is skipped along with the folder, so no "Models//" can arise.
    if (folder.IsEmpty()) return;
    path.Append(folder.CStr());
    path.Append("/");
}

const ModelLayer* FindLayer(const ModelDefinition& definition, Atom name) {
    for (const ModelLayer& layer : definition.layers)
        if (layer.name == name) return &layer;
    return nullptr;
}

const ModelEffectEntry* FindEffect(const ModelDefinitionFile& document, Atom name) {
    for (const ModelEffectEntry& entry : document.effects)
        if (entry.name == name) return &entry;
    return nullptr;
}

}  // namespace

bool CheckResourcePath(const SharedString& path, const char* what) {
    // A path of 127 bytes passes, as its terminating zero takes the last of the 128; one of 128
    // bytes is refused.
    if (path.Length() < kResourcePathSize) return true;
    MainLog.Printf("%s path refused: %d bytes, at most %d: %.64s...", what, path.Length(),
                   kResourcePathSize - 1, path.CStr());
    return false;
}

// True does not promise textures: a definition without variants gives only the model file. A
// variant passed in must belong to the definition in use, because its texture lists are read by
// that definition's slots.
bool DescribeModel(const ModelDefinitionFile& document, ResolvedModel& description) {
    SharedString path("Models/");
    AppendFolder(path, document.folder);
    // Tested before the description is written and before element 0 is read; a definition passed
    // in does not help when the document has none.
    if (document.definitions.Count() == 0) return false;
    // The description keeps pointers into the document, which must therefore stay alive and
    // unchanged while they are used.
    const ModelDefinition* definition =
        description.definition ? description.definition : &document.definitions[0];
    description.definition = definition;
    AppendFolder(path, definition->fileSource);
    // Folder "Props", file source "Yard" and file name "crate" give "Models/Props/Yard/crate.ltb".
    path.Append(definition->fileName.CStr());
    path.Append(".ltb");
    description.modelFile = path;
    if (definition->variants.Count() == 0) return true;

    const ModelVariant* variant =
        description.variant ? description.variant : &definition->variants[0];
    description.variant = variant;
    description.hasTexturePack = true;
    description.baseScale = variant->scale;
    // A copy of the variant's pieces: the layers' pieces are appended to it.
    AtomArray pieces;
    pieces.AppendAll(variant->pieces);

    const int32_t slotCount = definition->textures.Count();
    // One name per slot; a slot that neither a layer nor the variant fills stays empty and gets
    // the "_missing" texture.
    SharedStringArray names(slotCount);
    for (const Atom layerName : variant->layers) {
        const ModelLayer* layer = FindLayer(*definition, layerName);
        if (layer == nullptr) continue;
        pieces.AppendAll(layer->pieces);
        for (int32_t k = 0; k < layer->textureLists.Count(); ++k) {
            const SharedStringArray& list = layer->textureLists[k];
            // List k belongs to slot number k of the layer. With two lists but only one slot, the
            // second list gets -1 and is skipped below.
            const int32_t slot = k < layer->textureSlots.Count() ? layer->textureSlots[k] : -1;
            // A slot that a later "model" block no longer has is skipped.
            if (list.Count() == 0 || slot < 0 || slot >= slotCount) continue;
            // Layers run in the variant's order, so a later layer replaces an earlier one's choice
            // for the same slot.
            names[slot] = RandomName(list);
        }
    }
    // Runs after the layers so that the variant's own list wins; where it is empty, the layer's
    // choice stays.
    for (int32_t slot = 0; slot < slotCount; ++slot) {
        const SharedStringArray list = variant->TextureList(slot);
        if (list.Count() > 0) names[slot] = RandomName(list);
    }
    SharedArray<TextureSlotPath, 8> textures(slotCount);
    for (int32_t slot = 0; slot < slotCount; ++slot) {
        textures[slot].path = TexturePath(document, *variant, names[slot]);
        textures[slot].slot = slot;
    }
    description.textures = textures;
    description.pieces = pieces;

    const int32_t effectCount = variant->effects.Count();
    SharedArray<VisualInstance, 1> effects(effectCount);
    AtomArray effectNames(effectCount);
    SharedArray<AtomArray, 1> effectFlags(effectCount);
    for (int32_t i = 0; i < effectCount; ++i) {
        // The three effect arrays share the variant's index. An unknown effect keeps its place
        // with an invalid name, so later entries do not shift.
        effectNames[i] = Atom();
        const ModelEffectEntry* entry = FindEffect(document, variant->effects[i]);
        if (entry == nullptr) continue;
        effects[i] = entry->effect;
        effectNames[i] = entry->name;
        effectFlags[i] = entry->flags;
    }
    description.effects = effects;
    description.effectNames = effectNames;
    description.effectFlags = effectFlags;
    description.spineNames = document.spineNames;
    description.spineNodes = document.spineNodes;
    return true;
}

SharedString TexturePath(const ModelDefinitionFile& document, const ModelVariant& variant,
                         const SharedString& name) {
    SharedString path("ModelTextures/");
    if (name.IsEmpty()) {
        path.Append("_missing");
    } else {
        AppendFolder(path, document.folder);
        // The variant's file source, not the definition's, also for names that came from a layer.
        AppendFolder(path, variant.fileSource);
        path.Append(name.CStr());
    }
    path.Append(".dtx");
    return path;
}

SharedString RenderStylePath(Atom name) {
    if (!name.IsValid() || name.IsText("DEFAULT")) return SharedString();
    SharedString path("RenderStyles/");
    path.Append(name.Text());
    path.Append(".ltb");
    return path;
}
