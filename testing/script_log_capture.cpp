/*
 * Points the global script log at a file in a temporary folder and reads it back by path through a
 * separate stream, which leaves the writer's position alone.
 */
#include "testing/script_log_capture.h"

#include <fstream>
#include <sstream>

#include "foundation/log.h"

namespace test_support {

ScriptLogCapture::ScriptLogCapture()
    : file_(folder_.File("script.log").c_str(), WFileBase::kModeWrite) {
    ScriptLog.AttachFile(&file_);
    ScriptLog.SetEnabled(true);
}

ScriptLogCapture::~ScriptLogCapture() {
    ScriptLog.SetEnabled(false);
    // Detached here because file_ is destroyed after this body, and the log must not keep its
    // address.
    ScriptLog.AttachFile(nullptr);
}

std::string ScriptLogCapture::Text() const {
    std::ifstream in(folder_.File("script.log"), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> ScriptLogCapture::Lines() const {
    std::ifstream in(folder_.File("script.log"), std::ios::binary);
    std::vector<std::string> lines;
    // A final newline adds no empty line.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace test_support
