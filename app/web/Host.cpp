#include "app/Host.h"

#include "app/web/Keys.h"
#include "app/web/PageElements.h"
#include "app/web/PageScale.h"
#include "app/web/PageWindows.h"
#include "app/web/Status.h"
#include "ui/HostPolicy.h"
#include "ui/MenuBarStyle.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QScreen>
#include <QStyleFactory>

// The game in a web page: the page's fonts, frames, modal loops, scale, keys and screen reader.
namespace host {

// In a page the program is the module it loads: the browser gives it no path of its own.
QString programFile()
{
    return QStringLiteral(TULVO_WEB_PROGRAM);
}

// Qt's Russian texts come in the data package: this Qt reads no configuration file that could
// say where they are.
QString translations()
{
    return QStringLiteral("/qt/translations");
}

void prepare()
{
    // A page has no fonts of the system's: the design's face comes in the data package, and
    // Qt's own windows speak in it too. The build names the files it packed: listing their
    // folder cost the start more than adding them.
    const QDir fonts(QStringLiteral("/fonts"));
    QString family;
    for (const QString &file : QStringLiteral(TULVO_WEB_FONTS).split(u',', Qt::SkipEmptyParts)) {
        const QStringList families =
            QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(fonts.filePath(file)));
        if (family.isEmpty() && !families.isEmpty())
            family = families.constFirst();
    }
    if (!family.isEmpty()) {
        QFont font = QApplication::font();
        font.setFamilies({family});
        QApplication::setFont(font);
    }

    // The page's windows are drawn in Fusion. The first menu bar would otherwise read and
    // decode its extension button's pictures before the game window's first picture, for a
    // button that a bar which fits never shows.
    QApplication::setStyle(new MenuBarStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    const auto frames = std::make_shared<web::PageFrames>();
    setHostPolicy({frames, frames, frames, std::make_shared<web::PageLoops>()});
    if (QScreen *screen = QGuiApplication::primaryScreen())
        web::fitToPage(screen);
    web::keepMenuKeys();
    web::keepKeysWithActiveWindow();
    web::nameElements();
}

// The browser runs the loop and exec() never returns: when the game window closes, the page
// is told, so that it can say the game is over where the window was. Qt is not asked to quit:
// its exit would end the loop of that exec(), which is gone.
void beforeLoop()
{
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(qApp, &QGuiApplication::lastWindowClosed, [] { web::tellPage("tulvobashEnded"); });
    web::styleTitleBars();
    web::closeMenusBeside();
    if (Form1)
        web::tellStatus(Form1);
}

// The window's own posted work (its layout asked for again, its polish, the fit to the page)
// is done before its first picture: the browser may ask for that picture before the loop
// comes to the work, which would then paint the whole window a second time before it shows.
void shown()
{
    QCoreApplication::sendPostedEvents();
}

} // namespace host
