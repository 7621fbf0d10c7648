/*
 * Runs the demo game in one engine shared by the whole test program and turns what its client
 * receives into values a test can compare. The engine is made on first use, after the game
 * folder's copy. The fixture then starts and stops the server around each test, so state that
 * outlives a test is set again in SetUp. Connect must come before Poll, Frames or Deliver, which
 * work through the client it makes. The free functions after the fixture pick items out of a
 * received list, keeping their order of arrival.
 */
#include "shell/game/tests/demo_game.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "database/db_character.h"
#include "database/db_ops.h"
#include "database/db_world.h"
#include "script/script_switches.h"
#include "shell/game/game_session.h"
#include "shell/game/tlts_shell.h"
#include "testing/bytes.h"
#include "testing/game/module_engine.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;
using platform::client::Received;

namespace {

// Empty until MakeDemoFolder fills it, which is how SetUp can tell that the copy was made.
std::string& FolderName() {
    static std::string folder;
    return folder;
}

// A copy of the demo game, as never played, in a new temporary folder, made
// current; the folder goes when the program ends, after the engine.
void MakeDemoFolder() {
    static test_support::TempWorkingFolder folder("duskwold_game");
    test_support::CopyUnplayedGame(DEMO_GAME_DIR, folder.Path());
    FolderName() = folder.Path().string();
}

}  // namespace

platform::engine::Engine& DemoEngine() {
    // The initializer runs once, on the first call; the folder must be made before ModuleEngine is
    // given its name.
    static platform::engine::Engine& engine = []() -> platform::engine::Engine& {
        MakeDemoFolder();
        return test_support::ModuleEngine(FolderName());
    }();
    return engine;
}

const std::string& DemoFolder() {
    return FolderName();
}

void GameTest::SetUp() {
    // The engine_ member has called DemoEngine by now. Stopping here on an empty name matters
    // because the relative paths removed below are taken from the current folder.
    ASSERT_FALSE(DemoFolder().empty());
    std::error_code error;
    for (const char* folder : {"Users/demo/Save", "Debug"}) {
        fs::remove_all(folder, error);
        fs::create_directories(folder, error);
    }
    // These switches are global and the engine is shared, so a value set by one test would
    // otherwise reach the next.
    LogicOff = 0;
    EngineOff = 0;
    ScriptingOff = 0;
    EditorActive = 0;
    Server().ClearConsole();
    // Set before the server starts, so that no entry is missed. It captures this fixture, so
    // TearDown has to take it away before the fixture is destroyed.
    Server().SetWorldEntryListener([this](EngineClient client) { ++worldEntries_[client]; });
    ASSERT_EQ(engine_.InitializeServer(), 0u);
}

void GameTest::TearDown() {
    // A handle of 0 means no client is connected, either because the test never connected or
    // because it disconnected the client itself and zeroed the handle.
    if (client_ != 0) engine_.DisconnectClient(client_);
    engine_.TerminateServer();
    Server().SetWorldEntryListener({});
    // The client holds a reference to the host, so it goes first.
    gameClient_.reset();
    host_.reset();
    client_ = 0;
    worldEntries_.clear();
}

void GameTest::Connect() {
    client_ = engine_.ConnectClient();
    host_ = std::make_unique<platform::client::EngineClientHost>(engine_, client_);
    gameClient_ = std::make_unique<platform::client::GameClient>(*host_);
}

// Each noted entry is told once: two entries since the last poll give two calls and leave the
// count at 0.
std::vector<Received> GameTest::Poll() {
    // World entries noted since the last poll reach the client now.
    for (; worldEntries_[client_] > 0; --worldEntries_[client_])
        host_->NoteWorldEntered();
    return gameClient_->Poll();
}

std::vector<Received> GameTest::Frames(int n) {
    std::vector<Received> all;
    for (int i = 0; i < n; ++i) {
        // Polling inside the loop lets the client's answers go back before the next frame runs;
        // Frames(5) is half a second of game time.
        engine_.RunFrame(0.1f);
        std::vector<Received> some = Poll();
        all.insert(all.end(), some.begin(), some.end());
    }
    return all;
}

std::vector<Received> GameTest::StartRunning() {
    Connect();
    std::vector<Received> all = Poll();
    // Ten frames at most, so a start that hangs ends in a failed expectation, not an endless loop.
    // That failure is not fatal, and the caller still gets what arrived.
    for (int i = 0; i < 10 && GameSession::Instance().State() != kSessionRunning; ++i) {
        std::vector<Received> some = Frames(1);
        all.insert(all.end(), some.begin(), some.end());
    }
    // The client's acknowledgement of state 1 arrives before the next tick.
    EXPECT_EQ(GameSession::Instance().State(), kSessionRunning);
    return all;
}

uint32_t GameTest::RestartWithSettings(const std::string& settings) {
    const fs::path path = "Users/demo/server.hxm";
    std::string original;
    {
        // The inner scope closes the reader before the same path is opened for writing.
        std::ifstream in(path);
        original.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // server starts and reads it.
    std::ofstream(path) << settings;
    engine_.TerminateServer();
    const uint32_t result = engine_.InitializeServer();
    std::ofstream(path) << original;
    return result;
}

uint32_t GameTest::Restart() {
    if (client_ != 0) engine_.DisconnectClient(client_);
    // Zeroed so that TearDown does not disconnect it again. The old host and client objects stay
    // until Connect replaces them, so connect before polling. The save folder is kept, unlike in
    // SetUp.
    client_ = 0;
    engine_.TerminateServer();
    Server().ClearConsole();
    return engine_.InitializeServer();
}

void GameTest::Deliver(const std::vector<uint8_t>& bytes) {
    // The engine takes the length in bits: 8 bytes are passed as 64.
    engine_.DeliverClientMessage(client_, bytes, static_cast<uint32_t>(bytes.size() * 8));
}

void GameTest::SaveAndLoad(const char* slot) {
    ConsoleSaveSlot(slot);
    ConsoleLoadSlot(slot);
    ASSERT_TRUE(GameSession::Instance().IsLoadPending()) << slot;
    // Both conditions are needed, since the state can still read as running while the load waits
    // for its tick.
    for (int i = 0; i < 12 && (GameSession::Instance().IsLoadPending() ||
                               GameSession::Instance().State() != kSessionRunning);
         ++i) {
        Frames(1);
    }
    ASSERT_EQ(GameSession::Instance().State(), kSessionRunning) << slot;
}

DbGame* GameTest::Game() {
    return GameSession::Instance().Game();
}

DbPlayer* GameTest::Player() {
    DbObject* record = DbFindObject(AtomTable::Intern(kPlayerRecordId), 0);
    // The kind is checked before the static_cast; a missing record or one of another kind gives
    // null. Nothing is cached, so ask again after a load.
    return record != nullptr && record->GetKind().IsText("player") ? static_cast<DbPlayer*>(record)
                                                                   : nullptr;
}

std::vector<platform::client::Document> DocumentsWithTag(const std::vector<Received>& received,
                                                         int32_t tag) {
    std::vector<platform::client::Document> documents;
    for (const Received& item : received) {
        if (item.type != Received::Type::kBlob ||
            item.blob.kind != platform::client::kKindDocument) {
            continue;
        }
        platform::client::Document document;
        // A document that does not decode is skipped just like one with another tag, so an empty
        // result can mean either.
        if (platform::client::DecodeDocument(item.blob.bytes, &document) && document.tag == tag) {
            documents.push_back(document);
        }
    }
    return documents;
}

std::vector<std::vector<uint8_t>> BlobsOfKind(const std::vector<Received>& received,
                                              uint32_t kind) {
    std::vector<std::vector<uint8_t>> blobs;
    for (const Received& r : received) {
        if (r.type == Received::Type::kBlob && r.blob.kind == kind) blobs.push_back(r.blob.bytes);
    }
    return blobs;
}

std::vector<platform::client::TextMessage> TextMessages(const std::vector<Received>& received) {
    std::vector<platform::client::TextMessage> texts;
    for (const Received& item : received) {
        if (item.type != Received::Type::kBlob ||
            item.blob.kind != platform::client::kKindTextMessage) {
            continue;
        }
        platform::client::TextMessage text;
        if (platform::client::DecodeTextMessage(item.blob.bytes, &text)) texts.push_back(text);
    }
    return texts;
}

std::vector<platform::client::Event> Events(const std::vector<Received>& received) {
    std::vector<platform::client::Event> events;
    for (const Received& item : received) {
        if (item.type == Received::Type::kEvent) events.push_back(item.event);
    }
    return events;
}

bool ConsolePrinted(const std::string& line) {
    // The whole line must match, among those printed since the console was last cleared.
    const auto& lines = DemoEngine().GetServer().ConsoleLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::map<std::string, std::string> FolderContents(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // Keys begin with the folder as it was passed, so compare two snapshots only when both
        // were taken with the same argument.
        files[entry.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

std::vector<std::vector<std::string>> PrintedStrings(const std::vector<Received>& received) {
    std::vector<std::vector<std::string>> printed;
    for (const Received& item : received) {
        if (item.type != Received::Type::kBlob ||
            item.blob.kind != platform::client::kKindCommand) {
            continue;
        }
        platform::client::Command command;
        // A failed decode is reported but still adds an entry, so positions keep matching the
        // commands received.
        EXPECT_TRUE(platform::client::DecodeCommand(item.blob.bytes, &command));
        printed.push_back(command.strings);
    }
    return printed;
}

std::vector<std::string> Printed(const std::vector<Received>& received) {
    std::vector<std::string> lines;
    // The bounds between commands are lost: {"a", "b"} and {"c"} become a, b, c.
    for (const std::vector<std::string>& strings : PrintedStrings(received))
        lines.insert(lines.end(), strings.begin(), strings.end());
    return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    // Equality is exact, so a trailing space in a printed line must be in the expected text too.
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Searching backwards from position 0 can match only at the start: "cash: " is found in "cash: 50
// more", but not in "more cash: 50". An empty start matches any line, though an empty list still
// gives false.
bool HasStartingWith(const std::vector<std::string>& lines, const std::string& start) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.rfind(start, 0) == 0; });
}

// Four bytes for the id and four for each word, so an id with two words makes 12 bytes, ready for
// Deliver.
std::vector<uint8_t> MessageBytes(uint32_t id, const std::vector<uint32_t>& words) {
    test_support::Bytes bytes;
    bytes.U32(id);
    for (uint32_t word : words)
        bytes.U32(word);
    return bytes.data;
}
