/*
 * Builds one RecordHooks on the first call; later calls return the same object.
 */
#include "database/db_record_hooks.h"

RecordHooks& GetRecordHooks() {
    static RecordHooks hooks;
    return hooks;
}
