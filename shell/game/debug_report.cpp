// The debug world report: for every active location the pending script events
// of its objects, first as a summary, then in detail.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "database/db_root.h"
#include "database/db_world.h"
#include "database/storage_paths.h"
#include "foundation/file_stream.h"
#include "script/script_host.h"
#include "shell/game/game_session.h"
#include "world/location_proxy.h"
#include "world/world_proxy.h"

namespace {

const char kSeparator[] = "----------------------------------------------------------\n";
const char kDoubleSeparator[] = "==========================================================\n";

// One group of a location's objects: its heading and its list.
struct ObjectGroup {
    const char* heading;
    // Both functions take the same location; at is called here only with indexes from 0 up to
    // count minus one.
    int32_t (*count)(WorldProxy* location);
    WorldProxy* (*at)(WorldProxy* location, int32_t index);
};

// Both passes of WriteLocation walk this table, so a row added here appears in the summary and in
// the detail, in table order.
const ObjectGroup kGroups[] = {
    {"Characters:\n", &LocationProxy::CharacterCount, &LocationProxy::CharacterAt},
    {"Props:\n", &LocationProxy::PropCount, &LocationProxy::PropAt},
    {"Items:\n", &LocationProxy::ItemCount, &LocationProxy::ItemAt},
    {"Exits:\n", &LocationProxy::ExitCount, &LocationProxy::ExitAt},
    {"Events:\n", &LocationProxy::EventCount, &LocationProxy::EventAt},
    {"Effects:\n", &LocationProxy::EffectCount, &LocationProxy::EffectAt},
};

// A null text becomes an empty one, since passing null to "%s" is undefined.
const char* Text(const SharedString& text) {
    const char* characters = text.CStr();
    return characters != nullptr ? characters : "";
}

const char* Text(Atom atom) {
    const char* characters = atom.Text();
    return characters != nullptr ? characters : "";
}

void WriteLocation(std::FILE* file, DbObject* record) {
    // Every text goes through "%s": a name is never read as a format.
    std::fprintf(file, "LOCATION: [%s]\n", Text(record->Id()));
    WorldProxy* location = ProxyOfRecord(record);
    for (const ObjectGroup& group : kGroups) {
        std::fputs(kSeparator, file);
        std::fputs(group.heading, file);
        const int32_t count = group.count(location);
        for (int32_t i = 0; i < count; ++i) {
            // An object without a script host gets no line. The detail pass skips by the same
            // test, so both parts list the same objects.
            const ScriptHost* host = FindScriptHost(group.at(location, i));
            if (host == nullptr) continue;
            // The number is how many events are pending; a host with none is still listed, with 0.
            std::fprintf(file, "[%s] : %i\n", Text(host->OwnerName()),
                         static_cast<int>(host->Pending().Count()));
        }
    }
    std::fputs(kDoubleSeparator, file);
    std::fputs("Detailed report\n", file);
    std::fputs(kDoubleSeparator, file);
    for (const ObjectGroup& group : kGroups) {
        const int32_t count = group.count(location);
        for (int32_t i = 0; i < count; ++i) {
            const ScriptHost* host = FindScriptHost(group.at(location, i));
            if (host == nullptr) continue;
            std::fprintf(file, "%s\n", Text(host->OwnerName()));
            std::fputs(kSeparator, file);
            for (const PendingEvent& event : host->Pending()) {
                // The casts match the variadic format: "%f" takes a double and "%i" an int,
                // whatever types the event's fields have.
                std::fprintf(file, "<%s> <%s> ($ = %s) IN %f (%i)\n", Text(event.event),
                             Text(event.param), Text(event.dollar),
                             static_cast<double>(event.delay), static_cast<int>(event.tableIndex));
            }
            // Closes the object's block even when it had no pending event.
            std::fputs(kDoubleSeparator, file);
        }
    }
}

}  // namespace

// Turns a time text into a file name: "14:03:09" becomes "14-03-09", a day padded to two places
// gives two underscores in a row, and the closing newline leaves a "_" before ".hxm". A null text
// gives the bare prefix and extension.
SharedString DebugReportFileName(const char* timeText) {
    SharedString stamp(timeText != nullptr ? timeText : "");
    // Must come before the loop, which overwrites characters in place.
    stamp.MakeUnique();
    for (int i = 0; i < stamp.Length(); ++i) {
        char& c = stamp[i];
        if (c == ' ' || c == '\n') {
            c = '_';
        } else if (c == ':' || c == '/' || c == '\\') {
            // Slashes are replaced too, so the time text cannot add a folder level; the only one
            // comes from the "Debug/" prefix.
            c = '-';
        }
    }
    SharedString name("Debug/__Profiler__");
    name.Append(stamp.CStr());
    name.Append(".hxm");
    return name;
}

void GameSession::WriteDebugReport() {
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    if (local == nullptr) return;
    // The C library's text form of a time, "Www Mmm dd hh:mm:ss yyyy\n".
    char text[64];
    // "%e" pads a one-digit day with a space. A result of 0 means the text did not fit and the
    // buffer's contents are unspecified, so nothing is written.
    if (std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y\n", local) == 0) return;
    WriteDebugReportTo(DebugReportFileName(text).CStr());
}

// Returns true only when the file was written. A failed write also gets a console line, while an
// empty path or a failed memory stream returns false silently.
bool GameSession::WriteDebugReportTo(const char* path) {
    if (path == nullptr || *path == '\0') return false;
    // The report is made in memory, then replaces the file whole (never written
    // through a link in its place, never cut short by a full disk).
    char* text = nullptr;
    size_t size = 0;
    std::FILE* memory = open_memstream(&text, &size);
    if (memory == nullptr) return false;
    // Without a game the report stays empty, but the write below is still attempted.
    if (DbGame* game = Game()) {
        const RecordArray locations = game->ActiveLocations;
        for (DbObject* record : locations) {
            if (record != nullptr && record->GetFamily().IsText("location")) {
                WriteLocation(memory, record);
            }
        }
    }
    // Closing comes before any use of text and size: the stream settles both only on a flush or
    // close, and a failed close means the report may be incomplete.
    const bool made = std::fclose(memory) == 0;
    // The stream's buffer comes from malloc and belongs to the caller. It is taken over only after
    // the close, because the stream may move it while growing, and before the early return, so
    // that path frees it too.
    const std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
    if (!made) return false;
    std::string error;
    const bool written = WriteFileByRename(
        path,
        [&](const char* temporary) {
            FileStream file(temporary, true);
            const bool whole = file.Write(text, static_cast<int32_t>(size));
            // Close stands first so that it runs even after a short write; with the operands
            // swapped, a failed write would skip it.
            return file.Close() && whole;
        },
        &error);
    if (!written) ConsoleLine(("GameSession: the debug report is not written: " + error).c_str());
    return written;
}
