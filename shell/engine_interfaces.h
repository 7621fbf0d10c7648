#pragma once
// The engine interfaces the module holds, each filled by an interface holder as soon
// as the engine's implementation of its name and version is current (null until
// then and after it goes).

#include "platform/engine/api/server_interface.h"

// The game's server interface ("ILTServer.Default", 202); ObjectDLLSetup writes it too.
extern ILTServer* EngineServer;
// The framework's copy of the server interface: the server shell copies EngineServer
// into it when the server starts; framework code (world loading, messages, the
// resource cache) calls the engine through it.
extern ILTServer* FrameworkServer;
// The framework's common services ("ILTCommon.Server", 2).
extern ILTCommon* EngineCommon;
// Physics and model services ("ILTPhysics.Default" / ".Server", "ILTModel.Default" /
// ".Server", 0).
extern ILTPhysics* EnginePhysics;
extern ILTModel* EngineModel;
// The maker's extension interface ("TovelInterfaceBase.Default", 0).
extern TovelInterfaceBase* EngineTovel;
// The client interface ("ILTClient.Default", 202); not read on the server.
extern ILTClient* EngineClientInterface;
