#pragma once
// Resource paths: the engine resources of a world object's model, built from
// its definition document (world/model_definition.h). All separators are "/".
//
//   model      "Models/" [folder "/"] [definition FileSource "/"] FileName ".ltb"
//   texture    "ModelTextures/" [folder "/"] [variant FileSource "/"] name ".dtx";
//              a slot without a name gets "ModelTextures/_missing.dtx"
//   style      "RenderStyles/" name ".ltb"; none (-1) and "DEFAULT" give "" (the
//              slot keeps the model's own render style)
//
// The folder is the document's folder word ("Cha", "Props", "Magic", "Fx").
// The engine keeps resource names in slots of kResourcePathSize bytes: a path
// that does not fit (kResourcePathSize bytes or more) is refused with a line
// in the main log, never cut or written past its slot.

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/shared_array.h"
#include "foundation/shared_string.h"
#include "foundation/vec3.h"
#include "world/visual_instance.h"

struct ModelDefinition;
class ModelDefinitionFile;
struct ModelVariant;

// The size of the engine's resource name slots, the terminating zero included.
inline constexpr int32_t kResourcePathSize = 128;
// Texture and render-style slots of a model instance.
inline constexpr int32_t kTextureSlotCount = 32;
inline constexpr int32_t kRenderStyleSlotCount = 8;

// One entry of the "normal" texture pack: the texture path and its slot.
struct TextureSlotPath {
    SharedString path;
    int32_t slot = 0;
};

// What a model part hands to the engine: the definition and variant in use
// and the resources and lists they give.
struct ResolvedModel {
    // In: the definition to use (null: the document's first); out: the one used.
    const ModelDefinition* definition = nullptr;
    // In: the variant to use (null: the definition's first); out: the one used.
    const ModelVariant* variant = nullptr;
    SharedString modelFile;
    // True once the "normal" texture pack was added (a definition with a variant).
    bool hasTexturePack = false;
    SharedArray<TextureSlotPath, 8> textures;
    Vec3 baseScale{1.0f, 1.0f, 1.0f};
    // Per name of the variant's "Effects": the effect, its name (-1 where the
    // document has no such effect) and its "Flags".
    SharedArray<VisualInstance, 1> effects;
    AtomArray effectNames;
    SharedArray<AtomArray, 1> effectFlags;
    // The pieces to show: the variant's, then those of its layers.
    AtomArray pieces;
    AtomArray spineNames;
    AtomArray spineNodes;
};

// Fills the description from the document; false (description unchanged)
// when the document has no definition. Texture names are drawn at random
// among those the variant and its layers allow.
bool DescribeModel(const ModelDefinitionFile& document, ResolvedModel& description);
// The texture path of a name for the variant.
SharedString TexturePath(const ModelDefinitionFile& document, const ModelVariant& variant,
                         const SharedString& name);
// The render-style path of a name.
SharedString RenderStylePath(Atom name);

// True when the path fits the engine's name slots; otherwise a line naming
// `what` and the path goes to the main log and the answer is false.
bool CheckResourcePath(const SharedString& path, const char* what);
