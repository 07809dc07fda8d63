// Reading an open file into the caller's buffer, never past a limit: the part of the platform readers that all systems
// share.
#pragma once

#include "files/file_access_platform.h"

#include <algorithm>
#include <cstddef>
#include <functional>

namespace vandrel::files::platform {

// Ok, TooLarge or Failed. `readFully(into, room, &got)` reads until the file ends or `room` bytes are
// in, and returns false on an error (leaving the system's error code as it
// was). `expected` is the file's size when it was opened; a file that grows
// meanwhile is read on up to `limit` bytes, and one byte beyond tells that
// it went past it. `buffer` is as for readRegularFile.
template <typename ReadFully>
FileOutcome readBounded(ReadFully readFully, std::size_t expected, std::size_t limit,
                        const std::function<char*(std::size_t)>& buffer)
{
    std::size_t room = std::min(expected, limit);
    std::size_t size = 0;
    for (;;) {
        char* into = buffer(room);
        std::size_t got = 0;
        if (!readFully(into + size, room - size, &got))
            return FileOutcome::Failed;
        size += got;
        if (size < room) {
            buffer(size);
            return FileOutcome::Ok;
        }
        char extra = 0;
        std::size_t more = 0;
        if (!readFully(&extra, 1, &more))
            return FileOutcome::Failed;
        if (more == 0)
            return FileOutcome::Ok;
        if (size == limit)
            return FileOutcome::TooLarge;
        room = std::min(limit, std::max<std::size_t>(room * 2, 4096));
        buffer(room)[size++] = extra;
    }
}

} // namespace vandrel::files::platform
