/*
 * Converts file names between Qt strings and filesystem paths, the branch fixed at compile time,
 * and finds the program's folder through the same conversion where the kernel's link gives none.
 */
#include "platform/Paths.h"

#include "tulvo/config.h"

#include <QCoreApplication>
#include <QFile>

#include <string>
#include <system_error>

namespace tulvo::platform {

std::filesystem::path toPath(const QString &fileName)
{
#if TULVO_WINDOWS
    return std::filesystem::path(fileName.toStdWString());
#else
    const QByteArray local = QFile::encodeName(fileName);
    return std::filesystem::path(std::string(local.constData(), std::size_t(local.size())));
#endif
}

QString fromPath(const std::filesystem::path &path)
{
#if TULVO_WINDOWS
    return QString::fromStdWString(path.wstring());
#else
    return QFile::decodeName(QByteArray(path.c_str()));
#endif
}

std::filesystem::path programFolder()
{
#if TULVO_LINUX
    std::error_code ec;
    // With an error code passed, an unreadable link, as where /proc is not mounted, falls through
    // to Qt's answer instead of throwing.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.is_absolute())
        return exe.parent_path();
#endif
    // Qt knows this folder only once the application object exists.
    return toPath(QCoreApplication::applicationDirPath());
}

} // namespace tulvo::platform
