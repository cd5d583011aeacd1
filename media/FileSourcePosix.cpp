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

// One descriptor, closed however the read ends.
class PosixFile final : public FileSource {
public:
    PosixFile(int fd, std::uint64_t size) : m_fd(fd), m_size(size) {}
    ~PosixFile() override { ::close(m_fd); }
    PosixFile(const PosixFile &) = delete;
    PosixFile &operator=(const PosixFile &) = delete;

    std::uint64_t size() const override { return m_size; }

    std::size_t readAt(std::uint64_t at, std::uint8_t *out, std::size_t len) override
    {
        std::size_t got = 0;
        while (got < len) {
            const ssize_t n = ::pread(m_fd, out + got, len - got, off_t(at + got));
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

private:
    int m_fd;
    std::uint64_t m_size;
};

} // namespace

OpenedFile openFileSource(const std::filesystem::path &path)
{
    int fd = -1;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT)
            return {nullptr, OpenFault::Missing, {}};
        return {nullptr, OpenFault::CannotOpen, message(e)};
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return {nullptr, OpenFault::CannotRead, message(e)};
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return {nullptr, OpenFault::NotAFile, {}};
    }
    try {
        return {std::make_unique<PosixFile>(fd, std::uint64_t(st.st_size)), OpenFault::None, {}};
    } catch (...) {
        ::close(fd);
        throw;
    }
}

} // namespace tulvo::media::detail
