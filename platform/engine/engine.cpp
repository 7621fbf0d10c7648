/*
 * Ties the engine's services together and drives the attached module through its server shell. The
 * constructor registers the services, AttachModule then gives the module the table and takes its
 * classes, and RunFrame moves the game on. The shell is looked up in the table for each use
 * instead of being stored. Calls into it made here run between BeginCallbacks and EndCallbacks on
 * the server.
 */
#include "platform/engine/engine.h"

#include "platform/engine/bit_message.h"

#include <algorithm>
#include <utility>

namespace platform::engine {

namespace {

constexpr const char* kServerName = "ILTServer.Default";
constexpr const char* kCommonName = "ILTCommon.Server";
constexpr const char* kTovelName = "TovelInterfaceBase.Default";
constexpr const char* kPhysicsName = "ILTPhysics.Server";
constexpr const char* kModelName = "ILTModel.Server";

}  // namespace

// The services take the address of server_, and server_ that of files_, so the member order in the
// class matters for destruction too.
Engine::Engine()
    : server_(&files_), common_(&server_), tovel_(&server_), physics_(&server_), model_(&server_) {
    master_.AddImplementation(&server_, kServerName, kServerInterfaceVersion);
    master_.AddImplementation(&common_, kCommonName, kCommonInterfaceVersion);
    master_.AddImplementation(&tovel_, kTovelName, 0);
    master_.AddImplementation(&physics_, kPhysicsName, 0);
    master_.AddImplementation(&model_, kModelName, 0);
    // Looks the shell up when asked, since the module registers it only after this constructor has
    // run.
    server_.SetShellFinder([this]() { return Shell(); });
}

Engine::~Engine() {
    // Objects are destroyed while the services are still registered.
    Shutdown();
    master_.RemoveImplementation(&model_, kModelName);
    master_.RemoveImplementation(&physics_, kPhysicsName);
    master_.RemoveImplementation(&tovel_, kTovelName);
    master_.RemoveImplementation(&common_, kCommonName);
    master_.RemoveImplementation(&server_, kServerName);
}

bool Engine::AttachModule(ObjectDLLSetupFn setup, SetMasterDatabaseFn setMaster) {
    // The module has the table even if attaching fails below.
    if (setMaster != nullptr) setMaster(&master_);
    if (setup == nullptr) return false;
    int count = 0;
    int version = 0;
    ClassDef** array = setup(&count, &server_, &version);
    if (array == nullptr || count < 0) return false;
    // Copies only the pointers; the class definitions stay the module's. An array with a count of
    // 0 is accepted.
    classes_.assign(array, array + count);
    moduleVersion_ = version;
    server_.SetClasses(classes_);
    return true;
}

IServerShell* Engine::Shell() {
    return static_cast<IServerShell*>(master_.Find(kServerShellName));
}

uint32_t Engine::InitializeServer() {
    IServerShell* shell = Shell();
    if (shell == nullptr) return kEngineError;
    server_.BeginCallbacks();
    uint32_t result = shell->OnServerInitialized();
    server_.EndCallbacks();
    return result;
}

void Engine::TerminateServer() {
    IServerShell* shell = Shell();
    if (shell == nullptr) return;
    server_.BeginCallbacks();
    shell->OnServerTerm();
    server_.EndCallbacks();
}

void Engine::QueueClientMessage(EngineClient client, const std::vector<uint8_t>& bytes,
                                uint32_t bitCount) {
    Incoming message;
    message.client = client;
    // The count cannot exceed the bytes given: 100 bits claimed for 3 bytes become 24.
    message.bitCount = std::min<uint32_t>(bitCount, static_cast<uint32_t>(bytes.size() * 8));
    message.bytes = bytes;
    incoming_.push_back(std::move(message));
}

void Engine::RunFrame(float frameTime) {
    server_.AdvanceTime(frameTime);
    server_.AdvanceAnimations(frameTime);
    // Messages queued while these run wait for the next frame.
    std::vector<Incoming> messages = std::exchange(incoming_, {});
    for (const Incoming& message : messages) {
        // A client that went meanwhile sends nothing more.
        if (server_.HasClient(message.client)) {
            DeliverClientMessage(message.client, message.bytes, message.bitCount);
        }
    }
    // Each message had its own callback bracket; the shell's update and the objects' updates share
    // this one. Objects are updated even without a shell.
    server_.BeginCallbacks();
    if (IServerShell* shell = Shell()) shell->Update(frameTime);
    server_.UpdateObjects();
    server_.EndCallbacks();
}

void Engine::DeliverClientMessage(EngineClient client, const std::vector<uint8_t>& bytes,
                                  uint32_t bitCount) {
    IServerShell* shell = Shell();
    if (shell == nullptr) return;
    ReadMessage* message = ReadMessage::Create(
        bytes, bitCount, [this](uint32_t number) { return common_.ResolveObject(number); });
    server_.BeginCallbacks();
    shell->OnMessage(client, message);
    server_.EndCallbacks();
    // Drops the engine's reference, so a shell that keeps the message past OnMessage must have
    // called AddRef.
    message->Release();
}

void Engine::Shutdown() {
    // Objects go first, as they are instances of the classes forgotten next. The destructor calls
    // this again after a host's own call, so every step must bear repeating.
    server_.DestroyAllObjects();
    server_.SetClasses({});
    classes_.clear();
}

}  // namespace platform::engine
