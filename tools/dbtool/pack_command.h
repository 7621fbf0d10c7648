#pragma once
// The data tool's "pack" command:
//   dbtool pack SOURCE_DIR OUT_DIR   compiles the .hxm record sources of a folder
//                                    into "duskwold.hxf" and "duskwold.hxs"
// PackCommandHelp describes the source format with an example.

#include <string>
#include <vector>

// argv holds the command's own arguments (argv[0] is the first of them).
// Answers the process exit code: 0 success, 1 when a file cannot be read or
// written or a source is wrong (nothing is written then), 2 for a usage
// error. Warnings (references to ids no source of the folder defines, include
// problems) go to standard error and do not change the status.
int RunPackCommand(int argc, char** argv);

// The command's work without its printing: true when both base files were
// written; false with one located message in `error` (nothing written then).
// `warnings` receives the warning lines.
bool PackRecordSources(const std::string& sourceFolder, const std::string& outFolder,
                       std::string& error, std::vector<std::string>& warnings);

// The help text (several lines, ending with a line feed).
const char* PackCommandHelp();
