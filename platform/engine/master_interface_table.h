#pragma once
// The stand-in engine's master interface table. The engine registers its own
// services here; the module's table is merged into it by SetMasterDatabase, after
// which the module registers and removes straight in it.
//
// The rules are the ones the module's own table keeps (InterfaceTableCore): an
// entry takes the version of its first registration, and a registration of another
// version is dropped (the first such name is recorded); without a selector the
// latest implementation is current; when the current one goes, the one with the
// lowest class name follows, and holders are cleared when none is left; an entry
// without implementation, holder and selector is removed.
//
// Destroy, which the module calls when a removal leaves the table empty, forgets the
// entries but leaves the table itself to its owner, the engine. When the table is
// destroyed it clears every holder still waiting in it and every reference to it.

#include <cstdint>

#include "platform/engine/api/interface_table_core.h"

namespace platform::engine {

class MasterInterfaceTable final : public InterfaceTableCore {
public:
    MasterInterfaceTable() = default;
    ~MasterInterfaceTable();

    void Destroy() override;

    // The current implementation of a name, or null.
    InterfaceImplementation* Find(const char* name);
    // The entry's version, or -1 when there is no entry of that name.
    int64_t VersionOf(const char* name);
};

}  // namespace platform::engine
