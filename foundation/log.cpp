#include "foundation/log.h"

#include "foundation/startup.h"

#include <cstdio>

#include "foundation/profiler.h"
#include "platform/win/system.h"

namespace {

// Bytes of the formatting buffers of a log line and of the error box.
constexpr int kFormatBuffer = 512;

// Information icon, system-modal.
constexpr unsigned kErrorBoxFlags =
    platform::win::kMbIconInformation | platform::win::kMbSystemModal;

}  // namespace

WLog::WLog(WFileBase* file, int /*flag2*/, int /*flag3*/) {
    if (file == nullptr) return;
    file->Close();
    platform::win::DeleteFileA(file->GetName());
}

bool WLog::SetFlag3(bool value) {
    return flag3_ = value;
}
bool WLog::SetEnabled(bool value) {
    return enabled_ = value;
}
bool WLog::SetFlag2(bool value) {
    return flag2_ = value;
}

int WLog::Print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    VPrintf(format, args);
    va_end(args);
    return 0;
}

int WLog::Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    VPrintf(format, args);
    va_end(args);
    return 0;
}

int WLog::VPrintf(const char* format, va_list args) {
    if (file_ == nullptr || !enabled_) return 0;
    // At most 510 characters, so that the line end and the NUL still fit the buffer.
    char text[kFormatBuffer];
    const int written = std::vsnprintf(text, kFormatBuffer - 1, format, args);
    if (written < 0) text[0] = '\0';
    WString line(prefix_);
    line += text;
    line += "\n";
    file_->Write(line.Text(), line.Length());
    file_->Flush();
    return 0;
}

// The loggers' files and the loggers, in this order so that each file exists when its
// logger is built. They start before every other file's statics, which may print.
WFile MainLogFile STARTUP_LOGS("main.log", WFileBase::kModeWrite);
WLog MainLog STARTUP_LOGS(&MainLogFile, 0, 0);
WFile ErrorLogFile STARTUP_LOGS("error.log", WFileBase::kModeWrite);
WLog ErrorLog STARTUP_LOGS(&ErrorLogFile, 0, 0);
WFile DebugLogFile STARTUP_LOGS("debug.log", WFileBase::kModeWrite);
WLog DebugLog STARTUP_LOGS(&DebugLogFile, 1, 1);
WFile ServerLogFile STARTUP_LOGS("server.log", WFileBase::kModeWrite);
WLog ServerLog STARTUP_LOGS(&ServerLogFile, 1, 1);
WFile DistrLogFile STARTUP_LOGS("distr.log", WFileBase::kModeWrite);
WLog DistrLog STARTUP_LOGS(&DistrLogFile, 1, 1);
WFile ScriptLogFile STARTUP_LOGS("script.log", WFileBase::kModeWrite);
WLog ScriptLog STARTUP_LOGS(&ScriptLogFile, 0, 0);

WLog* const CurrentLog = &ServerLog;

void ErrorBox(const char* format, ...) {
    char text[kFormatBuffer];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(text, kFormatBuffer, format, args);
    va_end(args);
    if (written < 0) text[0] = '\0';
    platform::win::MessageBoxA(nullptr, text, nullptr, kErrorBoxFlags);
    WriteProfileReport("sys.profile");
}
