#include "BoxProbe.h"
#include "app/Application.h"
#include "ui/Shell.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QDirIterator>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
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
    void identity();
    void colourDialogWritesNoFile();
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
    setUpIdentity();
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

// The desktop finds the game by its desktop entry's name; every window has the game's icon.
void TestShell::identity()
{
    setUpIdentity();
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("example.tulvobash.TulvobashII"));
    QVERIFY(!QApplication::windowIcon().isNull());
    QVERIFY(QApplication::windowIcon().availableSizes().contains(QSize(32, 32)));
}

// Adding a custom colour must leave no settings file behind, nor on Windows a registry value.
void TestShell::colourDialogWritesNoFile()
{
    // A colour of this run alone, so that nothing saved before can pass for it.
    const QColor marker = QColor::fromRgb(QRandomGenerator::global()->generate() | 0xff000000u);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    preventSettingsWrites();
    {
        QColorDialog dialog;
        dialog.setOption(QColorDialog::DontUseNativeDialog);
        QColorDialog::setCustomColor(0, marker);
        dialog.show();
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    QDirIterator it(home.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QStringList written;
    while (it.hasNext())
        written << it.next();
    QVERIFY2(written.isEmpty(), qPrintable(written.join(", ")));
#ifdef Q_OS_WIN
    // Windows would keep them in the registry. Read with the plain API: Qt's registry reader
    // creates the keys it opens.
    DWORD saved = 0;
    DWORD size = sizeof saved;
    const LSTATUS found =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\QtProject\\OrganizationDefaults\\Qt\\customColors", L"0",
                     RRF_RT_REG_DWORD, nullptr, &saved, &size);
    QVERIFY2(found != ERROR_SUCCESS || saved != marker.rgba(), "the custom colour is in the registry");
#endif
}

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
