// Path grid files (.path, versions 1001 and 1002): the file format's parser and the
// path grid's own load from a stream.

#include "fuzz/fuzz_support.h"
#include "scene/path_grid.h"
#include "scene/pathfile/path_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > fuzz::kMaxInputBytes) return 0;
    PathFile file;
    if (ParsePathFile(data, size, file) == kPathFileRead) {
        std::vector<uint8_t> bytes;
        WritePathFile(file, bytes);
    }
    fuzz::BytesFile stream({reinterpret_cast<const char*>(data), size});
    PathGrid grid;
    grid.Load(stream);
    return 0;
}
