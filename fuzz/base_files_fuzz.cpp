// The base files of a database source. The first byte picks the reader, the rest is
// its input:
//   0  the definitions' archive as plain bytes, read as "duskwold.hxf" is read once
//      unscrambled (the fuzzer then mutates the archive itself);
//   1  the text table's archive as plain bytes, likewise;
//   2  a stored (scrambled) "duskwold.hxf", read from a file by the game's reader;
//   3  a stored "duskwold.hxs", likewise.
// Definitions go into an emptied registry, texts into an emptied table.

#include "database/archive.h"
#include "database/base_records.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/text_table.h"
#include "foundation/memory_stream.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > fuzz::kMaxInputBytes || size < 1) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    DbRegistry::Reset();
    TextTable::Global().Clear();
    switch (data[0] % 4) {
        case 0:
        case 1: {
            MemoryStream stream;
            stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
            stream.Seek(0);
            Archive archive;
            if (!archive.OpenRead(stream)) break;
            if (data[0] % 4 == 0)
                DbRegistry::ReadBaseRecords(archive, "fuzz.hxf");
            else
                TextTable::Global().Load(archive);
            break;
        }
        case 2:
            LoadBaseRecords(fuzz::WriteScratchFile("duskwold.hxf", bytes).c_str());
            break;
        default: {
            const std::string path = fuzz::WriteScratchFile("duskwold.hxs", bytes);
            TextTableEntryArray entries;
            ReadTextTableFile(path.c_str(), entries);
            TextTable::Global().LoadFile(path.c_str());
            break;
        }
    }
    DbRegistry::Reset();
    TextTable::Global().Clear();
    return 0;
}
