#pragma once
// The older name of the record classes' one seam: the routine result and the
// action protocol's shared bodies are entries of RecordServices
// (database/record_services.h); RecordHooks and GetRecordHooks() name the same
// struct and the same instance.

#include "database/record_services.h"

using RecordHooks = RecordServices;

inline RecordHooks& GetRecordHooks() {
    return GetRecordServices();
}
