/*
 * Runs the command-line tool as a separate process and checks its output, its exit codes and the
 * PNG files it writes. Qt Test calls initTestCase() before the other slots, so the three clips it
 * saves in the temporary directory are there for the later tests. They reach the tool through
 * run(), which hands back standard output and the exit code.
 */
#include "media/ClipWriter.h"
#include "tests/common/Fixtures.h"
#include "tests/media/Variants.h"

#include <QTest>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <fstream>

using namespace tulvo::media;

// The checking tool, run as a person runs it.
class TestAviInfo final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void reportsEachClip();
    void writesEveryFrame();
    void usage();

private:
    QString run(const QStringList &args, int *exitCode);
    QTemporaryDir m_dir;
    QString m_rle;
    QString m_rgb24;
    QString m_bad;
};

void TestAviInfo::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The stream closes when the lambda returns, so the file is complete before the tool opens it.
    auto save = [&](const QString &name, const std::vector<std::uint8_t> &bytes) {
        const QString path = m_dir.filePath(name);
        std::ofstream out(path.toStdString(), std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    };
    m_rle = save("tulvo.avi", variants::base());
    m_rgb24 = save("deep.avi", riff::truecolour(variants::base(WriteCompression::Uncompressed8), 24, false));
    // A whole RIFF file with the wrong form type: the size 4 covers just the code WAVE.
    m_bad = save("bad.avi", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
}

// A crash comes back as exit code -1, which no test here expects.
QString TestAviInfo::run(const QStringList &args, int *exitCode)
{
    QProcess p;
    p.start(QStringLiteral(AVIINFO), args, QIODevice::ReadOnly | QIODevice::Text); // CRLF on Windows
    if (!p.waitForFinished(60000))
        return QStringLiteral("(did not finish)");
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// One line per clip with its figures or its reason; one failure makes the exit code 1.
void TestAviInfo::reportsEachClip()
{
    int code = -1;
    QString out = run({m_rle, m_rgb24}, &code);
    QCOMPARE(code, 0);
    const QStringList lines = out.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], m_rle + ": 13 x 7, 4 frames (1 key), 100000 us per frame (10 fps), RLE8 8-bit");
    QCOMPARE(lines[1],
             m_rgb24 + ": 13 x 7, 4 frames (4 key), 100000 us per frame (10 fps), uncompressed 24-bit");

    // The bad clip stands in the middle: the missing file after it must still be reported, so one
    // failure may not end the run.
    out = run({m_rle, m_bad, m_dir.filePath("missing.avi")}, &code);
    QCOMPARE(code, 1);
    QVERIFY2(out.contains(m_bad + ": cannot open: not an AVI file"), qPrintable(out));
    QVERIFY2(out.contains(m_dir.filePath("missing.avi") + ": cannot open"), qPrintable(out));
    QVERIFY(out.startsWith(m_rle + ": 13 x 7"));
}

// --frames writes <clip>-<n>.png from 1, each the decoded frame.
void TestAviInfo::writesEveryFrame()
{
    const QString dir = m_dir.filePath("frames/nested");
    int code = -1;
    run({"--frames", dir, m_rle}, &code);
    QCOMPARE(code, 0);
    // Sorting by name matches frame order while the numbers have one digit; tulvo-10 would come
    // before tulvo-2.
    QCOMPARE(QDir(dir).entryList({"*.png"}, QDir::Files, QDir::Name),
             QStringList({"tulvo-1.png", "tulvo-2.png", "tulvo-3.png", "tulvo-4.png"}));
    const ClipSpec spec = variants::spec(WriteCompression::Rle8);
    for (int n = 1; n <= variants::frameCount; ++n) {
        const QImage image(dir + QString("/tulvo-%1.png").arg(n));
        QCOMPARE(image.size(), QSize(variants::width, variants::height));
        // File n holds frame n - 1, and the expected pixels run row by row from the top without
        // padding.
        const auto want = fixtures::expected(spec, variants::frames()[std::size_t(n - 1)]);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(image.pixel(x, y), want[std::size_t(y * variants::width + x)]);
    }
}

// Exit code 2 marks a wrong call, here no clips or --frames with nothing after it, as distinct
// from 1 for a clip that fails.
void TestAviInfo::usage()
{
    int code = -1;
    run({}, &code);
    QCOMPARE(code, 2);
    run({"--frames"}, &code);
    QCOMPARE(code, 2);
}

QTEST_GUILESS_MAIN(TestAviInfo)
#include "tst_aviinfo.moc"
