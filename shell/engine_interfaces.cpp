/*
 * Defines the module's global engine interface pointers and a static holder for each of them
 * except FrameworkServer. A holder ties an interface name and version to the address of the
 * pointer it fills. Readers must allow for null, since a pointer is set only while a matching
 * implementation is current.
 */
#include "shell/engine_interfaces.h"

#include "shell/interface_holder.h"
#include "shell/startup_order.h"

// The null initialisers are constants, applied before any holder's constructor runs, so they
// cannot wipe a pointer a holder has already filled.
ILTServer* EngineServer = nullptr;
ILTServer* FrameworkServer = nullptr;
ILTCommon* EngineCommon = nullptr;
ILTPhysics* EnginePhysics = nullptr;
ILTModel* EngineModel = nullptr;
TovelInterfaceBase* EngineTovel = nullptr;
ILTClient* EngineClientInterface = nullptr;

namespace {

IErrorPrint* ErrorPrint = nullptr;
IErrorFilter* ErrorFilter = nullptr;
ICallStack* CallStack = nullptr;
ILTServer* ThirdServer = nullptr;

// The start-up section "basic": these holders come first; the first of them creates
// the interface database and, by registering, the module's own table.
STARTUP_ORDER(STARTUP_BASIC)
InterfaceHolder<ILTCommon> CommonHolder("ILTCommon.Server", kCommonInterfaceVersion, &EngineCommon);
STARTUP_ORDER(STARTUP_BASIC)
InterfaceHolder<ILTPhysics> PhysicsHolder("ILTPhysics.Default", 0, &EnginePhysics);
// Shares its target with the holder above, so EnginePhysics keeps whichever of the two was written
// last.
STARTUP_ORDER(STARTUP_BASIC)
InterfaceHolder<ILTPhysics> ServerPhysicsHolder("ILTPhysics.Server", 0, &EnginePhysics);
STARTUP_ORDER(STARTUP_BASIC)
InterfaceHolder<ILTModel> ModelHolder("ILTModel.Default", 0, &EngineModel);
STARTUP_ORDER(STARTUP_BASIC)
InterfaceHolder<ILTModel> ServerModelHolder("ILTModel.Server", 0, &EngineModel);
STARTUP_ORDER(STARTUP_BASIC)
InterfaceHolder<TovelInterfaceBase> TovelHolder("TovelInterfaceBase.Default", 0, &EngineTovel);

// The game's server interface.
InterfaceHolder<ILTServer> ServerHolder("ILTServer.Default", kServerInterfaceVersion,
                                        &EngineServer);

// Interfaces held but not read.
InterfaceHolder<IErrorPrint> ErrorPrintHolder("IErrorPrint.Default", 0, &ErrorPrint);
InterfaceHolder<IErrorFilter> ErrorFilterHolder("IErrorFilter.Default", 0, &ErrorFilter);
InterfaceHolder<ICallStack> CallStackHolder("ICallStack.Default", 0, &CallStack);
// Same name and version as ServerHolder but a separate target: one implementation fills both
// pointers.
InterfaceHolder<ILTServer> ThirdServerHolder("ILTServer.Default", kServerInterfaceVersion,
                                             &ThirdServer);
InterfaceHolder<ILTClient> ClientHolder("ILTClient.Default", kServerInterfaceVersion,
                                        &EngineClientInterface);

}  // namespace
