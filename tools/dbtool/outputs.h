#pragma once
// What every command that writes a file checks and says: an output that is one
// of the command's inputs is refused (its name or, through links and other
// names, the file itself), and a failed write names the file and the system's
// reason.

#include <string>
#include <vector>

// The input that `output` is (the same name, or the same file on the same
// device), or "" when it is none of them. An output that does not exist yet is
// none.
std::string InputThatIsOutput(const std::string& output, const std::vector<std::string>& inputs);

// "the output 'OUT' is the input 'IN'; it would be overwritten".
std::string OutputIsInputMessage(const std::string& output, const std::string& input);
