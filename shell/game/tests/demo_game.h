#pragma once
// The demo game run in the stand-in engine, for the game shell's tests.
//
// Each test program copies the built demo game folder into a temporary folder of
// its own, works in it (the module reads and writes its files in the current
// folder) and gives it to the engine as its resource root. One engine serves the
// whole program: the module joins only the first engine it is attached to.
//
// GameTest starts the server in SetUp (the game start reads the folder); tests
// connect the client when they are ready (Connect), drive frames and read what the
// client received. A test that needs a fresh save folder gets one: SetUp empties it.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/client/blob_decoders.h"
#include "platform/client/engine_client_host.h"
#include "platform/client/game_client.h"
#include "platform/engine/engine.h"

class DbGame;
class DbPlayer;

// The engine with the module attached; the demo game folder copy is the current
// folder and the resource root.
platform::engine::Engine& DemoEngine();
// The folder the demo game runs in ("" before DemoEngine was first asked for).
const std::string& DemoFolder();

class GameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Connects the client (the game's first tick runs then) and polls once.
    void Connect();
    // Runs n frames of 0.1 s, polling after each; returns what arrived.
    std::vector<platform::client::Received> Frames(int n);
    // Polls the client: answers state requests, reports world entries.
    std::vector<platform::client::Received> Poll();
    // Connects and runs frames until the session runs (state 1, the client
    // acknowledged); what arrived on the way.
    std::vector<platform::client::Received> StartRunning();
    // Starts the server again with the user's settings document replaced by the
    // text (the file is put back afterwards); the start's result (0: started).
    uint32_t RestartWithSettings(const std::string& settings);
    // Stops the server, the client gone and the console emptied, and starts it
    // again, as a new run of the game does; the start's result (0: started).
    uint32_t Restart();
    // Sends raw message bytes from the client to the shell at once.
    void Deliver(const std::vector<uint8_t>& bytes);
    // Saves the running game into the slot and loads it again, running frames until
    // the load is done and the session runs (a fatal failure when it does not).
    void SaveAndLoad(const char* slot);

    platform::engine::Server& Server() { return engine_.GetServer(); }
    DbGame* Game();
    DbPlayer* Player();

    platform::engine::Engine& engine_ = DemoEngine();
    EngineClient client_ = 0;
    std::unique_ptr<platform::client::EngineClientHost> host_;
    std::unique_ptr<platform::client::GameClient> gameClient_;
    // World entries of each client not yet handed to its host.
    std::map<EngineClient, int> worldEntries_;
};

// ---- reading what arrived ----

// The UI documents of kind 2 with the tag, decoded.
std::vector<platform::client::Document> DocumentsWithTag(
    const std::vector<platform::client::Received>& received, int32_t tag);
// The bytes of every blob of the kind, in the order they arrived.
std::vector<std::vector<uint8_t>> BlobsOfKind(
    const std::vector<platform::client::Received>& received, uint32_t kind);
// The text messages (kind 4).
std::vector<platform::client::TextMessage> TextMessages(
    const std::vector<platform::client::Received>& received);
// The events (message 11).
std::vector<platform::client::Event> Events(
    const std::vector<platform::client::Received>& received);
// Whether the console printed the line.
bool ConsolePrinted(const std::string& line);
// Every file under the folder (a relative path) by its path, with its bytes.
std::map<std::string, std::string> FolderContents(const std::string& folder);
// The commands the client received (kind 3: what the scripts' CLIENT Print sent),
// each as its strings, in order; a command that does not decode fails the test.
std::vector<std::vector<std::string>> PrintedStrings(
    const std::vector<platform::client::Received>& received);
// The same strings one after another, a line each.
std::vector<std::string> Printed(const std::vector<platform::client::Received>& received);
// Whether the lines hold the line, or a line that starts with `start`.
bool Has(const std::vector<std::string>& lines, const std::string& line);
bool HasStartingWith(const std::vector<std::string>& lines, const std::string& start);

// The bytes of a client message: a uint32 id and then the given little-endian
// words and bytes.
std::vector<uint8_t> MessageBytes(uint32_t id, const std::vector<uint32_t>& words);
