#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

// What the game's benchmark and the baseline's share: the clock, the figures they print, and
// the moment a widget's new picture has reached the window system. Each program prints lines
// "figure NAME VALUE" on stdout for bench_app to collect.
namespace probe {

// CLOCK_MONOTONIC is one clock for every process, so a launcher's reading before it starts a
// program and the program's own readings can be subtracted.
inline std::int64_t nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

inline double msSince(std::int64_t startNs)
{
    return double(nowNs() - startNs) / 1e6;
}

inline void figure(const char *name, double value)
{
    std::printf("figure %s %.4f\n", name, value);
    std::fflush(stdout);
}

// Peak resident memory so far, in kB (the kernel's high-water mark).
inline double peakRssKb()
{
    std::FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    double kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %lf kB", &kb) == 1)
            break;
    std::fclose(f);
    return kb;
}

// CPU time of the whole process (every thread, user and system), in ms.
inline double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3) +
           (double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3);
}

// The argument after `name` ("--t0 123"), or empty.
inline QString option(const QStringList &args, const QString &name)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
}

// Watches for the top-level window to finish a repaint in which `target` painted while
// `accept()` held; then calls `shown(ns)` once with the time the repaint (and its flush to the
// window system) was done. arm() watches for the next such repaint.
//
// Widgets repaint from the top-level widget's UpdateRequest, and on first showing from the
// window's Expose: both are wrapped here, so the time taken is after the paint and the flush.
class PaintWatch final : public QObject {
public:
    PaintWatch(QWidget *target, std::function<bool()> accept, std::function<void(std::int64_t)> shown)
        : m_target(target), m_top(target->window()), m_accept(std::move(accept)), m_shown(std::move(shown))
    {
        m_target->installEventFilter(this);
        m_top->installEventFilter(this);
        // The window must exist before its first Expose can be watched.
        m_top->winId();
        m_top->windowHandle()->installEventFilter(this);
    }

    // Stops watching: the window's repaints go their normal way again.
    void detach()
    {
        m_armed = false;
        if (m_target)
            m_target->removeEventFilter(this);
        if (m_top) {
            m_top->removeEventFilter(this);
            if (m_top->windowHandle())
                m_top->windowHandle()->removeEventFilter(this);
        }
    }

    void arm()
    {
        m_painted = false;
        m_armed = true;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_target && event->type() == QEvent::Paint) {
            if (m_armed && m_accept())
                m_painted = true;
            return false;
        }
        const bool repaint = event->type() == QEvent::UpdateRequest || event->type() == QEvent::Expose;
        if (!repaint || m_inside || (watched != m_top && watched != m_top->windowHandle()))
            return false;
        m_inside = true;
        watched->event(event);
        m_inside = false;
        if (m_armed && m_painted) {
            m_armed = false;
            m_shown(nowNs());
        }
        return true;
    }

private:
    QPointer<QWidget> m_target;
    QPointer<QWidget> m_top;
    std::function<bool()> m_accept;
    std::function<void(std::int64_t)> m_shown;
    bool m_armed = true;
    bool m_painted = false;
    bool m_inside = false;
};

// Where start-up time went, each moment as milliseconds since `t0` (the launcher's clock at
// fork): to main(), the application object, Qt's texts, the windows built, the first paint.
struct StartupMoments {
    std::int64_t entered = 0;
    std::int64_t appReady = 0;
    std::int64_t textsReady = 0;
    std::int64_t built = 0;
};

inline void startupFigures(std::int64_t t0, std::int64_t painted, const StartupMoments &m)
{
    figure("startup_ms", double(painted - t0) / 1e6);
    figure("main_entered_ms", double(m.entered - t0) / 1e6);
    figure("app_ready_ms", double(m.appReady - t0) / 1e6);
    figure("texts_ready_ms", double(m.textsReady - t0) / 1e6);
    figure("built_ms", double(m.built - t0) / 1e6);
}

// The first repaint in which `target` painted while `accept()` held, seen once. With `startup`
// set it prints the start-up figures from the launcher's `t0` and ends the program; otherwise it
// runs `then`, whatever that is by the time the picture is out. Nothing starts before it: each
// mode sets `then` to what it measures.
class FirstPaint final {
    Q_DISABLE_COPY_MOVE(FirstPaint)

public:
    FirstPaint(QWidget *target, std::function<bool()> accept, bool startup, std::int64_t t0,
               const StartupMoments &moments)
        : m_watch(target, std::move(accept), [this, startup, t0, moments](std::int64_t ns) {
              if (m_seen)
                  return;
              m_seen = true;
              QCoreApplication *app = QCoreApplication::instance();
              QTimer::singleShot(0, app, [this] { m_watch.detach(); });
              if (startup) {
                  startupFigures(t0, ns, moments);
                  QTimer::singleShot(0, app, [] { QCoreApplication::exit(0); });
              } else if (then) {
                  QTimer::singleShot(0, app, then);
              }
          })
    {
    }

    std::function<void()> then;

private:
    bool m_seen = false;
    PaintWatch m_watch;
};

// The time of each firing of a timer, taken as its event is delivered, before its handler runs.
// `onTick` (when set) is called then too.
class TickClock final : public QObject {
public:
    explicit TickClock(QTimer *timer) { timer->installEventFilter(this); }

    std::vector<std::int64_t> ticks;
    std::function<void()> onTick;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Timer) {
            ticks.push_back(nowNs());
            if (onTick)
                onTick();
        }
        return false;
    }
};

// Lateness of each tick against the one-second grid that starts at the first: the worst, and
// the last one's (its drift). In ms.
inline void tickFigures(const std::vector<std::int64_t> &ticks, int count)
{
    double worst = 0;
    double last = 0;
    for (int i = 0; i < count && i < int(ticks.size()); ++i) {
        const double late = double(ticks[std::size_t(i)] - ticks[0] - std::int64_t(i) * 1000000000) / 1e6;
        worst = i == 0 ? late : std::max(worst, late);
        last = late;
    }
    figure("ticks", double(ticks.size()));
    figure("worst_late_ms", worst);
    figure("drift_ms", last);
}

// The ticks run, as both programs make it: with `box`, a message box titled `title` opened at
// the second tick, parentless and application-modal as the game's own boxes are; after the
// `count`-th tick the figures, every box closed, and the end.
inline void runTicks(TickClock &clock, int count, bool box, const QString &title)
{
    clock.onTick = [&clock, count, box, title] {
        if (int(clock.ticks.size()) == 2 && box)
            QTimer::singleShot(0, qApp, [title] {
                QMessageBox open(QMessageBox::NoIcon, title, QStringLiteral("…"));
                open.exec();
            });
        if (int(clock.ticks.size()) == count)
            QTimer::singleShot(0, qApp, [&clock, count] {
                tickFigures(clock.ticks, count);
                while (auto *open = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                    open->done(0);
                QApplication::exit(0);
            });
    };
}

// The idle run, as both programs make it: a second after `then` is called, ten seconds of the
// process's CPU time against the wall clock's, then the end.
inline void runIdle(std::function<void()> &then)
{
    then = [] {
        QTimer::singleShot(1000, qApp, [] {
            const double cpu0 = cpuMs();
            const std::int64_t t0 = nowNs();
            QTimer::singleShot(10000, qApp, [cpu0, t0] {
                const double cpu = cpuMs() - cpu0;
                figure("idle_cpu_ms", cpu);
                figure("idle_core_pct", 100 * cpu / msSince(t0));
                QApplication::exit(0);
            });
        });
    };
}

// Median, 90th percentile and worst of a set of latencies, in ms.
inline void latencyFigures(std::vector<double> ms)
{
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    const auto at = [&ms](double q) {
        return ms[std::min(ms.size() - 1, std::size_t(q * double(ms.size())))];
    };
    figure("samples", double(ms.size()));
    figure("median_ms", ms.size() % 2 ? ms[ms.size() / 2] : (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2);
    figure("p90_ms", at(0.9));
    figure("max_ms", ms.back());
}

// Calls `step` every `ms` through a fresh single-shot timer each time, so it keeps coming inside
// modal loops, until it returns false.
inline void every(QObject *context, int ms, std::function<bool()> step)
{
    QTimer::singleShot(ms, context, [context, ms, step] {
        if (step())
            every(context, ms, step);
    });
}

// A click as Qt hands a real one to the widget: press and release at its centre, sent through
// the application (event filters and all). The window system's own input path is not in it.
inline void click(QWidget *widget)
{
    const QPointF local = QPointF(widget->rect().center());
    const QPointF global = QPointF(widget->mapToGlobal(widget->rect().center()));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

} // namespace probe
