#include "app/Application.h"

#include "app/Host.h"
#include "ui/Design.h"
#include "ui/Title.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/WindowFrame.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QtGlobal>
#if QT_CONFIG(settings)
#include <QSettings>
#endif

void setUpIdentity()
{
    QGuiApplication::setDesktopFileName(QStringLiteral(TULVO_APP_ID));
    // Every size follows once the game window has been painted (design::setGameIcon).
    if (platformFrames()->iconBeforeFirstPaint())
        QApplication::setWindowIcon(design::firstIcon());
}

void preventSettingsWrites()
{
#if QT_CONFIG(settings) && QT_VERSION < QT_VERSION_CHECK(6, 9, 0)
    // A path below a device file: every attempt to create the settings file fails at once.
    // (A Qt built without settings, as the page's is, has nowhere to write them at all.)
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
#endif
}

std::unique_ptr<QTranslator> setUpApplication()
{
    QCoreApplication::setApplicationName(applicationTitleFor(host::programFile()));
    host::prepare();
    setUpIdentity();
    preventSettingsWrites();
    auto qtTexts = std::make_unique<QTranslator>();
    if (!qtTexts->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                       QStringLiteral("_"), host::translations()))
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
    host::beforeLoop();
    form1->show();
    host::shown();
    const int status = QApplication::exec();
    Form2 = nullptr;
    Form1 = nullptr;
    return status;
}
