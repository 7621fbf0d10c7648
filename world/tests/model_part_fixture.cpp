// The engine's socket handles are read as EngineSocketHandle here, apart from
// the model definitions' sockets.
#define ModelSocket EngineSocketHandle
#include "platform/engine/engine.h"
#include "scene/scene_systems.h"
#include "shell/engine_interfaces.h"
#include "shell/systems.h"
#include "testing/game/module_engine.h"
#undef ModelSocket

#include "world/tests/model_part_fixture.h"

#include <cstring>
#include <fstream>

#include "foundation/log.h"
#include "foundation/memory_stream.h"
#include "platform/client/chunk_assembler.h"
#include "platform/client/server_message.h"
#include "script/script_switches.h"
#include "shell/channel/client_channel.h"
#include "testing/atoms.h"
#include "world/effect_definition.h"
#include "world/visual_instance.h"

namespace {

using test_support::A;
using test_support::Atoms;

// The client table's lambdas in SetUp capture nothing, so the link reaches them through this
// variable. The fixture's Client owns the link; TearDown clears the pointer before the link is
// destroyed.
const ClientChannel* theLink = nullptr;

// G cannot be deduced from the items, so callers spell out both arguments. The items are copied
// in, so each must be complete before it is passed.
template <typename T, int G>
SharedArray<T, G> ArrayOf(std::initializer_list<T> items) {
    SharedArray<T, G> array(static_cast<int>(items.size()));
    int i = 0;
    for (const T& item : items)
        array[i++] = item;
    return array;
}

// The key is the name a variant lists the effect by; name is the effect it stands for. The flag
// bits are worked out from the words and the duration, so both are set first.
ModelEffectEntry Effect(const char* key, const char* name, std::initializer_list<const char*> flags,
                        const char* spot) {
    ModelEffectEntry entry;
    entry.name = A(key);
    entry.flags = Atoms(flags);
    entry.effect.name = A(name);
    entry.effect.spot = spot;
    entry.effect.duration = 2.0f;
    entry.effect.flags = EffectFlagBits(entry.flags, entry.effect.duration);
    return entry;
}

}  // namespace

// folder_ is declared before file_, so the folder exists when the file is opened in it. The log is
// switched on only once it has a file.
MainLogCapture::MainLogCapture() : file_(folder_.File("main.log").c_str(), WFileBase::kModeWrite) {
    MainLog.AttachFile(&file_);
    MainLog.SetEnabled(true);
}

// The log lets go of file_ before the member is destroyed. It ends up disabled whatever its state
// was before the capture.
MainLogCapture::~MainLogCapture() {
    MainLog.SetEnabled(false);
    MainLog.AttachFile(nullptr);
}

// Opens the file anew on each call, so it can be asked while the capture is still running. Empty
// lines are left out.
std::vector<std::string> MainLogCapture::Lines() const {
    std::ifstream in(folder_.File("main.log"), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

platform::engine::Server& ModelPartFixture::Server() {
    return test_support::ModuleEngine(TESTDATA_DIR).GetServer();
}

// Nothing takes the box away at the end of a test; the next SetUp clears the world boxes before it
// is used.
void ModelPartFixture::AddFloor() {
    Server().AddWorldBox(EngineVector{-1000.0f, -50.0f, -1000.0f},
                         EngineVector{1000.0f, 0.0f, 1000.0f});
}

struct ModelPartFixture::Client {
    ClientTableAccess savedTable;
    EngineClient id = 0;
    std::unique_ptr<ClientChannel> link;
    // Keeps the pieces of unfinished blobs from one call of Blobs to the next.
    platform::client::ChunkAssembler chunks;
};

// Constructor and destructor are defined here because the unique_ptr member needs the complete
// Client, which the header only declares.
ModelPartFixture::ModelPartFixture() = default;
ModelPartFixture::~ModelPartFixture() = default;

void ModelPartFixture::SetUp() {
    // Called for its effect alone, before the engine's globals are used below.
    test_support::ModuleEngine(TESTDATA_DIR);
    // What the server shell does when the server starts.
    FrameworkServer = EngineServer;
    InstallSceneSystems();
    ASSERT_EQ(CreateSystems(), 0);
    Server().ClearWorldBoxes();
    FrameTime = 0.1f;
    VisualInstance::ResetPool();

    // Hooks and client table are saved before anything replaces them, so TearDown can put back
    // what was there.
    savedHooks_ = GetWorldHooks();
    client_ = std::make_unique<Client>();
    client_->savedTable = GetClientTableAccess();
    client_->id = Server().AddClient();
    client_->link = std::make_unique<ClientChannel>(client_->id);
    theLink = client_->link.get();
    GetClientTableAccess().count = [] { return 1; };
    GetClientTableAccess().linkAt = [](int) { return theLink; };

    library_.name = A("FX_LAMP");
    library_.folder = "Fx";
    library_.effects =
        ArrayOf<ModelEffectEntry, 1>({Effect("Sparks", "fx_sparks", {"server"}, "@socket@light"),
                                      Effect("Puff", "fx_puff", {}, "")});

    ModelDefinition definition;
    definition.name = A("lamp");
    definition.fileName = "lamp";
    definition.fileSource = "b";
    definition.textures = Atoms({"glass", "frame"});
    definition.colliderType = A("sphere");
    definition.colliderSize = Vec3(30.0f, 30.0f, 30.0f);
    definition.radOuter = 25.0f;
    definition.dim = Vec3(10.0f, 20.0f, 10.0f);
    definition.accessSpot = Vec3(0.0f, 0.0f, -20.0f);
    // The pivot's height is scaled by the variant: 10 x 0.5 = 5, the height at which the ray tests
    // cross the model. The sphere's radius takes the mean scale, (1 + 0.5 + 1) / 3 x 30 = 25.
    definition.pivot = Vec3(0.0f, 10.0f, 0.0f);
    definition.layerPieces = Atoms({"shade"});
    definition.pieceChannels = Atoms({"top"});
    ModelSocket socket;
    socket.name = A("light");
    socket.node = A("lamp");
    definition.sockets = ArrayOf<ModelSocket, 1>({socket});
    ModelAnchor anchor;
    anchor.name = A("feet");
    anchor.offsetPosition = Vec3(0.0f, 5.0f, 0.0f);
    definition.anchors = ArrayOf<ModelAnchor, 1>({anchor});
    ModelStyle base;
    base.name = A("base");
    base.keys = Atoms({"plain"});
    base.values = ArrayOf<int32_t, 16>({0});
    ModelStyle wet;
    wet.name = A("wet");
    // Keys and values pair by index, so "gloss" is given twice to cover slots 0 and 3.
    wet.keys = Atoms({"gloss", "gloss"});
    wet.values = ArrayOf<int32_t, 16>({0, 3});
    definition.styles = ArrayOf<ModelStyle, 1>({base, wet});
    ModelLayer layer;
    layer.name = A("shade");
    layer.channel = A("top");
    layer.pieces = Atoms({"shade"});
    definition.layers = ArrayOf<ModelLayer, 1>({layer});

    ModelVariant variant;
    variant.name = A("plain");
    variant.fileSource = "g";
    variant.scale = Vec3(1.0f, 0.5f, 1.0f);
    variant.color = Vec4(255.0f, 51.0f, 0.0f, 255.0f);
    // One list for each texture slot. Slot 0 stays empty on purpose of the tests, which expect the
    // missing-texture path there and "t" in slot 1.
    variant.textureLists = TextureListArray(2);
    variant.textureLists[1] = ArrayOf<SharedString, 16>({SharedString("t")});
    variant.effects = Atoms({"Glow"});
    // Holds a plain pointer to the fixture's member, so library_ has to live as long as the
    // document is in use.
    variant.effectLibraries = ArrayOf<ModelDefinitionFile*, 1>({&library_});
    definition.variants = ArrayOf<ModelVariant, 1>({variant});

    document_.name = A("PRP_LAMP");
    document_.folder = "Props";
    // The definition is copied here, so its fields are all set before this point.
    document_.definitions = ArrayOf<ModelDefinition, 1>({definition});
    ModelEffectEntry glow = Effect("Glow", "fx_glow", {"autorun", "noScaleY"}, "");
    glow.effect.position = Vec3(1.0f, 1.0f, 1.0f);
    document_.effects = ArrayOf<ModelEffectEntry, 1>({glow});
}

void ModelPartFixture::TearDown() {
    // The table is restored before the link it hands out goes away, and the client is removed
    // while its id can still be read.
    GetClientTableAccess() = client_->savedTable;
    theLink = nullptr;
    Server().RemoveClient(client_->id);
    client_.reset();
    GetWorldHooks() = savedHooks_;
    FrameTime = 0.0f;
    DestroySystems();
}

// Taking the messages empties the engine's queue, so finished blobs are gathered in blobs_ and
// repeated calls return a growing list. The reference shows later additions too, but references to
// its elements may not survive another call.
const std::vector<SentBlob>& ModelPartFixture::Blobs() {
    for (const platform::engine::ClientMessage& message :
         Server().TakeClientMessages(client_->id)) {
        const platform::client::ServerMessage parsed =
            platform::client::ParseServerMessage(message.bytes.data(), message.bytes.size());
        if (parsed.type != platform::client::ServerMessage::Type::kData) continue;
        platform::client::Blob blob;
        if (client_->chunks.Add(parsed.chunk, &blob) !=
            platform::client::ChunkAssembler::Result::kComplete)
            continue;
        // The kind is checked only after joining, so chunks of other kinds still pass through the
        // assembler.
        if (blob.kind == kDataVisualCreated || blob.kind == kDataVisualChanged ||
            blob.kind == kDataVisualReleased)
            blobs_.push_back(SentBlob{blob.kind, std::move(blob.bytes)});
    }
    return blobs_;
}

void ModelPartFixture::ClearBlobs() {
    // Fetches what is still queued first; otherwise older messages would turn up in the next call
    // of Blobs.
    Blobs();
    blobs_.clear();
}
