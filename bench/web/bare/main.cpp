#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QScreen>

// One label in one window of the game's size, in the middle of the page as the game's is.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // What Qt's platform plugin does as Qt ships it, before the first window: the faces it
    // compiles in are registered, and its default face is DejaVu Sans.
    for (const char *face : {":/fonts/DejaVuSansMono.ttf", ":/fonts/DejaVuSans.ttf"})
        QFontDatabase::addApplicationFont(QString::fromLatin1(face));
    QLabel label(QStringLiteral("Tulvobash II"));
    label.resize(438, 379);
    label.move(label.screen()->availableGeometry().center() - label.rect().center());
    label.show();
    return QApplication::exec();
}
