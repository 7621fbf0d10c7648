#pragma once
// What the model part's tests share: the stand-in engine with the scene's
// managers, a small definition document built in memory (the prop "lamp" of
// testdata/Models/Props/b/lamp.ltb with one variant, a socket, an anchor,
// styles, a layer and effects), the main log captured in a file of the test's
// own, and the client blobs of the visual instances as the clients read them.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/wfile.h"
#include "platform/client/blob_decoders.h"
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

// Visual instance descriptions (client data kinds 10 and 11) are read as the
// stand-in client reads them.
using DecodedVisual = platform::client::Visual;
using platform::client::DecodeVisual;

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

    // The visual blobs (kinds 10, 11 and 12) that the fixture's client got since
    // the last ClearBlobs, joined from their chunks as the client joins them.
    const std::vector<SentBlob>& Blobs();
    void ClearBlobs();

    ModelPartFixture();
    ~ModelPartFixture() override;

private:
    // The one client of the client table, which every visual is sent to.
    struct Client;
    WorldHooks savedHooks_;
    std::unique_ptr<Client> client_;
    std::vector<SentBlob> blobs_;
};
