#pragma once
// FolderListing: the files and sub-folders of one folder, in the platform's
// stable listing order (sorted by name ignoring case).

#include "foundation/shared_string.h"

struct FolderListing {
    SharedString folder;        // the path listed, kept even when it does not exist
    SharedStringArray files;    // names of the files
    SharedStringArray folders;  // names of the sub-folders without a '.' in them

    // Stores the path, empties both lists and lists '<path>/*' ("*" for an empty
    // path). False when the folder does not exist. A sub-folder whose name holds
    // a '.' anywhere is skipped (so are "." and ".."); every other name that is
    // not a folder is a file.
    bool List(const char* path);
    // Forgets the path and both lists.
    void Clear();
};
