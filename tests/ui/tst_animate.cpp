#include "media/Clip.h"
#include "tulvo/config.h"
#include "ui/TAnimate.h"
#include "ui/TGauge.h"

#include "platform/Logging.h"
#include "tests/common/CategoryLog.h"
#include "tests/common/ClipFixture.h"
#include "tests/common/Pictures.h"

#include <QFile>
#include <QHBoxLayout>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <memory>
#include <stdexcept>

using fixture::centreColour;
using fixture::frameColour;

namespace {

constexpr int Wait = 10000; // generous: the fixture clips take a fraction of a second

QImage picture(QWidget &w)
{
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Records every frame a player puts on screen, with the colour the player then shows.
struct FrameLog {
    explicit FrameLog(TAnimate &player)
    {
        QObject::connect(&player, &TAnimate::frameShown, &player, [this, &player](int frame) {
            frames.push_back(frame);
            colours.push_back(centreColour(picture(player)));
        });
    }
    QList<int> frames;
    QList<QRgb> colours;
};

// A player on screen with a clip, its start and stop notices counted from the first.
struct ShownPlayer {
    explicit ShownPlayer(const QString &clip)
    {
        player.setFileName(clip);
        player.show();
    }
    TAnimate player;
    QSignalSpy started{&player, &TAnimate::OnStart};
    QSignalSpy stopped{&player, &TAnimate::OnStop};
};

QList<int> oneRun(int frameCount)
{
    QList<int> frames;
    for (int k = 1; k <= frameCount; ++k)
        frames << k;
    frames << 1; // back to rest
    return frames;
}

QList<QRgb> coloursOf(const QList<int> &frames)
{
    QList<QRgb> out;
    for (int k : frames)
        out << (frameColour(k) & 0xFFFFFFu);
    return out;
}

} // namespace

class TestAnimate final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_clip;  // 5 frames, 37 x 23: odd sizes catch row-stride slips
    QString m_other; // 3 frames, 20 x 30: the clip a player is switched to

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_clip = fixture::writeSolidClip(QDir(m_dir.path()), QStringLiteral("five.avi"), 5, QSize(37, 23));
        QVERIFY(!m_clip.isEmpty());
        m_other = fixture::writeSolidClip(QDir(m_dir.path()), QStringLiteral("other.avi"), 3, QSize(20, 30));
        QVERIFY(!m_other.isEmpty());
    }

    // Nothing is read until the player is shown; then it keeps its size, takes the clip's frame
    // count as the stop frame, and shows frame 1 at rest.
    void opensWhenShown()
    {
        TAnimate player;
        player.resize(224, 229);
        player.setStopFrame(9); // what the design stores
        player.setFileName(m_clip);
        QVERIFY(!player.isOpen());
        QCOMPARE(player.size(), QSize(224, 229));

        player.show();
        QVERIFY(player.isOpen());
        QCOMPARE(player.size(), QSize(224, 229));
        QCOMPARE(player.FrameCount(), 5);
        QCOMPARE(player.StartFrame(), 1);
        QCOMPARE(player.StopFrame(), 5);
        QCOMPARE(player.CurrentFrame(), 1);
        QVERIFY(!player.Active());
        QVERIFY(!player.isPlaying());
        QCOMPARE(centreColour(picture(player)), frameColour(1) & 0xFFFFFFu);
    }

    // A player larger than its clip shows the clip in the middle, on white.
    void centresTheClipOnWhite()
    {
        TAnimate player;
        player.setFileName(m_clip);
        player.show();
        player.resize(57, 43); // 10 px of margin each side
        const QImage img = picture(player);
        QCOMPARE(img.pixel(9, 9) & 0xFFFFFFu, 0xFFFFFFu);
        QCOMPARE(img.pixel(10, 10) & 0xFFFFFFu, frameColour(1) & 0xFFFFFFu);
        QCOMPARE(img.pixel(46, 32) & 0xFFFFFFu, frameColour(1) & 0xFFFFFFu);
        QCOMPARE(img.pixel(47, 33) & 0xFFFFFFu, 0xFFFFFFu);
    }

    // A clip larger than its player leaves the player its size: the clip's middle shows, centred
    // and cropped, neither scaled (its edges would show) nor cut from a corner.
    void largerClipIsCropped()
    {
        const QSize clip(640, 480), shown(224, 229);
        tulvo::media::ClipSpec spec;
        spec.width = clip.width();
        spec.height = clip.height();
        spec.framePeriodUs = fixture::periodMs(15);
        spec.palette = {frameColour(1) & 0xFFFFFFu, frameColour(2) & 0xFFFFFFu};
        // colour 2 over the middle (a pixel to spare each side), colour 1 around it
        const QRect middle(
            QPoint((clip.width() - shown.width()) / 2 - 1, (clip.height() - shown.height()) / 2 - 1),
            shown + QSize(2, 2));
        tulvo::media::IndexedFrame frame(std::size_t(clip.width() * clip.height()), 0);
        for (int y = 0; y < clip.height(); ++y)
            for (int x = 0; x < clip.width(); ++x)
                frame[std::size_t(y * clip.width() + x)] = middle.contains(x, y) ? 1 : 0;
        const QString big =
            fixture::writeClip(QDir(m_dir.path()), QStringLiteral("big.avi"), spec, {frame, frame});
        QVERIFY(!big.isEmpty());

        QWidget window;
        window.resize(600, 500);
        auto *player = new TAnimate(&window);
        player->setGeometry(QRect(QPoint(48, 48), shown));
        player->setFileName(big);
        window.show();
        QVERIFY(player->isOpen());
        player->setActive(true);
        QCOMPARE(player->geometry(), QRect(QPoint(48, 48), shown));
        const QImage img = picture(*player);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                QVERIFY2((img.pixel(x, y) & 0xFFFFFFu) == (frameColour(2) & 0xFFFFFFu),
                         qPrintable(QStringLiteral("at %1, %2").arg(x).arg(y)));
        player->setActive(false);
    }

    // A clip that cannot be used: blank white when shown, silent; a start raises exactly
    // "Cannot open AVI" and changes nothing else. The player keeps the reader's reason, and a
    // usable clip clears it.
    void unusableClip_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // written to the file; "-" for no file at all
        QTest::newRow("missing") << QByteArray("-");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("not a clip") << QByteArray("RIFF\x10\0\0\0WAVEfmt hello there", 24);
        QTest::newRow("headers without frames") << QByteArray("cut at movi");
        QTest::newRow("damaged frame data") << QByteArray("damage frame 1");
    }
    void unusableClip()
    {
        QFETCH(QByteArray, bytes);
        const QString path = m_dir.filePath(QStringLiteral("bad.avi"));
        QFile::remove(path);
        if (bytes == "cut at movi" || bytes == "damage frame 1") {
            QFile good(m_clip);
            QVERIFY(good.open(QIODevice::ReadOnly));
            const QByteArray whole = good.readAll();
            QVERIFY(whole.indexOf("movi") > 0);
            if (bytes == "cut at movi") {
                bytes = whole.left(whole.indexOf("movi"));
            } else {
                // The first frame's runs, each far longer than a row.
                bytes = whole;
                const qsizetype frame = bytes.indexOf("00dc", bytes.indexOf("movi")) + 8;
                QVERIFY(frame > 8);
                for (qsizetype i = frame; i < frame + 8; i += 2) {
                    bytes[i] = char(0xFF);
                    bytes[i + 1] = 1;
                }
            }
        }
        if (bytes != "-") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }

        TAnimate player;
        player.resize(60, 50);
        player.setFileName(path);
        QSignalSpy started(&player, &TAnimate::OnStart);
        QSignalSpy stopped(&player, &TAnimate::OnStop);
        player.show();
        QVERIFY(player.isVisible());
        QVERIFY(!player.isOpen());
        QVERIFY(fixture::allWhite(picture(player)));

        try {
            player.setActive(true);
            QFAIL("no error");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Cannot open AVI"));
        }
        QVERIFY(!player.Active());
        QVERIFY(!player.isPlaying());
        QVERIFY(!player.isOpen());
        QCOMPARE(player.CurrentFrame(), 0);
        QCOMPARE(player.FileName(), path);
        QCOMPARE(player.size(), QSize(60, 50));
        QVERIFY(player.isVisible());
        QCOMPARE(started.count(), 0);
        QCOMPARE(stopped.count(), 0);
        QVERIFY(fixture::allWhite(picture(player)));
        const tulvo::media::OpenResult read = tulvo::media::Clip::open(QFile::encodeName(path).toStdString());
        QVERIFY(!read);
        QVERIFY(!player.openError().isEmpty());
        QCOMPARE(player.openError(), QString::fromStdString(read.error));

        player.setFileName(m_clip);
        QVERIFY(player.isOpen());
        QCOMPARE(player.openError(), QString());
    }

    // Why a player is blank goes to the clips' log, with the file and openError()'s reason, and
    // only when a developer has turned the log on: by default nothing is said.
    void blankPlayerSaysWhyWhenAsked_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("log turned on") << true;
        QTest::newRow("by default") << false;
    }
    void blankPlayerSaysWhyWhenAsked()
    {
        QFETCH(bool, on);
        const QString path = m_dir.filePath(QStringLiteral("absent.avi"));
        fixture::CategoryLog log(lcClips(), on);
        TAnimate player;
        player.resize(60, 50);
        player.setFileName(path);
        player.show();
        QVERIFY(!player.isOpen());
        QVERIFY(!player.openError().isEmpty());
        const QStringList said{QStringLiteral("warning: cannot open %1: %2 (the player stays blank)")
                                   .arg(path, player.openError())};
        QCOMPARE(log.lines, on ? said : QStringList());
        // A good clip has nothing to say.
        player.setFileName(m_clip);
        QVERIFY(player.isOpen());
        QCOMPARE(log.lines, on ? said : QStringList());
    }

    // Each start plays every frame once, in order and in its own colour, then the stop notice
    // returns the player to rest on frame 1; the next start plays from frame 1 again.
    void playsOncePerStart()
    {
        ShownPlayer shown(m_clip);
        TAnimate &player = shown.player;
        FrameLog log(player);

        for (int round = 1; round <= 2; ++round) {
            log.frames.clear();
            log.colours.clear();
            player.setActive(true);
            QVERIFY(player.Active());
            QVERIFY(player.isPlaying());
            QCOMPARE(shown.started.count(), round);
            QTRY_COMPARE_WITH_TIMEOUT(shown.stopped.count(), round, Wait);
            QCOMPARE(log.frames, oneRun(5));
            QCOMPARE(log.colours, coloursOf(oneRun(5)));
            QVERIFY(!player.Active());
            QVERIFY(!player.isPlaying());
            QCOMPARE(player.CurrentFrame(), 1);
        }
    }

    // A start while the clip plays lets it go on: one play, frames 1 … N once.
    void startWhilePlayingGoesOn_data()
    {
        QTest::addColumn<int>("secondStartAt"); // the frame on screen at the second start
        QTest::newRow("in quick succession") << 1;
        QTest::newRow("mid-play") << 3;
        QTest::newRow("on the last frame") << 5;
    }
    void startWhilePlayingGoesOn()
    {
        QFETCH(int, secondStartAt);
        ShownPlayer shown(m_clip);
        TAnimate &player = shown.player;
        FrameLog log(player);
        QObject::connect(&player, &TAnimate::frameShown, &player, [&](int frame) {
            if (frame == secondStartAt && player.Active())
                player.setActive(true);
        });

        player.setActive(true);
        if (secondStartAt == 1)
            player.setActive(true);
        QTRY_COMPARE_WITH_TIMEOUT(shown.stopped.count(), 1, Wait);
        QCOMPARE(shown.started.count(), 1);
        QCOMPARE(log.frames, oneRun(5));
        QVERIFY(!player.isPlaying());
    }

    // A player never shown opens its clip on the first start and plays it.
    void startOpensTheClip()
    {
        TAnimate player;
        player.setFileName(m_clip);
        FrameLog log(player);
        QSignalSpy stopped(&player, &TAnimate::OnStop);
        player.setActive(true);
        QVERIFY(player.isOpen());
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, Wait);
        QCOMPARE(log.frames, oneRun(5));
    }

    // The clip's own period paces the play: a clip of one frame a minute is still on frame 1
    // a moment after its start (slowness can only make this pass).
    void playsAtTheClipsRate()
    {
        const QString slow = fixture::writeSolidClip(QDir(m_dir.path()), QStringLiteral("slow.avi"), 3,
                                                     QSize(8, 8), fixture::periodMs(60000));
        QVERIFY(!slow.isEmpty());
        TAnimate player;
        player.setFileName(slow);
        player.setActive(true);
        QTest::qWait(300);
        QVERIFY(player.Active());
        QCOMPARE(player.CurrentFrame(), 1);
        player.setActive(false);
    }

    // A play interrupted mid-clip, by a stop or by a new file name, ends once: one stop notice,
    // the player idle on frame 1 of the clip it now holds, no late frame or notice from the old
    // play, and a stop at rest does nothing.
    void interruptedPlayEndsOnce_data()
    {
        QTest::addColumn<bool>("newFile");
        QTest::addColumn<int>("frameCount");
        QTest::newRow("stopped") << false << 5;
        QTest::newRow("a new file name") << true << 3;
    }
    void interruptedPlayEndsOnce()
    {
        QFETCH(bool, newFile);
        QFETCH(int, frameCount);
        ShownPlayer shown(m_clip);
        TAnimate &player = shown.player;
        QObject::connect(&player, &TAnimate::frameShown, &player, [&](int frame) {
            if (frame != 3 || player.FrameCount() != 5)
                return;
            if (newFile)
                player.setFileName(m_other);
            else
                player.setActive(false);
        });
        player.setActive(true);
        QTRY_COMPARE_WITH_TIMEOUT(shown.stopped.count(), 1, Wait);
        QVERIFY(!player.Active());
        QVERIFY(!player.isPlaying());
        QCOMPARE(player.FrameCount(), frameCount);
        QCOMPARE(player.CurrentFrame(), 1);
        QCOMPARE(centreColour(picture(player)), frameColour(1) & 0xFFFFFFu);
        QTest::qWait(200); // several of the old clip's periods
        QCOMPARE(shown.stopped.count(), 1);
        QCOMPARE(shown.started.count(), 1);
        QCOMPARE(player.CurrentFrame(), 1);
        player.setActive(false);
        QCOMPARE(shown.stopped.count(), 1);
    }

    // A new file name closes the old clip; a player on screen opens the new one at once.
    void newFileNameReopens()
    {
        TAnimate player;
        player.setFileName(m_clip);
        player.show();
        QCOMPARE(player.FrameCount(), 5);
        const QSize size = player.size();

        player.setFileName(m_other);
        QVERIFY(player.isOpen());
        QCOMPARE(player.size(), size);
        QCOMPARE(player.StopFrame(), 3);

        player.setFileName(m_dir.filePath(QStringLiteral("absent.avi")));
        QVERIFY(!player.isOpen());
        QCOMPARE(player.CurrentFrame(), 0);
        QVERIFY(fixture::allWhite(picture(player)));
    }

    // The frame timer runs at the clip's period to the nearest millisecond, never 0.
    void frameIntervalRounds_data()
    {
        QTest::addColumn<int>("periodUs");
        QTest::addColumn<int>("intervalMs");
        QTest::newRow("15 fps: 66,667 us") << 66667 << 67;
        QTest::newRow("66,499 us") << 66499 << 66;
        QTest::newRow("a half rounds up") << 40500 << 41;
        QTest::newRow("whole") << 100000 << 100;
        QTest::newRow("under half a millisecond") << 300 << 1;
    }
    void frameIntervalRounds()
    {
        QFETCH(int, periodUs);
        QFETCH(int, intervalMs);
        const QString clip = fixture::writeSolidClip(QDir(m_dir.path()), QStringLiteral("rate.avi"), 2,
                                                     QSize(4, 4), std::uint32_t(periodUs));
        QVERIFY(!clip.isEmpty());
        TAnimate player;
        player.setFileName(clip);
        QVERIFY(player.open());
        QCOMPARE(player.frameInterval().count(), intervalMs);
        player.setActive(true);
        QCOMPARE(player.frameInterval().count(), intervalMs);
        player.setActive(false);
    }

    // A clip under a folder whose name is not UTF-8 ("Игры" in Windows-1251) opens by its bytes.
    void opensUnderAFolderThatIsNotUtf8()
    {
#if TULVO_WINDOWS
        QSKIP("Windows names are UTF-16");
#else
        const std::filesystem::path folder =
            std::filesystem::path(QFile::encodeName(m_dir.path()).toStdString()) / "\xc8\xe3\xf0\xfb";
        // Qt cannot give back a name that is not UTF-8 to remove it: the folder goes first.
        const auto removeFolder = qScopeGuard([&folder] { std::filesystem::remove_all(folder); });
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(QFile::encodeName(m_clip).toStdString(), folder / "five.avi",
                                   std::filesystem::copy_options::overwrite_existing);
        TAnimate player;
        player.setFilePath(folder / "five.avi");
        QVERIFY(player.open());
        QCOMPARE(player.FrameCount(), 5);
#endif
    }

    // A player destroyed mid-play takes its timer and its picture with it (run under ASan).
    void destroyedWhilePlaying()
    {
        auto player = std::make_unique<TAnimate>();
        player->setFileName(m_clip);
        player->show();
        bool reachedFrame2 = false;
        QObject::connect(player.get(), &TAnimate::frameShown, player.get(),
                         [&](int frame) { reachedFrame2 = reachedFrame2 || frame == 2; });
        player->setActive(true);
        QTRY_VERIFY_WITH_TIMEOUT(reachedFrame2, Wait);
        player.reset();
        QTest::qWait(50); // any stray timer would fire into freed memory here
    }

    // The picture for the notes: one player with a fixture clip beside the gauge at 37%.
    void screenshotWithGauge()
    {
        QWidget window;
        window.setWindowTitle(QStringLiteral("TAnimate and TGauge"));
        window.setStyleSheet(QString());
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, QColor(128, 0, 0));
        window.setPalette(pal);
        window.setAutoFillBackground(true);
        auto *layout = new QHBoxLayout(&window);
        auto *player = new TAnimate(&window);
        const QString art = fixture::writeFigureClip(QDir(m_dir.path()), QStringLiteral("figure.avi"));
        QVERIFY(!art.isEmpty());
        player->setFileName(art);
        QVERIFY(player->open()); // before the layout asks for its size
        auto *gauge = new TGauge(&window);
        gauge->setBackColor(QColor(0, 255, 0));
        gauge->setForeColor(Qt::black);
        gauge->setProgress(37);
        gauge->setFixedSize(273, 25);
        layout->addWidget(player, 0, Qt::AlignVCenter);
        layout->addWidget(gauge, 0, Qt::AlignVCenter);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(player->isOpen());
        QCOMPARE(player->size(), fixture::FigureSize);

        const QImage img = picture(window);
        QVERIFY(img.save(QDir(fixture::pictureDir(m_dir)).filePath(QStringLiteral("players-and-gauge.png"))));
        const QImage alone = picture(*player);
        QCOMPARE(img.copy(player->geometry()), alone);
        QCOMPARE(img.copy(gauge->geometry()), picture(*gauge));
    }
};

QTEST_MAIN(TestAnimate)
#include "tst_animate.moc"
