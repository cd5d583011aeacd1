#include "app/Application.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QApplication>
#include <QTranslator>

#include <memory>

// The game's windows started as a plain Qt program starts them: no settling of the process,
// nothing read ahead. The yardstick for what the game's own start-up may cost under limits.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const std::unique_ptr<QTranslator> qtTexts = setUpApplication();
    auto form1 = std::make_unique<TForm1>();
    Form1 = form1.get();
    auto form2 = std::make_unique<TForm2>();
    Form2 = form2.get();
    form1->show();
    const int status = QApplication::exec();
    Form2 = nullptr;
    Form1 = nullptr;
    return status;
}
