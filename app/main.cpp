#include "app/Application.h"
#include "platform/Fonts.h"
#include "platform/Startup.h"

#include <QApplication>
#include <QTranslator>

#include <memory>

int main(int argc, char *argv[])
{
    // 1. The application object, its title, and Qt's own texts in Russian where the system
    //    has them. The game takes no arguments: Qt is given the program's name alone. The
    //    process is settled first, before any thread starts; the fonts' configuration is then
    //    read on a thread of its own while the application object is built.
    QtStartup startup(argc > 0 ? argv[0] : nullptr);
    tulvo::platform::readFontConfigurationAhead();
    QApplication app(startup.argc(), startup.argv());
    startup.finish();
    const std::unique_ptr<QTranslator> qtTexts = setUpApplication();

    // 2.–5. The game window, then the hidden About window; run until the game window closes.
    return runWindows();
}
