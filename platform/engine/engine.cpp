#include "platform/engine/engine.h"

#include "platform/engine/bit_message.h"

namespace platform::engine {

namespace {

constexpr const char* kServerName = "ILTServer.Default";
constexpr const char* kCommonName = "ILTCommon.Server";
constexpr const char* kTovelName = "TovelInterfaceBase.Default";

}  // namespace

Engine::Engine() : server_(&files_), common_(&server_), tovel_(&server_) {
    master_.AddImplementation(&server_, kServerName, kServerInterfaceVersion);
    master_.AddImplementation(&common_, kCommonName, kCommonInterfaceVersion);
    master_.AddImplementation(&tovel_, kTovelName, 0);
    server_.SetShellFinder([this]() { return Shell(); });
}

Engine::~Engine() {
    Shutdown();
    master_.RemoveImplementation(&tovel_, kTovelName);
    master_.RemoveImplementation(&common_, kCommonName);
    master_.RemoveImplementation(&server_, kServerName);
}

bool Engine::AttachModule(ObjectDLLSetupFn setup, SetMasterDatabaseFn setMaster) {
    if (setMaster != nullptr) setMaster(&master_);
    if (setup == nullptr) return false;
    int count = 0;
    int version = 0;
    ClassDef** array = setup(&count, &server_, &version);
    if (array == nullptr || count < 0) return false;
    classes_.assign(array, array + count);
    moduleVersion_ = version;
    server_.SetClasses(classes_);
    return true;
}

IServerShell* Engine::Shell() {
    return static_cast<IServerShell*>(master_.Find(kServerShellName));
}

void Engine::RunFrame(float frameTime) {
    server_.AdvanceTime(frameTime);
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
    message->Release();
}

void Engine::Shutdown() {
    server_.DestroyAllObjects();
    server_.SetClasses({});
    classes_.clear();
}

}  // namespace platform::engine
