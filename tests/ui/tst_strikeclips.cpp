#include "ui/StrikeClips.h"
#include "ui/TAnimate.h"

#include "tests/common/ClipFixture.h"

#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <tuple>

namespace {

constexpr int Wait = 10000;
constexpr int Count = int(std::tuple_size_v<StrikeClips::Players>); // one a weapon

// Stacked players in a shown window, as the game window holds them: player 1 visible,
// the others hidden. Player `missing` (1-based, 0 for none) names a file that does not exist.
struct Stack {
    explicit Stack(const QTemporaryDir &dir, int missing = 0)
    {
        for (int k = 1; k <= Count; ++k) {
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
    StrikeClips::Players players{};
};

QList<bool> onlyVisible(int k)
{
    QList<bool> v;
    for (int i = 1; i <= Count; ++i)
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
        for (int k = 1; k <= Count; ++k)
            QTest::addRow("%d", k) << k << onlyVisible(k);
        for (int k : {0, Count + 1, -1})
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
        if (k < 1 || k > Count) {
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
        for (int k = 2; k <= Count; ++k)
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
    // neither there, the path beside the program (the player then shows blank). The folders'
    // names are bytes: one that is not UTF-8 is found as it is.
    void findClip_data()
    {
        QTest::addColumn<QByteArray>("program"); // the program's folder under the test's own
        QTest::addColumn<bool>("beside");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("foundInstalled"); // else the path beside the program
        const QByteArray bin("bin");
        QTest::newRow("neither") << bin << false << false << false;
        QTest::newRow("installed only") << bin << false << true << true;
        QTest::newRow("beside only") << bin << true << false << false;
        QTest::newRow("both: beside wins") << bin << true << true << false;
        // "Игры" in Windows-1251
        const QByteArray games("\xc8\xe3\xf0\xfb/bin");
        QTest::newRow("beside, under a folder that is not UTF-8") << games << true << false << false;
        QTest::newRow("installed, under a folder that is not UTF-8") << games << false << true << true;
    }
    void findClip()
    {
        QFETCH(QByteArray, program);
        QFETCH(bool, beside);
        QFETCH(bool, installed);
        QFETCH(bool, foundInstalled);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const std::filesystem::path base = QFile::encodeName(root.path()).toStdString();
        // Qt cannot give back a name that is not UTF-8 to remove it: the test's folders go first.
        const auto removeFolders = qScopeGuard(
            [&] { std::filesystem::remove_all(base / program.split('/').first().toStdString()); });
        const std::filesystem::path bin = base / program.toStdString();
        // The installed folder as this build lays it out, seen from the program's folder.
        const std::filesystem::path besideFolder = bin / "avi";
        const std::filesystem::path installedFolder = (bin / TULVO_CLIPS_FROM_BINARY).lexically_normal();
        const auto place = [](const std::filesystem::path &folder) {
            std::error_code ec;
            std::filesystem::create_directories(folder, ec);
            return !ec && std::ofstream(folder / "clip.avi").good();
        };
        std::filesystem::create_directories(bin);
        QVERIFY(!beside || place(besideFolder));
        QVERIFY(!installed || place(installedFolder));
        const std::filesystem::path found = ::findClip(bin, "clip.avi");
        const std::filesystem::path expected = (foundInstalled ? installedFolder : besideFolder) / "clip.avi";
        QCOMPARE(QByteArray::fromStdString(found.lexically_normal().string()),
                 QByteArray::fromStdString(expected.lexically_normal().string()));
        QCOMPARE(std::filesystem::is_regular_file(found), beside || installed);
    }
};

QTEST_MAIN(TestStrikeClips)
#include "tst_strikeclips.moc"
