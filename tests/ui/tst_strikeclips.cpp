#include "ui/StrikeClips.h"
#include "ui/TAnimate.h"

#include "tests/common/ClipFixture.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

namespace {

constexpr int Wait = 10000;

// Five stacked players in a shown window, as the game window holds them: player 1 visible,
// the others hidden. Player `missing` (1-based, 0 for none) names a file that does not exist.
struct Stack {
    explicit Stack(const QTemporaryDir &dir, int missing = 0)
    {
        for (int k = 1; k <= 5; ++k) {
            auto *p = new TAnimate(&window);
            p->move(10, 10);
            const QString name = QStringLiteral("clip%1.avi").arg(k);
            p->setFileName(k == missing ? dir.filePath(QStringLiteral("absent.avi"))
                                        : fixture::writeSolidClip(QDir(dir.path()), name, 4, QSize(30, 20)));
            p->setVisible(k == 1);
            players[std::size_t(k - 1)] = p;
        }
        window.resize(100, 100);
        window.show();
    }
    TAnimate *at(int k) const { return players[std::size_t(k - 1)]; }
    QList<bool> visibility() const
    {
        QList<bool> v;
        for (TAnimate *p : players)
            v << p->isVisible();
        return v;
    }

    QWidget window;
    std::array<TAnimate *, 5> players{};
};

QList<bool> onlyVisible(int k)
{
    QList<bool> v;
    for (int i = 1; i <= 5; ++i)
        v << (i == k);
    return v;
}

} // namespace

class TestStrikeClips final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // ShowClip(k) leaves player k the only one visible; any other k changes nothing, and
    // StartClip with it starts nothing and raises nothing.
    void showClip_data()
    {
        QTest::addColumn<int>("k");
        QTest::addColumn<QList<bool>>("visible");
        for (int k = 1; k <= 5; ++k)
            QTest::addRow("%d", k) << k << onlyVisible(k);
        for (int k : {0, 6, -1})
            QTest::addRow("%d, no such player", k) << k << onlyVisible(3);
    }
    void showClip()
    {
        QFETCH(int, k);
        QFETCH(QList<bool>, visible);
        Stack stack(m_dir);
        StrikeClips clips(stack.players);
        clips.ShowClip(3);
        clips.ShowClip(k);
        QCOMPARE(stack.visibility(), visible);
        if (k < 1 || k > 5) {
            QVERIFY(!clips.player(k));
            clips.StartClip(k);
            for (TAnimate *p : stack.players)
                QVERIFY(!p->Active());
        }
    }

    // A player opens its clip when first shown: player 1 with the window, another when
    // ShowClip first shows it.
    void opensWhenFirstShown()
    {
        Stack stack(m_dir);
        StrikeClips clips(stack.players);
        QVERIFY(stack.at(1)->isOpen());
        for (int k = 2; k <= 5; ++k)
            QVERIFY(!stack.at(k)->isOpen());
        clips.ShowClip(4);
        QVERIFY(stack.at(4)->isOpen());
        QCOMPARE(stack.at(4)->CurrentFrame(), 1);
        QVERIFY(!stack.at(2)->isOpen());
    }

    // Showing j while k plays shows j and hides k; k's play still ends with its stop notice.
    void showWhileAnotherPlays()
    {
        Stack stack(m_dir);
        StrikeClips clips(stack.players);
        QSignalSpy stopped(stack.at(2), &TAnimate::OnStop);
        clips.ShowClip(2);
        clips.StartClip(2);
        QVERIFY(stack.at(2)->Active());
        clips.ShowClip(4);
        QCOMPARE(stack.visibility(), onlyVisible(4));
        QVERIFY(!stack.at(4)->Active());
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, Wait);
        QVERIFY(!stack.at(2)->isPlaying());
    }

    // A missing clip: shown blank with no error; the start raises "Cannot open AVI" and
    // leaves the stack as it was.
    void missingClip()
    {
        Stack stack(m_dir, 3);
        StrikeClips clips(stack.players);
        clips.ShowClip(3);
        QCOMPARE(stack.visibility(), onlyVisible(3));
        QVERIFY(!stack.at(3)->isOpen());
        QVERIFY(fixture::allWhite(stack.at(3)->grab().toImage()));
        try {
            clips.StartClip(3);
            QFAIL("no error");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Cannot open AVI"));
        }
        QCOMPARE(stack.visibility(), onlyVisible(3));
        for (TAnimate *p : stack.players)
            QVERIFY(!p->Active());
    }

    // Clips are looked up beside the program first, then in the installed data folder; with
    // neither there, the path beside the program (the player then shows blank).
    void findClip_data()
    {
        QTest::addColumn<bool>("beside");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("expectedFolder");
        // The installed folder as this build lays it out, seen from a program in bin/.
        const QString installed = QDir::cleanPath(QStringLiteral("bin/" TULVO_CLIPS_FROM_BINARY));
        QTest::newRow("neither") << false << false << QStringLiteral("bin/avi");
        QTest::newRow("installed only") << false << true << installed;
        QTest::newRow("beside only") << true << false << QStringLiteral("bin/avi");
        QTest::newRow("both: beside wins") << true << true << QStringLiteral("bin/avi");
    }
    void findClip()
    {
        QFETCH(bool, beside);
        QFETCH(bool, installed);
        QFETCH(QString, expectedFolder);
        // A program installed in root/bin, in a folder of this test's own.
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString name = QStringLiteral("clip.avi");
        const auto place = [&root, &name](const QString &folder) {
            QDir dir(root.path());
            QFile f(dir.filePath(folder + QLatin1Char('/') + name));
            return dir.mkpath(folder) && f.open(QIODevice::WriteOnly);
        };
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("bin")));
        QVERIFY(!beside || place(QStringLiteral("bin/avi")));
        QVERIFY(!installed || place(QDir::cleanPath(QStringLiteral("bin/" TULVO_CLIPS_FROM_BINARY))));
        const QString found = ::findClip(root.filePath(QStringLiteral("bin")), name);
        QCOMPARE(QFileInfo(found).fileName(), name);
        QCOMPARE(QDir::cleanPath(QFileInfo(found).absolutePath()),
                 QDir::cleanPath(root.filePath(expectedFolder)));
    }
};

QTEST_MAIN(TestStrikeClips)
#include "tst_strikeclips.moc"
