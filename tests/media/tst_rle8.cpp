#include "media/Rle8.h"

#include <QTest>

#include <algorithm>
#include <array>
#include <vector>

using namespace tulvo::media::detail;

namespace {

constexpr int W = 4;
constexpr int H = 3;
constexpr std::uint32_t guard = 0xDEADBEEF;
constexpr std::uint32_t old = 0xFF0000EE; // what the frame held before: a delta keeps it

std::array<std::uint32_t, 256> palette()
{
    std::array<std::uint32_t, 256> p{};
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = 0xFF000000u | std::uint32_t(i);
    return p;
}

} // namespace

// The decoder alone, over a frame fenced by guard words: damaged codes must stop with a reason
// and never write a word outside the W x H frame.
class TestRle8 final : public QObject {
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void wholeFramesDecodeAlike_data();
    void wholeFramesDecodeAlike();
    void encodedFramesDecode();
};

void TestRle8::decode_data()
{
    QTest::addColumn<QByteArray>("codes");
    QTest::addColumn<QString>("error"); // a part of the reason; empty when sound
    // The frame afterwards, rows top-down: a digit d is palette entry d, '.' the old pixel.
    QTest::addColumn<QString>("frame");
    QTest::addColumn<int>("written");

    auto b = [](std::initializer_list<int> v) {
        QByteArray a;
        for (const int x : v)
            a.append(char(x));
        return a;
    };
    // RLE rows go bottom-up: the first row coded is the last row shown.
    QTest::newRow("runs fill every row") << b({4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 0, 1}) << ""
                                         << "3333 2222 1111" << 12;
    QTest::newRow("literal block, odd, with pad") << b({0, 3, 1, 2, 3, 0, 1, 4, 0, 1}) << ""
                                                  << ".... .... 1234" << 4;
    QTest::newRow("literal block missing pad at the end") << b({0, 3, 1, 2, 3}) << ""
                                                          << ".... .... 123." << 3;
    QTest::newRow("skip keeps old pixels") << b({0, 2, 1, 1, 2, 5, 0, 1}) << ""
                                           << ".... .55. ...." << 2;
    QTest::newRow("skip to the row's end, then end of line") << b({0, 2, 4, 0, 0, 0, 1, 7, 0, 1}) << ""
                                                             << ".... 7... ...." << 1;
    QTest::newRow("end of line on the last row, then end") << b({0, 0, 0, 0, 4, 9, 0, 0, 0, 1}) << ""
                                                           << "9999 .... ...." << 4;
    QTest::newRow("data ends without end-of-bitmap") << b({2, 6}) << ""
                                                     << ".... .... 66.." << 2;
    QTest::newRow("nothing at all") << QByteArray() << ""
                                    << ".... .... ...." << 0;

    QTest::newRow("run past the row's end") << b({5, 1, 0, 1}) << "run leaves the frame"
                                            << ".... .... ...." << 0;
    QTest::newRow("run after a full row") << b({4, 1, 1, 2}) << "run leaves the frame"
                                          << ".... .... 1111" << 4;
    QTest::newRow("run above the last row") << b({0, 0, 0, 0, 0, 0, 1, 1}) << "run leaves the frame"
                                            << ".... .... ...." << 0;
    QTest::newRow("literal block past the row's end") << b({2, 1, 0, 3, 1, 2, 3, 0}) << "literal block leaves"
                                                      << ".... .... 11.." << 2;
    QTest::newRow("literal block past the data") << b({0, 200, 1, 2, 3}) << "runs past the data"
                                                 << ".... .... ...." << 0;
    QTest::newRow("skip past the last row") << b({0, 2, 0, 3}) << "skip leaves the frame"
                                            << ".... .... ...." << 0;
    QTest::newRow("skip past the row's end") << b({0, 2, 5, 0}) << "skip leaves the frame"
                                             << ".... .... ...." << 0;
    QTest::newRow("skip of 255 rows") << b({0, 2, 255, 255, 1, 1}) << "skip leaves the frame"
                                      << ".... .... ...." << 0;
    QTest::newRow("skip cut short") << b({0, 2, 1}) << "skip cut short"
                                    << ".... .... ...." << 0;
    QTest::newRow("escape cut short") << b({1, 1, 0}) << "cut short"
                                      << ".... .... 1..." << 1;
    QTest::newRow("end of line past the last row") << b({0, 0, 0, 0, 0, 0, 0, 0}) << "past the last row"
                                                   << ".... .... ...." << 0;
}

void TestRle8::decode()
{
    QFETCH(QByteArray, codes);
    QFETCH(QString, error);
    QFETCH(QString, frame);
    QFETCH(int, written);

    const auto pal = palette();
    constexpr int fence = 16;
    std::vector<std::uint32_t> buf(fence + W * H + fence, guard);
    std::fill_n(buf.begin() + fence, W * H, old);
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t *>(codes.constData()),
                                             std::size_t(codes.size()));
    const RleOutcome r = decodeRle8(data, W, H, pal.data(), buf.data() + fence);

    QVERIFY2((r.error != nullptr) == !error.isEmpty(), r.error ? r.error : "no error");
    if (!error.isEmpty())
        QVERIFY2(QString(r.error).contains(error), r.error);
    QCOMPARE(int(r.written), written);
    for (int i = 0; i < fence; ++i) {
        QCOMPARE(buf[std::size_t(i)], guard);
        QCOMPARE(buf[std::size_t(fence + W * H + i)], guard);
    }
    QString got;
    for (int y = 0; y < H; ++y) {
        if (y)
            got += ' ';
        for (int x = 0; x < W; ++x) {
            const std::uint32_t px = buf[std::size_t(fence + y * W + x)];
            got += px == old ? QChar('.') : QChar('0' + int(px & 0xFF));
        }
    }
    QCOMPARE(got, frame);

    // Checking walks the codes the same way, writing nothing.
    const RleOutcome c = checkRle8(data, W, H);
    QCOMPARE(c.error == nullptr, r.error == nullptr);
    QCOMPARE(c.written, r.written);
}

void TestRle8::wholeFramesDecodeAlike_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("narrower than a group") << 3;
    QTest::newRow("a group and a bit") << 19;
    QTest::newRow("many groups") << 67;
}

// A frame that paints every pixel may be decoded in whole groups; the result must be the same
// as pixel by pixel, and the groups must stay inside the frame.
void TestRle8::wholeFramesDecodeAlike()
{
    QFETCH(int, width);
    constexpr int height = 5;
    std::vector<std::uint8_t> frame(std::size_t(width * height));
    for (std::size_t i = 0; i < frame.size(); ++i) // runs of every length from 1, and literals
        frame[i] = std::uint8_t((i / (1 + i % 13)) % 7);
    std::vector<std::uint8_t> codes;
    encodeRle8Key(codes, frame.data(), width, height);
    QCOMPARE(checkRle8(codes, width, height).written, std::uint64_t(width * height));

    const auto pal = palette();
    constexpr int fence = 32;
    std::vector<std::uint32_t> exact(fence + frame.size() + fence, guard);
    std::vector<std::uint32_t> grouped = exact;
    QVERIFY(!decodeRle8(codes, width, height, pal.data(), exact.data() + fence, false).error);
    QVERIFY(!decodeRle8(codes, width, height, pal.data(), grouped.data() + fence, true).error);
    QVERIFY(exact == grouped);
    for (std::size_t i = 0; i < frame.size(); ++i)
        QCOMPARE(exact[fence + i], pal[frame[i]]);
    QCOMPARE(exact.front(), guard);
    QCOMPARE(exact.back(), guard);
}

// The encoder's key and delta frames decode to the frames it was given, for rows of patterns
// that need runs, long and short literal blocks, skips and ends of line.
void TestRle8::encodedFramesDecode()
{
    constexpr int width = 300; // more than one run or skip can span
    constexpr int height = 4;
    std::vector<std::uint8_t> first(std::size_t(width * height), 1);
    for (int x = 0; x < width; ++x)
        first[std::size_t(width + x)] = std::uint8_t(x % 251); // one long literal stretch
    std::vector<std::uint8_t> second = first;
    second[5] = 9;                                        // one pixel changed at a row's start
    second[std::size_t(2 * width + width - 1)] = 9;       // and one at another row's end
    std::fill_n(second.begin() + 3 * width + 10, 280, 7); // a long run
    const auto pal = palette();
    std::vector<std::uint32_t> px(first.size(), old);
    std::vector<std::uint8_t> codes;
    encodeRle8Key(codes, first.data(), width, height);
    QVERIFY(!decodeRle8(codes, width, height, pal.data(), px.data(), true).error);
    codes.clear();
    encodeRle8Delta(codes, second.data(), first.data(), width, height);
    const RleOutcome r = decodeRle8(codes, width, height, pal.data(), px.data());
    QVERIFY(!r.error);
    QVERIFY(r.written < std::uint64_t(width)); // a delta: only what changed, give or take a gap
    for (std::size_t i = 0; i < second.size(); ++i)
        QCOMPARE(px[i], pal[second[i]]);
}

QTEST_GUILESS_MAIN(TestRle8)
#include "tst_rle8.moc"
