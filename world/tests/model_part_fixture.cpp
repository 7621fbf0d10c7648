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
#include "script/script_switches.h"
#include "shell/channel/client_channel.h"
#include "world/effect_definition.h"
#include "world/visual_instance.h"

namespace {

std::vector<SentBlob>* SentBlobs = nullptr;

void Record(uint32_t kind, const VisualInstance& instance, bool description) {
    if (SentBlobs == nullptr) return;
    MemoryStream blob;
    if (description) {
        WriteVisualDescription(blob, instance.Describe());
    } else {
        StreamWriteInt32(blob, instance.id);
    }
    const PageBuffer& bytes = blob.Bytes();
    SentBlobs->push_back(SentBlob{kind, std::vector<uint8_t>(bytes.begin(), bytes.end())});
}

Atom A(const char* text) {
    return AtomTable::Intern(text);
}

template <typename T, int G>
SharedArray<T, G> ArrayOf(std::initializer_list<T> items) {
    SharedArray<T, G> array(static_cast<int>(items.size()));
    int i = 0;
    for (const T& item : items)
        array[i++] = item;
    return array;
}

AtomArray Atoms(std::initializer_list<const char*> texts) {
    AtomArray atoms(static_cast<int>(texts.size()));
    int i = 0;
    for (const char* text : texts)
        atoms[i++] = A(text);
    return atoms;
}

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

// Reads the wire form field by field.
class WireReader {
public:
    explicit WireReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    bool Int(int32_t* out) {
        if (bytes_.size() - at_ < 4) return false;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(bytes_[at_ + static_cast<size_t>(i)]) << (8 * i);
        at_ += 4;
        *out = static_cast<int32_t>(v);
        return true;
    }
    bool Float(float* out) {
        int32_t bits = 0;
        if (!Int(&bits)) return false;
        std::memcpy(out, &bits, 4);
        return true;
    }
    bool Vector(std::array<float, 3>* out) {
        return Float(&(*out)[0]) && Float(&(*out)[1]) && Float(&(*out)[2]);
    }
    bool Text(std::string* out) {
        int32_t n = 0;
        if (!Int(&n) || n < 0 || static_cast<size_t>(n) > bytes_.size() - at_) return false;
        if (n == 0) {
            out->clear();
            return true;
        }
        if (bytes_[at_ + static_cast<size_t>(n) - 1] != 0) return false;
        out->assign(reinterpret_cast<const char*>(bytes_.data() + at_), static_cast<size_t>(n) - 1);
        at_ += static_cast<size_t>(n);
        return true;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
};

}  // namespace

MainLogCapture::MainLogCapture() : file_(folder_.File("main.log").c_str(), WFileBase::kModeWrite) {
    MainLog.AttachFile(&file_);
    MainLog.SetEnabled(true);
}

MainLogCapture::~MainLogCapture() {
    MainLog.SetEnabled(false);
    MainLog.AttachFile(nullptr);
}

std::vector<std::string> MainLogCapture::Lines() const {
    std::ifstream in(folder_.File("main.log"), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

bool DecodeVisual(const std::vector<uint8_t>& bytes, DecodedVisual* out) {
    WireReader in(bytes);
    DecodedVisual v;
    const bool read = in.Int(&v.id) && in.Int(&v.flags) && in.Text(&v.name) &&
                      in.Vector(&v.position) && in.Vector(&v.axisX) && in.Vector(&v.axisY) &&
                      in.Vector(&v.axisZ) && in.Text(&v.spot) && in.Float(&v.scale) &&
                      in.Float(&v.duration) && in.Float(&v.intensity) && in.Float(&v.density);
    if (!read || !in.AtEnd()) return false;
    *out = v;
    return true;
}

platform::engine::Server& ModelPartFixture::Server() {
    return test_support::ModuleEngine(TESTDATA_DIR).GetServer();
}

void ModelPartFixture::AddFloor() {
    Server().AddWorldBox(EngineVector{-1000.0f, -50.0f, -1000.0f},
                         EngineVector{1000.0f, 0.0f, 1000.0f});
}

void ModelPartFixture::SetUp() {
    test_support::ModuleEngine(TESTDATA_DIR);
    // What the server shell does when the server starts.
    FrameworkServer = EngineServer;
    InstallSceneSystems();
    ASSERT_EQ(CreateSystems(), 0);
    Server().ClearWorldBoxes();
    FrameTime = 0.1f;
    VisualInstance::ResetPool();

    savedHooks_ = GetWorldHooks();
    SentBlobs = &blobs_;
    GetWorldHooks().sendVisualCreated = [](const VisualInstance& instance) {
        Record(kDataVisualCreated, instance, true);
    };
    GetWorldHooks().sendVisualChanged = [](const VisualInstance& instance) {
        Record(kDataVisualChanged, instance, true);
    };
    GetWorldHooks().sendVisualReleased = [](const VisualInstance& instance) {
        Record(kDataVisualReleased, instance, false);
    };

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
    variant.textureLists = TextureListArray(2);
    variant.textureLists[1] = ArrayOf<SharedString, 16>({SharedString("t")});
    variant.effects = Atoms({"Glow"});
    variant.effectLibraries = ArrayOf<ModelDefinitionFile*, 1>({&library_});
    definition.variants = ArrayOf<ModelVariant, 1>({variant});

    document_.name = A("PRP_LAMP");
    document_.folder = "Props";
    document_.definitions = ArrayOf<ModelDefinition, 1>({definition});
    ModelEffectEntry glow = Effect("Glow", "fx_glow", {"autorun", "noScaleY"}, "");
    glow.effect.position = Vec3(1.0f, 1.0f, 1.0f);
    document_.effects = ArrayOf<ModelEffectEntry, 1>({glow});
}

void ModelPartFixture::TearDown() {
    SentBlobs = nullptr;
    GetWorldHooks() = savedHooks_;
    FrameTime = 0.0f;
    DestroySystems();
}
