// The binary archive: the file's header, atom table and body, walked record by
// record as deep as records nest, and the same body read as a text document's
// binary form and as an atom array.

#include "database/archive.h"
#include "database/text_document_binary.h"
#include "foundation/memory_stream.h"
#include "fuzz/fuzz_support.h"

namespace {

bool Open(const uint8_t* data, size_t size, MemoryStream& stream, Archive& archive) {
    stream.Write(data, static_cast<int32_t>(size));
    stream.Seek(0);
    return archive.OpenRead(stream);
}

// Every record and the records inside it, each begun and ended as an owner would.
void Walk(Archive& archive, int depth) {
    ArchiveRecord header;
    while (archive.BeginRecord(header)) {
        int32_t word = 0;
        if (depth < 64 && archive.ReadInt32(word)) Walk(archive, depth + 1);
        if (!archive.EndRecord(header)) return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > fuzz::kMaxInputBytes) return 0;
    {
        MemoryStream stream;
        Archive archive;
        if (Open(data, size, stream, archive)) Walk(archive, 0);
    }
    {
        MemoryStream stream;
        Archive archive;
        if (Open(data, size, stream, archive)) {
            TextDocument document;
            if (document.ReadBinary(archive)) (void)document.ToLines();
        }
    }
    {
        MemoryStream stream;
        Archive archive;
        if (Open(data, size, stream, archive)) {
            AtomArray atoms;
            ReadAtomArray(archive, atoms);
            SharedString text;
            archive.ReadString(text);
        }
    }
    return 0;
}
