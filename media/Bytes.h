#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Little-endian helpers shared by the reader and the writer; RIFF is little-endian throughout.
namespace tulvo::media::detail {

constexpr std::uint32_t fourcc(const char (&s)[5])
{
    return std::uint32_t(std::uint8_t(s[0])) | std::uint32_t(std::uint8_t(s[1])) << 8 |
           std::uint32_t(std::uint8_t(s[2])) << 16 | std::uint32_t(std::uint8_t(s[3])) << 24;
}

// Callers check the bounds first; these only assemble bytes.
inline std::uint32_t readU32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

inline std::uint16_t readU16(const std::uint8_t *p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

inline std::int32_t readI32(const std::uint8_t *p)
{
    return std::int32_t(readU32(p));
}

// A four-character code as text for error messages; bytes outside printable ASCII become '?'.
inline std::string fourccText(std::uint32_t code)
{
    std::string s(4, '?');
    for (int i = 0; i < 4; ++i) {
        const auto c = char((code >> (8 * i)) & 0xFF);
        if (c >= 0x20 && c < 0x7F)
            s[std::size_t(i)] = c;
    }
    return s;
}

inline void putU32(std::vector<std::uint8_t> &out, std::uint32_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v >> 16));
    out.push_back(std::uint8_t(v >> 24));
}

inline void putU16(std::vector<std::uint8_t> &out, std::uint16_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

inline void setU32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t v)
{
    out[at] = std::uint8_t(v);
    out[at + 1] = std::uint8_t(v >> 8);
    out[at + 2] = std::uint8_t(v >> 16);
    out[at + 3] = std::uint8_t(v >> 24);
}

} // namespace tulvo::media::detail
