#pragma once
// The stand-in engine as one object: the master interface table with the engine's
// services registered in it ("ILTServer.Default" 202, "ILTCommon.Server" 2,
// "TovelInterfaceBase.Default" 0, "ILTPhysics.Server" 0, "ILTModel.Server" 0), the
// resource roots, the server, the common services, physics, models and the extension
// interface. The host program and the tests build one, attach the module to it and
// drive it frame by frame.
//
//   platform::engine::Engine engine;
//   engine.Files().AddRoot("data");
//   engine.AttachModule(ObjectDLLSetup, SetMasterDatabase);
//   engine.GetServer().LoadWorld("worlds/test", 1);
//   engine.GetServer().RunWorld();
//   engine.RunFrame(0.1f);
//
// Before the module's code goes away (its library is unloaded), call Shutdown so
// that no object of its classes is left.

#include <vector>

#include "platform/engine/common.h"
#include "platform/engine/master_interface_table.h"
#include "platform/engine/model.h"
#include "platform/engine/physics.h"
#include "platform/engine/resource_files.h"
#include "platform/engine/server.h"
#include "platform/engine/tovel.h"

namespace platform::engine {

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    MasterInterfaceTable& Master() { return master_; }
    ResourceFiles& Files() { return files_; }
    Server& GetServer() { return server_; }
    Common& GetCommon() { return common_; }
    TovelInterface& GetTovel() { return tovel_; }
    Physics& GetPhysics() { return physics_; }
    Model& GetModel() { return model_; }

    // Joins the module: hands it the master table, then asks for its classes. False
    // when the module gives no class array (the module is then not attached).
    bool AttachModule(ObjectDLLSetupFn setup, SetMasterDatabaseFn setMaster);
    const std::vector<ClassDef*>& Classes() const { return classes_; }
    int ModuleVersion() const { return moduleVersion_; }

    // The module's server shell ("IServerShell.Default"), or null.
    IServerShell* Shell();

    // The shell's OnServerInitialized (its result; kEngineError without a shell), and
    // OnServerTerm.
    uint32_t InitializeServer();
    void TerminateServer();
    // A client that the shell is told about (Server::ConnectClient), and its leaving.
    EngineClient ConnectClient() { return server_.ConnectClient(); }
    void DisconnectClient(EngineClient client) { server_.DisconnectClient(client); }

    // One frame: the model objects' playing trackers advance by the frame time, the
    // messages queued from clients go to the shell's OnMessage in arrival order (each
    // its own call), then the shell's update, the objects' updates and the removals.
    void RunFrame(float frameTime);
    // Hands a message from a client to the shell at once (nothing without a shell).
    void DeliverClientMessage(EngineClient client, const std::vector<uint8_t>& bytes,
                              uint32_t bitCount);
    // Queues a message from a client for the next frame.
    void QueueClientMessage(EngineClient client, const std::vector<uint8_t>& bytes,
                            uint32_t bitCount);
    int QueuedClientMessages() const { return static_cast<int>(incoming_.size()); }

    // Destroys every object and forgets the module's classes; the engine's services
    // stay registered.
    void Shutdown();

private:
    MasterInterfaceTable master_;
    ResourceFiles files_;
    Server server_;
    Common common_;
    TovelInterface tovel_;
    Physics physics_;
    Model model_;
    std::vector<ClassDef*> classes_;
    int moduleVersion_ = 0;
    struct Incoming {
        EngineClient client = 0;
        std::vector<uint8_t> bytes;
        uint32_t bitCount = 0;
    };
    std::vector<Incoming> incoming_;
};

}  // namespace platform::engine
