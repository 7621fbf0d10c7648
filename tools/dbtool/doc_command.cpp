#include "tools/dbtool/doc_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/text_document.h"
#include "foundation/text_document_path.h"

namespace {

constexpr char kDocHelp[] =
    "dbtool doc FILE.hxm\n"
    "  Loads a text document as the game does (includes spliced in, combine mode\n"
    "  DUPLICATE until a 'PRAGMA combine' line changes it) and prints the merged\n"
    "  document in the writer's layout: each block as its BEGIN line, one line per\n"
    "  entry, END and an empty line.\n";

// The game reads a missing or unreadable file as an empty document without a
// word; the tool says so instead. Empty when the file reads, else the reason.
const char* WhyUnreadable(const char* path) {
    errno = 0;
    FILE* file = OpenTextDocumentFile(path);
    if (file == nullptr) return std::strerror(errno != 0 ? errno : ENOENT);
    errno = 0;
    std::getc(file);
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed) return std::strerror(error != 0 ? error : EIO);
    return "";
}

}  // namespace

const char* DocCommandHelp() {
    return kDocHelp;
}

int RunDocCommand(int argc, char** argv) {
    if (argc != 1) {
        std::fputs(kDocHelp, stderr);
        return 2;
    }
    const char* path = argv[0];
    const char* why = WhyUnreadable(path);
    if (*why != '\0') {
        std::fprintf(stderr, "dbtool doc: cannot read '%s': %s\n", path, why);
        return 1;
    }

    // As the game loads its documents: includes spliced in, combine mode
    // DUPLICATE until a PRAGMA line changes it, and only includes the game
    // follows (beside the including file: no parent folder, no absolute path),
    // refused with the game's own error line.
    // A refused document (includes nested too deep, too many of them) has had
    // its error line on the standard error stream.
    TextLoadOptions options;
    options.confineIncludes = true;
    TextDocument doc;
    if (!doc.LoadFile(path, kCombineDuplicate, options)) return 1;
    if (doc.GetBlockCount() == 0) {
        std::fprintf(stderr, "dbtool doc: '%s' holds no document (no BEGIN ... END block)\n", path);
        return 1;
    }
    const bool written = doc.WriteText(stdout);
    return std::fflush(stdout) == 0 && written ? 0 : 1;
}
