// A database source's compiled cache (.hxv): the archive file, read as the storage
// reads a cache, every document found then read back.

#include "database/archive.h"
#include "database/storage_source.h"
#include "foundation/file_stream.h"
#include "foundation/text_document.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > fuzz::kMaxInputBytes) return 0;
    const std::string path =
        fuzz::WriteScratchFile("duskwold.hxv", {reinterpret_cast<const char*>(data), size});
    FileStream file(path.c_str(), false);
    Archive archive;
    StorageSource source;
    if (!archive.OpenRead(file) || !StorageReadCache(source, archive)) return 0;
    for (int32_t c = 0; c < source.classes.Count(); ++c) {
        StorageClassTable* table = source.tables[c];
        for (int32_t d = 0; d < table->docs.Count(); ++d)
            (void)table->docs[d]->ToLines();
    }
    return 0;
}
