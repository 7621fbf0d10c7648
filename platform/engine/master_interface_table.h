#pragma once
// The stand-in engine's master interface table. The engine registers its own
// services here; the module's table is merged into it by SetMasterDatabase, after
// which the module registers and removes straight in it.
//
// Rules (the same the module's own table keeps): an entry takes the version of its
// first registration, and a registration of another version is dropped (the first
// such name is recorded); without a selector the latest implementation is current;
// when the current one goes, the one with the lowest class name follows, and holders
// are cleared when none is left; an entry without implementation, holder and
// selector is removed.
//
// Destroy, which the module calls when a removal leaves the table empty, forgets the
// entries but leaves the table itself to its owner, the engine. When the table is
// destroyed it clears every holder still waiting in it and every reference to it.

#include <cstdint>

#include "platform/engine/interface_table.h"

namespace platform::engine {

class MasterInterfaceTable final : public InterfaceTableBase {
public:
    MasterInterfaceTable();
    ~MasterInterfaceTable();

    void MergeFrom(InterfaceTableBase* other) override;
    void Destroy() override;
    void AddSelector(InterfaceSelector* selector) override;
    void AddHolder(InterfaceHolderBase* holder) override;
    void AddImplementation(InterfaceImplementation* implementation, const char* name,
                           uint32_t version) override;
    void RemoveSelector(InterfaceSelector* selector) override;
    void RemoveHolder(InterfaceHolderBase* holder) override;
    void RemoveImplementation(InterfaceImplementation* implementation, const char* name) override;
    int32_t Reselect(InterfaceSelector* selector) override;
    bool IsEmpty() override;

    // The current implementation of a name, or null.
    InterfaceImplementation* Find(const char* name);
    // The entry's version, or -1 when there is no entry of that name.
    int64_t VersionOf(const char* name);
    uint32_t EntryCount() const { return entries_->count; }

private:
    InterfaceEntry* FindEntry(const char* name) const;
    InterfaceEntry* FindOrCreate(const char* name, uint32_t version);
    void RemoveEntryIfUnused(InterfaceEntry* entry);
    void MakeCurrent(InterfaceEntry* entry, InterfaceImplementation* implementation);
    void DeleteEntries(bool clearHolders);

    InterfacePtrList list_;
};

}  // namespace platform::engine
