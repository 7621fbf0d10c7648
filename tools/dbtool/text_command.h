#pragma once
// The data tool's text table commands:
//   dbtool text SOURCE.hxm OUT.hxs   compiles a text table source into a text table
//   dbtool text-dump FILE.hxs        prints a text table back in the source form

// argv holds the command's own arguments (argv[0] is the first of them). Each
// answers the exit status: 0 on success; 1 when a file cannot be read or
// written (or is not a text table); 2 for a usage error.
int RunTextCommand(int argc, char** argv);
int RunTextDumpCommand(int argc, char** argv);

// The help texts of the two commands (several lines, ending with a line feed).
const char* TextCommandHelp();
const char* TextDumpCommandHelp();
