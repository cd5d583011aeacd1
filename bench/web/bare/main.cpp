#include <QApplication>
#include <QLabel>
#include <QScreen>

// One label in one window of the game's size, in the middle of the page as the game's is.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Tulvobash II"));
    label.resize(438, 379);
    label.move(label.screen()->availableGeometry().center() - label.rect().center());
    label.show();
    return QApplication::exec();
}
