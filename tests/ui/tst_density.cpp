#include "tulvo/config.h"
#include "ui/TAnimate.h"
#include "ui/Unit2.h"

#include "platform/Logging.h"
#include "tests/common/CategoryLog.h"
#include "tests/common/ClipFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <stdexcept>

// The clip players on screens of three pixel ratios at once: Qt's offscreen platform set up
// with a plain screen (1), a dense one (2) and one between (1.5).

using fixture::frameColour;

namespace {

constexpr int Wait = 10000;
constexpr int Frames = 4;
const QSize Design(37, 23); // odd sizes catch row-stride slips

// The dense fixture shows each frame k as columns of two colours taking turns, one pixel wide,
// so that a frame drawn pixel for pixel keeps only those two, and one scaled on the way shows
// other colours too. Neither is any design frame's colour.
QRgb denseColour(int k, int x)
{
    return x % 2 ? qRgb(250, 250, 240 - 20 * k) : qRgb(10, 20 * k, 60);
}

QString writeDenseClip(const QDir &dir, const QString &name, QSize size, int frames)
{
    tulvo::media::ClipSpec spec;
    spec.width = size.width();
    spec.height = size.height();
    spec.framePeriodUs = fixture::periodMs(15);
    std::vector<tulvo::media::IndexedFrame> data;
    for (int k = 1; k <= frames; ++k) {
        spec.palette.push_back(denseColour(k, 0) & 0xFFFFFFu);
        spec.palette.push_back(denseColour(k, 1) & 0xFFFFFFu);
        tulvo::media::IndexedFrame frame;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                frame.push_back(std::uint8_t(2 * (k - 1) + x % 2));
        data.push_back(std::move(frame));
    }
    return fixture::writeClip(dir, name, spec, data);
}

// The player as it is on screen, in device pixels.
QImage devicePicture(QWidget &w)
{
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The first device pixel that is not frame k of the dense fixture, or "".
QString notDenseFrame(const QImage &img, int k)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFFu) != (denseColour(k, x) & 0xFFFFFFu))
                return QStringLiteral("(%1, %2) is %3").arg(x).arg(y).arg(img.pixel(x, y), 8, 16);
    return {};
}

bool solid(const QImage &img, QRgb colour)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFFu) != (colour & 0xFFFFFFu))
                return false;
    return true;
}

QScreen *screenNamed(const QString &name)
{
    for (QScreen *s : QGuiApplication::screens())
        if (s->name() == name)
            return s;
    return nullptr;
}

// A window holding one player, on the screen named.
struct Stage {
    explicit Stage(const QString &clip, const QString &screen)
    {
        window.resize(120, 80);
        player = new TAnimate(&window);
        player->setGeometry(QRect(QPoint(10, 10), Design)); // the design size, as the game gives it
        player->setFileName(clip);
        // The screen's own place too, or showing puts the window back where it lies.
        QScreen *on = screenNamed(screen);
        window.setScreen(on);
        window.move(on->geometry().topLeft() + QPoint(20, 20));
    }
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
    void moveTo(const QString &screen)
    {
        QScreen *to = screenNamed(screen);
        window.windowHandle()->setScreen(to);
        window.move(to->geometry().topLeft() + QPoint(20, 20));
    }

    QWidget window;
    TAnimate *player = nullptr;
};

// The frames a player puts on screen and what each looked like then.
struct FrameLog {
    explicit FrameLog(TAnimate &player)
    {
        QObject::connect(&player, &TAnimate::frameShown, &player, [this, &player](int frame) {
            frames << frame;
            pictures << devicePicture(player);
        });
    }
    QList<int> frames;
    QList<QImage> pictures;
};

QList<int> oneRun()
{
    QList<int> frames;
    for (int k = 1; k <= Frames; ++k)
        frames << k;
    return frames << 1;
}

// The design clip c.avi, with its @2x clip beside it damaged as `damage` says (a row of
// unusableDenseClipFallsBack); returns the design clip's path, or "" on failure.
QString writeWithUnusableDense(const QDir &dir, const QString &damage)
{
    const QString clip = fixture::writeSolidClip(dir, QStringLiteral("c.avi"), Frames, Design);
    if (clip.isEmpty())
        return {};
    const QString dense = dir.filePath(QStringLiteral("c@2x.avi"));
    if (damage == QLatin1String("garbage") || damage == QLatin1String("cut")) {
        QFile good(writeDenseClip(dir, QStringLiteral("c@2x.avi"), Design * 2, Frames));
        if (!good.open(QIODevice::ReadOnly))
            return {};
        const QByteArray whole = good.readAll();
        good.close();
        QFile f(dense);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        f.write(damage == QLatin1String("cut") ? whole.left(whole.indexOf("movi")) : QByteArray(4000, 'x'));
    } else if (damage != QLatin1String("missing")) {
        const QSize size = damage == QLatin1String("1x")   ? Design
                           : damage == QLatin1String("3x") ? Design * 3
                                                           : Design * 2;
        const int frames = damage == QLatin1String("short") ? Frames - 1 : Frames;
        if (writeDenseClip(dir, QStringLiteral("c@2x.avi"), size, frames).isEmpty())
            return {};
    }
    return clip;
}

} // namespace

class TestDensity final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_clip; // the design clip, with a sound @2x beside it

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(screenNamed(QStringLiteral("dense")) &&
                screenNamed(QStringLiteral("dense"))->devicePixelRatio() == 2);
        m_clip = fixture::writeSolidClip(QDir(m_dir.path()), QStringLiteral("strike.avi"), Frames, Design);
        QVERIFY(!m_clip.isEmpty());
        QVERIFY(!writeDenseClip(QDir(m_dir.path()), QStringLiteral("strike@2x.avi"), Design * 2, Frames)
                     .isEmpty());
    }

    // No player says anything about its clips, whatever it finds.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    // At a ratio of 2 the player shows the @2x clip, every frame pixel for pixel, in the design
    // size; at 1 it shows the design clip, pixel for pixel too.
    void showsTheClipForTheRatio_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::newRow("dense") << QStringLiteral("dense");
        QTest::newRow("plain") << QStringLiteral("plain");
    }
    void showsTheClipForTheRatio()
    {
        QFETCH(QString, screen);
        Stage stage(m_clip, screen);
        QVERIFY(stage.show());
        TAnimate &player = *stage.player;
        QCOMPARE(player.size(), Design);
        QCOMPARE(player.sizeHint(), Design);
        const bool dense = screen == QLatin1String("dense");
        QCOMPARE(player.devicePixelRatioF(), dense ? 2.0 : 1.0);

        FrameLog log(player);
        QSignalSpy stopped(&player, &TAnimate::OnStop);
        log.pictures << devicePicture(player);
        log.frames << 1;
        player.setActive(true);
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, Wait);
        QCOMPARE(log.frames, QList<int>{1} + oneRun());
        for (qsizetype i = 0; i < log.frames.size(); ++i) {
            const int k = log.frames[i];
            const QImage &img = log.pictures[i];
            QCOMPARE(img.size(), dense ? Design * 2 : Design);
            if (dense) {
                const QString stray = notDenseFrame(img, k);
                QVERIFY2(stray.isEmpty(), qPrintable(QStringLiteral("frame %1: %2").arg(k).arg(stray)));
            } else {
                QVERIFY2(solid(img, frameColour(k)), qPrintable(QStringLiteral("frame %1").arg(k)));
            }
        }
    }

    // A @2x clip the player cannot use leaves the design clip on screen, blown up, without a
    // word; the strike still plays.
    void unusableDenseClipFallsBack_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("not a clip") << QStringLiteral("garbage");
        QTest::newRow("cut before its frames") << QStringLiteral("cut");
        QTest::newRow("the design size") << QStringLiteral("1x");
        QTest::newRow("three times the size") << QStringLiteral("3x");
        QTest::newRow("a frame short") << QStringLiteral("short");
    }
    void unusableDenseClipFallsBack()
    {
        QFETCH(QString, damage);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString clip = writeWithUnusableDense(QDir(dir.path()), damage);
        QVERIFY(!clip.isEmpty());

        Stage stage(clip, QStringLiteral("dense"));
        QVERIFY(stage.show());
        TAnimate &player = *stage.player;
        QVERIFY(player.isOpen());
        QCOMPARE(player.size(), Design);
        FrameLog log(player);
        QSignalSpy stopped(&player, &TAnimate::OnStop);
        player.setActive(true);
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, Wait);
        QCOMPARE(log.frames, oneRun());
        for (qsizetype i = 0; i < log.frames.size(); ++i) {
            QCOMPARE(log.pictures[i].size(), Design * 2);
            QVERIFY(solid(log.pictures[i], frameColour(log.frames[i])));
        }
    }

    // Why the design clip stands in for the @2x one goes to the clips' log, once the log is
    // turned on; by default nothing is said.
    void fallbackSaysWhyWhenAsked_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("reason"); // what the line ends with, as a pattern
        QTest::newRow("missing, log on") << QStringLiteral("missing") << true << QStringLiteral(": .+");
        QTest::newRow("three times the size, log on")
            << QStringLiteral("3x") << true << QStringLiteral(": 111×69 in 4 frames, where .* is 74×46 in 4");
        QTest::newRow("a frame short, log on")
            << QStringLiteral("short") << true << QStringLiteral(": .*3 frames.*");
        QTest::newRow("missing, by default") << QStringLiteral("missing") << false << QString();
        QTest::newRow("three times the size, by default") << QStringLiteral("3x") << false << QString();
    }
    void fallbackSaysWhyWhenAsked()
    {
        QFETCH(QString, damage);
        QFETCH(bool, on);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString clip = writeWithUnusableDense(QDir(dir.path()), damage);
        QVERIFY(!clip.isEmpty());
        fixture::CategoryLog log(lcClips(), on);
        Stage stage(clip, QStringLiteral("dense"));
        QVERIFY(stage.show());
        QVERIFY(stage.player->isOpen());
        if (!on) {
            QCOMPARE(log.lines, QStringList());
            return;
        }
        QCOMPARE(log.lines.size(), 1);
        const QString expected =
            QStringLiteral("info: shows %1 in place of %2")
                .arg(QRegularExpression::escape(clip),
                     QRegularExpression::escape(dir.filePath(QStringLiteral("c@2x.avi")))) +
            reason;
        QVERIFY2(
            QRegularExpression(QRegularExpression::anchoredPattern(expected)).match(log.lines[0]).hasMatch(),
            qPrintable(log.lines[0]));
    }

    // Only the design clip counts: with it missing, a sound @2x clip does not make a start
    // succeed, and the player stays blank.
    void designClipMissing()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(!writeDenseClip(QDir(dir.path()), QStringLiteral("c@2x.avi"), Design * 2, Frames).isEmpty());
        Stage stage(dir.filePath(QStringLiteral("c.avi")), QStringLiteral("dense"));
        stage.player->resize(Design);
        QVERIFY(stage.show());
        QVERIFY(!stage.player->isOpen());
        QVERIFY(fixture::allWhite(devicePicture(*stage.player)));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, stage.player->setActive(true));
        QVERIFY(fixture::allWhite(devicePicture(*stage.player)));
    }

    // The window moves between screens of ratio 1 and 2, at rest and in mid-play: the player
    // takes up the clip for the new ratio at the frame on screen, and the play goes on to its end
    // once, in the design size throughout.
    void switchesWithTheScreen()
    {
        Stage stage(m_clip, QStringLiteral("plain"));
        QVERIFY(stage.show());
        TAnimate &player = *stage.player;
        QVERIFY(solid(devicePicture(player), frameColour(1)));

        stage.moveTo(QStringLiteral("dense"));
        QTRY_COMPARE(player.devicePixelRatioF(), 2.0);
        const QString stray = notDenseFrame(devicePicture(player), 1);
        QVERIFY2(stray.isEmpty(), qPrintable(stray));
        QCOMPARE(player.size(), Design);

        FrameLog log(player);
        QSignalSpy stopped(&player, &TAnimate::OnStop);
        QList<QImage> afterMove;
        QObject::connect(&player, &TAnimate::frameShown, &player, [&](int frame) {
            if (frame == 2 && afterMove.isEmpty()) {
                stage.moveTo(QStringLiteral("plain"));
                afterMove << devicePicture(player);
            }
        });
        player.setActive(true);
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, Wait);
        QCOMPARE(log.frames, oneRun());
        QCOMPARE(afterMove.size(), 1);
        QCOMPARE(afterMove[0].size(), Design);
        QVERIFY(solid(afterMove[0], frameColour(2)));
        QVERIFY(solid(log.pictures.back(), frameColour(1)));
        QCOMPARE(player.size(), Design);
    }

    // Between the two, at 1.5, the @2x frame is drawn down smoothly into the design size: its
    // two colours blend, and no design colour shows.
    void smoothBetweenRatios()
    {
        Stage stage(m_clip, QStringLiteral("between"));
        QVERIFY(stage.show());
        QCOMPARE(stage.player->devicePixelRatioF(), 1.5);
        const QImage img = devicePicture(*stage.player);
        QCOMPARE(img.size(), (QSizeF(Design) * 1.5).toSize());
        int blended = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb px = img.pixel(x, y) & 0xFFFFFFu;
                QVERIFY(px != (frameColour(1) & 0xFFFFFFu));
                if (px != (denseColour(1, 0) & 0xFFFFFFu) && px != (denseColour(1, 1) & 0xFFFFFFu))
                    ++blended;
            }
        QVERIFY2(blended > img.width() * img.height() / 4, qPrintable(QString::number(blended)));
    }

    // The About picture is drawn for the window's ratio, at the design size in the window, and
    // drawn anew when the window moves to a screen of another ratio.
    void aboutPictureForTheRatio()
    {
        TForm2 about;
        QScreen *plain = screenNamed(QStringLiteral("plain"));
        about.move(plain->geometry().topLeft() + QPoint(20, 20));
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        const struct {
            const char *screen;
            double ratio;
            QSize pixels;
        } steps[] = {{"plain", 1, {223, 228}}, {"dense", 2, {446, 456}}, {"between", 1.5, {335, 342}}};
        for (const auto &step : steps) {
            QScreen *to = screenNamed(QString::fromLatin1(step.screen));
            about.windowHandle()->setScreen(to);
            about.move(to->geometry().topLeft() + QPoint(20, 20));
            QTRY_COMPARE(about.devicePixelRatioF(), step.ratio);
            const QPixmap picture = about.Image1->pixmap();
            QCOMPARE(picture.devicePixelRatio(), step.ratio);
            QCOMPARE(picture.size(), step.pixels);
        }
    }
};

// Three screens side by side, set up before the application starts. Qt's own scaling gives each
// its ratio: the offscreen platform's own pixel ratio reaches the windows only before Qt 6.6.
int main(int argc, char *argv[])
{
#if TULVO_WINDOWS
    // The platform's options are separated by ':', so no drive letter may stand in the file's
    // path: a folder of its own below the working one, named relative to it, is gone at the end.
    QTemporaryDir config(QStringLiteral("tst_density-XXXXXX"));
    const QString path = QDir::current().relativeFilePath(config.filePath(QStringLiteral("screens.json")));
#else
    QTemporaryDir config;
    const QString path = config.filePath(QStringLiteral("screens.json"));
#endif
    if (!config.isValid())
        return 1;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"screens": [
        {"name": "plain", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "logicalBaseDpi": 96},
        {"name": "dense", "x": 800, "y": 0, "width": 1600, "height": 1200, "logicalDpi": 96, "logicalBaseDpi": 96},
        {"name": "between", "x": 2400, "y": 0, "width": 1200, "height": 900, "logicalDpi": 96, "logicalBaseDpi": 96}
    ]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(path));
    qputenv("QT_SCREEN_SCALE_FACTORS", "plain=1;dense=2;between=1.5");
    qunsetenv("QT_SCALE_FACTOR");
    QApplication app(argc, argv);
    TestDensity test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_density.moc"
