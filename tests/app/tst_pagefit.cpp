#include "app/web/PageFit.h"

#include <QTest>

#include <vector>

using web::PageWindow;

namespace {

// The game window as the page shows it: designed at 446×427 with the frame, never less than
// 438×397 of client area, in a frame of 8×30 that the page draws at its own size.
const PageWindow game{QSizeF(446, 427), QSizeF(438, 397), QSizeF(8, 30)};
// The page's links in its bottom left corner, margins included.
const QSizeF links(178, 24);

struct Rect {
    qreal x, y, w, h;
};

// Where a window of `outer` stands in the middle of `page`.
Rect centred(const QSizeF &page, const QSizeF &outer)
{
    return {(page.width() - outer.width()) / 2, (page.height() - outer.height()) / 2, outer.width(),
            outer.height()};
}

bool inside(const Rect &r, const QSizeF &page)
{
    return r.x >= 0 && r.y >= 0 && r.x + r.w <= page.width() && r.y + r.h <= page.height();
}

bool clearOf(const Rect &r, const QSizeF &page, const QSizeF &corner)
{
    return r.x >= corner.width() || r.y + r.h <= page.height() - corner.height();
}

bool fits(const PageWindow &w, qreal scale, const QSizeF &page, const QSizeF &corner)
{
    const Rect r = centred(page, w.outerAt(scale));
    return inside(r, page) && clearOf(r, page, corner);
}

} // namespace

class TestPageFit final : public QObject {
    Q_OBJECT

private slots:
    // The window comes out whole on the page and clear of its links, and no larger scale would
    // do; where the design fits, it is shown as designed.
    void largestThatFits_data();
    void largestThatFits();
    // The page's frame is drawn at its own size: a window shown smaller is larger than its
    // design at that scale by the frame's share the scale took off.
    void frameKeepsItsSize();
    // Each window counts: a dialog larger than the game window decides alone.
    void everyWindowCounts();
    // A page too small for anything still shows the windows at the least scale.
    void neverBelowTheLeast();
};

void TestPageFit::largestThatFits_data()
{
    QTest::addColumn<QSizeF>("page");
    QTest::addColumn<bool>("designed");
    // The sizes players bring, zoom included (683×340 is a 1366×768 laptop at 200 %).
    QTest::newRow("1024x768") << QSizeF(1023, 767) << true;
    QTest::newRow("1280x800") << QSizeF(1279, 799) << true;
    QTest::newRow("800x600") << QSizeF(799, 599) << true;
    // Room for the design, but the window in the middle would cover the links' first letters.
    QTest::newRow("500x450") << QSizeF(499, 449) << false;
    QTest::newRow("640x300") << QSizeF(639, 299) << false;
    QTest::newRow("683x340") << QSizeF(682, 339) << false;
    QTest::newRow("844x390") << QSizeF(843, 389) << false;
    QTest::newRow("800x362") << QSizeF(799, 361) << false;
    QTest::newRow("420x400") << QSizeF(419, 399) << false;
    QTest::newRow("360x640") << QSizeF(359, 639) << false;
    QTest::newRow("320x480") << QSizeF(319, 479) << false;
    QTest::newRow("390x844") << QSizeF(389, 843) << false;
    QTest::newRow("640x360") << QSizeF(639, 359) << false;
}

void TestPageFit::largestThatFits()
{
    QFETCH(QSizeF, page);
    QFETCH(bool, designed);
    const std::vector<PageWindow> windows{game};
    const qreal scale = web::largestScale(page, links, windows);
    QVERIFY2(fits(game, scale, page, links), qPrintable(QString::number(scale)));
    if (designed)
        QCOMPARE(scale, 1.0);
    else
        QVERIFY2(!fits(game, scale * 1.005, page, links), qPrintable(QString::number(scale)));
}

void TestPageFit::frameKeepsItsSize()
{
    // As the page showed it at 640×300 at 0.7: 313×307 on the screen, the frame 8×30 of it.
    const QSizeF shown = game.outerAt(0.7);
    QVERIFY(qAbs(shown.width() - 313) < 2 && qAbs(shown.height() - 307) < 2);
    // Half size: the client area of 438×397 at half, the frame whole round it.
    QCOMPARE(game.outerAt(0.5), QSizeF(219 + 8, 198.5 + 30));
    // At full size the design holds.
    QCOMPARE(game.outerAt(1), QSizeF(446, 427));
    // A window designed without a least client area keeps its designed outer size at a scale.
    const PageWindow loose{QSizeF(400, 300), QSizeF(), QSizeF(8, 30)};
    QCOMPARE(loose.outerAt(0.5), QSizeF(200, 150));
}

void TestPageFit::everyWindowCounts()
{
    const QSizeF page(639, 479);
    const PageWindow dialog{QSizeF(), QSizeF(700, 500), QSizeF(8, 30)};
    const std::vector<PageWindow> both{game, dialog};
    const qreal scale = web::largestScale(page, QSizeF(), both);
    QVERIFY(fits(game, scale, page, {}) && fits(dialog, scale, page, {}));
    QVERIFY(!fits(dialog, scale * 1.005, page, {}));
}

void TestPageFit::neverBelowTheLeast()
{
    const std::vector<PageWindow> windows{game};
    QCOMPARE(web::largestScale(QSizeF(40, 20), links, windows), 0.25);
    QCOMPARE(web::largestScale(QSizeF(40, 20), links, windows, 0.5), 0.5);
}

QTEST_GUILESS_MAIN(TestPageFit)
#include "tst_pagefit.moc"
