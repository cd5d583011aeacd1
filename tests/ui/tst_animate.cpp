#include "media/Clip.h"
#include "ui/TAnimate.h"
#include "ui/TGauge.h"

#include "tests/common/ClipFixture.h"
#include "tests/common/Pictures.h"

#include <QFile>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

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
    QString m_clip; // 5 frames, 37 x 23: odd sizes catch row-stride slips

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_clip = fixture::writeSolidClip(QDir(m_dir.path()), QStringLiteral("five.avi"), 5, QSize(37, 23));
        QVERIFY(!m_clip.isEmpty());
    }

    // Nothing is read until the player is shown; then it takes the clip's size, its frame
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
        QCOMPARE(player.size(), QSize(37, 23));
        QCOMPARE(player.FrameCount(), 5);
        QCOMPARE(player.StartFrame(), 1);
        QCOMPARE(player.StopFrame(), 5);
        QCOMPARE(player.CurrentFrame(), 1);
        QVERIFY(!player.Active());
        QVERIFY(!player.isPlaying());
        const QImage img = picture(player);
        QCOMPARE(img.pixel(0, 0) & 0xFFFFFFu, frameColour(1) & 0xFFFFFFu);
        QCOMPARE(img.pixel(36, 22) & 0xFFFFFFu, frameColour(1) & 0xFFFFFFu);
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

    // Each start plays every frame once, in order and in its own colour, then the stop notice
    // returns the player to rest on frame 1; the next start plays from frame 1 again.
    void playsOncePerStart()
    {
        TAnimate player;
        player.setFileName(m_clip);
        player.show();
        FrameLog log(player);
        QSignalSpy started(&player, &TAnimate::OnStart);
        QSignalSpy stopped(&player, &TAnimate::OnStop);

        for (int round = 1; round <= 2; ++round) {
            log.frames.clear();
            log.colours.clear();
            player.setActive(true);
            QVERIFY(player.Active());
            QVERIFY(player.isPlaying());
            QCOMPARE(started.count(), round);
            QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), round, Wait);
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
        TAnimate player;
        player.setFileName(m_clip);
        player.show();
        FrameLog log(player);
        QSignalSpy started(&player, &TAnimate::OnStart);
        QSignalSpy stopped(&player, &TAnimate::OnStop);
        QObject::connect(&player, &TAnimate::frameShown, &player, [&](int frame) {
            if (frame == secondStartAt && player.Active())
                player.setActive(true);
        });

        player.setActive(true);
        if (secondStartAt == 1)
            player.setActive(true);
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, Wait);
        QCOMPARE(started.count(), 1);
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
        QCOMPARE(player.size(), QSize(37, 23));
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

    // Stopping a play returns to frame 1 with one stop notice; stopping at rest does nothing.
    void stopReturnsToRest()
    {
        TAnimate player;
        player.setFileName(m_clip);
        player.show();
        QSignalSpy stopped(&player, &TAnimate::OnStop);
        QObject::connect(&player, &TAnimate::frameShown, &player, [&](int frame) {
            if (frame == 3)
                player.setActive(false);
        });
        player.setActive(true);
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, Wait);
        QVERIFY(!player.Active());
        QVERIFY(!player.isPlaying());
        QCOMPARE(player.CurrentFrame(), 1);
        QCOMPARE(centreColour(picture(player)), frameColour(1) & 0xFFFFFFu);
        player.setActive(false);
        QCOMPARE(stopped.count(), 1);
    }

    // A new file name closes the old clip; a player on screen opens the new one at once.
    void newFileNameReopens()
    {
        const QString other =
            fixture::writeSolidClip(QDir(m_dir.path()), QStringLiteral("other.avi"), 3, QSize(20, 30));
        QVERIFY(!other.isEmpty());
        TAnimate player;
        player.setFileName(m_clip);
        player.show();
        QCOMPARE(player.FrameCount(), 5);

        player.setFileName(other);
        QVERIFY(player.isOpen());
        QCOMPARE(player.size(), QSize(20, 30));
        QCOMPARE(player.StopFrame(), 3);

        player.setFileName(m_dir.filePath(QStringLiteral("absent.avi")));
        QVERIFY(!player.isOpen());
        QCOMPARE(player.CurrentFrame(), 0);
        QVERIFY(fixture::allWhite(picture(player)));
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
