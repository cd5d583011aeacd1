#include "ui/TGauge.h"

#include "tests/common/Pictures.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QTest>

#include <climits>
#include <cstdlib>

namespace {

// The gauge as the game window designs it.
void styleAsGauge1(TGauge &g)
{
    g.setBackColor(Qt::green); // Qt's green is 0,255,0: the platform's lime
    g.setForeColor(Qt::black);
    g.resize(273, 25);
}

int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// Pixels inside `box` (and inside `part`) that stand out from the part's own colour: the ink of
// the number drawn over that part.
int inkOver(const QImage &img, const QRect &box, const QRect &part, const QColor &partColour)
{
    int n = 0;
    const QRect r = box.intersected(part);
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += distance(img.pixel(x, y), partColour.rgb()) > 150 ? 1 : 0;
    return n;
}

} // namespace

class TestGauge final : public QObject {
    Q_OBJECT

    QTemporaryDir m_pictures;

private slots:
    // A fresh gauge holds a real value (QProgressBar alone starts at "no value", -1).
    void startsAtMinimum()
    {
        TGauge g;
        QCOMPARE(g.MinValue(), 0);
        QCOMPARE(g.MaxValue(), 100);
        QCOMPARE(g.Progress(), 0);
        QCOMPARE(g.PercentText(), QStringLiteral("0%"));
    }

    // Every write of Progress lands inside the bounds, at the nearest bound when outside.
    void progressIsClamped_data()
    {
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("write");
        QTest::addColumn<int>("expected");
        QTest::newRow("inside") << 0 << 100 << 37 << 37;
        QTest::newRow("at the minimum") << 0 << 100 << 0 << 0;
        QTest::newRow("at the maximum") << 0 << 100 << 100 << 100;
        QTest::newRow("below, like a strike past 0") << 0 << 100 << -10 << 0;
        QTest::newRow("above") << 0 << 100 << 150 << 100;
        QTest::newRow("far below") << 0 << 100 << INT_MIN << 0;
        QTest::newRow("far above") << 0 << 100 << INT_MAX << 100;
        QTest::newRow("other range, below") << 10 << 20 << 5 << 10;
        QTest::newRow("other range, above") << 10 << 20 << 25 << 20;
        QTest::newRow("negative range") << -50 << -10 << 0 << -10;
        // QProgressBar accepts anything when both bounds are 0
        QTest::newRow("both bounds 0") << 0 << 0 << 7 << 0;
    }
    void progressIsClamped()
    {
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, write);
        QFETCH(int, expected);
        TGauge g;
        g.setMinValue(min);
        g.setMaxValue(max);
        g.setProgress(write);
        QCOMPARE(g.Progress(), expected);
        QCOMPARE(g.value(), expected);
    }

    // Moving a bound past the value pulls the value along instead of losing it.
    void boundsPullTheValue_data()
    {
        QTest::addColumn<int>("progress");
        QTest::addColumn<bool>("setMin"); // else setMax
        QTest::addColumn<int>("bound");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("expected");
        QTest::newRow("max below the value") << 80 << false << 50 << 0 << 50 << 50;
        QTest::newRow("min above the value") << 10 << true << 30 << 30 << 100 << 30;
        QTest::newRow("bound leaves the value inside") << 40 << true << 20 << 20 << 100 << 40;
        QTest::newRow("min above the max") << 40 << true << 200 << 200 << 200 << 200;
        QTest::newRow("max below the min") << 40 << false << -5 << -5 << -5 << -5;
    }
    void boundsPullTheValue()
    {
        QFETCH(int, progress);
        QFETCH(bool, setMin);
        QFETCH(int, bound);
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, expected);
        TGauge g;
        g.setProgress(progress);
        if (setMin)
            g.setMinValue(bound);
        else
            g.setMaxValue(bound);
        QCOMPARE(g.MinValue(), min);
        QCOMPARE(g.MaxValue(), max);
        QCOMPARE(g.Progress(), expected);
    }

    // The number is the whole percentage of the way from MinValue to MaxValue, cut down.
    void percentText_data()
    {
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("progress");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << 0 << 100 << 0 << "0%";
        QTest::newRow("37") << 0 << 100 << 37 << "37%";
        QTest::newRow("full") << 0 << 100 << 100 << "100%";
        QTest::newRow("a third cuts down") << 0 << 3 << 1 << "33%";
        QTest::newRow("two thirds cut down") << 0 << 3 << 2 << "66%";
        QTest::newRow("offset range") << -50 << 50 << 0 << "50%";
        QTest::newRow("one point short of full") << 0 << 1000 << 999 << "99%";
        QTest::newRow("no span") << 5 << 5 << 5 << "0%";
        QTest::newRow("whole int range, no overflow") << INT_MIN << INT_MAX << 0 << "50%";
    }
    void percentText()
    {
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, progress);
        QFETCH(QString, text);
        TGauge g;
        g.setMinValue(min);
        g.setMaxValue(max);
        g.setProgress(progress);
        QCOMPARE(g.PercentText(), text);
        QCOMPARE(g.text(), text); // what QProgressBar hands to assistive technology
    }

    // Assistive technology sees a progress bar with its value and bounds (readers speak it as a percentage).
    void accessibleAsProgressBar()
    {
        TGauge g;
        g.setProgress(37);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&g);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::ProgressBar);
        QVERIFY(iface->valueInterface());
        QCOMPARE(iface->valueInterface()->currentValue().toInt(), 37);
        QCOMPARE(iface->valueInterface()->maximumValue().toInt(), 100);
        QCOMPARE(iface->valueInterface()->minimumValue().toInt(), 0);
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("37"));
    }

    // The drawn gauge: a 1-px border, the fill up to the percentage, the number readable over
    // whichever parts it covers. TULVO_TEST_PICTURES keeps the images for a look.
    void image_data()
    {
        QTest::addColumn<int>("progress");
        QTest::newRow("0") << 0;
        QTest::newRow("37") << 37;
        QTest::newRow("50, the number on the edge") << 50;
        QTest::newRow("100") << 100;
    }
    void image()
    {
        QFETCH(int, progress);
        TGauge g;
        styleAsGauge1(g);
        g.setProgress(progress);
        const QImage img = g.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(img.save(
            QDir(fixture::pictureDir(m_pictures)).filePath(QStringLiteral("gauge-%1.png").arg(progress))));
        QCOMPARE(img.size(), QSize(273, 25));

        const QRgb black = qRgb(0, 0, 0);
        const QRgb lime = qRgb(0, 255, 0);
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(272, 0), QPoint(0, 24), QPoint(272, 24), QPoint(136, 0)})
            QCOMPARE(img.pixel(corner), black);

        const QRect inner(1, 1, 271, 23);
        const int filled = inner.width() * progress / 100;
        const QRect fillPart(inner.left(), inner.top(), filled, inner.height());
        const QRect emptyPart(inner.left() + filled, inner.top(), inner.width() - filled, inner.height());
        // just inside the border, above the number
        if (filled > 0) {
            QCOMPARE(img.pixel(fillPart.left(), 2), black);
            QCOMPARE(img.pixel(fillPart.right(), 2), black);
        }
        if (!emptyPart.isEmpty()) {
            QCOMPARE(img.pixel(emptyPart.left(), 2), lime);
            QCOMPARE(img.pixel(emptyPart.right(), 2), lime);
        }

        const QRect box = QFontMetrics(g.font()).boundingRect(inner, Qt::AlignCenter, g.PercentText());
        QVERIFY(inner.contains(box));
        if (box.intersects(fillPart))
            QVERIFY2(inkOver(img, box, fillPart, Qt::black) > 5, "number unreadable over the fill");
        if (box.intersects(emptyPart))
            QVERIFY2(inkOver(img, box, emptyPart, Qt::green) > 5, "number unreadable over the empty part");
    }
};

QTEST_MAIN(TestGauge)
#include "tst_gauge.moc"
