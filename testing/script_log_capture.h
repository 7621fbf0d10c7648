#pragma once
// The script log sent to a file of its own, and enabled, for the capture's life;
// the log goes back to no file, disabled, afterwards.

#include <string>
#include <vector>

#include "foundation/wfile.h"
#include "testing/temp_folder.h"

namespace test_support {

class ScriptLogCapture {
public:
    ScriptLogCapture();
    ~ScriptLogCapture();
    ScriptLogCapture(const ScriptLogCapture&) = delete;
    ScriptLogCapture& operator=(const ScriptLogCapture&) = delete;

    // Everything written so far, whole or a line each.
    std::string Text() const;
    std::vector<std::string> Lines() const;

private:
    TempFolder folder_{"script_log"};
    WFile file_;
};

}  // namespace test_support
