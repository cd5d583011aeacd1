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

// One handle, closed however the open or the read ends.
class WindowsFile final : public FileSource {
public:
    ~WindowsFile() override
    {
        if (handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle);
    }

    std::uint64_t size() const override { return bytes; }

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
            if (!::ReadFile(handle, out + got, ask, &n, &where)) {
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

    HANDLE handle = INVALID_HANDLE_VALUE;
    std::uint64_t bytes = 0;
};

} // namespace

OpenedFile openFileSource(const std::filesystem::path &path)
{
    auto file = std::make_unique<WindowsFile>();
    // Wide names reach every file, whatever the system's code page; folders open too (backup
    // semantics) so that they are told apart from files missing.
    file->handle =
        ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file->handle == INVALID_HANDLE_VALUE) {
        const DWORD e = ::GetLastError();
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND)
            return {nullptr, OpenFault::Missing, {}};
        return {nullptr, OpenFault::CannotOpen, message(e)};
    }
    // Pipes and devices are no files, and have no file information either.
    if (::GetFileType(file->handle) != FILE_TYPE_DISK)
        return {nullptr, OpenFault::NotAFile, {}};
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!::GetFileInformationByHandle(file->handle, &info))
        return {nullptr, OpenFault::CannotRead, message(::GetLastError())};
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return {nullptr, OpenFault::NotAFile, {}};
    file->bytes = std::uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    return {std::move(file), OpenFault::None, {}};
}

} // namespace tulvo::media::detail
