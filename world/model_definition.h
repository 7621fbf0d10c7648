#pragma once
// Actor and model definitions: the visual description of a scriptable world
// object, read from a definition document (.hxm text) that a database source
// registers under a class ("Character", "Location", "Decor", "Object", "Magic",
// "FxLib") and the object's name.
//
// A document is read once for the life of the module into a ModelDefinitionFile
// kept in a global cache; documents, definitions and variants are not changed
// after their reading, so pointers to them stay valid.
//
// Blocks of a document (other kinds are skipped):
//   effect   an effect template (world/effect_definition.h)
//   spine    Name (atom, "root"), Node (atom, the Name): a skeleton bone
//   model    the model file, collider, radii, fading, sensing and the like
//   skin     a variant: Name, Filter, FileSource, Pieces, Scripts, Layers,
//            Styles, one entry per texture slot name, Color, ColorRecursive,
//            Scale, Effects, EffectLibs
//   anchor   Name ("floor"), OffsetOri, OffsetPos
//   socket   Name, Node, Index
//   style    Name and (render style, slot) pairs: every other entry's name
//            with each of its values
//   layer    Name, Pieces, Channel, one entry per texture slot name
// A document holds at most one definition: the first of the model, skin,
// anchor, socket, style and layer blocks names it and every later one adds to
// it. Skins and layers size their texture lists from the slots that the
// "model" block read before them gave.

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/shared_array.h"
#include "foundation/shared_string.h"
#include "foundation/vec3.h"
#include "foundation/vec4.h"
#include "world/effect_definition.h"

class ModelDefinitionFile;

// Per texture slot, the texture names allowed there.
using TextureListArray = SharedArray<SharedStringArray, 1>;

struct ModelAnchor {
    Atom name;
    Vec3 offsetPosition;
    Vec3 offsetOrientation;
};

// A named socket on a node of the model.
struct ModelSocket {
    Atom name;
    int32_t index = 0;
    Atom node;
};

struct ModelLayer {
    Atom name;
    Atom channel;
    AtomArray pieces;
    // The layer's texture lists in slot order; textureSlots gives each one's slot.
    TextureListArray textureLists;
    IntArray textureSlots;
};

// Parallel keys and values: the render style named by keys[i] goes into the
// render-style slot values[i].
struct ModelStyle {
    Atom name;
    AtomArray keys;
    IntArray values;
};

// One "skin" block.
struct ModelVariant {
    // The texture names allowed in a texture slot; empty for a slot the block
    // did not list (textureLists ends after the last slot it listed).
    SharedStringArray TextureList(int32_t slot) const;

    Atom name;
    AtomArray filter;
    SharedString fileSource;
    Vec3 scale{1.0f, 1.0f, 1.0f};
    TextureListArray textureLists;
    AtomArray pieces;
    AtomArray scripts;
    AtomArray layers;
    AtomArray styles;
    AtomArray effects;
    // The effect libraries named by "EffectLibs" (owned by the cache).
    SharedArray<ModelDefinitionFile*, 1> effectLibraries;
    // Colour and alpha, 0 to 255.
    Vec4 color{255.0f, 255.0f, 255.0f, 255.0f};
    int32_t colorRecursive = 0;
};

struct ModelDefinition {
    // The first variant; null for a null definition or one without variants.
    static const ModelVariant* FirstVariant(const ModelDefinition* definition);
    // The first variant of that name, else the first variant; null as above.
    static const ModelVariant* FindVariant(const ModelDefinition* definition, Atom name);
    // A variant picked by filter atoms: each variant with a filter scores the
    // number of given atoms found in its filter and counts only when it scores;
    // a variant without a filter scores 0 and always counts. Among those with
    // the best score one is drawn (RandomInt); none counting gives the first
    // variant. Null as above.
    static const ModelVariant* ChooseVariant(const ModelDefinition* definition,
                                             const AtomArray& atoms);

    Atom name;
    SharedString fileName;
    SharedString fileSource;
    Atom actor;
    AtomArray textures;
    // Every piece some layer names, in order of first mention, and per piece
    // the channel of the last layer naming it that has one (-1 for none).
    AtomArray layerPieces;
    AtomArray pieceChannels;
    Vec3 accessSpot;
    Vec3 pivot;
    // Shape values; a definition without a "model" block keeps these.
    float radInner = 40.0f;
    float radOuter = 40.0f;
    float radRange = 0.0f;
    float radSense = 1000.0f;
    float senseBelow = 100.0f;
    float senseAbove = 100.0f;
    float mass = 1.0f;
    float fadeStart = 3000.0f;
    float fadeRange = 100.0f;
    float fadeNearStart = 20.0f;
    float fadeNearRange = 100.0f;
    Atom colliderType;
    Vec3 colliderSize;
    Vec3 dim;
    SharedArray<ModelAnchor, 1> anchors;
    SharedArray<ModelSocket, 1> sockets;
    SharedArray<ModelVariant, 1> variants;
    SharedArray<ModelLayer, 1> layers;
    SharedArray<ModelStyle, 1> styles;
};

class ModelDefinitionFile {
public:
    // Effect libraries may name further libraries; nesting deeper than this
    // is refused.
    static constexpr int kMaxLibraryNesting = 32;

    // The cached document of (class, name); on a miss it is read, given the
    // folder word ("Cha", "Props", "Magic", "Fx") and cached. A document that
    // no source holds is cached empty. Null only while that very document is
    // being read (an effect library naming itself or a library that names
    // it) or when libraries nest deeper than kMaxLibraryNesting: the library
    // is refused.
    static ModelDefinitionFile* FindOrLoad(Atom className, Atom name, const SharedString& folder);
    // The same with the folder word as text, made into a string only when the
    // document is read: an object looks its document up at every creation.
    static ModelDefinitionFile* FindOrLoad(Atom className, Atom name, const char* folder);
    // Number of cached documents; ReleaseCache frees them all (the pointers
    // handed out die), for tests.
    static int32_t CacheCount();
    static void ReleaseCache();

    // Fills the document from the source document of (class, name), replacing
    // what it held; the time is linear in the source document.
    void Read(Atom className, Atom name);

    // The first definition; null when the document has none.
    const ModelDefinition* FirstDefinition() const;

    Atom name;
    Atom className;
    SharedString folder;
    SharedArray<ModelDefinition, 1> definitions;
    SharedArray<ModelEffectEntry, 1> effects;
    SharedString icon;
    // The skeleton's bone names and the engine node of each.
    AtomArray spineNames;
    AtomArray spineNodes;
};

// Fills the model part's hooks through which it reads definitions and their
// variants (script/script_model_part.h); InstallWorldServices calls it.
void InstallModelDefinitionServices();
