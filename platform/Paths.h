#pragma once

#include <QString>

#include <filesystem>

// File names between Qt and the file calls below it. Qt holds a name as text; the file system
// takes UTF-16 on Windows and bytes elsewhere, where a name need not be valid in any encoding.
namespace tulvo::platform {

// The name as the file calls take it: on Windows its UTF-16, elsewhere its bytes in the
// system's encoding for file names (the bytes of a name that is not UTF-8 kept as they were).
std::filesystem::path toPath(const QString &fileName);

// The name as Qt shows it.
QString fromPath(const std::filesystem::path &path);

// The folder of the running program. Qt hands its path out decoded, which loses the bytes of a
// name that is not UTF-8; on Linux the link the kernel keeps has them as they are.
std::filesystem::path programFolder();

} // namespace tulvo::platform
