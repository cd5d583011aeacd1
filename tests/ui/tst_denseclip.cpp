/*
 * Tests the choice of a double-resolution clip in three steps: whether a scale factor calls for
 * one, which path it would have, and whether the file there matches the design clip. The last step
 * writes real clips into a temporary folder, opens the design clip, and hands it to dense::open
 * with a frame index. The result must hold either a clip already decoded at that frame or a
 * reason, which data rows match by pattern.
 */
#include "media/Clip.h"
#include "tests/common/ClipFixture.h"
#include "ui/DenseClip.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int Frames = 4;
const QSize Design(37, 23); // odd sizes catch row-stride slips

std::unique_ptr<tulvo::media::Clip> opened(const QString &path)
{
    // Only the clip is kept and the error text is dropped, so a failed open has to be caught by
    // the caller's null check.
    return std::move(tulvo::media::Clip::open(path.toStdString()).clip);
}

} // namespace

// When the @2x clip stands in for the design clip, and why not when it does not.
class TestDenseClip final : public QObject {
    Q_OBJECT

private slots:
    void wantedAboveOne();
    void pathBesideTheDesignClip_data();
    void pathBesideTheDesignClip();
    void standsInOrSaysWhy_data();
    void standsInOrSaysWhy();
};

// The threshold is strict: exactly 1 is refused, while a fractional 1.25 is enough.
void TestDenseClip::wantedAboveOne()
{
    QVERIFY(!dense::wanted(1));
    QVERIFY(!dense::wanted(0.75));
    QVERIFY(dense::wanted(1.25));
    QVERIFY(dense::wanted(2));
}

void TestDenseClip::pathBesideTheDesignClip_data()
{
    QTest::addColumn<QString>("design");
    QTest::addColumn<QString>("dense");
    QTest::newRow("in a folder") << "/games/avi/tulvo.avi"
                                 << "/games/avi/tulvo@2x.avi";
    // The dot in the folder name must not be taken for the start of an extension.
    QTest::newRow("a dotted folder") << "/a.b/Gun.avi"
                                     << "/a.b/Gun@2x.avi";
    QTest::newRow("two extensions: before the last") << "x/clip.old.avi"
                                                     << "x/clip.old@2x.avi";
    QTest::newRow("no extension") << "x/clip"
                                  << "x/clip@2x";
}

void TestDenseClip::pathBesideTheDesignClip()
{
    QFETCH(QString, design);
    QFETCH(QString, dense);
    // The fetched variable hides the namespace of the same name, but a name before :: is looked up
    // only among namespaces, types and templates, so this call still compiles.
    QCOMPARE(QString::fromStdString(dense::pathFor(design.toStdString()).generic_string()), dense);
}

void TestDenseClip::standsInOrSaysWhy_data()
{
    QTest::addColumn<QString>("beside"); // what lies in c@2x.avi
    // The pattern ".+" accepts any non-empty reason; the anchored ones also pin the size and frame
    // count found, then those wanted: 37×23 doubled is 74×46.
    QTest::addColumn<QString>("reason"); // a pattern; empty: it stands in
    QTest::newRow("twice the size, frame for frame") << "2x" << QString();
    QTest::newRow("missing") << "missing"
                             << ".+";
    QTest::newRow("not a clip") << "garbage"
                                << ".+";
    QTest::newRow("cut before its frames") << "cut"
                                           << ".+";
    QTest::newRow("the design size") << "1x"
                                     << "^37×23 in 4 frames, .* 74×46 in 4$";
    QTest::newRow("three times the size") << "3x"
                                          << "^111×69 in 4 frames, .* 74×46 in 4$";
    QTest::newRow("a frame short") << "short"
                                   << "^74×46 in 3 frames, .* 74×46 in 4$";
    QTest::newRow("a frame more") << "long"
                                  << "^74×46 in 5 frames, .* 74×46 in 4$";
}

// A sound @2x clip comes back with the frame on screen decoded; any other gives its reason.
void TestDenseClip::standsInOrSaysWhy()
{
    QFETCH(QString, beside);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir at(dir.path());
    const QString path = fixture::writeSolidClip(at, QStringLiteral("c.avi"), Frames, Design);
    const auto design = opened(path);
    QVERIFY(design);
    const QString densePath = at.filePath(QStringLiteral("c@2x.avi"));
    if (beside != QLatin1String("missing")) {
        // "garbage" and "cut" fall through to the matching size and count, so a sound clip is
        // written first and spoiled below.
        const QSize size = beside == QLatin1String("1x")   ? Design
                           : beside == QLatin1String("3x") ? Design * 3
                                                           : Design * 2;
        const int frames = beside == QLatin1String("short")  ? Frames - 1
                           : beside == QLatin1String("long") ? Frames + 1
                                                             : Frames;
        QVERIFY(!fixture::writeSolidClip(at, QStringLiteral("c@2x.avi"), frames, size).isEmpty());
    }
    if (beside == QLatin1String("garbage") || beside == QLatin1String("cut")) {
        QFile f(densePath);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QByteArray whole = f.readAll();
        // Reading left the position at the old end, so the file is emptied and rewound before
        // writing. Leaving this block closes the file, which flushes it before dense::open reads
        // it.
        f.resize(0);
        f.seek(0);
        f.write(beside == QLatin1String("cut") ? whole.left(whole.indexOf("movi")) : QByteArray(4000, 'x'));
    }

    // Counted from 0, so this is the third frame, with colour 3. The three-frame clip still has
    // it, so that row is refused for its count alone.
    const int onScreen = 2;
    const dense::Opened result = dense::open(path.toStdString(), *design, onScreen);
    if (reason.isEmpty()) {
        QVERIFY2(result.clip, qPrintable(result.reason));
        QVERIFY(result.reason.isEmpty());
        QCOMPARE(result.clip->width(), Design.width() * 2);
        QCOMPARE(result.clip->pixels().front(), fixture::frameColour(onScreen + 1) | 0xff000000u);
    } else {
        QVERIFY(!result.clip);
        QVERIFY2(QRegularExpression(reason).match(result.reason).hasMatch(), qPrintable(result.reason));
    }
}

QTEST_MAIN(TestDenseClip)
#include "tst_denseclip.moc"
