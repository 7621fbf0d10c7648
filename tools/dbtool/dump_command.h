#pragma once
// The data tool's "dump" command:
//   dbtool dump DIR   prints the base files of a folder back as sources that
//                     "dbtool pack" accepts

// argv holds the command's own arguments (argv[0] is the first of them).
// Answers the process exit code: 0 success (the output packs back to
// identical files), 1 when a file cannot be read or holds something the
// source form cannot express, 2 for a usage error.
int RunDumpCommand(int argc, char** argv);

// The help text (several lines, ending with a line feed).
const char* DumpCommandHelp();
