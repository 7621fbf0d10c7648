#pragma once
// A world object for the characters' tests that writes down, one line each, the
// events fired at it with the record "$" was set to just before.

#include <string>
#include <vector>

#include "database/db_root.h"
#include "database/record_services.h"

namespace characters_test {

inline std::string Name(const DbObject* record) {
    return record ? AtomTable::Text(record->Id()) : "null";
}

// The line of an event fired at the record's world object, with the record
// "$" was set to just before (which the firing takes).
inline void LogFiredEvent(std::vector<std::string>& log, const DbObject* record, DbObject*& dollar,
                          Atom event, Atom param) {
    log.push_back(Name(record) + " " + AtomTable::Text(event) + " " + AtomTable::Text(param) +
                  (dollar ? " $=" + Name(dollar) : ""));
    dollar = nullptr;
}

class EventLoggingProxy : public RecordProxy {
public:
    EventLoggingProxy(std::vector<std::string>& log, DbObject* record)
        : log_(log), record_(record) {}
    void SetVarReference(Atom name, DbObject* record) override {
        if (name.IsText("$")) dollar_ = record;
    }
    bool FireEvent(Atom event, Atom param, float) override {
        LogFiredEvent(log_, record_, dollar_, event, param);
        return true;
    }

protected:
    std::vector<std::string>& log_;
    DbObject* record_;

private:
    DbObject* dollar_ = nullptr;
};

}  // namespace characters_test
