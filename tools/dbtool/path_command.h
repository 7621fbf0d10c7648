#pragma once
// dbtool path: the world path grid files ("worlds/<name>.path") and their text form.
//   dbtool path FILE.path                                 prints the grid as .hxm text
//   dbtool path FILE.hxm OUT.path [--version 1001|1002]   writes a grid file

#include <cstdio>
#include <string>

#include "scene/pathfile/path_file.h"

// argv holds the command's own arguments (argv[0] is the first of them). 0 on
// success; 1 when a file cannot be read or written, is damaged, or holds what the
// text form cannot give back; 2 for a usage error.
int RunPathCommand(int argc, char** argv);

// The command's help text (several lines, ending with a line feed).
const char* PathCommandHelp();

// Prints the grid in the text form. False, after printing, when something of it
// cannot be read back the same (a float that is not finite), with the first such
// thing in `problem`.
bool PrintPathText(FILE* out, const PathFile& file, std::string& problem);

// Reads the text form; false with a located message at the first fault.
bool ReadPathText(const std::string& path, PathFile& file, std::string& error);
