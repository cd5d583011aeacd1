#include "app/Host.h"

#include <QCoreApplication>
#include <QLibraryInfo>

// A desktop has all a window needs: the program's own file, the system's fonts, the platform's
// frames and each modal window's own loop; the game ends with its loop.
namespace host {

QString programFile()
{
    return QCoreApplication::applicationFilePath();
}

QString translations()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

void prepare() {}

void beforeLoop() {}

void shown() {}

} // namespace host
