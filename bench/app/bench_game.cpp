#include "bench/app/Probe.h"

#include "app/Application.h"
#include "platform/Fonts.h"
#include "platform/Startup.h"
#include "ui/TAnimate.h"
#include "ui/TGauge.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include <array>
#include <cstdio>
#include <memory>

// The game built as its main() builds it, measured in one way per run:
//   bench_game startup --t0 NS   start-up to Animate1's first frame on screen (NS: the
//                                launcher's CLOCK_MONOTONIC reading just before it started us)
//   bench_game memory            peak resident memory of a session that plays every clip
//   bench_game ticks MODE        lateness of 20 ticks of Timer1; MODE plain, clip (clips play
//                                throughout) or box (a message box is open from the second on)
//   bench_game endbox            ticks of Timer1 delivered while the game's own end box is open
//   bench_game idle              CPU time over 10 s with the window open and nothing played
//   bench_game strike            latency from a weapon's click to the gauge painted anew

namespace {

constexpr int tickCount = 20;
constexpr int strikeCount = 200;

struct Game {
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TForm2> about;
};

Game buildGame()
{
    Game g;
    g.form = std::make_unique<TForm1>();
    Form1 = g.form.get();
    g.about = std::make_unique<TForm2>();
    Form2 = g.about.get();
    return g;
}

QMessageBox *openBox()
{
    return qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
}

void closeBoxes()
{
    while (QMessageBox *box = openBox())
        box->done(0);
}

} // namespace

int main(int argc, char *argv[])
{
    const std::int64_t entered = probe::nowNs();
    // As main() starts: the process settled first, Qt given the program's name alone.
    QtStartup startup(argc > 0 ? argv[0] : nullptr);
    tulvo::platform::readFontConfigurationAhead();
    QApplication app(startup.argc(), startup.argv());
    startup.finish();
    const std::int64_t appReady = probe::nowNs();
    const std::unique_ptr<QTranslator> qtTexts = setUpApplication();

    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const QString mode = args.value(1);
    const std::int64_t textsReady = probe::nowNs();
    Game g = buildGame();
    TForm1 *form = g.form.get();
    std::int64_t built = probe::nowNs();

    // Whatever the mode, nothing starts before the window shows Animate1's first frame.
    probe::FirstPaint firstFrame(form->Animate1, [form] { return form->Animate1->CurrentFrame() == 1; },
                                 mode == QLatin1String("startup"),
                                 probe::option(args, QStringLiteral("--t0")).toLongLong(),
                                 {entered, appReady, textsReady, built});
    std::function<void()> &afterFirstFrame = firstFrame.then;

    probe::TickClock clock(form->Timer1);
    std::vector<double> latencies;
    std::unique_ptr<probe::PaintWatch> gaugeWatch;
    int expectedHealth = -1;
    std::int64_t clickedAt = 0;
    constexpr int weapons = int(tulvo::WeaponTable.size());

    if (mode == QLatin1String("memory")) {
        // Each weapon in turn, the next once the clip before has played out; then the win.
        afterFirstFrame = [&] {
            for (int k = 1; k <= weapons; ++k)
                QObject::connect(form->clipPlayer(k), &TAnimate::OnStop, &app, [form, k] {
                    if (k < int(tulvo::WeaponTable.size()))
                        form->weaponButton(k + 1)->click();
                });
            form->weaponButton(1)->click();
            probe::every(&app, 20, [&] {
                if (!openBox() || form->clipPlayer(weapons)->Active())
                    return true;
                probe::figure("peak_rss_kb", probe::peakRssKb());
                closeBoxes();
                QApplication::exit(0);
                return false;
            });
        };
    } else if (mode == QLatin1String("ticks")) {
        const QString kind = args.value(2);
        probe::runTicks(clock, tickCount, kind == QLatin1String("box"), QStringLiteral("tulvobash"));
        if (kind == QLatin1String("clip")) {
            // A strike every 450 ms: the clips play back to back; a level refills the gauge before
            // a win could end the countdown.
            afterFirstFrame = [&] {
                auto strikes = std::make_shared<int>(0);
                probe::every(&app, 450, [&, strikes] {
                    if (form->game().Health() <= 30)
                        (form->N10->isEnabled() ? form->N10 : form->N11)->trigger();
                    form->weaponButton(*strikes % weapons + 1)->click();
                    ++*strikes;
                    return true;
                });
            };
        }
    } else if (mode == QLatin1String("endbox")) {
        // Health to 0 at once: the next tick wins and opens the box from Timer1's own handler.
        afterFirstFrame = [&] {
            for (int k = 1; k <= 5; ++k)
                form->weaponButton(k)->click();
            auto opened = std::make_shared<std::int64_t>(0);
            auto ticksAtOpen = std::make_shared<std::size_t>(0);
            probe::every(&app, 10, [&, opened, ticksAtOpen] {
                if (!openBox())
                    return true;
                if (*opened == 0) {
                    *opened = probe::nowNs();
                    *ticksAtOpen = clock.ticks.size();
                }
                if (probe::msSince(*opened) < 5000)
                    return true;
                probe::figure("box_open_s", probe::msSince(*opened) / 1000);
                probe::figure("ticks_while_open", double(clock.ticks.size() - *ticksAtOpen));
                closeBoxes();
                QApplication::exit(0);
                return false;
            });
        };
    } else if (mode == QLatin1String("idle")) {
        probe::runIdle(afterFirstFrame);
    } else if (mode == QLatin1String("strike")) {
        // The countdown would end the game within 20 s: strikes are measured on their own.
        form->Timer1->stop();
        // Made once the first frame has been seen: two watches on one window would hide its
        // repaints from each other.
        afterFirstFrame = [&] {
            gaugeWatch = std::make_unique<probe::PaintWatch>(
                form->Gauge1, [&] { return form->Gauge1->Progress() == expectedHealth; },
                [&](std::int64_t ns) {
                    if (clickedAt)
                        latencies.push_back(double(ns - clickedAt) / 1e6);
                    clickedAt = 0;
                    if (int(latencies.size()) == strikeCount) {
                        probe::latencyFigures(latencies);
                        QTimer::singleShot(0, &app, [] { QApplication::exit(0); });
                        return;
                    }
                    // A little room between strikes: some land while a clip plays, some after.
                    QTimer::singleShot(int(latencies.size() % 4) * 15, &app, [&] {
                        const std::size_t k = latencies.size() % tulvo::WeaponTable.size();
                        const int damage = tulvo::WeaponTable[k].damage;
                        if (form->game().Health() - damage < 1) {
                            // A level refills the gauge (not timed); the strike follows its repaint.
                            expectedHealth = 100;
                            gaugeWatch->arm();
                            (form->N10->isEnabled() ? form->N10 : form->N11)->trigger();
                            return;
                        }
                        expectedHealth = form->game().Health() - damage;
                        gaugeWatch->arm();
                        clickedAt = probe::nowNs();
                        probe::click(form->weaponButton(int(k) + 1));
                    });
                });
            // The first strike starts the chain; the watch's reports keep it going.
            expectedHealth = form->game().Health() - tulvo::WeaponTable[0].damage;
            gaugeWatch->arm();
            clickedAt = probe::nowNs();
            probe::click(form->weaponButton(1));
        };
    } else if (mode != QLatin1String("startup")) {
        std::fprintf(stderr, "usage: bench_game startup|memory|ticks plain|clip|box|endbox|idle|strike\n");
        return 2;
    }

    // A run that never finishes is reported by the launcher, which gives up on it.
    form->show();
    const int status = QApplication::exec();
    Form2 = nullptr;
    Form1 = nullptr;
    return status;
}
