// The data tool's own readers. The first byte picks the reader, the rest is up to
// three files cut at NUL bytes:
//   0  the record sources of "dbtool pack": "a.hxm", "b.hxm" and "sub/c.hxm" of a
//      source folder, packed into the base files of an output folder;
//   1  the text table source of "dbtool text": "main.hxm" with the includes
//      "part.hxm" and "sub/more.hxm", its text blocks read into table entries;
//   2  the path grid text of "dbtool path" ("grid.hxm"), read into a grid that is
//      then encoded in both file versions and printed as text again.

#include <cstdio>
#include <string>
#include <vector>

#include "database/db_interface_base.h"
#include "database/record_factory.h"
#include "database/text_table.h"
#include "fuzz/fuzz_support.h"
#include "scene/pathfile/path_file.h"
#include "tools/dbtool/pack_command.h"
#include "tools/dbtool/path_command.h"
#include "tools/dbtool/source_reader.h"
#include "tools/dbtool/text_blocks.h"

namespace {

// Writes the parts into the files of that reader (each file written, empty when the
// input has no part for it); the path of the first.
template <size_t N>
std::string WriteParts(const char* const (&names)[N], const uint8_t* data, size_t size) {
    const auto parts = fuzz::SplitInput(data, size, '\0', N);
    std::string first;
    for (size_t i = 0; i < N; ++i) {
        const std::string path =
            fuzz::WriteScratchFile(names[i], i < parts.size() ? parts[i] : std::string_view());
        if (i == 0) first = path;
    }
    return first;
}

void Pack(const uint8_t* data, size_t size) {
    static const char* const kNames[] = {"pack/in/a.hxm", "pack/in/b.hxm", "pack/in/sub/c.hxm"};
    WriteParts(kNames, data, size);
    std::string error;
    std::vector<std::string> warnings;
    PackRecordSources(fuzz::ScratchFolder() + "/pack/in", fuzz::ScratchFolder() + "/pack/out",
                      error, warnings);
}

void Text(const uint8_t* data, size_t size) {
    static const char* const kNames[] = {"text/main.hxm", "text/part.hxm", "text/sub/more.hxm"};
    const std::string main = WriteParts(kNames, data, size);
    SourceIncludes includes;
    includes.follow = true;
    std::vector<SourceBlock> blocks;
    std::string error;
    std::vector<std::string> warnings;
    if (!ReadSourceBlocks(main, includes, blocks, error, warnings)) return;
    std::vector<TextTableEntry> entries;
    for (const SourceBlock& block : blocks) {
        if (block.kind == "text" && !TextEntryFromBlock(block, entries.emplace_back(), error))
            return;
    }
    TextTableEntryArray table;
    AppendTextTableEntries(table, entries);
}

void PathText(const uint8_t* data, size_t size) {
    static const char* const kNames[] = {"path/grid.hxm"};
    const std::string grid = WriteParts(kNames, data, size);
    PathFile file;
    std::string error;
    if (!ReadPathText(grid, file, error)) return;
    static FILE* const nowhere = std::fopen("/dev/null", "w");
    for (const int32_t version : {1001, 1002}) {
        file.version = version;
        std::vector<uint8_t> bytes;
        WritePathFile(file, bytes, &error);
    }
    std::string problem;
    if (nowhere != nullptr) PrintPathText(nowhere, file, problem);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > fuzz::kMaxInputBytes || size < 1) return 0;
    // As the tool's start sets it: the player's interface record in its stored form.
    static const bool ready = [] {
        GetRecordFactoryHooks().createInterface = &DbInterfaceBase::Create;
        return true;
    }();
    (void)ready;
    switch (data[0] % 3) {
        case 0:
            Pack(data + 1, size - 1);
            break;
        case 1:
            Text(data + 1, size - 1);
            break;
        default:
            PathText(data + 1, size - 1);
            break;
    }
    return 0;
}
