#include "media/FileSource.h"

#include <algorithm>
#include <stdexcept>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace tulvo::media::detail {

namespace {

std::string message(DWORD error)
{
    char *text = nullptr;
    const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, error, 0, reinterpret_cast<char *>(&text), 0, nullptr);
    std::string s = n != 0 && text ? std::string(text, n) : "error " + std::to_string(error);
    if (text)
        ::LocalFree(text);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.'))
        s.pop_back();
    return s;
}

// One handle, closed however the read ends.
class WindowsFile final : public FileSource {
public:
    WindowsFile(HANDLE handle, std::uint64_t size) : m_handle(handle), m_size(size) {}
    ~WindowsFile() override { ::CloseHandle(m_handle); }
    WindowsFile(const WindowsFile &) = delete;
    WindowsFile &operator=(const WindowsFile &) = delete;

    std::uint64_t size() const override { return m_size; }

    std::size_t readAt(std::uint64_t at, std::uint8_t *out, std::size_t len) override
    {
        std::size_t got = 0;
        while (got < len) {
            // The offset travels with each read, so no shared file position is moved.
            OVERLAPPED where = {};
            const std::uint64_t from = at + got;
            where.Offset = DWORD(from);
            where.OffsetHigh = DWORD(from >> 32);
            const auto ask = DWORD(std::min<std::size_t>(len - got, 1u << 30));
            DWORD n = 0;
            if (!::ReadFile(m_handle, out + got, ask, &n, &where)) {
                const DWORD e = ::GetLastError();
                if (e == ERROR_HANDLE_EOF)
                    break; // cut short since it was measured
                throw std::runtime_error(message(e));
            }
            if (n == 0)
                break;
            got += n;
        }
        return got;
    }

private:
    HANDLE m_handle;
    std::uint64_t m_size;
};

} // namespace

OpenedFile openFileSource(const std::filesystem::path &path)
{
    // Wide names reach every file, whatever the system's code page; folders open too (backup
    // semantics) so that they are told apart from files missing.
    const HANDLE h =
        ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = ::GetLastError();
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND)
            return {nullptr, OpenFault::Missing, {}};
        return {nullptr, OpenFault::CannotOpen, message(e)};
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!::GetFileInformationByHandle(h, &info)) {
        const DWORD e = ::GetLastError();
        // Pipes and devices have no file information.
        const bool disk = ::GetFileType(h) == FILE_TYPE_DISK;
        ::CloseHandle(h);
        if (!disk)
            return {nullptr, OpenFault::NotAFile, {}};
        return {nullptr, OpenFault::CannotRead, message(e)};
    }
    if (::GetFileType(h) != FILE_TYPE_DISK || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ::CloseHandle(h);
        return {nullptr, OpenFault::NotAFile, {}};
    }
    const std::uint64_t size = std::uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    try {
        return {std::make_unique<WindowsFile>(h, size), OpenFault::None, {}};
    } catch (...) {
        ::CloseHandle(h);
        throw;
    }
}

} // namespace tulvo::media::detail
