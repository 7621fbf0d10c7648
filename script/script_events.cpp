// Event firing, pending events, command expansion and the command loop of the
// script host.

#include "database/db_root.h"
#include "database/object_handle.h"
#include "database/record_body.h"
#include "database/record_services.h"
#include "foundation/log.h"
#include "script/script_host.h"
#include "script/script_model_part.h"
#include "script/script_switches.h"
#include "script/script_trace.h"

namespace {

// How deep event firings are nested right now (an event's commands may fire
// further events, on this host or another, which run to completion first).
int32_t eventDepth = 0;
// Commands the running dispatch (the outermost handler run with every run nested
// in it) may still execute, and whether running out of them or of nesting depth
// was logged already: one line per runaway, however often it knocks at a limit.
int32_t commandsLeft = 0;
bool budgetReported = false;
bool depthReported = false;

struct DepthGuard {
    DepthGuard() {
        if (eventDepth == 0) {
            commandsLeft = ScriptHost::kMaxCommandsPerRun;
            budgetReported = false;
            depthReported = false;
        }
        ++eventDepth;
    }
    ~DepthGuard() { --eventDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

// The text an expanded value adds to a joined text.
void AppendJoinedText(SharedString& text, const TypedValue& value) {
    if (const Atom* atom = value.AsAtom()) {
        text.Append(atom->Text());
    } else if (DbObject** record = value.AsReference()) {
        text.Append(ScriptValue::FromRecord(*record).atom.Text());
    } else {
        text.Append(SharedString::FromInt(value.ToInt()).CStr());
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Firing

bool ScriptHost::FireEvent(Atom event, Atom param, float delay, int32_t tableIndex) {
    if (ScriptingOff) return true;
    TraceEvent(event, param, delay, tableIndex);
    if (delay > 0.0f) {
        PendingEvent* record = pending_.AppendOne();
        record->event = event;
        record->param = param;
        record->dollar = GetVarAtom(AtomOf<"$">());
        record->delay = delay;
        record->tableIndex = tableIndex;
        return true;
    }
    FireNow(event, param, tableIndex);
    return true;
}

void ScriptHost::TraceEvent(Atom event, Atom param, float delay, int32_t tableIndex) {
    if (!ScriptTrace::IsOn() || !GetProxy()) return;
    DbObject* record = GetRecord();
    if (!record || !ScriptTrace::IsTraced(record->Id())) return;
    int32_t found = tableIndex;
    const ScriptHandler* handler = FindHandler(event, param, found);
    ScriptTrace::WriteLine(record->Id(), record->Number(), event, param, GetVarAtom(AtomOf<"$">()),
                           handler ? delay : -1.0f, found >= 0 ? TableName(found) : Atom());
}

bool ScriptHost::FireNow(Atom event, Atom param, int32_t tableIndex) {
    const ScriptHandler* handler = FindHandler(event, param, tableIndex);
    if (!handler) return false;
    // Every firing at once, whoever asks for it (a command, a BRANCH to another
    // object, a pending event), comes through here, so handlers that fire each
    // other cannot nest without end.
    if (eventDepth >= kMaxEventDepth) {
        // Once per dispatch: a looping handler may knock at the limit often.
        if (depthReported) return false;
        depthReported = true;
        ScriptLog.Printf(
            "ScriptHost::FireEvent(%s) error: events nested deeper than %d, "
            "%s %s not run",
            ownerName_.CStr(), kMaxEventDepth, event.Text(), param.Text());
        return false;
    }
    // The running handler's table stays held until the handler ends, even when
    // a command drops or rebuilds the host's tables or empties the cache.
    const ScriptTableRef table = tables_[tableIndex];
    if (handler->param < 0) SetVarAtom(AtomOf<"BRANCH">(), param);
    RunHandler(table, *handler, tableIndex);
    return true;
}

void ScriptHost::RunHandler(const ScriptTableRef& table, const ScriptHandler& handler,
                            int32_t tableIndex) {
    // `handler` lives in `table`, which the caller holds for the whole run.
    (void)table;
    // One dispatch, with every handler it runs nested inside, shares one
    // budget of commands: jumps can loop, and handlers that each fire their own
    // event twice would otherwise run 2^64 times.
    DepthGuard depth;
    ++runningHandlers_;
    const Atom script = AtomOf<"SCRIPT">();
    const Atom jump = AtomOf<"jump">();
    int32_t i = 0;
    while (i >= 0 && i < handler.commands.Count()) {
        if (commandsLeft <= 0) {
            if (!budgetReported) {
                budgetReported = true;
                ScriptLog.Printf(
                    "ScriptHost::FireEvent(%s) error: more than %d commands in one "
                    "dispatch of %s %s, stopped",
                    ownerName_.CStr(), kMaxCommandsPerRun, handler.event.Text(),
                    handler.param.Text());
            }
            break;
        }
        --commandsLeft;
        ScriptCommand expanded = ExpandCommand(handler.commands[i]);
        TypedValueArray views = ArgumentViews(expanded);
        ++i;
        if (expanded.keyword == script) {
            if (expanded.subWord == jump) {
                i = Jump(views, i - 1);
            } else {
                RunScriptCommand(expanded.subWord, views);
            }
        } else if (RecordProxy* owner = GetProxy()) {
            owner->RunCommand(expanded.keyword, expanded.subWord, views, tableIndex);
        } else {
            RunCommand(expanded.keyword, expanded.subWord, views, tableIndex);
        }
    }
    --runningHandlers_;
}

// ---------------------------------------------------------------------------
// Pending events

bool ScriptHost::IsEventPending(Atom event, Atom param) const {
    for (const PendingEvent& record : pending_) {
        if ((event < 0 || record.event == event) && (param < 0 || record.param == param)) {
            return true;
        }
    }
    return false;
}

void ScriptHost::FirePendingRecord(const PendingEvent& record) {
    const Atom dollarName = AtomOf<"$">();
    const Atom saved = GetVarAtom(dollarName);
    SetVarAtom(dollarName, record.dollar);
    FireEvent(record.event, record.param, 0.0f, -1);
    SetVarAtom(dollarName, saved);
}

void ScriptHost::TickPending(float dt) {
    PendingEventList waiting = pending_;
    pending_ = PendingEventList();
    PendingEventList remaining;
    for (int i = 0; i < waiting.Count(); ++i) {
        PendingEvent record = waiting[i];
        record.delay -= dt;
        if (record.delay > 0.0f) {
            *remaining.AppendOne() = record;
        } else {
            FirePendingRecord(record);
        }
    }
    // Events queued while firing wait behind the remaining ones.
    remaining.AppendAll(pending_);
    pending_ = remaining;
}

void ScriptHost::FlushPending(Atom event, Atom param, bool fire) {
    PendingEventList waiting = pending_;
    pending_ = PendingEventList();
    PendingEventList remaining;
    for (int i = 0; i < waiting.Count(); ++i) {
        const PendingEvent record = waiting[i];
        const bool matches =
            (event < 0 || record.event == event) && (param < 0 || record.param == param);
        if (!matches) {
            *remaining.AppendOne() = record;
        } else if (fire) {
            FirePendingRecord(record);
        }
    }
    remaining.AppendAll(pending_);
    pending_ = remaining;
}

bool ScriptHost::ReadEventSelection(const TypedValueArray& arguments, Atom& event, Atom& param) {
    event = Atom();
    param = Atom();
    const int32_t count = arguments.Count();
    if (count == 0) return true;
    const Atom branch = AtomOf<"BRANCH">();
    const Atom first = arguments[0].ToAtom();
    if (first == branch) {
        // "BRANCH" P: the BRANCH event with that parameter.
        if (count < 2) return false;
        event = branch;
        param = arguments[1].ToAtom();
        return true;
    }
    event = first;
    if (count == 1) return true;
    // E "BRANCH" P: that event with that parameter; any other second word
    // selects nothing.
    if (arguments[1].ToAtom() != branch || count < 3) return false;
    param = arguments[2].ToAtom();
    return true;
}

void ScriptHost::FlushPendingSelection(const TypedValueArray& arguments, bool fire) {
    Atom event;
    Atom param;
    if (ReadEventSelection(arguments, event, param)) FlushPending(event, param, fire);
}

// ---------------------------------------------------------------------------
// Expansion

ScriptValue ScriptHost::LookupForExpansion(Atom name) {
    const TypedValue view = FindVariable(name);
    if (view.kind != kTypeInvalid) return ScriptValue::FromView(view);
    if (DbObject* record = GetRecord()) {
        const TypedValue property = GetProperty(record, name);
        if (!IsArrayKind(property.kind)) return ScriptValue::FromView(property);
    }
    return ScriptValue();
}

ScriptCommand ScriptHost::ExpandCommand(const ScriptCommand& command) {
    const Atom kVar = AtomOf<"VAR">();
    const Atom kVarDollar = AtomOf<"VAR$">();
    const Atom kOpen = AtomOf<"<">();
    const Atom kClose = AtomOf<">">();
    const Atom kList = AtomOf<"LIST">();
    const Atom kListDollar = AtomOf<"LIST$">();

    ScriptCommand expanded;
    expanded.keyword = command.keyword;
    expanded.subWord = command.subWord;
    bool joining = false;
    SharedString joined;
    const ScriptValueList& arguments = command.values;
    const int count = arguments.Count();
    for (int a = 0; a < count; ++a) {
        ScriptValue value = arguments[a];
        if (value.type == kTypeAtom) {
            const Atom word = value.atom;
            if (word == kVar && a + 1 < count) {
                ScriptValue name = arguments[++a];
                value = LookupForExpansion(name.View().ToAtom());
            } else if (word == kOpen) {
                joining = true;
                continue;
            } else if (word == kClose) {
                if (joining) {
                    joining = false;
                    *expanded.values.AppendOne() =
                        ScriptValue::FromAtom(AtomTable::InternString(joined));
                    joined = SharedString();
                }
                continue;
            } else if (word == kVarDollar && a + 1 < count) {
                ScriptValue name = arguments[++a];
                const Atom variable = name.View().ToAtom();
                value = ScriptValue();
                if (RecordProxy* object = ResolveDollarObject()) {
                    ScriptHost* host = GetScriptHostServices().hostOfProxy(object);
                    value = host ? host->LookupForExpansion(variable)
                                 : ScriptValue::FromView(object->FindVariable(variable));
                }
            }
        }
        if (joining) {
            if (value.type == kTypeAtom && (value.atom == kList || value.atom == kListDollar)) {
                ScriptHost* host = this;
                if (value.atom == kListDollar) {
                    RecordProxy* object = ResolveDollarObject();
                    host = object ? GetScriptHostServices().hostOfProxy(object) : nullptr;
                }
                if (host) {
                    for (ScriptValue& entry : host->DefaultList())
                        joined.Append(entry.View().ToAtom().Text());
                }
            } else {
                AppendJoinedText(joined, value.View());
            }
            continue;
        }
        *expanded.values.AppendOne() = value;
    }
    return expanded;
}

TypedValueArray ScriptHost::ArgumentViews(ScriptCommand& command) {
    TypedValueArray views(command.values.Count());
    for (int i = 0; i < command.values.Count(); ++i)
        views[i] = command.values[i].View();
    return views;
}
