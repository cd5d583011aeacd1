#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Tulvobash II"));
    label.resize(446, 427);
    label.show();
    return QApplication::exec();
}
