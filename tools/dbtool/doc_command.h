#pragma once
// dbtool doc FILE.hxm: loads a text document as the game does and prints it back
// in the writer's layout.

// argv holds the command's own arguments (argv[0] is the first of them).
// 0 on success; 1 when the file cannot be read; 2 for a usage error.
int RunDocCommand(int argc, char** argv);

// The command's help text (several lines, ending with a line feed).
const char* DocCommandHelp();
