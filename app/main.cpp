#include "ui/Design.h"
#include "ui/Shell.h"
#include "ui/Startup.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QApplication>
#include <QTranslator>

#include <memory>

#ifdef Q_OS_WASM
#include <emscripten/val.h>

#include <string>
#endif

int main(int argc, char *argv[])
{
    // 1. The application object, its title, and Qt's own texts in Russian where the system
    //    has them. The game takes no arguments: Qt is given the program's name alone. The
    //    fonts' configuration is read meanwhile, on a thread started once the environment is
    //    settled.
    QtStartup startup(argc > 0 ? argv[0] : nullptr);
    design::readFontConfigurationAhead();
    QApplication app(startup.argc(), startup.argv());
    startup.finish();
    const std::unique_ptr<QTranslator> qtTexts = setUpApplication();

    // 2. The game window, the first built and so the main one; building it starts the timer
    //    and the game.
    auto form1 = std::make_unique<TForm1>();
    Form1 = form1.get();

    // 3. The About window, hidden until asked for.
    auto form2 = std::make_unique<TForm2>();
    Form2 = form2.get();

    // 4. Run until the game window closes.
#ifdef Q_OS_WASM
    // In a page the browser runs the loop and exec() never returns: when the game window
    // closes, the page is told, so that it can say the game is over where the window was. Qt
    // is not asked to quit: its exit would end the loop of that exec(), which is gone.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, [] {
        const emscripten::val ended = emscripten::val::module_property("tulvobashEnded");
        if (ended.typeOf().as<std::string>() == "function")
            ended();
    });
#endif
    form1->show();
    const int status = QApplication::exec();

    // 5. The end: both windows go with the application, nothing is saved.
    Form2 = nullptr;
    Form1 = nullptr;
    return status;
}
