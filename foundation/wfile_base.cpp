#include "foundation/wfile_base.h"

const char* WFileBase::GetName() {
    return nullptr;
}

int32_t WFileBase::ReadLine(char* buffer, int32_t max) {
    return ReadLineBytes(buffer, max);
}

int32_t WFileBase::GetSize() {
    return -1;
}

int32_t WFileBase::Tell() {
    return -1;
}

int32_t WFileBase::GetMode() {
    return -1;
}

int32_t WFileBase::IsEof() {
    return -1;
}

int32_t WFileBase::Seek(int32_t, int32_t) {
    return -1;
}

int32_t WFileBase::Flush() {
    return -1;
}

int32_t WFileBase::ReadLineBytes(char* buffer, int32_t max) {
    // Without a limit the reader could write past any buffer, so a limit is
    // required.
    if (!buffer || max < 1) {
        if (buffer && max == 0) buffer[0] = '\0';
        return -1;
    }
    int32_t i = 0;
    for (;;) {
        char c = 0;
        if (Read(&c, 1) != 1) {
            buffer[i] = '\0';
            return i == 0 ? -1 : i;
        }
        if (c == '\r') {
            char next = 0;
            Read(&next, 1);  // whatever follows a CR belongs to the line end
            buffer[i] = '\0';
            return i;
        }
        if (c == '\n') {
            buffer[i] = '\0';
            return i;
        }
        buffer[i++] = c;
        if (i >= max) {
            buffer[max] = '\0';
            return max;
        }
    }
}
