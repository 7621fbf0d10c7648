/*
 * Keeps a list of resource files without repeated names and has the engine cache them in advance.
 * The ordered list owns the entries and fixes the order in the list file, while hash buckets hold
 * the same pointers for lookup by name. Load passes each line through AddFile, so loaded and
 * directly added names meet the same normalising and duplicate check. CacheFiles empties the list
 * when it is done, so a Save that should hold these entries must come before it.
 */
#include "shell/cache_mng.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "foundation/hash.h"
#include "foundation/log.h"
#include "foundation/wfile.h"
#include "platform/win/file_service.h"
#include "shell/engine_interfaces.h"

namespace {

ACacheMng TheCacheMng;

// The engine file type of each list type (0 texture, 1, 2 model, 3).
constexpr uint32_t kEngineFileTypes[] = {2, 3, 0, 1};

// The cast matters for characters above 127: they are negative where char is signed, and isspace
// is not defined for such values.
bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Splits a list line into its type (0 when it does not start with a number) and its
// first word after the number, at most ACacheMng::kMaxNameLength characters.
WString ParseLine(const char* line, int32_t* type) {
    char* end = nullptr;
    // Without digits strtol leaves end at the start of the line. "2 models/a.ltb" gives type 2,
    // while "models/a.ltb" gives type 0 and the same name.
    long value = std::strtol(line, &end, 10);
    *type = end != line ? static_cast<int32_t>(value) : 0;
    const char* p = end != line ? end : line;
    while (IsSpace(*p))
        ++p;
    int length = 0;
    while (p[length] != '\0' && !IsSpace(p[length]) && length < ACacheMng::kMaxNameLength) {
        ++length;
    }
    WString name(length);
    char* buffer = name.LockBuffer();
    std::memcpy(buffer, p, static_cast<std::size_t>(length));
    buffer[length] = '\0';
    name.UnlockBuffer();
    return name;
}

}  // namespace

ACacheMng* const CacheMng = &TheCacheMng;

ACacheMng::ACacheMng() : buckets_(new DynArray<CacheEntry*>[kBucketCount]) {}

ACacheMng::~ACacheMng() {
    Clear();
}

// Backslashes are converted before leading slashes are stripped, so " \Models\A.LTB " ends as
// "models/a.ltb".
WString ACacheMng::Normalise(const char* name) {
    WString text(name != nullptr ? name : "");
    text.MakeLower();
    text.Trim(' ');
    text.ReplaceChar('\\', '/');
    text.TrimLeft('/');
    return text;
}

DynArray<CacheEntry*>& ACacheMng::BucketOf(const WString& name) const {
    uint32_t hash = HashBytes(name.Text(), name.Length());
    // The mask works as a remainder because the bucket count, 16384, is a power of two; another
    // count would leave buckets unreachable.
    return buckets_[hash & (kBucketCount - 1)];
}

// Compares the name exactly as given, so "Models/A.ltb" is not found when "models/a.ltb" is
// listed.
const CacheEntry* ACacheMng::Find(const char* name) const {
    if (name == nullptr) return nullptr;
    WString key(name);
    for (CacheEntry* entry : BucketOf(key)) {
        if (std::strcmp(entry->name.Text(), key.Text()) == 0) return entry;
    }
    return nullptr;
}

const CacheEntry* ACacheMng::EntryAt(int index) const {
    return index >= 0 && index < order_.Count() ? order_[index] : nullptr;
}

int ACacheMng::AddFile(const char* name, int32_t type) {
    WString key = Normalise(name);
    if (Find(key.Text()) != nullptr) return 0;
    auto* entry = new CacheEntry;
    entry->name = key;
    entry->type = type;
    // Both containers get the same pointer; Clear deletes through the ordered list alone, so an
    // entry must not sit in a bucket only.
    BucketOf(key).Append(entry);
    order_.Append(entry);
    return 0;
}

int ACacheMng::Save(const char* fileName) {
    const char* path = fileName != nullptr ? fileName : listFile_.Text();
    if (path == nullptr || path[0] == '\0') return 1;
    // Replaced whole: a list cut short never takes the place of the last one.
    const bool written = platform::win::ReplaceFile(path, [this](const char* temporary) {
        WFile file(temporary, WFileBase::kModeWrite);
        if (!file.IsOpen()) return false;
        WString line;
        line.Format("%d\n", order_.Count());
        bool whole = file.Write(line.Text(), line.Length()) == line.Length();
        for (const CacheEntry* entry : order_) {
            line.Format("%d ", entry->type);
            line.Append(entry->name);
            line.Append("\n");
            whole = whole && file.Write(line.Text(), line.Length()) == line.Length();
        }
        // Close comes first in the condition, so the file is closed even after a short write, and
        // an error that shows only on closing also counts as failure.
        return file.Close() == 0 && whole;
    });
    return written ? 0 : 1;
}

int ACacheMng::Load(const char* worldName) {
    if (worldName == nullptr) {
        worldName = EngineTovel != nullptr ? EngineTovel->GetCurrentWorldName() : nullptr;
    }
    WString world(worldName != nullptr ? worldName : "");
    world.ReplaceAll(".dat", "");
    world.ReplaceAll(".DAT", "");
    WString path("rez/");
    path.Append(world);
    path.Append(".cache");
    // Remembered before the file is opened, so a later Save without a name can create the list
    // even if this Load finds none.
    listFile_ = path;

    WFile file(path.Text(), WFileBase::kModeRead);
    if (!file.IsOpen()) return 1;
    auto line = std::make_unique<char[]>(kLineSize);
    file.ReadLine(line.get(), kLineSize);
    // The count is only an upper limit: a first line without a number gives 0 and nothing is read,
    // and a shorter file ends the loop early.
    int count = std::atoi(line.get());
    for (int i = 0; i < count; ++i) {
        if (file.ReadLine(line.get(), kLineSize) == 0) {
            if (file.IsEof() != 0) break;
            continue;
        }
        int32_t type = 0;
        WString name = ParseLine(line.get(), &type);
        if (!name.IsEmpty()) AddFile(name.Text(), type);
    }
    file.Close();
    return 0;
}

void ACacheMng::Clear() {
    for (CacheEntry* entry : order_)
        delete entry;
    order_.Clear(true);
    for (int i = 0; i < kBucketCount; ++i)
        buckets_[i].Clear(true);
}

int ACacheMng::CacheFiles() {
    for (const CacheEntry* entry : order_) {
        // An unknown type is still offered to the engine, as file type 0, but it is logged even
        // when the engine accepts it.
        bool known = entry->type >= 0 && entry->type <= 3;
        uint32_t fileType = known ? kEngineFileTypes[entry->type] : 0;
        bool cached = FrameworkServer != nullptr &&
                      FrameworkServer->CacheFile(fileType, entry->name.Text()) == kEngineOk;
        if (!cached || !known) {
            CurrentLog->Printf("ACacheMng::CacheFiles() cache failed: (%s/%d)\n",
                               entry->name.Text(), static_cast<int>(fileType));
        }
    }
    Clear();
    return 0;
}
