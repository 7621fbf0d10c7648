#pragma once
// What the model part's tests share: the stand-in engine with the scene's
// managers, a small definition document built in memory (the prop "lamp" of
// testdata/Models/Props/b/lamp.ltb with one variant, a socket, an anchor,
// styles, a layer and effects), the main log captured in a file of the test's
// own, and the client blobs of the visual instances as the clients read them.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/wfile.h"
#include "testing/temp_folder.h"
#include "world/model_definition.h"
#include "world/world_hooks.h"

namespace platform::engine {
class Server;
}

// The main log written to a file of its own while the capture lives.
class MainLogCapture {
public:
    MainLogCapture();
    ~MainLogCapture();
    MainLogCapture(const MainLogCapture&) = delete;
    MainLogCapture& operator=(const MainLogCapture&) = delete;

    std::vector<std::string> Lines() const;

private:
    test_support::TempFolder folder_{"main_log"};
    WFile file_;
};

// A visual instance description (client data kinds 10 and 11) read in the wire
// order: int32 id, int32 flags, name (int32 n with the NUL, n bytes), position
// and the axes x, y, z (3 floats each), spot (as the name), scale, duration,
// intensity, density; kind 12 is the id alone.
struct DecodedVisual {
    int32_t id = 0;
    int32_t flags = 0;
    std::string name;
    std::array<float, 3> position{};
    std::array<float, 3> axisX{};
    std::array<float, 3> axisY{};
    std::array<float, 3> axisZ{};
    std::string spot;
    float scale = 0.0f;
    float duration = 0.0f;
    float intensity = 0.0f;
    float density = 0.0f;
};
// False when the bytes are not exactly one description.
bool DecodeVisual(const std::vector<uint8_t>& bytes, DecodedVisual* out);

struct SentBlob {
    uint32_t kind = 0;
    std::vector<uint8_t> bytes;
};

class ModelPartFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    platform::engine::Server& Server();
    // The floor: a world box whose top face is the plane y = 0.
    void AddFloor();

    // The document: folder "Props"; definition "lamp" with the model file b/lamp,
    // texture slots glass and frame, a sphere collider of size 30, RadOuter 25,
    // socket "light" on the engine node "lamp", anchor "feet", styles "base"
    // (rstyle "plain" in slot 0) and "wet" (slots 0 and 3), layer "shade"; the
    // variant "plain" with Scale (1, 0.5, 1), Color (255, 51, 0, 255), slot 1
    // named "t", the effect "Glow" (autorun noScaleY, position (1, 1, 1)) and
    // the effect library holding "Sparks" (server flag) and "Puff" (flags 0).
    ModelDefinitionFile document_;
    ModelDefinitionFile library_;
    std::vector<SentBlob> blobs_;

private:
    WorldHooks savedHooks_;
};
