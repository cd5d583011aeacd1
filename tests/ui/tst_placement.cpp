#include "ui/Placement.h"
#include "ui/WindowFrame.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <climits>
#include <memory>

namespace {

// A window manager that says what the test chooses: before the window is mapped, after, or both.
class ChosenFrames final : public FrameSource {
public:
    std::optional<QMargins> before;
    std::function<void(const QMargins &)> drawn;

    std::optional<QMargins> announced(QWindow *) override { return before; }
    void watch(QWindow *, QObject *, std::function<void(const QMargins &)> notice) override
    {
        drawn = std::move(notice);
    }
};

// A side as _NET_FRAME_EXTENTS carries it: 32 bits without a sign, read into an int.
int fromWire(quint32 side)
{
    return int(side);
}

enum class Said { Before, After };

QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

Q_DECLARE_METATYPE(Said)

class TestPlacement final : public QObject {
    Q_OBJECT

private slots:
    void fitOnScreen_data();
    void fitOnScreen();
    void designedWindowByItsFrame_data();
    void designedWindowByItsFrame();
    void centredBoxByItsFrame_data();
    void centredBoxByItsFrame();
    void logicalAndDevicePixels();
    void frameFilter_data();
    void frameFilter();
    void pixelsOnAScreenAwayFromTheCorner_data();
    void pixelsOnAScreenAwayFromTheCorner();
    void titleBarWidthFollowsTheCaption();
    void designedOuterSizeKept();
};

void TestPlacement::fitOnScreen_data()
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
void TestPlacement::fitOnScreen()
{
    QFETCH(QRect, available);
    QFETCH(QRect, placed);
    QFETCH(QRect, outer);
    QCOMPARE(placement::fitOnScreen(outer, available), placed);
}

void TestPlacement::designedWindowByItsFrame_data()
{
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<Said>("said");
    QTest::addColumn<QSize>("least");
    QTest::addColumn<QRect>("client");

    const QRect designed(262, 147, 446, 427);
    const QMargins openbox(1, 20, 1, 5);
    auto row = [](const char *name, QMargins frame, Said said, QSize least, QRect client) {
        QTest::newRow(name) << frame << said << least << client;
    };
    row("announced: the client inside the designed frame", openbox, Said::Before, QSize(),
        QRect(263, 167, 444, 402));
    row("drawn after mapping: the same", openbox, Said::After, QSize(), QRect(263, 167, 444, 402));
    // The client keeps its least size; frame and client together move in to show whole.
    const int tall = available().height() - 100;
    row("least size taller than the frame leaves", openbox, Said::Before, QSize(300, tall),
        QRect(263, available().bottom() - 5 - tall + 1, 444, tall));
    // No window manager means these: the window keeps its designed place, whole on screen.
    row("5000 each side, announced", QMargins(5000, 5000, 5000, 5000), Said::Before, QSize(), designed);
    row("5000 each side, drawn after mapping", QMargins(5000, 5000, 5000, 5000), Said::After, QSize(),
        designed);
    row("-5000 each side", QMargins(-5000, -5000, -5000, -5000), Said::Before, QSize(), designed);
    row("-20000 each side, drawn", QMargins(-20000, -20000, -20000, -20000), Said::After, QSize(), designed);
    const int past = fromWire(0x80000000u);
    row("2^31 each side", QMargins(past, past, past, past), Said::Before, QSize(), designed);
    row("2^31 - 1 each side", QMargins(INT_MAX, INT_MAX, INT_MAX, INT_MAX), Said::Before, QSize(), designed);
    row("2^31 - 1 at the top alone, drawn", QMargins(0, INT_MAX, 0, 0), Said::After, QSize(), designed);
    row("one side negative", QMargins(1, 20, -1, 5), Said::Before, QSize(), designed);
    row("the bottom side negative, drawn", QMargins(1, 20, 1, -1), Said::After, QSize(), designed);
    row("2^31 - 1 at the top and the bottom", QMargins(1, INT_MAX, 1, INT_MAX), Said::Before, QSize(),
        designed);
    row("as wide as the window", QMargins(223, 20, 223, 5), Said::Before, QSize(), designed);
    row("as tall as the screen", QMargins(1, available().height(), 1, 0), Said::After, QSize(), designed);
}

// Whatever the window manager says, the window ends up whole on screen: inside the designed
// frame where the frame is one, at the designed place where it cannot be.
void TestPlacement::designedWindowByItsFrame()
{
    QFETCH(QMargins, frame);
    QFETCH(Said, said);
    QFETCH(QSize, least);
    QFETCH(QRect, client);

    auto frames = std::make_shared<ChosenFrames>();
    if (said == Said::Before)
        frames->before = frame;
    // Frameless: the offscreen platform draws a frame of its own around the others.
    QWidget window(nullptr, Qt::FramelessWindowHint);
    placement::placeOuter(&window, QRect(262, 147, 446, 427), least, {frames});
    QCOMPARE(window.pos(), QPoint(262, 147)); // before the frame is known
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(frames->drawn);
    if (said == Said::After)
        frames->drawn(frame);

    QCOMPARE(window.geometry(), client);
    const bool used = client != QRect(262, 147, 446, 427);
    const QRect outer = used ? client.marginsAdded(frame) : client;
    QVERIFY2(available().contains(outer), qPrintable(QStringLiteral("outer %1,%2 %3x%4")
                                                         .arg(outer.x())
                                                         .arg(outer.y())
                                                         .arg(outer.width())
                                                         .arg(outer.height())));
}

void TestPlacement::centredBoxByItsFrame_data()
{
    QTest::addColumn<QMargins>("announced");
    QTest::addColumn<QList<QMargins>>("drawn");
    QTest::addColumn<QMargins>("centredBy");

    const QMargins none;
    const QMargins openbox(1, 20, 1, 5);
    const QMargins fixed(1, 20, 1, 1); // no resize handles on a box of fixed size
    // Sides that differ: a frame alike on all four sides would leave a box centred by chance.
    const QMargins huge(5000, 5000, 0, 0);
    auto row = [](const char *name, QMargins announced, QList<QMargins> drawn, QMargins by) {
        QTest::newRow(name) << announced << drawn << by;
    };
    row("announced and drawn alike", openbox, {openbox}, openbox);
    row("never announced, drawn after mapping", none, {openbox}, openbox);
    row("drawn otherwise than announced", openbox, {fixed}, fixed);
    row("drawn, then drawn again", none, {openbox, fixed}, fixed);
    row("5000 left and top, announced", huge, {}, none);
    row("5000 left and top, drawn after mapping", none, {huge}, none);
    row("5000 drawn after a true frame", openbox, {huge}, openbox);
    row("-5000 left and top", QMargins(-5000, -5000, 0, 0), {}, none);
    row("-20000 left and top, drawn", none, {QMargins(-20000, -20000, 0, 0)}, none);
    const int past = fromWire(0x80000000u);
    row("2^31 each side", QMargins(past, past, past, past), {}, none);
    row("2^31 - 1 each side, drawn", none, {QMargins(INT_MAX, INT_MAX, INT_MAX, INT_MAX)}, none);
}

// A box stands in the middle of the free area by the frame the window manager last drew, as
// long as that is a frame; else by its own size.
void TestPlacement::centredBoxByItsFrame()
{
    QFETCH(QMargins, announced);
    QFETCH(QList<QMargins>, drawn);
    QFETCH(QMargins, centredBy);

    auto frames = std::make_shared<ChosenFrames>();
    frames->before = announced;
    QWidget box(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    box.setFixedSize(300, 120);
    placement::centreOnScreen(&box, {frames});
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(frames->drawn);
    for (const QMargins &frame : drawn)
        frames->drawn(frame);

    const QRect area = available();
    const QSize outer = box.size().grownBy(centredBy);
    const QPoint at(area.x() + (area.width() - outer.width()) / 2,
                    area.y() + (area.height() - outer.height()) / 2);
    QCOMPARE(box.geometry(), QRect(at + QPoint(centredBy.left(), centredBy.top()), QSize(300, 120)));
}

// Qt's own rounding both ways, about the screen's corner, which the two have in common.
void TestPlacement::logicalAndDevicePixels()
{
    const QRect designed(262, 147, 446, 427);
    QCOMPARE(placement::toDevice(designed, 2, QPoint()), QRect(524, 294, 892, 854));
    QCOMPARE(placement::toDevice(designed, 1.25, QPoint()), QRect(328, 184, 558, 534));
    QCOMPARE(placement::toDevice(designed, 1.5, QPoint(1024, 0)), QRect(-119, 221, 669, 641));
    QCOMPARE(placement::toLogical(QRect(524, 294, 892, 854), 2, QPoint()), designed);
    QCOMPARE(placement::toLogical(placement::toDevice(designed, 1.25, QPoint()), 1.25, QPoint()), designed);
}

void TestPlacement::frameFilter_data()
{
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("isFrame");

    const QSize window(446, 427);
    const QSize screen(1024, 768);
    // Larger than the screen, as a designed window scaled up is: only the screen bounds the frame.
    const QSize tall(446, 1000);
    const QSize wide(1200, 427);
    auto row = [](const char *name, QMargins frame, QSize window, QSize screen, bool is) {
        QTest::newRow(name) << frame << window << screen << is;
    };
    row("openbox's", QMargins(1, 20, 1, 5), window, screen, true);
    row("the left side negative", QMargins(-1, 20, 1, 5), window, screen, false);
    row("the top side negative", QMargins(1, -1, 1, 5), window, screen, false);
    row("the bottom side negative", QMargins(1, 20, 1, -1), window, screen, false);
    row("one row short of the window's height", QMargins(0, 400, 0, 26), window, screen, true);
    row("as tall as the window", QMargins(0, 400, 0, 27), window, screen, false);
    row("one row short of the screen, the window taller", QMargins(1, 700, 1, 67), tall, screen, true);
    row("as tall as the screen, the window taller", QMargins(1, 700, 1, 68), tall, screen, false);
    row("as wide as the screen, the window wider", QMargins(1000, 20, 24, 5), wide, screen, false);
    // Each sum is -2 in 32 bits.
    row("top and bottom at 2^31 - 1", QMargins(1, INT_MAX, 1, INT_MAX), window, screen, false);
    row("left and right at 2^31 - 1", QMargins(INT_MAX, 20, INT_MAX, 5), window, screen, false);
}

// A frame no window manager could mean around this window on this screen is no frame.
void TestPlacement::frameFilter()
{
    QFETCH(QMargins, frame);
    QFETCH(QSize, window);
    QFETCH(QSize, screen);
    QFETCH(bool, isFrame);
    QCOMPARE(placement::isFrame(frame, window, screen), isFrame);
}

void TestPlacement::pixelsOnAScreenAwayFromTheCorner_data()
{
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<qreal>("factor");
    QTest::addColumn<QRect>("logical");
    QTest::addColumn<QRect>("device");

    // The designed window 262, 147 into each screen.
    QTest::newRow("to the right, 1.5")
        << QPoint(1024, 0) << qreal(1.5) << QRect(1286, 147, 446, 427) << QRect(1417, 221, 669, 641);
    QTest::newRow("below, 2") << QPoint(0, 768) << qreal(2) << QRect(262, 915, 446, 427)
                              << QRect(524, 1062, 892, 854);
    QTest::newRow("left of and above, 1.25")
        << QPoint(-1280, -200) << qreal(1.25) << QRect(-1018, -53, 446, 427) << QRect(-952, -16, 558, 534);
}

// Both ways about the screen's own corner, not the desktop's.
void TestPlacement::pixelsOnAScreenAwayFromTheCorner()
{
    QFETCH(QPoint, origin);
    QFETCH(qreal, factor);
    QFETCH(QRect, logical);
    QFETCH(QRect, device);
    QCOMPARE(placement::toDevice(logical, factor, origin), device);
    QCOMPARE(placement::toLogical(device, factor, origin), logical);
}

// A longer caption or a larger face needs a wider title bar; an empty one still leaves room
// for the buttons.
void TestPlacement::titleBarWidthFollowsTheCaption()
{
    QFont font = QApplication::font();
    font.setPixelSize(12);
    const int empty = placement::titleBarWidth(QString(), font);
    const int shortTitle = placement::titleBarWidth(QStringLiteral("tulvobash"), font);
    QVERIFY(empty >= 6 * 12);
    QVERIFY(shortTitle > empty);
    QVERIFY(placement::titleBarWidth(QStringLiteral("tulvobash tulvobash"), font) > shortTitle);
    QFont larger = font;
    larger.setPixelSize(24);
    QVERIFY(placement::titleBarWidth(QStringLiteral("tulvobash"), larger) > shortTitle);
}

// A window placed by its outer rectangle keeps that size for whoever fits it somewhere, whatever
// size its client area has at the moment; a window sized by its content has none.
void TestPlacement::designedOuterSizeKept()
{
    QWidget placed;
    placement::placeOuter(&placed, QRect(262, 147, 446, 427), QSize());
    placed.resize(300, 200);
    QCOMPARE(placement::designedOuterSize(&placed), QSize(446, 427));
    QWidget centred;
    placement::centreOnScreen(&centred);
    QVERIFY(!placement::designedOuterSize(&centred).isValid());
    QVERIFY(!placement::designedOuterSize(nullptr).isValid());
}

QTEST_MAIN(TestPlacement)
#include "tst_placement.moc"
