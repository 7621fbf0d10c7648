#pragma once
// The world the proxy tests open over the documents they wrote: the storage on
// "server", cleared world hooks with the world services, a fresh database with
// no classes yet. Close() empties the database, puts back the record hooks that
// were in place at Open() and releases the storage; the engine systems stay the
// test's own, started by StartSceneEngine.

#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/storage.h"
#include "testing/atoms.h"
#include "world/location_proxy.h"
#include "world/world_hooks.h"

namespace world_test {

// The stand-in engine over the test data, with the framework systems and the
// scene's managers made as the server shell makes them; false when the
// systems are not made. The test destroys the systems at its end.
bool StartSceneEngine();

class ProxyWorld {
public:
    void Open() {
        StorageInit(test_support::A("server"));
        savedRecordHooks_ = GetWorldRecordHooks();
        GetWorldHooks() = WorldHooks();
        InstallWorldServices();
        DbInit();
        DbRegistry::ClearClassList();
    }
    void Close() {
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
        GetWorldRecordHooks() = savedRecordHooks_;
        GetWorldHooks() = WorldHooks();
        StorageRelease();
    }

private:
    WorldRecordHooks savedRecordHooks_;
};

}  // namespace world_test
