/*
 * Checks applicationTitleFor against a table of program paths and the titles they must give. QTest
 * calls titleRule once for each row that titleRule_data adds, and a failure names its row. The two
 * methods share the column names and types, so a change in one needs the same change in the other.
 */
#include "ui/Title.h"

#include <QTest>

class TestTitle final : public QObject {
    Q_OBJECT

private slots:
    void titleRule_data();
    void titleRule();
};

void TestTitle::titleRule_data()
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
    // "Bash", "II" and "exe" all go, because the cut is at the first full stop, not the last.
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
void TestTitle::titleRule()
{
    QFETCH(QString, program);
    QFETCH(QString, title);
    QCOMPARE(applicationTitleFor(program), title);
}

QTEST_MAIN(TestTitle)
#include "tst_title.moc"
