// Text documents (.hxm) with their includes. The input is up to four files, cut at
// NUL bytes: "main.hxm", "a.hxm", "sub/b.hxm" and "sub/deeper/c.hxm" in a folder of
// their own; main.hxm is loaded with includes kept inside that folder, as the game
// loads its sources, and the document is then written back and read again.

#include <cstdio>

#include "foundation/text_document.h"
#include "foundation/text_document_loader.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > fuzz::kMaxInputBytes) return 0;
    static const char* const kNames[] = {"main.hxm", "a.hxm", "sub/b.hxm", "sub/deeper/c.hxm"};
    // Every file is written, empty when the input has no part for it.
    const auto parts = fuzz::SplitInput(data, size, '\0', 4);
    std::string main;
    for (size_t i = 0; i < 4; ++i) {
        const std::string path =
            fuzz::WriteScratchFile(kNames[i], i < parts.size() ? parts[i] : std::string_view());
        if (i == 0) main = path;
    }

    TextLoadOptions options;
    options.confineIncludes = true;
    options.confineRoot = fuzz::ScratchFolder();
    options.report = [](const std::string&) {};
    TextDocument document;
    if (!document.LoadFile(main.c_str(), kCombineOverwrite, options)) return 0;

    // Every block and entry read back, and the lines parsed again.
    document.Rewind();
    while (document.NextBlock()) {
        for (int32_t i = 0; i < document.GetEntryCount(); ++i) {
            (void)document.GetText(i);
            (void)document.GetStringList(i);
        }
    }
    TextDocument again;
    again.Parse(document.ToLines(), kCombineAppend);
    return 0;
}
