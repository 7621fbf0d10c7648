/*
 * Moves triggers between idle, waiting and true. WaitTime has two meanings: a delay while idle,
 * and an absolute part-of-day count while waiting, so Fire adds the current count and Untrigger
 * subtracts it. The fields are set before InvalidateTree, so that dependents evaluated anew read
 * the new state.
 */
#include "rules/logic_triggers.h"

#include <algorithm>
#include <cstdint>

#include "database/db_logic.h"
#include "database/record_body.h"
#include "rules/logic_conditions.h"

namespace {

// a + b (or a - b) held within the int32 range: counts read from a save may
// stand anywhere.
int32_t HeldSum(int64_t sum) {
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

}  // namespace

void TriggerRules::OnCreated(DbTrigger& t) {
    if (t.IsTriggered == 0) return;
    if (t.WaitTime == 0) {
        t.IsTrue = 1;
    } else {
        AddToPartOfDayList(&t);
    }
}

bool TriggerRules::Fire(DbTrigger& t) {
    if (t.IsTriggered != 0) return t.Refresh();
    LogRecordAction(&t, AtomOf<"sys">(), AtomOf<"triggered">(), Atom());
    t.IsTriggered = 1;
    if (t.WaitTime == 0) {
        t.IsTrue = 1;
    } else {
        // A delay of 3 fired at count 10 is due at 13; untriggered at 11, it keeps 2.
        t.WaitTime = HeldSum(static_cast<int64_t>(t.WaitTime) + PartOfDayCount());
        AddToPartOfDayList(&t);
    }
    InvalidateTree(&t);
    return t.Refresh();
}

void TriggerRules::OnPartOfDay(DbTrigger& t) {
    // Zero is ruled out first, because it means no wait even when the count itself is 0.
    if (t.WaitTime == 0 || t.WaitTime != PartOfDayCount()) return;
    RemoveFromPartOfDayList(&t);
    LogRecordAction(&t, AtomOf<"sys">(), AtomOf<"true">(), Atom());
    t.WaitTime = 0;
    t.IsTrue = 1;
    InvalidateTree(&t);
}

void TriggerRules::Untrigger(DbTrigger& t) {
    if (t.IsTriggered == 0) return;
    LogRecordAction(&t, AtomOf<"sys">(), AtomOf<"untriggered">(), Atom());
    t.IsTriggered = 0;
    if (t.WaitTime != 0) {
        t.WaitTime = HeldSum(static_cast<int64_t>(t.WaitTime) - PartOfDayCount());
        RemoveFromPartOfDayList(&t);
    }
    t.IsTrue = 0;
    InvalidateTree(&t);
}
