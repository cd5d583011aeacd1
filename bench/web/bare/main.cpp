#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QScreen>

// One label in one window of the game's size, in the middle of the page as the game's is.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // What Qt's platform plugin does with the face it compiles in, before the first window:
    // it is registered, and it is the default face.
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/DejaVuSans.ttf"));
    QLabel label(QStringLiteral("Tulvobash II"));
    label.resize(438, 379);
    label.move(label.screen()->availableGeometry().center() - label.rect().center());
    label.show();
    return QApplication::exec();
}
