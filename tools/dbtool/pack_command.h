#pragma once
// The data tool's base database commands:
//   dbtool pack SOURCE_DIR OUT_DIR   compiles the .hxm record sources of a folder
//                                    into "duskwold.hxf" and "duskwold.hxs"
//   dbtool dump DIR                  prints the base files of a folder back as
//                                    sources that pack accepts
// PackCommandHelp describes the source format with an example.

// argv holds the command's own arguments (argv[0] is the first of them).
// Each answers the process exit code: 0 success, 1 when a file cannot be read
// or written or a source is wrong (nothing is written then), 2 for a usage
// error.
int RunPackCommand(int argc, char** argv);
int RunDumpCommand(int argc, char** argv);

// The help texts of the two commands (several lines, ending with a line feed).
const char* PackCommandHelp();
const char* DumpCommandHelp();
