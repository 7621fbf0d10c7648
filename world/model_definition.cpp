/*
 * Reads model definition documents from storage, keeps them in a cache and picks variants from
 * them. FindOrLoad answers from the cache or has ModelDefinitionFile::Read walk the document block
 * by block; BlockReader turns each block into fields, and DefinitionBuilder gathers them until
 * Finish makes the shared arrays. A skin block can name effect libraries, which sends the reading
 * back into FindOrLoad, so the cache also tracks the documents in progress. Files belong to the
 * cache, and the pointers handed out last until ReleaseCache. InstallModelDefinitionServices must
 * run before the script side can reach any of this through its service tables.
 */
#include "world/model_definition.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "database/storage.h"
#include "foundation/random_int.h"
#include "foundation/text_document.h"
#include "script/script_host.h"
#include "script/script_model_part.h"
#include "world/shared_from_vector.h"

namespace {

using world::ToShared;

// Class in the upper 32 bits, name in the lower: class value 3 and name value 5 give
// 0x0000000300000005. The casts through uint32_t keep a negative name value from spreading its
// sign over the class half.
uint64_t CacheKey(Atom className, Atom name) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(className.Value())) << 32) |
           static_cast<uint32_t>(name.Value());
}

// The documents read so far, in order of loading, with an index by (class,
// name), and those being read now (effect libraries are read while the
// document naming them is).
struct DefinitionCache {
    // Each file is held by its own pointer, so the raw pointers in the index and in effect library
    // lists stay good when this vector grows.
    std::vector<std::unique_ptr<ModelDefinitionFile>> owned;
    std::unordered_map<uint64_t, ModelDefinitionFile*> index;
    // Used as a stack: Read pushes its key before the first block and pops it after the last.
    // FindOrLoad searches it to stop a document from loading itself through its libraries.
    std::vector<uint64_t> reading;
};

// Built at the first call, so it does not depend on the order in which static objects are set up.
DefinitionCache& Cache() {
    static DefinitionCache cache;
    return cache;
}

// The one definition of a document while it is read, with its lists collected
// before they become shared arrays.
struct DefinitionBuilder {
    ModelDefinition definition;
    std::vector<ModelAnchor> anchors;
    std::vector<ModelSocket> sockets;
    std::vector<ModelVariant> variants;
    std::vector<ModelLayer> layers;
    std::vector<ModelStyle> styles;
    // Parallel lists: pieceChannels[i] is the channel of layerPieces[i], and pieceIndex maps a
    // piece's atom value to that i. The three must grow together, as they do in ReadLayer.
    std::vector<Atom> layerPieces;
    std::vector<Atom> pieceChannels;
    std::unordered_map<int32_t, int32_t> pieceIndex;
    // Per texture slot name, its slots (set by each "model" block).
    std::unordered_map<int32_t, std::vector<int32_t>> slotsByName;

    // Call it once all blocks are read; what is added to the vectors later does not reach the
    // returned definition.
    ModelDefinition Finish() {
        definition.anchors = ToShared<ModelAnchor, 1>(anchors);
        definition.sockets = ToShared<ModelSocket, 1>(sockets);
        definition.variants = ToShared<ModelVariant, 1>(variants);
        definition.layers = ToShared<ModelLayer, 1>(layers);
        definition.styles = ToShared<ModelStyle, 1>(styles);
        definition.layerPieces = ToShared<Atom, 16>(layerPieces);
        definition.pieceChannels = ToShared<Atom, 16>(pieceChannels);
        return definition;
    }
};

// Reads the current block of one source document.
class BlockReader {
public:
    // Keeps a reference, not a copy, so the reader follows the document's block cursor. The
    // document must outlive the reader, and one reader serves all blocks.
    explicit BlockReader(const TextDocument& document) : document_(document) {}

    int32_t Entry(const char* key) const { return document_.FindEntry(AtomTable::Intern(key)); }
    bool HasValues(int32_t entry) const { return document_.GetValueKinds(entry).Count() > 0; }

    // The (slot, first entry naming it) pairs of the block, in slot order.
    std::vector<std::pair<int32_t, int32_t>> TextureEntries(
        const DefinitionBuilder& builder) const {
        // With Textures "body head body", body has slots 0 and 2 and head has slot 1. A block
        // whose entry 0 is head and entry 1 is body gives (0, 1), (1, 0), (2, 1). Slot names come
        // from the latest "model" block, so a block that stands before the first one finds no
        // textures.
        std::vector<std::pair<int32_t, int32_t>> found;
        std::unordered_map<int32_t, bool> seen;
        const int32_t count = document_.GetEntryCount();
        for (int32_t i = 0; i < count; ++i) {
            const Atom entryName = document_.GetEntryName(i);
            // A name that comes up again is skipped, so the first entry decides and a slot appears
            // at most once.
            if (!seen.emplace(entryName.Value(), true).second) continue;
            const auto slots = builder.slotsByName.find(entryName.Value());
            if (slots == builder.slotsByName.end()) continue;
            for (const int32_t slot : slots->second)
                found.emplace_back(slot, i);
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    // A later "model" block replaces the values of an earlier one, defaults included, except for
    // the icon. The slot index is rebuilt with it, so the skins and layers that follow use the new
    // Textures list.
    void ReadModel(DefinitionBuilder& builder, SharedString& icon) const {
        ModelDefinition& d = builder.definition;
        d.textures = document_.GetAtomList(Entry("Textures"));
        builder.slotsByName.clear();
        for (int32_t slot = 0; slot < d.textures.Count(); ++slot)
            builder.slotsByName[d.textures[slot].Value()].push_back(slot);
        d.fileName = document_.GetText(Entry("FileName"), "");
        d.fileSource = document_.GetText(Entry("FileSource"), "");
        d.colliderType = document_.GetAtom(Entry("ColliderType"), AtomOf<"sphere">());
        // Size is not stored; it serves as the default for ColliderSize.
        const Vec3 size = document_.GetVector3(Entry("Size"), 20.0f, 20.0f, 20.0f);
        d.colliderSize = document_.GetVector3(Entry("ColliderSize"), size.x, size.y, size.z);
        d.radInner = document_.GetFloat(Entry("RadInner"), 40.0f);
        d.radOuter = document_.GetFloat(Entry("RadOuter"), 40.0f);
        d.radRange = document_.GetFloat(Entry("RadRange"), 0.0f);
        d.radSense = document_.GetFloat(Entry("RadSense"), 1000.0f);
        d.fadeStart = document_.GetFloat(Entry("FadeStart"), 3000.0f);
        d.fadeRange = document_.GetFloat(Entry("FadeRange"), 100.0f);
        d.fadeNearStart = document_.GetFloat(Entry("FadeNearStart"), 20.0f);
        d.fadeNearRange = document_.GetFloat(Entry("FadeNearRange"), 100.0f);
        d.dim = document_.GetVector3(Entry("Dim"), 0.0f, 0.0f, 0.0f);
        d.senseAbove = document_.GetFloat(Entry("SenseAbove"), 100.0f);
        d.senseBelow = document_.GetFloat(Entry("SenseBelow"), 100.0f);
        // Has to come after colliderSize, since the default lies 50 above half the collider's
        // height: a height of 20 gives z = 60.
        d.accessSpot =
            document_.GetVector3(Entry("AccessSpot"), 0.0f, 0.0f, d.colliderSize.z * 0.5f + 50.0f);
        d.pivot = document_.GetVector3(Entry("Pivot"), 0.0f, 50.0f, 0.0f);
        d.mass = document_.GetFloat(Entry("Mass"), 1.0f);
        d.actor = document_.GetAtom(Entry("Actor"), Atom());
        const int32_t iconEntry = Entry("IconName");
        // Without a value the icon keeps what it had, which is the "default" set by Read unless an
        // earlier block changed it.
        if (HasValues(iconEntry)) icon = document_.GetText(iconEntry, "");
    }

    void ReadSkin(DefinitionBuilder& builder) const {
        builder.variants.emplace_back();
        ModelVariant& variant = builder.variants.back();
        variant.name = document_.GetAtom(Entry("Name"), Atom());
        if (!variant.name.IsValid()) {
            SharedString text;
            // The new variant is already in the list, so numbering starts at 1 and counts named
            // skins too: an unnamed skin after one named skin becomes SKIN2.
            SharedString::Format(text, "SKIN%i", static_cast<int>(builder.variants.size()));
            variant.name = AtomTable::InternString(text);
        }
        variant.filter = document_.GetAtomList(Entry("Filter"));
        variant.fileSource = document_.GetText(Entry("FileSource"), "");
        variant.pieces = document_.GetAtomList(Entry("Pieces"));
        variant.scripts = document_.GetAtomList(Entry("Scripts"));
        variant.layers = document_.GetAtomList(Entry("Layers"));
        variant.styles = document_.GetAtomList(Entry("Styles"));
        const auto textures = TextureEntries(builder);
        if (!textures.empty()) {
            // Indexed by slot, so the length is the highest slot plus one; the pairs are sorted,
            // which puts that slot last. With slots 0 and 2 named there are three lists, and list
            // 1 stays empty.
            variant.textureLists = TextureListArray(textures.back().first + 1);
            for (const auto& [slot, entry] : textures)
                variant.textureLists[slot] = document_.GetStringList(entry);
        }
        variant.color = document_.GetVector4(Entry("Color"), 255.0f, 255.0f, 255.0f, 255.0f);
        variant.colorRecursive = document_.GetInt(Entry("ColorRecursive"), 0);
        variant.scale = document_.GetVector3(Entry("Scale"), 1.0f, 1.0f, 1.0f);
        variant.effects = document_.GetAtomList(Entry("Effects"));
        const AtomArray libraries = document_.GetAtomList(Entry("EffectLibs"));
        std::vector<ModelDefinitionFile*> found;
        for (const Atom library : libraries) {
            // This may read another whole document before returning. The variant reference
            // survives because that reading fills a builder of its own.
            ModelDefinitionFile* file =
                ModelDefinitionFile::FindOrLoad(AtomOf<"FxLib">(), library, SharedString("Fx"));
            // A library that is already being read or nested too deeply comes back null and is
            // left out, so positions in this list need not match those in EffectLibs.
            if (file != nullptr) found.push_back(file);
        }
        variant.effectLibraries = ToShared<ModelDefinitionFile*, 1>(found);
    }

    void ReadAnchor(DefinitionBuilder& builder) const {
        ModelAnchor& anchor = builder.anchors.emplace_back();
        anchor.name = document_.GetAtom(Entry("Name"), AtomOf<"floor">());
        anchor.offsetOrientation = document_.GetVector3(Entry("OffsetOri"), 0.0f, 0.0f, 0.0f);
        anchor.offsetPosition = document_.GetVector3(Entry("OffsetPos"), 0.0f, 0.0f, 0.0f);
    }

    void ReadSocket(DefinitionBuilder& builder) const {
        ModelSocket& socket = builder.sockets.emplace_back();
        socket.name = document_.GetAtom(Entry("Name"), Atom());
        socket.node = document_.GetAtom(Entry("Node"), Atom());
        socket.index = document_.GetInt(Entry("Index"), 0);
    }

    // Flattens the block into two parallel lists with the key repeated for each of its values: an
    // entry "glow" with 3 and 7 gives keys glow, glow and values 3, 7. An entry without integers
    // adds nothing.
    void ReadStyle(DefinitionBuilder& builder) const {
        ModelStyle& style = builder.styles.emplace_back();
        const Atom nameKey = AtomOf<"Name">();
        std::vector<Atom> keys;
        std::vector<int32_t> values;
        const int32_t count = document_.GetEntryCount();
        for (int32_t i = 0; i < count; ++i) {
            const Atom key = document_.GetEntryName(i);
            if (key == nameKey) {
                style.name = document_.GetAtom(i, Atom());
                continue;
            }
            for (const int32_t value : document_.GetIntList(i)) {
                keys.push_back(key);
                values.push_back(value);
            }
        }
        style.keys = ToShared<Atom, 16>(keys);
        style.values = ToShared<int32_t, 16>(values);
    }

    void ReadLayer(DefinitionBuilder& builder) const {
        ModelLayer& layer = builder.layers.emplace_back();
        layer.name = document_.GetAtom(Entry("Name"), Atom());
        layer.pieces = document_.GetAtomList(Entry("Pieces"));
        layer.channel = document_.GetAtom(Entry("Channel"), Atom());
        const auto textures = TextureEntries(builder);
        // Unlike a skin's lists, these are packed: list i belongs to the slot in textureSlots[i].
        // Slots 0 and 2 give two lists and the slot numbers 0, 2.
        layer.textureLists = TextureListArray(static_cast<int>(textures.size()));
        layer.textureSlots = IntArray(static_cast<int>(textures.size()));
        for (size_t i = 0; i < textures.size(); ++i) {
            layer.textureLists[static_cast<int>(i)] = document_.GetStringList(textures[i].second);
            layer.textureSlots[static_cast<int>(i)] = textures[i].first;
        }
        for (const Atom piece : layer.pieces) {
            // The offered index is the one the piece would get if appended now. A piece known from
            // an earlier layer keeps its old index, so it is listed once however many layers use
            // it.
            const auto [at, added] = builder.pieceIndex.emplace(
                piece.Value(), static_cast<int32_t>(builder.layerPieces.size()));
            if (added) {
                builder.layerPieces.push_back(piece);
                builder.pieceChannels.push_back(Atom());
            }
            // The last layer that names a channel decides for the piece; a layer without one
            // leaves the earlier choice alone.
            if (layer.channel.IsValid()) builder.pieceChannels[at->second] = layer.channel;
        }
    }

private:
    const TextDocument& document_;
};

}  // namespace

SharedStringArray ModelVariant::TextureList(int32_t slot) const {
    // A skin's lists end at the highest slot it names, so asking for a later slot is normal and
    // gives an empty list.
    if (slot < 0 || slot >= textureLists.Count()) return SharedStringArray();
    return textureLists[slot];
}

const ModelVariant* ModelDefinition::FirstVariant(const ModelDefinition* definition) {
    if (definition == nullptr || definition->variants.Count() == 0) return nullptr;
    return &definition->variants[0];
}

// Falls back to the first variant when the name is unknown, so null means that there are no
// variants at all. FindVariantNamed below is the strict form.
const ModelVariant* ModelDefinition::FindVariant(const ModelDefinition* definition, Atom name) {
    if (definition == nullptr || definition->variants.Count() == 0) return nullptr;
    for (const ModelVariant& variant : definition->variants)
        if (variant.name == name) return &variant;
    return &definition->variants[0];
}

// Scores each variant by how often the given atoms occur in its filter, then draws at random among
// the best. For given atoms A, A, B, the filter "A B" scores 3, "A" scores 2 and an empty filter
// 0.
const ModelVariant* ModelDefinition::ChooseVariant(const ModelDefinition* definition,
                                                   const AtomArray& atoms) {
    if (definition == nullptr || definition->variants.Count() == 0) return nullptr;
    // How often each atom was given, so that a variant's score is a sum over
    // the distinct atoms of its filter.
    std::unordered_map<int32_t, int32_t> given;
    for (const Atom atom : atoms)
        ++given[atom.Value()];
    std::vector<const ModelVariant*> kept;
    kept.reserve(static_cast<size_t>(definition->variants.Count()));
    // Starts below zero so that a variant without a filter, which scores 0, can still be kept.
    int32_t best = -1;
    std::unordered_map<int32_t, bool> counted;
    for (const ModelVariant& variant : definition->variants) {
        int32_t score = 0;
        if (variant.filter.Count() > 0) {
            counted.clear();
            for (const Atom atom : variant.filter) {
                // An atom repeated in the filter counts once: given A, A, the filter "A A" scores
                // 2, not 4.
                if (!counted.emplace(atom.Value(), true).second) continue;
                const auto hit = given.find(atom.Value());
                if (hit != given.end()) score += hit->second;
            }
            // A filter that matches nothing rules the variant out, whereas having no filter leaves
            // it in as a fallback.
            if (score == 0) continue;
        }
        if (score > best) {
            kept.clear();
            best = score;
        }
        if (score == best) kept.push_back(&variant);
    }
    // Reached with an empty list when every variant has a filter and none matches.
    if (kept.empty()) return &definition->variants[0];
    return kept[static_cast<size_t>(RandomInt(0, static_cast<int32_t>(kept.size()) - 1))];
}

ModelDefinitionFile* ModelDefinitionFile::FindOrLoad(Atom className, Atom name,
                                                     const SharedString& folder) {
    DefinitionCache& cache = Cache();
    // The folder is not part of the key, so a document keeps the folder of the call that first
    // loaded it.
    const uint64_t key = CacheKey(className, name);
    const auto hit = cache.index.find(key);
    if (hit != cache.index.end()) return hit->second;
    // The document is in the index only after Read returns, so a library that leads back to it is
    // caught here; without this test the two would load each other without end.
    if (std::find(cache.reading.begin(), cache.reading.end(), key) != cache.reading.end())
        return nullptr;
    // The outermost document is read with an empty stack, so kMaxLibraryNesting levels of
    // libraries fit below it. A refusal is not cached, and a later call from a shallower place can
    // still load the library.
    if (static_cast<int>(cache.reading.size()) > kMaxLibraryNesting) return nullptr;
    auto file = std::make_unique<ModelDefinitionFile>();
    // A document that storage does not have leaves the file empty, but it is cached all the same,
    // so later calls get the empty file without another search.
    file->Read(className, name);
    file->folder = folder;
    ModelDefinitionFile* result = file.get();
    cache.owned.push_back(std::move(file));
    cache.index.emplace(key, result);
    return result;
}

ModelDefinitionFile* ModelDefinitionFile::FindOrLoad(Atom className, Atom name,
                                                     const char* folder) {
    // A cached document is found without making the folder's text.
    DefinitionCache& cache = Cache();
    const auto hit = cache.index.find(CacheKey(className, name));
    if (hit != cache.index.end()) return hit->second;
    return FindOrLoad(className, name, SharedString(folder));
}

// Includes the empty files kept for documents that storage did not have.
int32_t ModelDefinitionFile::CacheCount() {
    return static_cast<int32_t>(Cache().owned.size());
}

// Destroys the files, so pointers from FindOrLoad, and the definitions and variants reached
// through them, must be dropped first. It must not run while a document is being read.
void ModelDefinitionFile::ReleaseCache() {
    DefinitionCache& cache = Cache();
    cache.index.clear();
    cache.owned.clear();
}

void ModelDefinitionFile::Read(Atom className_, Atom name_) {
    name = name_;
    className = className_;
    definitions.Release();
    effects.Release();
    spineNames.Release();
    spineNodes.Release();
    // Set before the storage lookup, so a missing document also ends up with an icon.
    icon = "default";

    const TextDocument* source = StorageFindBlock(className_, name_);
    if (source == nullptr) return;
    // A copy of our own shares the tables but keeps its own block cursor, which
    // the reading of effect libraries then cannot move.
    TextDocument document = *source;
    // The copy takes over the cursor from wherever the source's last reader left it.
    document.Rewind();

    DefinitionCache& cache = Cache();
    const uint64_t key = CacheKey(className_, name_);
    // Comes after the early return above, so each push has its pop.
    cache.reading.push_back(key);

    const BlockReader reader(document);
    std::unique_ptr<DefinitionBuilder> builder;
    std::vector<ModelEffectEntry> effectEntries;
    std::vector<Atom> boneNames;
    std::vector<Atom> boneNodes;
    Atom kind;
    Atom blockName;
    // Each step moves the cursor that the reader follows, so a block has to be read in full before
    // the next header is asked for.
    while (document.NextBlockHeader(kind, blockName)) {
        // Effect and spine blocks belong to the file and start no definition, so a document with
        // nothing else ends up with none.
        if (kind.IsText("effect")) {
            ModelEffectEntry& entry = effectEntries.emplace_back();
            entry.name = blockName;
            entry.flags = document.GetAtomList(reader.Entry("Flags"));
            entry.effect.ReadDefinition(document);
            continue;
        }
        if (kind.IsText("spine")) {
            const Atom bone = document.GetAtom(reader.Entry("Name"), AtomOf<"root">());
            boneNames.push_back(bone);
            // A spine block without a Node uses the bone's name as its node. Names and nodes are
            // pushed together so that their indices match.
            boneNodes.push_back(document.GetAtom(reader.Entry("Node"), bone));
            continue;
        }
        const bool model = kind.IsText("model");
        const bool skin = kind.IsText("skin");
        const bool anchor = kind.IsText("anchor");
        const bool socket = kind.IsText("socket");
        const bool style = kind.IsText("style");
        const bool layer = kind.IsText("layer");
        if (!(model || skin || anchor || socket || style || layer)) continue;
        // The first of these blocks names the document's one definition.
        if (!builder) {
            builder = std::make_unique<DefinitionBuilder>();
            builder->definition.name = blockName;
        }
        if (model) {
            reader.ReadModel(*builder, icon);
        } else if (skin) {
            reader.ReadSkin(*builder);
        } else if (anchor) {
            reader.ReadAnchor(*builder);
        } else if (socket) {
            reader.ReadSocket(*builder);
        } else if (style) {
            reader.ReadStyle(*builder);
        } else {
            reader.ReadLayer(*builder);
        }
    }

    // Libraries read in between have popped their own keys, so the last key is this document's.
    cache.reading.pop_back();
    if (builder) {
        // The list of definitions therefore holds one element or none.
        std::vector<ModelDefinition> one{builder->Finish()};
        definitions = ToShared<ModelDefinition, 1>(one);
    }
    effects = ToShared<ModelEffectEntry, 1>(effectEntries);
    spineNames = ToShared<Atom, 16>(boneNames);
    spineNodes = ToShared<Atom, 16>(boneNodes);
}

const ModelDefinition* ModelDefinitionFile::FirstDefinition() const {
    if (definitions.Count() == 0) return nullptr;
    return &definitions[0];
}

namespace {

// Sets the model's definition even when nothing was found, with null for the parts that are
// missing.
void LoadModelDefinition(TLTOModel& model, Atom kind, Atom name, const char* folder) {
    ModelDefinitionFile* file = ModelDefinitionFile::FindOrLoad(kind, name, folder);
    const ModelDefinition* definition = file ? file->FirstDefinition() : nullptr;
    model.SetDefinition(file, definition, ModelDefinition::FirstVariant(definition));
}

// Compares the name again to undo FindVariant's fallback, so an unknown name gives null instead of
// the first variant.
const ModelVariant* FindVariantNamed(const ModelDefinition* definition, Atom name) {
    const ModelVariant* variant = ModelDefinition::FindVariant(definition, name);
    return variant && variant->name == name ? variant : nullptr;
}

// Needs a variant that is not null, as does VariantScripts, so a result of FindVariantNamed has to
// be tested first.
Atom VariantName(const ModelVariant* variant) {
    return variant->name;
}

AtomArray VariantScripts(const ModelVariant* variant) {
    return variant->scripts;
}

// Returns false and leaves the shape as it was when there is no definition.
bool ReadDefinitionShape(const ModelDefinition* definition, ScriptHost::DefinitionShape& shape) {
    if (!definition) return false;
    shape.mass = definition->mass;
    shape.inner = definition->radInner;
    shape.outer = definition->radOuter;
    shape.range = definition->radRange;
    shape.sense = definition->radSense;
    shape.below = definition->senseBelow;
    shape.above = definition->senseAbove;
    return true;
}

}  // namespace

// Stores plain function pointers, so running it again only writes the same values.
void InstallModelDefinitionServices() {
    GetScriptHostServices().readDefinitionShape = &ReadDefinitionShape;
    ModelDefinitionServices& services = GetModelDefinitionServices();
    services.loadDefinition = &LoadModelDefinition;
    services.findVariantNamed = &FindVariantNamed;
    services.variantName = &VariantName;
    services.variantScripts = &VariantScripts;
    services.chooseVariant = &ModelDefinition::ChooseVariant;
}
