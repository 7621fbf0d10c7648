/*
 * Starts commands of compiled scripts as script threads and formats the lines of the script log.
 * Run loads a private program for a new thread, while RunLoaded lends it one the manager holds;
 * both then go through StartThread, which names the thread and pushes the command's tree as its
 * first frame. A thread enters the manager's list only once its command is known to exist.
 */
#include "scene/script_mng.h"

#include <cstdarg>
#include <cstdio>

#include "foundation/log.h"
#include "foundation/plugin_factory.h"
#include "foundation/wfile.h"

namespace {

// Bytes of the buffer a script log line is formatted into.
constexpr int kLogBuffer = 512;

// Threads that a failing Run discards use up an id too, so the ids in the manager's list can have
// gaps.
int32_t g_nextThreadId = 0;

SScriptMng g_scriptMng;

const char* TextOrEmpty(const char* text) {
    return text != nullptr ? text : "";
}

}  // namespace

int32_t ScriptLogLine = 0;

void ScriptLogPrintf(const char* format, ...) {
    char text[kLogBuffer];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // For text that is too long vsnprintf returns the length it wanted, so only a negative result
    // is a failure; an empty line is logged then.
    if (written < 0) text[0] = '\0';

    char number[16];
    if (ScriptLogLine < 0) {
        std::snprintf(number, sizeof(number), "      ");
    } else {
        std::snprintf(number, sizeof(number), "%6d", static_cast<int>(ScriptLogLine));
    }
    ScriptLog.Print("%s| %s", number, text);
}

// ---------------------------------------------------------------------------
// Frames and threads

SScriptFrame::~SScriptFrame() {
    delete native;
}

SScriptThread::SScriptThread() : id(g_nextThreadId++) {}

SScriptThread::~SScriptThread() {
    // A borrowed program may serve several threads and is deleted by the manager instead.
    if (ownsProgram != 0) delete program;
}

int32_t SScriptThread::NextId() {
    return g_nextThreadId;
}

// ---------------------------------------------------------------------------
// SScriptMng

SScriptMng::~SScriptMng() {
    for (SScriptThread* thread : threads_)
        delete thread;
    threads_.Release();
    for (SScriptProgram* program : programs_)
        delete program;
    programs_.Release();
}

SScriptMng& SScriptMng::Instance() {
    return g_scriptMng;
}

int SScriptMng::Run(const char* fileName, const char* commandName) {
    WFile file(fileName, WFileBase::kModeRead);
    if (!file.IsOpen()) {
        file.Close();
        return kRunNoFile;
    }
    const char* shownFile = TextOrEmpty(fileName);
    const char* shownCommand = TextOrEmpty(commandName);

    auto* thread = new SScriptThread;
    // Set before loading, so that deleting the thread on any failure below frees the program too.
    thread->ownsProgram = 1;
    thread->program = new SScriptProgram;

    int result = kRunStarted;
    // The order matters: the later checks search tables that only a successful load has filled
    // completely.
    if (thread->program->Load(file) != SScriptProgram::kLoadOk) {
        ScriptLogPrintf("SScriptMng::Run('%s','%s') error: error loading file.", shownFile,
                        shownCommand);
        result = kRunBadFile;
    } else if (ValidateNatives(*thread->program) != 0) {
        ScriptLogPrintf("SScriptMng::Run('%s','%s') error: unable to validate command.", shownFile,
                        shownCommand);
        result = kRunUnregistered;
    } else if (thread->program->FindCommand(commandName) == nullptr) {
        ScriptLogPrintf("SScriptMng::Run('%s','%s') error: command not found.", shownFile,
                        shownCommand);
        result = kRunNoCommand;
    }
    if (result != kRunStarted) {
        delete thread;
        file.Close();
        return result;
    }
    threads_.Add(thread);
    StartThread(thread, commandName);
    file.Close();
    return kRunStarted;
}

int SScriptMng::RunLoaded(const char* commandName, int unique) {
    const Symbol command(commandName);
    if (unique != 0) {
        // A listed thread with both frame arrays empty does not count as running. Threads started
        // by Run are compared as well.
        for (const SScriptThread* thread : threads_) {
            if (thread->program->FindCommand(command) != nullptr &&
                (!thread->frames.IsEmpty() || !thread->otherFrames.IsEmpty()) &&
                thread->name == command) {
                return kLoadedAlreadyRunning;
            }
        }
    }
    for (SScriptProgram* program : programs_) {
        if (program->FindCommand(command) == nullptr) continue;
        auto* thread = new SScriptThread;
        thread->program = program;
        threads_.Add(thread);
        StartThread(thread, commandName);
        return kLoadedStarted;
    }
    return kLoadedNoCommand;
}

int SScriptMng::StartThread(SScriptThread* thread, const char* commandName) {
    const Symbol name(commandName);
    const SScriptCommand* command = thread->program->FindCommand(name);
    if (command == nullptr) return 1;
    thread->name = name;
    PushFrame(thread, command->body);
    return 0;
}

void SScriptMng::PushFrame(SScriptThread* thread, const SScriptNode& node) {
    DynArray<SScriptFrame>& frames = thread->frames;
    // Starting from none, the capacity asked for goes 1, 3, 7, 15, so a new block is not needed
    // for each push.
    if (frames.Count() == frames.Capacity()) frames.Reallocate(2 * frames.Capacity() + 1);
    // Built in place: frames own their native object and are never copied.
    frames.Resize(frames.Count() + 1);
    SScriptFrame& frame = frames.Last();
    frame.state[0] = 0;
    frame.state[1] = 0;
    frame.state[2] = 1;
    frame.position = -1;
    frame.node = node;
}

void SScriptMng::AddLoadedProgram(SScriptProgram* program) {
    // From here the manager's destructor deletes the program, so the caller must neither delete it
    // nor add it twice.
    if (program != nullptr) programs_.Add(program);
}
