// A file in memory made of a fuzz input, for entry points that take a path.
// The file lives as long as the object; Path() names it under /proc/self/fd,
// which the standard C file functions open like any regular file.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

class CMemFile {
public:
    // Makes the file and writes size bytes of data into it; aborts when the
    // system cannot make one (that is no finding of the code under test).
    CMemFile(const std::uint8_t* data, std::size_t size)
    {
        m_fd = memfd_create("zorvel-fuzz", 0);
        if (m_fd < 0)
            std::abort();
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = write(m_fd, data + done, size - done);
            if (n <= 0)
                std::abort();
            done += static_cast<std::size_t>(n);
        }
        m_path = "/proc/self/fd/" + std::to_string(m_fd);
    }
    CMemFile(const CMemFile&) = delete;
    CMemFile& operator=(const CMemFile&) = delete;
    // Closes (and so frees) the file.
    ~CMemFile() { close(m_fd); }

    // The path that opens the file.
    const char* Path() const { return m_path.c_str(); }

private:
    int m_fd = -1;
    std::string m_path;
};
