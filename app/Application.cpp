#include "app/Application.h"

#include "ui/Design.h"
#include "ui/Shell.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>

#ifdef Q_OS_WASM
#include <QDir>
#include <QFontDatabase>

#include <emscripten/val.h>

#include <string>
#endif

void setUpIdentity()
{
    QGuiApplication::setDesktopFileName(QStringLiteral(TULVO_APP_ID));
    // Every size follows once the game window has been painted (design::setGameIcon).
    QApplication::setWindowIcon(design::firstIcon());
}

void preventSettingsWrites()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 9, 0)
    // A path below a device file: every attempt to create the settings file fails at once.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
#endif
}

std::unique_ptr<QTranslator> setUpApplication()
{
#ifdef Q_OS_WASM
    // In a page the program is the module it loads: the browser gives it no path of its own.
    const QString programFile = QStringLiteral(TULVO_WEB_PROGRAM);
#else
    const QString programFile = QCoreApplication::applicationFilePath();
#endif
    QCoreApplication::setApplicationName(applicationTitleFor(programFile));
#ifdef Q_OS_WASM
    // A page has no fonts of the system's: the design's face comes in the data package.
    const QDir fonts(QStringLiteral("/fonts"));
    for (const QString &file : fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(file));
#endif
    setUpIdentity();
    preventSettingsWrites();
    auto qtTexts = std::make_unique<QTranslator>();
    if (!qtTexts->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                       QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    QCoreApplication::installTranslator(qtTexts.get());
    return qtTexts;
}

int runWindows()
{
    auto form1 = std::make_unique<TForm1>();
    Form1 = form1.get();
    auto form2 = std::make_unique<TForm2>();
    Form2 = form2.get();
#ifdef Q_OS_WASM
    // In a page the browser runs the loop and exec() never returns: when the game window
    // closes, the page is told, so that it can say the game is over where the window was. Qt
    // is not asked to quit: its exit would end the loop of that exec(), which is gone.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(qApp, &QGuiApplication::lastWindowClosed, [] {
        const emscripten::val ended = emscripten::val::module_property("tulvobashEnded");
        if (ended.typeOf().as<std::string>() == "function")
            ended();
    });
#endif
    form1->show();
    const int status = QApplication::exec();
    Form2 = nullptr;
    Form1 = nullptr;
    return status;
}
