#include "game/Rules.h"
#include "media/Bytes.h"
#include "tests/common/ClipFixture.h"
#include "tulvo/config.h"
#include "ui/Form1Design.h"
#include "ui/TAnimate.h"
#include "ui/TGauge.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#if TULVO_POSIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

// Every clip file of the assembled game missing, empty, cut short or damaged: the strike brings
// the error box and takes no health, or (where the reader can still use what is left) plays and
// stops cleanly; either way the game goes on.

namespace {

// Where the file comes from: damaged bytes, or something that is not a clip file at all.
enum class Source { Bytes, Missing, Directory, Fifo, Oversize, ChangedAfterOpen, ChangedWhilePlaying };
// What the strike must do.
enum class Outcome { Error, Plays, Either };

constexpr int fixtureFrames = 6;

// The clip's own little-endian helpers over a QByteArray's bytes.
std::uint32_t u32(const QByteArray &b, qsizetype at)
{
    return tulvo::media::detail::readU32(reinterpret_cast<const std::uint8_t *>(b.constData()) + at);
}

void put32(QByteArray &b, qsizetype at, std::uint32_t v)
{
    tulvo::media::detail::setU32({reinterpret_cast<std::uint8_t *>(b.data()), std::size_t(b.size())},
                                 std::size_t(at), v);
}

// The position of a chunk's code (the first one, the headers come before any frame data).
qsizetype chunk(const QByteArray &b, const char *code)
{
    const qsizetype at = b.indexOf(code);
    if (at < 0)
        qFatal("the fixture has no '%s'", code);
    return at;
}

// The positions of the frame chunks' codes, walking movi chunk by chunk.
QList<qsizetype> frameChunks(const QByteArray &b)
{
    const qsizetype movi = chunk(b, "movi"); // the list type; its size is 4 bytes before
    const qsizetype end = movi + qsizetype(u32(b, movi - 4));
    QList<qsizetype> frames;
    for (qsizetype at = movi + 4; at + 8 <= end;) {
        const std::uint32_t size = u32(b, at + 4);
        if (b.mid(at, 4) == "00dc" || b.mid(at, 4) == "00db")
            frames << at;
        at += 8 + qsizetype(size) + qsizetype(size & 1);
    }
    if (frames.size() != fixtureFrames)
        qFatal("the fixture has %d frames", int(frames.size()));
    return frames;
}

struct Damage {
    QString name;
    Source source = Source::Bytes;
    std::function<QByteArray(QByteArray)> make;
    Outcome outcome = Outcome::Error;
};

QByteArray flipped(QByteArray b, std::uint32_t seed, int flips, qsizetype within)
{
    std::mt19937 rng(seed);
    for (int i = 0; i < flips; ++i)
        b[qsizetype(rng() % std::uint32_t(std::min(within, b.size())))] ^= char(1 + rng() % 255);
    return b;
}

std::vector<Damage> damages()
{
    using B = QByteArray;
    std::vector<Damage> d;
    const auto add = [&d](const QString &name, Outcome outcome, std::function<B(B)> make) {
        d.push_back({name, Source::Bytes, std::move(make), outcome});
    };
    const auto strf = [](const B &b) { return chunk(b, "strf") + 8; }; // BITMAPINFOHEADER
    const auto strh = [](const B &b) { return chunk(b, "strh") + 8; };

    d.push_back({QStringLiteral("missing"), Source::Missing, {}, Outcome::Error});
    d.push_back({QStringLiteral("a folder"), Source::Directory, {}, Outcome::Error});
#if TULVO_POSIX // Windows has no pipes among its files
    d.push_back({QStringLiteral("a pipe"), Source::Fifo, {}, Outcome::Error}); // reading it would block
#endif
    d.push_back({QStringLiteral("65 MB of nothing"), Source::Oversize, {}, Outcome::Error});
    add(QStringLiteral("empty"), Outcome::Error, [](B) { return B(); });

    // Cut short: inside the headers nothing is left to play; after some frames those frames play.
    for (int n : {4, 11, 12, 40, 100})
        add(QStringLiteral("first %1 bytes").arg(n), Outcome::Error, [n](B b) { return b.left(n); });
    add(QStringLiteral("cut before movi"), Outcome::Error, [](B b) { return b.left(chunk(b, "movi") - 8); });
    add(QStringLiteral("cut after the movi header"), Outcome::Error,
        [](B b) { return b.left(chunk(b, "movi") + 4); });
    add(QStringLiteral("cut inside frame 1"), Outcome::Error,
        [](B b) { return b.left(frameChunks(b)[0] + 12); });
    add(QStringLiteral("cut inside frame 3"), Outcome::Plays,
        [](B b) { return b.left(frameChunks(b)[2] + 12); });
    add(QStringLiteral("cut before the index"), Outcome::Plays, [](B b) { return b.left(chunk(b, "idx1")); });
    add(QStringLiteral("last byte missing"), Outcome::Plays, [](B b) { return b.left(b.size() - 1); });

    // Damaged headers.
    add(QStringLiteral("not RIFF"), Outcome::Error, [](B b) { return b.replace(0, 4, "RIFX"); });
    add(QStringLiteral("not an AVI form"), Outcome::Error, [](B b) { return b.replace(8, 4, "WAVE"); });
    add(QStringLiteral("no main header"), Outcome::Error,
        [](B b) { return b.replace(chunk(b, "avih"), 4, "junk"); });
    add(QStringLiteral("an audio stream"), Outcome::Error,
        [strh](B b) { return b.replace(strh(b), 4, "auds"); });
    add(QStringLiteral("a text stream"), Outcome::Error,
        [strh](B b) { return b.replace(strh(b), 4, "txts"); });
    add(QStringLiteral("no stream format"), Outcome::Error,
        [](B b) { return b.replace(chunk(b, "strf"), 4, "strg"); });
    add(QStringLiteral("width 0"), Outcome::Error, [strf](B b) { return put32(b, strf(b) + 4, 0), b; });
    add(QStringLiteral("width 100000"), Outcome::Error,
        [strf](B b) { return put32(b, strf(b) + 4, 100000), b; });
    add(QStringLiteral("height 0"), Outcome::Error, [strf](B b) { return put32(b, strf(b) + 8, 0), b; });
    // The bit count is 8, so its low byte alone makes it 7.
    add(QStringLiteral("RLE8 with 7 bits"), Outcome::Error, [strf](B b) { return b[strf(b) + 14] = 7, b; });
    add(QStringLiteral("unknown compression"), Outcome::Error,
        [strf](B b) { return b.replace(strf(b) + 16, 4, "XVID"); });
    add(QStringLiteral("1000 palette colours"), Outcome::Error,
        [strf](B b) { return put32(b, strf(b) + 32, 1000), b; });
    add(QStringLiteral("format larger than its list"), Outcome::Error,
        [](B b) { return put32(b, chunk(b, "strf") + 4, 0x10000), b; });
    add(QStringLiteral("no frame rate"), Outcome::Error, [strh](B b) {
        put32(b, strh(b) + 20, 0);
        put32(b, strh(b) + 24, 0);
        put32(b, chunk(b, "avih") + 8, 0);
        return b;
    });
    add(QStringLiteral("no movi list"), Outcome::Error,
        [](B b) { return b.replace(chunk(b, "movi"), 4, "movj"); });
    add(QStringLiteral("frames under another name"), Outcome::Error, [](B b) {
        for (qsizetype at : frameChunks(b))
            b.replace(at, 4, "01wb");
        return b;
    });
    add(QStringLiteral("frame 3 paints outside the frame"), Outcome::Error, [](B b) {
        const qsizetype at = frameChunks(b)[2];
        for (qsizetype i = at + 8; i + 1 < at + 8 + qsizetype(u32(b, at + 4)); i += 2)
            b[i] = char(0xFF), b[i + 1] = char(1); // runs of 255 pixels in 32-pixel rows
        return b;
    });
    add(QStringLiteral("4 kB of noise"), Outcome::Error, [](B b) {
        std::mt19937 rng(11);
        for (char &c : b)
            c = char(rng());
        return b.left(4096);
    });

    // Damage the reader may live with: what is left plays.
    add(QStringLiteral("RIFF size past the end"), Outcome::Plays,
        [](B b) { return put32(b, 4, 0x7FFFFFF0), b; });
    add(QStringLiteral("frame 2 size past the end"), Outcome::Plays,
        [](B b) { return put32(b, frameChunks(b)[1] + 4, 0x7FFFFFF0), b; });
    add(QStringLiteral("index offsets wrong"), Outcome::Plays, [](B b) {
        const qsizetype idx = chunk(b, "idx1") + 8;
        for (qsizetype e = idx; e + 16 <= b.size(); e += 16)
            put32(b, e + 8, u32(b, e + 8) + 3);
        return b;
    });

    // Random damage: whatever the reader makes of it must be harmless.
    for (std::uint32_t seed = 1; seed <= 6; ++seed)
        add(QStringLiteral("header bytes flipped, seed %1").arg(seed), Outcome::Either,
            [seed](B b) { return flipped(std::move(b), seed, 3, 300); });
    for (std::uint32_t seed = 1; seed <= 4; ++seed)
        add(QStringLiteral("bytes flipped anywhere, seed %1").arg(seed), Outcome::Either, [seed](B b) {
            // The size first: the order in which arguments are worked out is the compiler's.
            const qsizetype size = b.size();
            return flipped(std::move(b), 100 + seed, 24, size);
        });

    // The file is damaged once the player holds the clip: the play goes on from what was read.
    d.push_back({QStringLiteral("file emptied after opening"), Source::ChangedAfterOpen,
                 [](B) { return B(); }, Outcome::Plays});
    d.push_back({QStringLiteral("file overwritten with noise after opening"), Source::ChangedAfterOpen,
                 [](B b) { return b.fill('\x5A'); }, Outcome::Plays});
    d.push_back({QStringLiteral("file removed after opening"), Source::ChangedAfterOpen, {}, Outcome::Plays});
    d.push_back({QStringLiteral("file emptied while playing"), Source::ChangedWhilePlaying,
                 [](B) { return B(); }, Outcome::Plays});
    d.push_back(
        {QStringLiteral("file removed while playing"), Source::ChangedWhilePlaying, {}, Outcome::Plays});
    return d;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Puts the damaged (or sound) content at `path`; false when the fixture cannot be made.
bool changeFile(const QString &path, const Damage &damage, const QByteArray &good)
{
    if (!damage.make)
        return !QFile::exists(path) || QFile::remove(path);
    return writeFile(path, damage.make(good));
}

#if TULVO_POSIX
// Opening a pipe for reading without O_NONBLOCK waits for a writer that never comes, and the
// whole row would hang. While it lives this looks, every few seconds, whether someone waits to
// read the pipe: only a reader stuck in its open does (a writer's open without waiting succeeds
// only then). That writer stays, so no later open of the row waits either, and the row fails.
class PipeRescue final {
    Q_DISABLE_COPY_MOVE(PipeRescue)

public:
    explicit PipeRescue(const QString &path) : m_path(QFile::encodeName(path))
    {
        m_thread = std::thread([this] { watch(); });
    }
    ~PipeRescue()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_one();
        m_thread.join();
        if (m_writer >= 0)
            ::close(m_writer);
    }
    bool rescued() const { return m_rescued; }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (m_writer < 0 && !m_wake.wait_for(lock, std::chrono::seconds(2), [this] { return m_done; })) {
            m_writer = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            m_rescued = m_writer >= 0;
        }
    }

    QByteArray m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    int m_writer = -1;
    std::atomic<bool> m_rescued = false;
    std::thread m_thread;
};
#endif

} // namespace

Q_DECLARE_METATYPE(Source)
Q_DECLARE_METATYPE(Outcome)

class TestClipFaults final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void damagedClip_data();
    void damagedClip();

private:
    QTemporaryDir m_dir;
    QStringList m_good;
    QByteArray m_goodBytes;
};

void TestClipFaults::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QApplication::setApplicationName(QStringLiteral("tulvobash"));
    for (int k = 1; k <= int(tulvo::WeaponTable.size()); ++k) {
        const QString path = fixture::writeSolidClip(QDir(m_dir.path()), QStringLiteral("good%1.avi").arg(k),
                                                     fixtureFrames, QSize(32, 32), fixture::periodMs(5));
        QVERIFY(!path.isEmpty());
        m_good << path;
    }
    QFile f(m_good[0]);
    QVERIFY(f.open(QIODevice::ReadOnly));
    m_goodBytes = f.readAll();
}

void TestClipFaults::damagedClip_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("weapon");
    const std::vector<Damage> all = damages();
    for (std::size_t i = 0; i < all.size(); ++i)
        for (int weapon = 1; weapon <= int(tulvo::WeaponTable.size()); ++weapon)
            QTest::addRow("%s, %s", qPrintable(all[i].name), form1::playerOf(weapon).clip)
                << int(i) << weapon;
}

void TestClipFaults::damagedClip()
{
    QFETCH(int, index);
    QFETCH(int, weapon);
    const Damage damage = damages()[std::size_t(index)];
    const int damageOf = tulvo::WeaponTable[std::size_t(weapon - 1)].damage;

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QString::fromLatin1(form1::playerOf(weapon).clip));
#if TULVO_POSIX
    std::unique_ptr<PipeRescue> rescue;
    const auto notStuck = qScopeGuard([&rescue] {
        if (rescue)
            QVERIFY2(!rescue->rescued(), "the clip was opened to wait for a writer (no O_NONBLOCK)");
    });
#endif
    switch (damage.source) {
    case Source::Bytes:
        QVERIFY(writeFile(path, damage.make(m_goodBytes)));
        break;
    case Source::Missing:
        break;
    case Source::Directory:
        QVERIFY(QDir().mkdir(path));
        break;
    case Source::Fifo:
#if TULVO_POSIX
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        rescue = std::make_unique<PipeRescue>(path);
#endif
        break;
    case Source::Oversize: {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(m_goodBytes) == m_goodBytes.size());
        QVERIFY(f.resize(65 << 20)); // sparse: costs no disk
        break;
    }
    case Source::ChangedAfterOpen:
    case Source::ChangedWhilePlaying:
        QVERIFY(writeFile(path, m_goodBytes));
        break;
    }

    QStringList errors, messages;
    TForm2 about;
    TForm1 form;
    form.Timer1->stop();
    form.setAboutWindow(&about);
    TPrompts prompts;
    prompts.ShowError = [&errors](const QString &text) { errors << text; };
    prompts.ShowMessage = [&messages](const QString &text) { messages << text; };
    form.setPrompts(prompts);
    for (int k = 1; k <= int(tulvo::WeaponTable.size()); ++k)
        form.clipPlayer(k)->setFileName(k == weapon ? path : m_good[k - 1]);
    TAnimate *player = form.clipPlayer(weapon);
    QPushButton *button = form.weaponButton(weapon);

    // Shown (Animate1 opens its clip with the window): blank at worst, and no word about it.
    form.show();
    QCoreApplication::processEvents();
    QVERIFY(errors.isEmpty());

    const auto strikeAndCheck = [&](int healthBefore) {
        QSignalSpy stops(player, &TAnimate::OnStop);
        QTest::mouseClick(button, Qt::LeftButton);
        for (int k = 1; k <= int(tulvo::WeaponTable.size()); ++k)
            QCOMPARE(form.clipPlayer(k)->isVisible(), k == weapon);
        const bool failed = !errors.isEmpty();
        if (damage.outcome != Outcome::Either)
            QCOMPARE(failed, damage.outcome == Outcome::Error);
        if (failed) {
            QCOMPARE(errors, QStringList{QStringLiteral("Cannot open AVI")});
            errors.clear();
            QCOMPARE(form.game().Health(), healthBefore);
            QVERIFY(!player->isOpen() && !player->Active());
            QVERIFY(fixture::allWhite(player->grab().toImage()));
        } else {
            QCOMPARE(form.game().Health(), std::max(0, healthBefore - damageOf));
            QVERIFY(player->Active());
            if (damage.source == Source::ChangedWhilePlaying)
                QVERIFY(changeFile(path, damage, m_goodBytes));
            // A play ends: the player idles on its first frame.
            QVERIFY(stops.wait(5000));
            QVERIFY(!player->Active());
            QCOMPARE(player->CurrentFrame(), 1);
        }
        QCOMPARE(form.Gauge1->Progress(), form.game().Health());
    };

    strikeAndCheck(100);
    if (QTest::currentTestFailed())
        return;
    if (damage.source == Source::ChangedAfterOpen)
        QVERIFY(changeFile(path, damage, m_goodBytes));
    const int afterFirst = form.game().Health();

    // The game goes on: a tick counts, another weapon strikes, the same one behaves the same.
    form.Timer1Timer(form.Timer1);
    QCOMPARE(form.Label1->text(), QStringLiteral("19"));
    const int other = weapon % int(tulvo::WeaponTable.size()) + 1;
    QTest::mouseClick(form.weaponButton(other), Qt::LeftButton);
    QVERIFY(errors.isEmpty());
    QCOMPARE(form.game().Health(),
             std::max(0, afterFirst - tulvo::WeaponTable[std::size_t(other - 1)].damage));
    QVERIFY(form.clipPlayer(other)->Active());
    strikeAndCheck(form.game().Health());
    if (QTest::currentTestFailed())
        return;
    QVERIFY(messages.isEmpty());
}

QTEST_MAIN(TestClipFaults)
#include "tst_clipfaults.moc"
