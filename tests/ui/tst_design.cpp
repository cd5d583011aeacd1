#include "ui/Design.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QTest>

class TestDesign final : public QObject {
    Q_OBJECT

private slots:
    void fitOnScreen_data();
    void fitOnScreen();
    void designFontShowsTheListedFace_data();
    void designFontShowsTheListedFace();
};

void TestDesign::fitOnScreen_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("placed");
    QTest::addColumn<QRect>("outer");

    const QRect designed(262, 147, 446, 427);
    auto row = [](const char *name, QRect available, QRect placed, QRect outer) {
        QTest::newRow(name) << available << placed << outer;
    };
    row("fits: the designed place exactly", QRect(0, 0, 1280, 1024), designed, designed);
    row("fills the area to the pixel", QRect(262, 147, 446, 427), designed, designed);
    // 1280 x 1024 at scale 2 is 640 x 512: moved in by the overflow on both sides, no further.
    row("scaled past the right and the bottom", QRect(0, 0, 640, 512), QRect(194, 85, 446, 427), designed);
    row("past the right only", QRect(0, 0, 700, 1024), QRect(254, 147, 446, 427), designed);
    row("under a panel at the top", QRect(0, 200, 1280, 824), QRect(262, 200, 446, 427), designed);
    row("before the left and top", QRect(0, 0, 1280, 1024), QRect(0, 0, 446, 427), QRect(-40, -9, 446, 427));
    row("on a second screen to the right", QRect(1280, 0, 640, 512), QRect(1474, 85, 446, 427),
        QRect(1540, 147, 446, 427));
    row("larger than the area: its top left shows", QRect(0, 0, 400, 300), QRect(0, 0, 446, 427), designed);
}

// The designed place holds wherever it fits; elsewhere the window moves in just far enough.
void TestDesign::fitOnScreen()
{
    QFETCH(QRect, available);
    QFETCH(QRect, placed);
    QFETCH(QRect, outer);
    QCOMPARE(design::fitOnScreen(outer, available), placed);
}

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
