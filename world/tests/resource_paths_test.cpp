/*
 * Checks how a model document is turned into resource paths and a resolved description. Small
 * builders make the atom and string arrays and a one-definition document in memory, so the path
 * tests read no document from disk. Each test then fills in the fields it needs, calls
 * DescribeModel or a single path function, and compares the result as text. The cases run from
 * plain path joining, through a document with no definition, to a variant merged with its layers,
 * and end with the path length limit.
 */
#include "world/resource_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world/model_definition.h"

namespace {

Atom A(const char* text) {
    return AtomTable::Intern(text);
}

// The array is sized up front and filled by index, so the position of a name in the braces is its
// index in the result.
SharedStringArray Names(std::initializer_list<const char*> texts) {
    SharedStringArray names(static_cast<int>(texts.size()));
    int i = 0;
    for (const char* text : texts)
        names[i++] = text;
    return names;
}

AtomArray Atoms(std::initializer_list<const char*> texts) {
    AtomArray atoms(static_cast<int>(texts.size()));
    int i = 0;
    for (const char* text : texts)
        atoms[i++] = A(text);
    return atoms;
}

// An invalid atom becomes "-1", so an unresolved entry keeps its place in the list and can be
// compared like the others.
std::vector<std::string> Texts(const AtomArray& atoms) {
    std::vector<std::string> texts;
    for (const Atom atom : atoms)
        texts.emplace_back(atom.IsValid() ? atom.Text() : "-1");
    return texts;
}

// A document of one definition; `variants` variants of it.
ModelDefinitionFile Document(const char* folder, const char* fileSource, const char* fileName,
                             int variants) {
    ModelDefinitionFile document;
    document.folder = folder;
    document.definitions = SharedArray<ModelDefinition, 1>(1);
    ModelDefinition& definition = document.definitions[0];
    definition.fileSource = fileSource;
    definition.fileName = fileName;
    // With a count of 0 the definition has no variant to choose, and variants[0] must not be
    // touched.
    definition.variants = SharedArray<ModelVariant, 1>(variants);
    return document;
}

TEST(ResourcePaths, ModelTextureAndRenderStylePaths) {
    struct Case {
        const char* folder;
        const char* fileSource;
        const char* expected;
    };
    // An empty folder or file source drops out together with its slash: "Props", "b" and "m" give
    // "Models/Props/b/m.ltb", while two empty parts give "Models/m.ltb".
    const Case models[] = {
        {"Props", "b", "Models/Props/b/m.ltb"},
        {"", "", "Models/m.ltb"},
        {"Cha", "", "Models/Cha/m.ltb"},
    };
    for (const Case& test : models) {
        ModelDefinitionFile document = Document(test.folder, test.fileSource, "m", 0);
        ResolvedModel description;
        ASSERT_TRUE(DescribeModel(document, description));
        EXPECT_STREQ(description.modelFile.CStr(), test.expected);
        // A definition without variants gives the model file alone.
        EXPECT_EQ(description.variant, nullptr);
        EXPECT_FALSE(description.hasTexturePack);
    }

    ModelDefinitionFile cha = Document("Cha", "", "m", 1);
    ModelVariant& variant = cha.definitions[0].variants[0];
    variant.fileSource = "g";
    EXPECT_STREQ(TexturePath(cha, variant, "t").CStr(), "ModelTextures/Cha/g/t.dtx");
    // An empty texture name falls back to the shared missing texture, whatever the folder and file
    // source are.
    EXPECT_STREQ(TexturePath(cha, variant, "").CStr(), "ModelTextures/_missing.dtx");
    variant.fileSource = "";
    EXPECT_STREQ(TexturePath(cha, variant, "t").CStr(), "ModelTextures/Cha/t.dtx");

    EXPECT_STREQ(RenderStylePath(A("x")).CStr(), "RenderStyles/x.ltb");
    // "DEFAULT" and an invalid atom both mean no render style file, so the path is empty rather
    // than one under RenderStyles.
    EXPECT_TRUE(RenderStylePath(A("DEFAULT")).IsEmpty());
    EXPECT_TRUE(RenderStylePath(Atom()).IsEmpty());
}

TEST(ResourcePaths, ADocumentWithoutDefinitionChangesNothing) {
    ModelDefinitionFile empty;
    ResolvedModel description;
    // A value set beforehand shows that a failed call leaves the caller's description as it was.
    description.modelFile = "kept";
    EXPECT_FALSE(DescribeModel(empty, description));
    EXPECT_STREQ(description.modelFile.CStr(), "kept");
}

TEST(ResourcePaths, TexturesPiecesAndEffectsOfTheVariantAndItsLayers) {
    ModelDefinitionFile document = Document("Cha", "", "m", 1);
    ModelDefinition& definition = document.definitions[0];
    definition.textures = Atoms({"skin", "cloth", "hair"});
    definition.layers = SharedArray<ModelLayer, 1>(2);
    definition.layers[0].name = A("coat");
    definition.layers[0].pieces = Atoms({"coat", "sleeves"});
    // Each list is paired by index with textureSlots: list 0 ("wool") goes to slot 1 and list 1
    // ("tweed") to slot 7. The definition has three textures, so slot 7 is out of range and
    // "tweed" appears nowhere in the result.
    definition.layers[0].textureLists = TextureListArray(2);
    definition.layers[0].textureLists[0] = Names({"wool"});
    definition.layers[0].textureLists[1] = Names({"tweed"});
    definition.layers[0].textureSlots = IntArray(2);
    definition.layers[0].textureSlots[0] = 1;
    // A slot that a later "model" block no longer has.
    definition.layers[0].textureSlots[1] = 7;
    definition.layers[1].name = A("hat");
    definition.layers[1].pieces = Atoms({"hat"});
    ModelVariant& variant = definition.variants[0];
    variant.fileSource = "g";
    variant.scale = Vec3(1.0f, 0.5f, 1.0f);
    variant.pieces = Atoms({"body"});
    // A layer name that the definition lacks is skipped, and the pieces of the layers after it are
    // still added in order.
    variant.layers = Atoms({"coat", "nosuch", "hat"});
    // The variant's own lists are indexed directly by slot, so "linen" lands in slot 1. Slot 0 has
    // an empty list and slot 2 has none, which leaves both with the missing texture.
    variant.textureLists = TextureListArray(2);
    variant.textureLists[1] = Names({"linen"});
    variant.effects = Atoms({"glow", "glow", "nosuch"});
    document.effects = SharedArray<ModelEffectEntry, 1>(1);
    document.effects[0].name = A("glow");
    document.effects[0].flags = Atoms({"autorun"});
    document.effects[0].effect.duration = 4.0f;

    ResolvedModel description;
    ASSERT_TRUE(DescribeModel(document, description));
    // The description points into the document instead of holding copies, so the document has to
    // outlive it.
    EXPECT_EQ(description.definition, &definition);
    EXPECT_EQ(description.variant, &variant);
    ASSERT_TRUE(description.hasTexturePack);
    // The count comes from the definition's three textures, and the loop below indexes by it, so a
    // mismatch must stop the test here.
    ASSERT_EQ(description.textures.Count(), 3);
    // Slot 1: the layer's "wool" is replaced by the variant's own name.
    const char* expected[] = {"ModelTextures/_missing.dtx", "ModelTextures/Cha/g/linen.dtx",
                              "ModelTextures/_missing.dtx"};
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_STREQ(description.textures[slot].path.CStr(), expected[slot]) << slot;
        EXPECT_EQ(description.textures[slot].slot, slot);
    }
    EXPECT_EQ(Texts(description.pieces),
              (std::vector<std::string>{"body", "coat", "sleeves", "hat"}));
    // The variant's pieces are copied, not added to.
    EXPECT_EQ(variant.pieces.Count(), 1);
    EXPECT_FLOAT_EQ(description.baseScale.y, 0.5f);
    // Repeated names are kept and an unknown one becomes an invalid atom, so names, effects and
    // flags stay parallel: index 2 has the default duration of 1 and no flags.
    EXPECT_EQ(Texts(description.effectNames), (std::vector<std::string>{"glow", "glow", "-1"}));
    ASSERT_EQ(description.effects.Count(), 3);
    EXPECT_FLOAT_EQ(description.effects[1].duration, 4.0f);
    EXPECT_FLOAT_EQ(description.effects[2].duration, 1.0f);
    EXPECT_EQ(Texts(description.effectFlags[0]), (std::vector<std::string>{"autorun"}));
    EXPECT_EQ(description.effectFlags[2].Count(), 0);
}

// The longest accepted path has 127 characters, and an empty path passes too.
TEST(ResourcePaths, PathsOf128BytesOrMoreAreRefused) {
    EXPECT_TRUE(CheckResourcePath(SharedString(std::string(127, 'p').c_str()), "texture"));
    EXPECT_FALSE(CheckResourcePath(SharedString(std::string(128, 'p').c_str()), "texture"));
    EXPECT_TRUE(CheckResourcePath(SharedString(), "texture"));
}

}  // namespace
