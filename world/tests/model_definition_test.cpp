/*
 * Checks how definition documents are read, shared and queried: the values of a definition, the
 * cache, effect libraries that name other libraries, and the choice of a variant by filter atoms.
 * The fixture tests go through Load, which reads a document into the cache on first use and
 * returns the same pointer afterwards, so later calls in a test see what earlier ones read. Cache
 * and storage are global, so both are reset around each test and cache counts can be exact. The
 * ChooseVariant test needs neither: it builds definitions in memory and depends only on the random
 * seed.
 */
#include "world/model_definition.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "database/storage.h"
#include "foundation/random.h"
#include "testing/game/records.h"
#include "testing/temp_folder.h"
#include "world/tests/expect_values.h"

namespace {

namespace fs = std::filesystem;
using test_support::A;
using world_test::ExpectVec3;
using world_test::Texts;

// Overloads the imported Texts for string arrays. The characters are copied, so lists compare by
// content and a failed comparison prints the words.
std::vector<std::string> Texts(const SharedStringArray& strings) {
    std::vector<std::string> texts;
    for (const SharedString& text : strings)
        texts.emplace_back(text.CStr());
    return texts;
}

// Each test runs in a fresh folder whose one database source holds the
// definition documents of testdata/definitions; the cache starts empty.
class ModelDefinitionTest : public ::testing::Test {
protected:
    // The files are in place before StorageInit runs. The cache is emptied too, so that no
    // document of an earlier test can answer for this one.
    void SetUp() override {
        folder_.WriteTesterDatabase();
        folder_.Write("Users/tester/server.hxm", "BEGIN settings server\nEND\n");
        fs::copy(fs::path(TESTDATA_DIR) / "definitions", folder_.Path() / "src",
                 fs::copy_options::recursive);
        StorageInit(A("server"));
        ModelDefinitionFile::ReleaseCache();
    }

    // The cached documents go before the storage. folder_ is a member, so it is destroyed only
    // after both.
    void TearDown() override {
        ModelDefinitionFile::ReleaseCache();
        StorageRelease();
    }

    // The folder counts only when a class and name are read for the first time. A later call with
    // another folder, or with the default one, gets the document already cached.
    static ModelDefinitionFile* Load(const char* className, const char* name,
                                     const char* folder = "Cha") {
        return ModelDefinitionFile::FindOrLoad(A(className), A(name), SharedString(folder));
    }

    test_support::TempWorkingFolder folder_{"duskwold_defs"};
};

TEST_F(ModelDefinitionTest, ModelAndSkinOfDifferentNamesMakeOneDefinition) {
    const ModelDefinitionFile* file = Load("Character", "CHA_HERO");
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->folder.CStr(), "Cha");
    EXPECT_STREQ(file->icon.CStr(), "hero icon");
    ASSERT_EQ(file->definitions.Count(), 1);
    const ModelDefinition* definition = file->FirstDefinition();
    // FirstDefinition points into the document's own array and is no copy, so the pointer is good
    // only as long as the document is.
    ASSERT_EQ(definition, &file->definitions[0]);
    EXPECT_TRUE(definition->name.IsText("A"));
    EXPECT_STREQ(definition->fileName.CStr(), "hero");
    EXPECT_STREQ(definition->fileSource.CStr(), "b");
    EXPECT_TRUE(definition->colliderType.IsText("box"));
    EXPECT_TRUE(definition->actor.IsText("ACT_HERO"));
    EXPECT_FLOAT_EQ(definition->radSense, 500.0f);
    ExpectVec3(definition->colliderSize, 30.0f, 30.0f, 100.0f);
    ExpectVec3(definition->accessSpot, 0.0f, 0.0f, 100.0f);  // half the height and 50
    EXPECT_EQ(Texts(definition->textures), (std::vector<std::string>{"body", "head"}));

    ASSERT_EQ(definition->variants.Count(), 1);
    const ModelVariant& skin = definition->variants[0];
    // A skin is named by its "Name" entry, not by its block.
    EXPECT_TRUE(skin.name.IsText("SKIN1"));
    EXPECT_EQ(Texts(skin.filter), (std::vector<std::string>{"a", "b"}));
    EXPECT_STREQ(skin.fileSource.CStr(), "g");
    EXPECT_EQ(Texts(skin.pieces), std::vector<std::string>{"torso"});
    EXPECT_EQ(Texts(skin.layers), std::vector<std::string>{"armour"});
    EXPECT_EQ(Texts(skin.effects), std::vector<std::string>{"glow"});
    // Only the head slot is listed; the body slot has no names.
    EXPECT_TRUE(Texts(skin.TextureList(0)).empty());
    // Texture lists are found by the slot's place in the definition's textures: body is slot 0 and
    // head is slot 1. Slot 2 is past both and reads as an empty list instead of failing.
    EXPECT_EQ(Texts(skin.TextureList(1)), (std::vector<std::string>{"h1", "h2"}));
    EXPECT_TRUE(Texts(skin.TextureList(2)).empty());
    // Fewer values than components fill every component with the first.
    ExpectVec3(skin.scale, 2.0f, 2.0f, 2.0f);
    // Colour components are kept on the scale 0 to 255 here; they are brought to 0..1 only when a
    // model part applies them.
    EXPECT_FLOAT_EQ(skin.color.y, 255.0f);
    EXPECT_FLOAT_EQ(skin.color.w, 255.0f);
    EXPECT_EQ(skin.colorRecursive, 1);
    // A library that no source holds is still named, as an empty document.
    ASSERT_EQ(skin.effectLibraries.Count(), 1);
    EXPECT_EQ(skin.effectLibraries[0]->definitions.Count(), 0);
    // The library gets the folder "Fx", not the "Cha" of the document that names it.
    EXPECT_STREQ(skin.effectLibraries[0]->folder.CStr(), "Fx");
}

TEST_F(ModelDefinitionTest, LayersStylesAnchorsSocketsSpineAndEffects) {
    const ModelDefinition* definition = Load("Character", "CHA_HERO")->FirstDefinition();
    ASSERT_NE(definition, nullptr);

    // The second layer names leg again without a channel: leg keeps upper.
    EXPECT_EQ(Texts(definition->layerPieces), (std::vector<std::string>{"arm", "leg"}));
    // layerPieces and pieceChannels run in parallel: the channel at an index belongs to the piece
    // at the same index, and each piece is listed once however many layers name it.
    EXPECT_EQ(Texts(definition->pieceChannels), (std::vector<std::string>{"upper", "upper"}));
    ASSERT_EQ(definition->layers.Count(), 2);
    const ModelLayer& armour = definition->layers[0];
    EXPECT_TRUE(armour.channel.IsText("upper"));
    ASSERT_EQ(armour.textureLists.Count(), 1);
    EXPECT_EQ(Texts(armour.textureLists[0]), (std::vector<std::string>{"plate", "mail"}));
    // textureSlots runs parallel to textureLists: the list plate, mail at index 0 is meant for
    // texture slot 0.
    EXPECT_EQ(armour.textureSlots[0], 0);
    // A layer without a channel holds the empty atom, which is what tells it from one that has a
    // channel.
    EXPECT_EQ(definition->layers[1].channel, Atom());
    EXPECT_EQ(definition->layers[1].textureLists.Count(), 0);

    // Every value of an entry makes a pair with the entry's name.
    ASSERT_EQ(definition->styles.Count(), 1);
    const ModelStyle& style = definition->styles[0];
    EXPECT_TRUE(style.name.IsText("shiny"));
    // Keys and values are parallel arrays. Here the pairs are glass 0, glass 2 and chrome 1, so a
    // key with two values appears twice.
    EXPECT_EQ(Texts(style.keys), (std::vector<std::string>{"glass", "glass", "chrome"}));
    ASSERT_EQ(style.values.Count(), 3);
    EXPECT_EQ(style.values[0], 0);
    EXPECT_EQ(style.values[1], 2);
    EXPECT_EQ(style.values[2], 1);

    ASSERT_EQ(definition->anchors.Count(), 1);
    EXPECT_TRUE(definition->anchors[0].name.IsText("floor"));
    ExpectVec3(definition->anchors[0].offsetPosition, 0.0f, 5.0f, 0.0f);
    ASSERT_EQ(definition->sockets.Count(), 1);
    EXPECT_TRUE(definition->sockets[0].name.IsText("hand"));
    EXPECT_TRUE(definition->sockets[0].node.IsText("n_hand"));
    EXPECT_EQ(definition->sockets[0].index, 3);

    // Spine and effects belong to the document rather than to a definition. This call finds the
    // document cached by the first one.
    const ModelDefinitionFile* file = Load("Character", "CHA_HERO");
    // Names and nodes pair up by index: spine1 stands for n_spine, and root for itself.
    EXPECT_EQ(Texts(file->spineNames), (std::vector<std::string>{"spine1", "root"}));
    EXPECT_EQ(Texts(file->spineNodes), (std::vector<std::string>{"n_spine", "root"}));
    ASSERT_EQ(file->effects.Count(), 1);
    const ModelEffectEntry& glow = file->effects[0];
    EXPECT_TRUE(glow.name.IsText("glow"));
    EXPECT_EQ(Texts(glow.flags), (std::vector<std::string>{"server", "autorun"}));
    EXPECT_TRUE(glow.effect.name.IsText("fx_glow"));
    EXPECT_STREQ(glow.effect.spot.CStr(), "hand");
    EXPECT_FLOAT_EQ(glow.effect.duration, 2.0f);
    // Of the two flag words only "server" shows up as a bit here; "autorun" is kept just as a word
    // in the entry's own list.
    EXPECT_EQ(glow.effect.flags, kEffectServer);
}

TEST_F(ModelDefinitionTest, ModelBlockDefaults) {
    const ModelDefinition* plain = Load("Object", "PRP_PLAIN", "Props")->FirstDefinition();
    ASSERT_NE(plain, nullptr);
    ExpectVec3(plain->colliderSize, 20.0f, 20.0f, 20.0f);
    // Derived from the collider as half its height plus 50: 20 / 2 + 50 = 60. The sized prop below
    // has height 40 and so gets 40 / 2 + 50 = 70.
    ExpectVec3(plain->accessSpot, 0.0f, 0.0f, 60.0f);
    ExpectVec3(plain->pivot, 0.0f, 50.0f, 0.0f);
    ExpectVec3(plain->dim, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(plain->colliderType.IsText("sphere"));
    EXPECT_EQ(plain->actor, Atom());
    EXPECT_STREQ(plain->fileSource.CStr(), "");
    // One row per scalar field. The key is there for the failure message, since the loop below
    // would otherwise not tell which field differs.
    const struct {
        const char* key;
        float value;
        float expected;
    } rows[] = {
        {"RadInner", plain->radInner, 40.0f},
        {"RadOuter", plain->radOuter, 40.0f},
        {"RadRange", plain->radRange, 0.0f},
        {"RadSense", plain->radSense, 1000.0f},
        {"FadeStart", plain->fadeStart, 3000.0f},
        {"FadeRange", plain->fadeRange, 100.0f},
        {"FadeNearStart", plain->fadeNearStart, 20},
        {"FadeNearRange", plain->fadeNearRange, 100},
        {"SenseAbove", plain->senseAbove, 100.0f},
        {"SenseBelow", plain->senseBelow, 100.0f},
        {"Mass", plain->mass, 1.0f},
    };
    for (const auto& row : rows)
        EXPECT_FLOAT_EQ(row.value, row.expected) << row.key;
    // The default folder "Cha" does no harm here: the document was read above with "Props" and now
    // comes from the cache.
    EXPECT_STREQ(Load("Object", "PRP_PLAIN")->icon.CStr(), "default");
    // With no variants, all three lookups answer null, so callers have to check the result even
    // when the definition itself exists.
    EXPECT_EQ(ModelDefinition::FirstVariant(plain), nullptr);
    EXPECT_EQ(ModelDefinition::FindVariant(plain, A("SKIN1")), nullptr);
    EXPECT_EQ(ModelDefinition::ChooseVariant(plain, AtomArray()), nullptr);

    const ModelDefinition* sized = Load("Object", "PRP_SIZED", "Props")->FirstDefinition();
    ASSERT_NE(sized, nullptr);
    ExpectVec3(sized->colliderSize, 10.0f, 10.0f, 40.0f);
    ExpectVec3(sized->accessSpot, 0.0f, 0.0f, 70.0f);
}

// Numbering starts at 1 while the array starts at 0, so SKIN3 is the variant at index 2.
TEST_F(ModelDefinitionTest, UnnamedSkinsAreNumberedAndFoundByName) {
    const ModelDefinition* definition = Load("Character", "CHA_TRIPLE")->FirstDefinition();
    ASSERT_NE(definition, nullptr);
    ASSERT_EQ(definition->variants.Count(), 3);
    EXPECT_TRUE(definition->variants[0].name.IsText("SKIN1"));
    EXPECT_TRUE(definition->variants[1].name.IsText("SKIN2"));
    EXPECT_TRUE(definition->variants[2].name.IsText("SKIN3"));

    EXPECT_EQ(ModelDefinition::FirstVariant(definition), &definition->variants[0]);
    EXPECT_EQ(ModelDefinition::FindVariant(definition, A("SKIN3")), &definition->variants[2]);
    // An unknown name falls back to the first variant. Null comes back only when there is no
    // variant at all or no definition.
    EXPECT_EQ(ModelDefinition::FindVariant(definition, A("SKIN9")), &definition->variants[0]);
    // The lookups are static and take the definition as a pointer, so the result of
    // FirstDefinition can be passed on even when it is null.
    EXPECT_EQ(ModelDefinition::FirstVariant(nullptr), nullptr);
    EXPECT_EQ(ModelDefinition::FindVariant(nullptr, A("SKIN1")), nullptr);
    EXPECT_EQ(ModelDefinition::ChooseVariant(nullptr, AtomArray()), nullptr);
}

TEST_F(ModelDefinitionTest, DocumentsAreReadOnceAndMissingOnesAreEmpty) {
    ModelDefinitionFile* first = Load("Character", "CHA_TRIPLE", "Cha");
    // The cache key is class and name. The folder is not part of it, so asking with "Props"
    // neither reads again nor changes the stored folder.
    EXPECT_EQ(Load("Character", "CHA_TRIPLE", "Props"), first);
    EXPECT_STREQ(first->folder.CStr(), "Cha");
    // The same name under another class is another document.
    ModelDefinitionFile* missing = Load("Object", "CHA_TRIPLE", "Props");
    EXPECT_NE(missing, first);
    EXPECT_EQ(missing->FirstDefinition(), nullptr);
    EXPECT_EQ(missing->effects.Count(), 0);
    EXPECT_STREQ(missing->icon.CStr(), "default");
    EXPECT_TRUE(missing->className.IsText("Object"));
    // The three calls made two documents. The missing one is cached as well, so a name without a
    // source is not looked for again on each call.
    EXPECT_EQ(ModelDefinitionFile::CacheCount(), 2);
}

// The folder given as text finds the documents the string form finds, and a
// document read that way keeps its folder.
TEST_F(ModelDefinitionTest, TheFolderAsTextFindsTheSameDocuments) {
    ModelDefinitionFile* triple = Load("Character", "CHA_TRIPLE", "Cha");
    // The folder "Fx" differs from the one used for reading and has no effect, just as with the
    // string form.
    EXPECT_EQ(ModelDefinitionFile::FindOrLoad(A("Character"), A("CHA_TRIPLE"), "Fx"), triple);
    ModelDefinitionFile* hero =
        ModelDefinitionFile::FindOrLoad(A("Character"), A("CHA_HERO"), "Cha");
    ASSERT_NE(hero, nullptr);
    EXPECT_STREQ(hero->folder.CStr(), "Cha");
    EXPECT_NE(hero->FirstDefinition(), nullptr);
    // The same check the other way round: read through the text form, then found through the
    // string form.
    EXPECT_EQ(Load("Character", "CHA_HERO", "Props"), hero);
}

TEST_F(ModelDefinitionTest, EffectLibrariesNamingEachOtherAreReadOnce) {
    const ModelDefinitionFile* caster = Load("Character", "CHA_CASTER");
    ASSERT_NE(caster, nullptr);
    const ModelVariant* robe = ModelDefinition::FirstVariant(caster->FirstDefinition());
    ASSERT_NE(robe, nullptr);
    // These three were already read as libraries while the caster was loading, so the calls only
    // look them up and the count below stays at 4.
    ModelDefinitionFile* a = Load("FxLib", "FX_A");
    ModelDefinitionFile* b = Load("FxLib", "FX_B");
    ModelDefinitionFile* self = Load("FxLib", "FX_SELF");
    // Caster, A, B and the library naming itself: each read once.
    EXPECT_EQ(ModelDefinitionFile::CacheCount(), 4);
    ASSERT_EQ(robe->effectLibraries.Count(), 3);
    EXPECT_EQ(robe->effectLibraries[0], a);
    EXPECT_EQ(robe->effectLibraries[1], self);
    // A library named twice is listed twice, with the same pointer both times; the list mirrors
    // the names and is not reduced to distinct entries.
    EXPECT_EQ(robe->effectLibraries[2], a);
    // Load passed "Cha" for this library, so "Fx" shows that it was first read through the caster.
    EXPECT_STREQ(a->folder.CStr(), "Fx");
    ASSERT_EQ(a->effects.Count(), 1);
    EXPECT_EQ(a->effects[0].effect.flags, kEffectPermanent);

    // A names B; B names A while A is being read: refused.
    const ModelVariant* aSkin = ModelDefinition::FirstVariant(a->FirstDefinition());
    const ModelVariant* bSkin = ModelDefinition::FirstVariant(b->FirstDefinition());
    const ModelVariant* selfSkin = ModelDefinition::FirstVariant(self->FirstDefinition());
    ASSERT_NE(aSkin, nullptr);
    ASSERT_NE(bSkin, nullptr);
    ASSERT_NE(selfSkin, nullptr);
    ASSERT_EQ(aSkin->effectLibraries.Count(), 1);
    EXPECT_EQ(aSkin->effectLibraries[0], b);
    // A refused library leaves no entry, not even a null one, so whoever walks the list can use
    // each pointer in it.
    EXPECT_EQ(bSkin->effectLibraries.Count(), 0);
    EXPECT_EQ(selfSkin->effectLibraries.Count(), 0);
    // Refusing the library costs B nothing else: its own effects are still read.
    ASSERT_EQ(b->effects.Count(), 1);
}

TEST_F(ModelDefinitionTest, ALongChainOfEffectLibrariesStopsAtTheNestingBound) {
    // Ten documents more than the bound, so the walk below cannot end merely because the chain ran
    // out.
    const int kChain = ModelDefinitionFile::kMaxLibraryNesting + 10;
    for (int i = 0; i < kChain; ++i) {
        folder_.Write(
            "src/server/FxLib/FX_CHAIN" + std::to_string(i) + ".hxm",
            "BEGIN skin lib\n  ATOM EffectLibs = FX_CHAIN" + std::to_string(i + 1) + "\nEND\n");
    }
    // SetUp ran StorageInit before these files existed, so it is run again now that they are in
    // the folder.
    StorageInit(A("server"));
    const ModelDefinitionFile* head = Load("FxLib", "FX_CHAIN0", "Fx");
    ASSERT_NE(head, nullptr);
    // The chain is followed down to the bound, the rest refused.
    int depth = 0;
    // Walks from library to library until a skin has none. Each document written has a skin, so a
    // null one would mean that the walk reached an empty document.
    const ModelDefinitionFile* at = head;
    while (true) {
        const ModelVariant* skin = ModelDefinition::FirstVariant(at->FirstDefinition());
        ASSERT_NE(skin, nullptr);
        if (skin->effectLibraries.Count() == 0) break;
        at = skin->effectLibraries[0];
        ++depth;
    }
    EXPECT_EQ(depth, ModelDefinitionFile::kMaxLibraryNesting);
    // The head plus one document per step. With a bound of 3, for example, documents 0 to 3 would
    // be read: depth 3, count 4. The refused document is not cached.
    EXPECT_EQ(ModelDefinitionFile::CacheCount(), depth + 1);
}

// Variants built in memory, one per filter list.
ModelDefinition WithFilters(const std::vector<std::vector<const char*>>& filters) {
    ModelDefinition definition;
    definition.variants = SharedArray<ModelVariant, 1>(static_cast<int>(filters.size()));
    for (size_t i = 0; i < filters.size(); ++i) {
        ModelVariant& variant = definition.variants[static_cast<int>(i)];
        // The names only tell the variants apart when debugging; the test recognises the chosen
        // one by its address.
        variant.name = A(("V" + std::to_string(i)).c_str());
        for (const char* word : filters[i])
            *variant.filter.AppendOne() = A(word);
    }
    return definition;
}

// Keeps order and repeats, which the row with "a" given twice relies on.
AtomArray Atoms(const std::vector<const char*>& words) {
    AtomArray atoms;
    for (const char* word : words)
        *atoms.AppendOne() = A(word);
    return atoms;
}

// A variant scores one point for each given atom its filter holds. One with an empty filter stays
// a candidate with score 0, while a filter without a match drops out. Given "a", the filters {a,
// b}, {a} and {} score 1, 1 and 0, so 0 and 1 are kept; given "c", only the unfiltered variant 2
// is left.
TEST(ChooseVariant, KeepsTheBestScoresAndDrawsAmongThem) {
    const struct {
        std::vector<std::vector<const char*>> filters;
        std::vector<const char*> given;
        std::vector<int> kept;  // empty: no candidate, the first variant, no draw
    } rows[] = {
        {{{"a", "b"}, {"a"}, {}}, {"a"}, {0, 1}},
        {{{"a", "b"}, {"a"}, {}}, {"c"}, {2}},
        {{{"a", "b"}, {"a"}}, {"c"}, {}},
        {{{"a", "b"}, {"a"}, {}}, {"a", "b"}, {0}},
        {{{"a", "b"}, {"a"}, {}}, {"a", "a"}, {0, 1}},  // each given atom counts
        {{{"a", "a"}, {"a"}, {}}, {"a"}, {0, 1}},       // a filter's repeats do not
        {{{"a"}, {"b"}}, {}, {}},
        {{{}, {"a"}, {}}, {}, {0, 2}},
    };
    for (size_t r = 0; r < std::size(rows); ++r) {
        SCOPED_TRACE(r);
        const ModelDefinition definition = WithFilters(rows[r].filters);
        const AtomArray given = Atoms(rows[r].given);
        std::set<int> chosen;
        for (const uint32_t seed : {1u, 7u, 42u, 1000u, 31337u, 65535u}) {
            SeedRandom(seed);
            // Looks ahead at the number that ChooseVariant will draw. Seeding again afterwards
            // rewinds the generator, so the choice can be predicted exactly.
            const int draw = Random();
            SeedRandom(seed);
            const ModelVariant* variant = ModelDefinition::ChooseVariant(&definition, given);
            // The result points into definition.variants, so the distance from the first element
            // is its index.
            const int index = static_cast<int>(variant - &definition.variants[0]);
            if (rows[r].kept.empty()) {
                EXPECT_EQ(index, 0);
                // The generator still gives the first number after the seed, so a choice without
                // candidates leaves the random sequence of other code unchanged.
                EXPECT_EQ(Random(), draw);  // nothing was drawn
                continue;
            }
            const int n = static_cast<int>(rows[r].kept.size());
            // Scales the draw to the candidates and rounds to the nearest. With two candidates, a
            // draw of 16383 gives 32766 / 32767 = 0 and one of 16384 gives 32767 / 32767 = 1. With
            // one candidate the result is 0 for any draw.
            EXPECT_EQ(index, rows[r].kept[(draw * (n - 1) + 16383) / 32767]);
            chosen.insert(index);
        }
        // Without this check, seeds that all led to the same candidate would hide a choice that
        // never varies.
        if (rows[r].kept.size() > 1) {
            EXPECT_GT(chosen.size(), 1u);  // the seeds reach more than one
        }
    }
}

}  // namespace
