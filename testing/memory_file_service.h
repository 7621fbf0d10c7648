#pragma once
// The engine's file service over files held in memory by path, for the tests and
// the fuzz targets of readers that open their files through the engine. Each
// opened stream reads a copy of the file's bytes; a read past the end reports an
// engine error and copies nothing; writing is refused.

#include <map>
#include <string>

#include "platform/engine/api/file_service.h"

namespace test_support {

class MemoryFileService final : public platform::FileService {
public:
    std::map<std::string, std::string> files;
    // The streams opened and not yet released.
    int openStreams = 0;

    int32_t OpenFile(const char* path, platform::EngineStream** stream) override;
};

}  // namespace test_support
