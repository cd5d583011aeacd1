#include "bench/app/Probe.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include <cstdio>
#include <memory>

// The yardstick: a bare Qt main window with one label, nothing else, measured the same ways as
// the game (see bench_game.cpp). Where the game does something the bare window cannot, the
// baseline does the nearest plain thing:
//   ticks clip   a 70 ms timer rewrites the label (the clips' frame rate)
//   strike       a click on the label rewrites it (the gauge's new value)
//   memory       the window shown and painted (there are no clips)

namespace {

constexpr int tickCount = 20;
constexpr int strikeCount = 200;

// Rewrites the label on every click, as a weapon rewrites the gauge.
class Clicks final : public QObject {
public:
    explicit Clicks(QLabel *label) : m_label(label) { label->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            m_label->setText(QString::number(++count));
        return false;
    }

private:
    QLabel *m_label;
};

} // namespace

int main(int argc, char *argv[])
{
    const std::int64_t entered = probe::nowNs();
    QApplication app(argc, argv);
    const std::int64_t appReady = probe::nowNs();
    const QStringList args = QCoreApplication::arguments();
    const QString mode = args.value(1);

    QMainWindow window;
    auto *label = new QLabel(QStringLiteral("20"), &window);
    window.setCentralWidget(label);
    window.resize(446, 427);
    const std::int64_t built = probe::nowNs();

    // It loads no texts: that stage takes no time.
    probe::FirstPaint firstPaint(label, [] { return true; }, mode == QLatin1String("startup"),
                                 probe::option(args, QStringLiteral("--t0")).toLongLong(),
                                 {entered, appReady, appReady, built});
    std::function<void()> &afterFirstFrame = firstPaint.then;

    QTimer second;
    second.setTimerType(Qt::PreciseTimer);
    second.setInterval(1000);
    probe::TickClock clock(&second);
    QTimer frames;
    frames.setTimerType(Qt::PreciseTimer);
    frames.setInterval(70);
    Clicks clicks(label);
    std::vector<double> latencies;
    std::unique_ptr<probe::PaintWatch> labelWatch;
    QString expected;
    std::int64_t clickedAt = 0;

    if (mode == QLatin1String("memory")) {
        afterFirstFrame = [&] {
            QTimer::singleShot(1000, &app, [] {
                probe::figure("peak_rss_kb", probe::peakRssKb());
                QApplication::exit(0);
            });
        };
    } else if (mode == QLatin1String("ticks")) {
        const QString kind = args.value(2);
        QObject::connect(&second, &QTimer::timeout, label,
                         [&] { label->setText(QString::number(tickCount - int(clock.ticks.size()))); });
        QObject::connect(&frames, &QTimer::timeout, label,
                         [&] { label->setText(label->text() + QLatin1Char('.')); });
        probe::runTicks(clock, tickCount, kind == QLatin1String("box"), QStringLiteral("baseline"));
        // Running from the start, as the game's Timer1 is.
        second.start();
        if (kind == QLatin1String("clip"))
            afterFirstFrame = [&] { frames.start(); };
    } else if (mode == QLatin1String("idle")) {
        probe::runIdle(afterFirstFrame);
    } else if (mode == QLatin1String("strike")) {
        // Made once the first paint has been seen: two watches on one window would hide its
        // repaints from each other.
        afterFirstFrame = [&] {
            labelWatch = std::make_unique<probe::PaintWatch>(
                label, [&] { return label->text() == expected; },
                [&](std::int64_t ns) {
                    latencies.push_back(double(ns - clickedAt) / 1e6);
                    if (int(latencies.size()) == strikeCount) {
                        probe::latencyFigures(latencies);
                        QTimer::singleShot(0, &app, [] { QApplication::exit(0); });
                        return;
                    }
                    QTimer::singleShot(int(latencies.size() % 4) * 15, &app, [&] {
                        expected = QString::number(clicks.count + 1);
                        labelWatch->arm();
                        clickedAt = probe::nowNs();
                        probe::click(label);
                    });
                });
            expected = QString::number(clicks.count + 1);
            labelWatch->arm();
            clickedAt = probe::nowNs();
            probe::click(label);
        };
    } else if (mode != QLatin1String("startup")) {
        std::fprintf(stderr, "usage: bench_baseline startup|memory|ticks plain|clip|box|idle|strike\n");
        return 2;
    }

    window.show();
    return QApplication::exec();
}
