/*
 * Opens a path once and does everything else through that descriptor: fstat tells its kind and
 * size, and pread serves the reads. The PosixFile exists before the open, so an early return
 * closes whatever was opened. Only a regular file is handed on, with its size as it was at that
 * moment.
 */
#include "media/FileSource.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tulvo::media::detail {

namespace {

std::string message(int error)
{
    return std::generic_category().message(error);
}

// One descriptor, closed however the open or the read ends.
class PosixFile final : public FileSource {
public:
    ~PosixFile() override
    {
        if (fd >= 0)
            ::close(fd);
    }

    std::uint64_t size() const override { return bytes; }

    std::size_t readAt(std::uint64_t at, std::uint8_t *out, std::size_t len) override
    {
        std::size_t got = 0;
        while (got < len) {
            // A short read is no end: if 60 of 100 bytes came, the next call asks for 40 at `at` +
            // 60. Only 0 ends the loop early.
            const ssize_t n = ::pread(fd, out + got, len - got, off_t(at + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw std::runtime_error(message(errno));
            if (n == 0)
                break; // cut short since it was measured
            got += std::size_t(n);
        }
        return got;
    }

    int fd = -1;
    std::uint64_t bytes = 0;
};

} // namespace

OpenedFile openFileSource(const std::filesystem::path &path)
{
    auto file = std::make_unique<PosixFile>();
    do
        file->fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (file->fd < 0 && errno == EINTR);
    if (file->fd < 0) {
        const int e = errno;
        // Only ENOENT counts as missing; a path that runs through a plain file gives ENOTDIR and
        // so CannotOpen.
        if (e == ENOENT)
            return {nullptr, OpenFault::Missing, {}};
        return {nullptr, OpenFault::CannotOpen, message(e)};
    }
    struct stat st = {};
    if (::fstat(file->fd, &st) != 0)
        return {nullptr, OpenFault::CannotRead, message(errno)};
    if (!S_ISREG(st.st_mode))
        return {nullptr, OpenFault::NotAFile, {}};
    file->bytes = std::uint64_t(st.st_size);
    return {std::move(file), OpenFault::None, {}};
}

} // namespace tulvo::media::detail
