#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

// What the clip reader needs of a file: its size, measured once, and reads by offset. Each
// platform opens files in its own source file; the reader words every reason itself.
namespace tulvo::media::detail {

class FileSource {
public:
    FileSource() = default;
    virtual ~FileSource() = default;
    FileSource(const FileSource &) = delete; // each owns what the system opened
    FileSource &operator=(const FileSource &) = delete;

    virtual std::uint64_t size() const = 0;

    // Fills `out` from `at` on; fewer bytes than asked for means the file ends there now.
    // Throws std::runtime_error (with the system's message) when the read fails.
    virtual std::size_t readAt(std::uint64_t at, std::uint8_t *out, std::size_t len) = 0;
};

enum class OpenFault {
    None,
    Missing,    // nothing at the path
    NotAFile,   // a folder, a pipe, a device
    CannotOpen, // there, but not to be opened
    CannotRead, // opened, but its kind or size cannot be learnt
};

struct OpenedFile {
    std::unique_ptr<FileSource> file; // set when `fault` is None
    OpenFault fault = OpenFault::None;
    std::string detail; // the system's message, when it gave one
};

// Opens `path` for reading without blocking (a pipe or a device put in a clip's place must not
// hang the window) and learns its kind and size from what was opened, never from the path again.
OpenedFile openFileSource(const std::filesystem::path &path);

} // namespace tulvo::media::detail
