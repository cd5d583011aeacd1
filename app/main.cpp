#include "app/Application.h"
#include "platform/Startup.h"
#include "ui/Design.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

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
    form1->show();
    const int status = QApplication::exec();

    // 5. The end: both windows go with the application, nothing is saved.
    Form2 = nullptr;
    Form1 = nullptr;
    return status;
}
