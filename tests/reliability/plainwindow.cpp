#include "app/Application.h"

#include <QApplication>
#include <QTranslator>

#include <memory>

// The game's windows started as a plain Qt program starts them: no settling of the process,
// nothing read ahead. The yardstick for what the game's own start-up may cost under limits.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const std::unique_ptr<QTranslator> qtTexts = setUpApplication();
    return runWindows();
}
