#include "platform/Logging.h"
#include "tests/common/CategoryLog.h"
#include "tulvo/IconSizes.h"
#include "ui/GameIcon.h"
#include "ui/Placement.h"
#include "ui/WindowFrame.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>

namespace {

// A host that puts every designed window where the test says, frames it by a chosen frame,
// follows the screen or not and shows the icon first or not as the test chooses.
class PlacingFrames final : public FrameSource, public WindowPlacing, public PictureTiming {
public:
    QMargins frame{2, 20, 3, 4};
    QPoint at{30, 40};
    bool follows = false;
    bool icon = true;
    int placed = 0;
    std::function<void()> pictureShown; // held until the test shows the picture

    std::optional<QMargins> announced(QWindow *) override { return frame; }
    void watch(QWindow *, QObject *, std::function<void(const QMargins &)>) override {}
    QRect placeOn(const QRect &outer, const QRect &) const override { return {at, outer.size()}; }
    bool followsScreen() const override { return follows; }
    bool iconBeforeFirstPaint() const override { return icon; }
    void afterPicture(QWindow *, QObject *, std::function<void()> then) override
    {
        pictureShown = std::move(then);
    }
};

HostPolicy policyOf(const std::shared_ptr<PlacingFrames> &frames)
{
    return {frames, frames, frames};
}

// The free area changed, as a page does when the browser is resized or the phone is turned.
void screenAreaChanged(QWidget &window)
{
    QScreen *screen = window.windowHandle()->screen();
    emit screen->availableGeometryChanged(screen->availableGeometry());
}

constexpr QRect Designed(262, 147, 446, 427);

} // namespace

class TestFrameSource final : public QObject {
    Q_OBJECT

private slots:
    void designedWindowWhereTheSourcePutsIt();
    void followsTheScreenWhenTheSourceSays_data();
    void followsTheScreenWhenTheSourceSays();
    void boxCentredAgainWhenTheSourceSays_data();
    void boxCentredAgainWhenTheSourceSays();
    void chosenSourceIsEveryWindowsDefault();
    void firstIconWhenTheSourceSays_data();
    void firstIconWhenTheSourceSays();
    void rejectedFrameSaysWhyWhenAsked_data();
    void rejectedFrameSaysWhyWhenAsked();
};

// Before the frame is known and once it is, the outer frame stands where the source puts it.
void TestFrameSource::designedWindowWhereTheSourcePutsIt()
{
    auto frames = std::make_shared<PlacingFrames>();
    QWidget window(nullptr, Qt::FramelessWindowHint);
    placement::placeOuter(&window, Designed, QSize(), policyOf(frames));
    QCOMPARE(window.pos(), QPoint(30, 40));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.geometry(), QRect(QPoint(30, 40), Designed.size()).marginsRemoved(frames->frame));
}

void TestFrameSource::followsTheScreenWhenTheSourceSays_data()
{
    QTest::addColumn<bool>("follows");
    QTest::newRow("a page: placed again") << true;
    QTest::newRow("a desktop: left where it stands") << false;
}

// A change of the screen's free area places the window again only where the source follows it.
void TestFrameSource::followsTheScreenWhenTheSourceSays()
{
    QFETCH(bool, follows);
    auto frames = std::make_shared<PlacingFrames>();
    frames->follows = follows;
    QWidget window(nullptr, Qt::FramelessWindowHint);
    placement::placeOuter(&window, Designed, QSize(), policyOf(frames));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect first = window.geometry();

    frames->at = QPoint(100, 50);
    screenAreaChanged(window);
    const QRect again = QRect(QPoint(100, 50), Designed.size()).marginsRemoved(frames->frame);
    QCOMPARE(window.geometry(), follows ? again : first);
}

void TestFrameSource::boxCentredAgainWhenTheSourceSays_data()
{
    QTest::addColumn<bool>("follows");
    QTest::newRow("a page: centred again") << true;
    QTest::newRow("a desktop: left where it was moved") << false;
}

// A box moved away from the middle goes back there at a change of the screen's free area only
// where the source follows the screen.
void TestFrameSource::boxCentredAgainWhenTheSourceSays()
{
    QFETCH(bool, follows);
    auto frames = std::make_shared<PlacingFrames>();
    frames->frame = QMargins();
    frames->follows = follows;
    QWidget box(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    box.setFixedSize(300, 120);
    placement::centreOnScreen(&box, policyOf(frames));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QRect centred = box.geometry();
    QVERIFY(centred.topLeft() != QPoint(5, 6));

    box.move(5, 6);
    screenAreaChanged(box);
    QCOMPARE(box.geometry(), follows ? centred : QRect(QPoint(5, 6), centred.size()));
}

// What start-up chooses is what every window placed afterwards gets, until it is taken back.
void TestFrameSource::chosenSourceIsEveryWindowsDefault()
{
    const HostPolicy platform = hostPolicy();
    QCOMPARE(platform.frames, platformFrames());
    auto frames = std::make_shared<PlacingFrames>();
    setHostPolicy(policyOf(frames));
    QCOMPARE(hostPolicy().frames, frames);
    QCOMPARE(hostPolicy().modalLoops, platform.modalLoops); // left to the platform
    QWidget window(nullptr, Qt::FramelessWindowHint);
    placement::placeOuter(&window, Designed, QSize());
    QCOMPARE(window.pos(), QPoint(30, 40));
    setHostPolicy({});
    QCOMPARE(hostPolicy().frames, platform.frames);
    QCOMPARE(hostPolicy().placing, platform.placing);
}

void TestFrameSource::firstIconWhenTheSourceSays_data()
{
    QTest::addColumn<bool>("before");
    QTest::newRow("a desktop: the first icon before the first paint") << true;
    QTest::newRow("a page: every icon after it") << false;
}

// The game window has its first icon before it is painted only where the source wants it
// then; every size follows once the source says the first picture is on the screen.
void TestFrameSource::firstIconWhenTheSourceSays()
{
    QFETCH(bool, before);
    QApplication::setWindowIcon(QIcon()); // what a window without an icon of its own shows
    auto frames = std::make_shared<PlacingFrames>();
    frames->icon = before;
    setHostPolicy(policyOf(frames));
    QWidget window(nullptr, Qt::FramelessWindowHint);
    design::setGameIcon(&window);
    setHostPolicy({});
    QCOMPARE(window.windowIcon().availableSizes(), before ? QList<QSize>{QSize(32, 32)} : QList<QSize>());

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(frames->pictureShown); // painted: the source is asked to say when it shows
    QCoreApplication::processEvents();
    QCOMPARE(window.windowIcon().availableSizes(), before ? QList<QSize>{QSize(32, 32)} : QList<QSize>());
    QList<QSize> every;
    for (const int size : tulvo::IconSizes)
        every << QSize(size, size);
    frames->pictureShown();
    QCOMPARE(window.windowIcon().availableSizes(), every);
    QCOMPARE(QApplication::windowIcon().availableSizes(), every);
}

void TestFrameSource::rejectedFrameSaysWhyWhenAsked_data()
{
    QTest::addColumn<bool>("asked");
    QTest::newRow("placement's log on") << true;
    QTest::newRow("by default") << false;
}

// A frame no window manager could mean is ignored: the placement's log says so, once turned
// on, and by default says nothing.
void TestFrameSource::rejectedFrameSaysWhyWhenAsked()
{
    QFETCH(bool, asked);
    QStringList said;
    bool exposed = false;
    {
        fixture::CategoryLog log(lcPlacement(), asked);
        auto frames = std::make_shared<PlacingFrames>();
        frames->frame = QMargins(5000, 5000, 0, 0);
        QWidget window(nullptr, Qt::FramelessWindowHint);
        placement::placeOuter(&window, Designed, QSize(), policyOf(frames));
        window.show();
        exposed = QTest::qWaitForWindowExposed(&window);
        said = log.lines;
    }
    QVERIFY(exposed);
    if (!asked) {
        QVERIFY2(said.isEmpty(), qPrintable(said.join(QLatin1Char('\n'))));
        return;
    }
    QVERIFY2(
        said.filter(QStringLiteral("frame ignored: QMargins(5000, 5000, 0, 0) is no frame around")).size() ==
            1,
        qPrintable(said.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestFrameSource)
#include "tst_framesource.moc"
