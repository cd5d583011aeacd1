#include "ui/DesignFonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QTest>

class TestDesign final : public QObject {
    Q_OBJECT

private slots:
    void designFontShowsTheListedFace_data();
    void designFontShowsTheListedFace();
};

// The design font names fewer faces than the designed list where the system lacks the first
// ones; what the player sees must not change for it.
void TestDesign::designFontShowsTheListedFace_data()
{
    QTest::addColumn<int>("pixelHeight");
    QTest::addColumn<bool>("bold");
    QTest::newRow("window") << 11 << false;
    QTest::newRow("countdown") << 24 << false;
    QTest::newRow("weapon") << 13 << true;
}

void TestDesign::designFontShowsTheListedFace()
{
    QFETCH(int, pixelHeight);
    QFETCH(bool, bold);
    const QStringList designed{"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Arial",
                               "DejaVu Sans"};
    const QFont font = design::designFont(pixelHeight, bold);
    QFont whole = font;
    whole.setFamilies(designed);

    // The same face as the whole list picks, and the list's order after it for missing glyphs.
    QCOMPARE(QFontInfo(font).family(), QFontInfo(whole).family());
    QCOMPARE(font.families(), designed.mid(designed.size() - font.families().size()));
    QVERIFY(QFontDatabase::families().contains(font.families().first()));
    QCOMPARE(QFontInfo(font).pixelSize(), pixelHeight);
    QCOMPARE(QFontInfo(font).bold(), bold);
}

QTEST_MAIN(TestDesign)
#include "tst_design.moc"
