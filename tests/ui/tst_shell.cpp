#include "BoxProbe.h"
#include "ui/Design.h"
#include "ui/Shell.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <QTimer>

#include <stdexcept>

class TestShell final : public QObject {
    Q_OBJECT

private slots:
    void titleRule_data();
    void titleRule();
    void fullStopRule_data();
    void fullStopRule();
    void guardReportsWhatEscapes();
    void realErrorBox();
    void titleBarWidthFollowsTheCaption();
};

void TestShell::titleRule_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("title");

    QTest::newRow("plain") << "/usr/bin/tulvobash"
                           << "tulvobash";
    QTest::newRow("windows exe") << "C:/Games/Tulvobash.exe"
                                 << "Tulvobash";
    QTest::newRow("upper case after the first") << "/opt/TULVOBASH.EXE"
                                                << "Tulvobash";
    QTest::newRow("first letter kept as it is") << "/opt/tULVO"
                                                << "tulvo";
    QTest::newRow("cut at the first full stop") << "/x/Tulvo.Bash.II.exe"
                                                << "Tulvo";
    QTest::newRow("Cyrillic lowered too") << "/x/ТУЛВО.exe"
                                          << "Тулво";
    QTest::newRow("dot in the folder only") << "/x.y/Game"
                                            << "Game";
    QTest::newRow("nothing before the dot") << "/x/.hidden"
                                            << "";
    QTest::newRow("one letter") << "/x/T"
                                << "T";
}

// The application's title follows the program file's name by one rule.
void TestShell::titleRule()
{
    QFETCH(QString, program);
    QFETCH(QString, title);
    QCOMPARE(applicationTitleFor(program), title);
}

void TestShell::fullStopRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("letter") << "Cannot open AVI"
                            << "Cannot open AVI.";
    QTest::newRow("Cyrillic letter") << "Ошибка"
                                     << "Ошибка.";
    QTest::newRow("digit") << "Code 7"
                           << "Code 7.";
    QTest::newRow("exclamation comes before '.'") << "Stop!"
                                                  << "Stop!";
    QTest::newRow("already a full stop") << "Done."
                                         << "Done.";
    QTest::newRow("comma comes before '.'") << "a,"
                                            << "a,";
    QTest::newRow("slash comes after '.'") << "a/"
                                           << "a/.";
    QTest::newRow("closing parenthesis") << "(x)"
                                         << "(x)";
    QTest::newRow("empty") << ""
                           << "";
}

// A full stop is added exactly when the last character comes after '.' in character order.
void TestShell::fullStopRule()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(errorBoxText(text), shown);
}

// Whatever a handler throws is reported, once, and goes no further.
void TestShell::guardReportsWhatEscapes()
{
    QStringList reports;
    const auto report = [&](const QString &text) { reports << text; };
    runGuarded([] { throw std::runtime_error("Cannot open AVI"); }, report);
    runGuarded([] { throw 42; }, report);
    bool ran = false;
    runGuarded([&] { ran = true; }, report);
    QVERIFY(ran);
    QCOMPARE(reports, QStringList({"Cannot open AVI", "Unknown error"}));
    // A failing report must not let the exception through either.
    runGuarded([] { throw std::runtime_error("x"); }, [](const QString &) { throw std::runtime_error("y"); });
}

// The standard error box: error icon, one "OK", the title as caption, the full stop added.
void TestShell::realErrorBox()
{
    QApplication::setApplicationName(QStringLiteral("tulvobash"));
    QApplication::setWindowIcon(design::firstIcon());
    SeenBox seen;
    answerNextBox(this, &seen);
    TPrompts::standard().ShowError(QStringLiteral("Cannot open AVI"));
    QVERIFY(seen.found);
    QCOMPARE(seen.text, QStringLiteral("Cannot open AVI."));
    QCOMPARE(seen.title, QStringLiteral("tulvobash"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, QStringList{QStringLiteral("OK")});
    // Short text or not, the box is wide enough to show its caption and carries the icon.
    QVERIFY2(seen.width >= titleBarWidth(seen.title, QApplication::font()),
             qPrintable(QString::number(seen.width)));
    QVERIFY(seen.windowIcon);
}

// A longer caption or a larger face needs a wider title bar; an empty one still leaves room
// for the buttons.
void TestShell::titleBarWidthFollowsTheCaption()
{
    QFont font = QApplication::font();
    font.setPixelSize(12);
    const int empty = titleBarWidth(QString(), font);
    const int shortTitle = titleBarWidth(QStringLiteral("tulvobash"), font);
    QVERIFY(empty >= 6 * 12);
    QVERIFY(shortTitle > empty);
    QVERIFY(titleBarWidth(QStringLiteral("tulvobash tulvobash"), font) > shortTitle);
    QFont larger = font;
    larger.setPixelSize(24);
    QVERIFY(titleBarWidth(QStringLiteral("tulvobash"), larger) > shortTitle);
}

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
