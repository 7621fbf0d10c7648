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

class EventLoggingProxy : public RecordProxy {
public:
    EventLoggingProxy(std::vector<std::string>& log, DbObject* record)
        : log_(log), record_(record) {}
    void SetVarReference(Atom name, DbObject* record) override {
        if (name.IsText("$")) dollar_ = record;
    }
    bool FireEvent(Atom event, Atom param, float) override {
        log_.push_back(Name(record_) + " " + AtomTable::Text(event) + " " + AtomTable::Text(param) +
                       (dollar_ ? " $=" + Name(dollar_) : ""));
        dollar_ = nullptr;
        return true;
    }

protected:
    std::vector<std::string>& log_;
    DbObject* record_;

private:
    DbObject* dollar_ = nullptr;
};

}  // namespace characters_test
