/*
 * Tells whether writing a file would overwrite one being read, and words the refusal.
 */
#include "tools/dbtool/outputs.h"

#include <sys/stat.h>

std::string InputThatIsOutput(const std::string& output, const std::vector<std::string>& inputs) {
    struct stat out {};
    const bool outExists = stat(output.c_str(), &out) == 0;
    for (const std::string& input : inputs) {
        if (input == output) return input;
        struct stat in {};
        // stat follows symbolic links, and hard links share an inode, so differently spelled names
        // of one file match here.
        if (outExists && stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev &&
            in.st_ino == out.st_ino) {
            return input;
        }
    }
    return std::string();
}

std::string OutputIsInputMessage(const std::string& output, const std::string& input) {
    return "the output '" + output + "' is the input '" + input + "'; it would be overwritten";
}
