#pragma once
// An archive of one record holding what a test writes, opened again for reading.

#include <gtest/gtest.h>

#include <functional>

#include "database/archive.h"
#include "foundation/memory_stream.h"

// Writes one record into the file holding what `fill` writes, then opens `in`
// over the file, positioned at the record's contents.
inline void OpenOneRecord(MemoryStream& file, Archive& in,
                          const std::function<void(Archive&)>& fill) {
    Archive out;
    out.BeginWrite(file);
    ArchiveRecord header;
    out.BeginRecord(header);
    fill(out);
    out.EndRecord(header);
    out.FinishWrite();
    file.Seek(0);
    ASSERT_TRUE(in.OpenRead(file));
    ArchiveRecord read;
    ASSERT_TRUE(in.BeginRecord(read));
}
