#include "game/Rules.h"
#include "tests/common/ClipFixture.h"
#include "ui/Form1Design.h"
#include "ui/TAnimate.h"
#include "ui/TGauge.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <vector>

// A long random session against the game window, every invariant checked after every event.
//   TULVO_SOAK_EVENTS  events in the session (100000 unless set)
//   TULVO_SOAK_SEED    the seed (taken from the clock unless set; always printed)
// The same seed and count replay the same session.

namespace {

enum class Kind { Strike, Pause, Continue, Level, Tick, Colour, About, Pump };

struct Event {
    Kind kind = Kind::Tick;
    int arg = 0;    // the weapon (1 … 5) or the level (0 … 2)
    int inside = 0; // ticks that arrive while the box or dialog this event opens is open
    QRgb colour = 0;
    bool confirm = false;
};

QString describe(const Event &e)
{
    const QString inside = e.inside ? QStringLiteral(" (%1 ticks while open)").arg(e.inside) : QString();
    switch (e.kind) {
    case Kind::Strike:
        return QStringLiteral("click Button%1").arg(e.arg);
    case Kind::Pause:
        return QStringLiteral("N5 pause");
    case Kind::Continue:
        return QStringLiteral("N6 continue");
    case Kind::Level:
        return QStringLiteral("N1%1 level %1").arg(e.arg);
    case Kind::Tick:
        return QStringLiteral("tick") + inside;
    case Kind::Colour:
        return QStringLiteral("colour dialog, ") +
               (e.confirm ? QStringLiteral("OK with %1").arg(QColor(e.colour).name())
                          : QStringLiteral("cancel")) +
               inside;
    case Kind::About:
        return QStringLiteral("About") + inside;
    case Kind::Pump:
        return QStringLiteral("let the event loop run (clips play, windows paint)");
    }
    return {};
}

// The mix of events shifts every few hundred, so that flurries of strikes (wins), long waits
// (losses) and menu play all come up in one session. Events come one by one from the stream, so a
// shorter count with the same seed gives a prefix of the longer session.
std::vector<Event> generate(std::uint64_t seed, int count)
{
    struct Mix {
        int strike, tick, pause, resume, level, colour, about, pump;
    };
    static constexpr std::array<Mix, 3> mixes{{
        {40, 30, 3, 3, 4, 3, 3, 14}, // fighting
        {1, 70, 3, 8, 4, 1, 1, 8},   // waiting for the countdown
        {15, 22, 14, 14, 15, 5, 5, 10},
    }};
    std::mt19937_64 rng(seed);
    const auto below = [&rng](int n) { return int(rng() % std::uint64_t(n)); };
    std::vector<Event> events;
    events.reserve(std::size_t(count));
    Mix mix = mixes[0];
    int phaseLeft = 0;
    while (int(events.size()) < count) {
        if (phaseLeft-- <= 0) {
            mix = mixes[std::size_t(below(int(mixes.size())))];
            phaseLeft = 20 + below(300);
            // Most phases begin with a fresh countdown: pause, continue and two different levels
            // leave the game running on full health whatever came before.
            if (below(10) < 7) {
                const int level = below(3);
                events.push_back(Event{Kind::Pause});
                events.push_back(Event{Kind::Continue});
                events.push_back(Event{Kind::Level, level});
                events.push_back(Event{Kind::Level, (level + 1 + below(2)) % 3});
                continue;
            }
        }
        // In the order of Kind.
        const int weights[] = {mix.strike, mix.pause,  mix.resume, mix.level,
                               mix.tick,   mix.colour, mix.about,  mix.pump};
        int pick = below(mix.strike + mix.tick + mix.pause + mix.resume + mix.level + mix.colour + mix.about +
                         mix.pump);
        int kind = 0;
        while (pick >= weights[kind])
            pick -= weights[kind++];
        Event e;
        e.kind = Kind(kind);
        switch (e.kind) {
        case Kind::Strike:
            e.arg = 1 + below(int(tulvo::WeaponTable.size()));
            break;
        case Kind::Level:
            e.arg = below(3);
            break;
        case Kind::Tick:
            e.inside = below(4) == 0 ? 1 + below(3) : 0;
            break;
        case Kind::Colour:
            e.confirm = below(2) == 0;
            e.colour = qRgb(below(256), below(256), below(256));
            e.inside = below(3);
            break;
        case Kind::About:
            e.inside = below(3);
            break;
        default:
            break;
        }
        events.push_back(e);
    }
    events.resize(std::size_t(count));
    return events;
}

const QString wonText = QStringLiteral("Вы победили!!!");
const QString lostText = QStringLiteral("Вы проиграли!!!");

// What the window must show, worked out from the game's rules and its enabled-state table alone,
// independently of the code under test.
struct Model {
    int difficulty = 0;
    int timeLeft = 20;
    int state = 0;
    int health = 100;
    QString label = QStringLiteral("20");
    int messages = 0;
    QString lastMessage;
    bool n5 = true;
    bool n6 = false;
    bool weapons = true;
    std::array<bool, 3> levels{false, true, true}; // N10, N11, N12
    int visible = 1;
    QColor remembered = Qt::black;
    QColor background = QColor(128, 0, 0);
    int wins = 0;
    int losses = 0;

    static int limit(int level) { return level == 0 ? 20 : level == 1 ? 15 : 10; }
    // The damage is the game's own: the model checks what the window does with it, not the table.
    static int damage(int weapon) { return tulvo::WeaponTable[std::size_t(weapon - 1)].damage; }

    // A greyed button or item ignores the user.
    void strike(int weapon)
    {
        if (!weapons)
            return;
        visible = weapon;
        health = std::max(0, health - damage(weapon));
    }
    void pause()
    {
        if (!n5)
            return;
        n5 = false;
        n6 = true;
        weapons = false;
        state = 1;
    }
    void resume()
    {
        if (!n6)
            return;
        n5 = true;
        n6 = false;
        weapons = true;
        state = 0;
    }
    void level(int code)
    {
        if (!levels[std::size_t(code)])
            return;
        difficulty = code;
        timeLeft = limit(code);
        health = 100;
        levels = {code != 0, code != 1, code != 2};
    }
    void tick()
    {
        if (state == 0) {
            --timeLeft;
            label = QString::number(timeLeft);
        }
        if (health < 1 && timeLeft > 0) {
            state = 2;
            timeLeft = -1;
            announce(wonText);
            ++wins;
        }
        if (timeLeft == 0) {
            state = 4;
            timeLeft = -2;
            announce(lostText);
            ++losses;
        }
    }
    void announce(const QString &text)
    {
        ++messages;
        lastMessage = text;
    }
};

// One game window with its boxes and dialogs replaced by recorders, driven event by event.
class Session final {
    Q_DISABLE_COPY_MOVE(Session)

public:
    explicit Session(const QStringList &clips)
    {
        m_form = std::make_unique<TForm1>();
        // Ticks come from the session alone.
        m_form->Timer1->stop();
        m_form->setAboutWindow(m_about.get());
        for (int k = 1; k <= int(tulvo::WeaponTable.size()); ++k)
            m_form->clipPlayer(k)->setFileName(clips.at(k - 1));

        TPrompts prompts;
        prompts.ShowMessage = [this](const QString &text) { messageBox(text); };
        prompts.ShowError = [this](const QString &text) { m_errors << text; };
        prompts.ChooseColor = [this](const QColor &preset,
                                     const std::function<void(const QColor &)> &confirmed) {
            if (const std::optional<QColor> answer = colourDialog(preset))
                confirmed(*answer);
        };
        prompts.ShowModal = [this](QDialog *dialog) { modal(dialog); };
        m_form->setPrompts(prompts);
        m_form->show();
        check();
    }

    // Applies one event, checking every invariant after it and after every tick it brings;
    // returns the first broken invariant, empty while all hold.
    QString apply(const Event &e)
    {
        switch (e.kind) {
        case Kind::Strike:
            m_model.strike(e.arg);
            QTest::mouseClick(m_form->weaponButton(e.arg), Qt::LeftButton);
            break;
        case Kind::Pause:
            m_model.pause();
            m_form->N5->trigger();
            break;
        case Kind::Continue:
            m_model.resume();
            m_form->N6->trigger();
            break;
        case Kind::Level:
            m_model.level(e.arg);
            (e.arg == 0 ? m_form->N10 : e.arg == 1 ? m_form->N11 : m_form->N12)->trigger();
            break;
        case Kind::Tick:
            m_boxTicks = e.inside;
            tick();
            break;
        case Kind::Colour:
            m_dialogTicks = e.inside;
            m_answer = e.confirm ? std::optional<QColor>(QColor(e.colour)) : std::nullopt;
            QTest::mouseClick(m_form->Button6, Qt::LeftButton);
            if (e.confirm)
                m_model.remembered = m_model.background = QColor(e.colour);
            break;
        case Kind::About:
            m_dialogTicks = e.inside;
            m_form->N8->trigger();
            if (m_about->isVisible())
                fail(QStringLiteral("the About window is still showing after it was closed"));
            break;
        case Kind::Pump:
            QCoreApplication::processEvents();
            break;
        }
        m_boxTicks = m_dialogTicks = 0;
        check();
        return m_failure;
    }

    const Model &model() const { return m_model; }
    int boxTicks() const { return m_ticksInBoxes; }

private:
    void tick()
    {
        m_model.tick();
        m_form->Timer1Timer(m_form->Timer1);
        check();
    }

    // The box runs its own event loop: ticks keep arriving while it is open.
    void messageBox(const QString &text)
    {
        m_messages << text;
        const tulvo::Game &game = m_form->game();
        const bool written = (text == wonText && game.GameState() == tulvo::gsWon && game.TimeLeft() == -1) ||
                             (text == lostText && game.GameState() == tulvo::gsLost && game.TimeLeft() == -2);
        if (!written)
            fail(QStringLiteral(
                     "the box \"%1\" opened with state %2 and time %3: the end was not written first")
                     .arg(text)
                     .arg(int(game.GameState()))
                     .arg(game.TimeLeft()));
        for (int n = std::exchange(m_boxTicks, 0); n > 0; --n) {
            ++m_ticksInBoxes;
            tick();
        }
    }

    std::optional<QColor> colourDialog(const QColor &preset)
    {
        if (preset != m_model.remembered)
            fail(QStringLiteral("the colour dialog opened on %1, not on the last confirmed %2")
                     .arg(preset.name(), m_model.remembered.name()));
        for (int n = std::exchange(m_dialogTicks, 0); n > 0; --n)
            tick();
        return m_answer;
    }

    void modal(QDialog *dialog)
    {
        if (dialog != m_about.get())
            fail(QStringLiteral("N8 showed a window other than the About window"));
        if (!dialog)
            return;
        dialog->show();
        if (!dialog->isVisible())
            fail(QStringLiteral("the About window did not show"));
        for (int n = std::exchange(m_dialogTicks, 0); n > 0; --n)
            tick();
        dialog->close();
    }

    void fail(const QString &why)
    {
        if (m_failure.isEmpty())
            m_failure = why;
    }

    void expect(bool ok, const QString &what)
    {
        if (!ok)
            fail(what);
    }

    void check()
    {
        if (!m_failure.isEmpty())
            return;
        const tulvo::Game &g = m_form->game();
        const Model &m = m_model;
        const auto pair = [](auto real, auto want) {
            return QStringLiteral("%1, expected %2").arg(real).arg(want);
        };
        expect(g.Health() >= tulvo::minHealth && g.Health() <= tulvo::maxHealth,
               QStringLiteral("Health %1 outside [0, 100]").arg(g.Health()));
        expect(m_form->Gauge1->Progress() == g.Health(),
               QStringLiteral("the gauge shows %1 while Health is %2")
                   .arg(m_form->Gauge1->Progress())
                   .arg(g.Health()));
        const tulvo::GameState state = g.GameState();
        expect(state == tulvo::gsRunning || state == tulvo::gsPaused || state == tulvo::gsWon ||
                   state == tulvo::gsLost,
               QStringLiteral("GameState %1 is no state code").arg(int(state)));
        expect(g.Health() == m.health, QStringLiteral("Health ") + pair(g.Health(), m.health));
        expect(int(state) == m.state, QStringLiteral("GameState ") + pair(int(state), m.state));
        expect(g.TimeLeft() == m.timeLeft, QStringLiteral("TimeLeft ") + pair(g.TimeLeft(), m.timeLeft));
        expect(int(g.Difficulty()) == m.difficulty,
               QStringLiteral("Difficulty ") + pair(int(g.Difficulty()), m.difficulty));
        expect(m_form->Label1->text() == m.label,
               QStringLiteral("the countdown label shows \"%1\", expected \"%2\"")
                   .arg(m_form->Label1->text(), m.label));
        expect(m_messages.size() == m.messages && (m.messages == 0 || m_messages.back() == m.lastMessage),
               QStringLiteral("%1 end messages (last \"%2\"), expected %3 (last \"%4\")")
                   .arg(m_messages.size())
                   .arg(m_messages.isEmpty() ? QString() : m_messages.back())
                   .arg(m.messages)
                   .arg(m.lastMessage));
        expect(m_errors.isEmpty(), QStringLiteral("an error box: ") + m_errors.join(QStringLiteral(" | ")));

        const auto enabled = [](bool real, bool want, const char *name) {
            return real == want ? QString()
                                : QStringLiteral("%1 is %2")
                                      .arg(QLatin1String(name),
                                           real ? QStringLiteral("enabled") : QStringLiteral("greyed"));
        };
        QStringList wrong;
        wrong << enabled(m_form->N5->isEnabled(), m.n5, "N5") << enabled(m_form->N6->isEnabled(), m.n6, "N6")
              << enabled(m_form->N10->isEnabled(), m.levels[0], "N10")
              << enabled(m_form->N11->isEnabled(), m.levels[1], "N11")
              << enabled(m_form->N12->isEnabled(), m.levels[2], "N12")
              << enabled(m_form->Button6->isEnabled(), true, "Button6")
              << enabled(m_form->N3->isEnabled(), true, "N3") << enabled(m_form->N8->isEnabled(), true, "N8");
        for (int k = 1; k <= int(tulvo::WeaponTable.size()); ++k) {
            const QByteArray name(form1::buttonOf(k).name.data(), qsizetype(form1::buttonOf(k).name.size()));
            wrong << enabled(m_form->weaponButton(k)->isEnabled(), m.weapons, name.constData());
            const bool showing = m_form->clipPlayer(k)->isVisible();
            if (showing != (k == m.visible))
                wrong << QStringLiteral("Animate%1 is %2")
                             .arg(k)
                             .arg(showing ? QStringLiteral("showing") : QStringLiteral("hidden"));
        }
        wrong.removeAll(QString());
        expect(wrong.isEmpty(), wrong.join(QStringLiteral("; ")));
        const QColor background = m_form->centralWidget()->palette().color(QPalette::Window);
        expect(
            background == m.background,
            QStringLiteral("the background is %1, expected %2").arg(background.name(), m.background.name()));
    }

    std::unique_ptr<TForm2> m_about = std::make_unique<TForm2>();
    std::unique_ptr<TForm1> m_form;
    Model m_model;
    QStringList m_messages;
    QStringList m_errors;
    std::optional<QColor> m_answer;
    int m_boxTicks = 0;    // for the next end box
    int m_dialogTicks = 0; // for the colour dialog or the About window
    int m_ticksInBoxes = 0;
    QString m_failure;
};

struct Failure {
    int at = -1; // the event after which an invariant broke
    QString why;
};

// Runs the events on a fresh window; the first failure, if any.
std::optional<Failure> replay(const QStringList &clips, const std::vector<Event> &events)
{
    Session session(clips);
    for (std::size_t i = 0; i < events.size(); ++i) {
        const QString why = session.apply(events[i]);
        if (!why.isEmpty())
            return Failure{int(i), why};
    }
    return std::nullopt;
}

// A smaller sequence that still fails: spans of events, then single events, are taken out for as
// long as what is left still fails (simplified delta debugging). At most `budget` trials.
template <typename Fails>
std::vector<Event> shrink(std::vector<Event> events, Fails &&fails, int budget)
{
    std::size_t span = std::max<std::size_t>(1, events.size() / 2);
    while (budget > 0 && !events.empty()) {
        bool removed = false;
        for (std::size_t at = 0; at < events.size() && budget > 0;) {
            std::vector<Event> trial;
            trial.reserve(events.size());
            trial.insert(trial.end(), events.begin(), events.begin() + std::ptrdiff_t(at));
            trial.insert(trial.end(), events.begin() + std::ptrdiff_t(std::min(events.size(), at + span)),
                         events.end());
            --budget;
            if (fails(trial)) {
                events = std::move(trial);
                removed = true;
            } else {
                at += span;
            }
        }
        if (!removed) {
            if (span == 1)
                break;
            span /= 2;
        }
    }
    return events;
}

QString listing(const std::vector<Event> &events)
{
    QStringList lines;
    for (std::size_t i = 0; i < events.size(); ++i)
        lines << QStringLiteral("  %1. %2").arg(i + 1).arg(describe(events[i]));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

class TestSoak final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void soak();
    void shrinkKeepsOnlyWhatFails();

private:
    QTemporaryDir m_dir;
    QStringList m_clips;
};

void TestSoak::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QApplication::setApplicationName(QStringLiteral("tulvobash"));
    // Small clips with a short period: plays end within a few turns of the event loop.
    m_clips = fixture::writePlayerClips(QDir(m_dir.path()), QSize(24, 24), fixture::periodMs(2));
    QVERIFY(!m_clips.isEmpty());
}

// After every event of a long random session the window agrees with the rules: health within
// bounds and on the gauge, a known state, the label changed by decrements only, one box per end,
// the enabled states of the table, one player showing, the confirmed colour.
void TestSoak::soak()
{
    bool seedSet = false;
    const std::uint64_t seed = qEnvironmentVariableIsSet("TULVO_SOAK_SEED")
                                   ? qgetenv("TULVO_SOAK_SEED").toULongLong(&seedSet)
                                   : std::uint64_t(QDateTime::currentMSecsSinceEpoch());
    if (qEnvironmentVariableIsSet("TULVO_SOAK_SEED"))
        QVERIFY2(seedSet, "TULVO_SOAK_SEED is not a number");
    bool countSet = false;
    int count = qEnvironmentVariableIntValue("TULVO_SOAK_EVENTS", &countSet);
    if (!countSet)
        count = 100000;
    QVERIFY2(count > 0, "TULVO_SOAK_EVENTS must be a positive number");
    qInfo("soak: %d events, seed %llu (replay with TULVO_SOAK_SEED=%llu TULVO_SOAK_EVENTS=%d)", count,
          static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed), count);

    const std::vector<Event> events = generate(seed, count);
    std::optional<Failure> failure;
    {
        Session session(m_clips);
        for (std::size_t i = 0; i < events.size() && !failure; ++i) {
            const QString why = session.apply(events[i]);
            if (!why.isEmpty())
                failure = Failure{int(i), why};
        }
        const Model &m = session.model();
        qInfo("soak: %d wins, %d losses, %d ticks inside end boxes", m.wins, m.losses, session.boxTicks());
    }
    if (!failure)
        return;

    // The shortest failing prefix, replayed from a fresh window, then cut down further.
    std::vector<Event> prefix(events.begin(), events.begin() + failure->at + 1);
    QString report = QStringLiteral("seed %1: after event %2 (%3): %4\n")
                         .arg(seed)
                         .arg(failure->at + 1)
                         .arg(describe(events[std::size_t(failure->at)]), failure->why);
    const std::optional<Failure> again = replay(m_clips, prefix);
    if (!again) {
        report +=
            QStringLiteral("the first %1 events do not fail again on a fresh window").arg(prefix.size());
    } else {
        prefix.resize(std::size_t(again->at + 1));
        report +=
            QStringLiteral("shortest failing prefix: %1 events (TULVO_SOAK_SEED=%2 TULVO_SOAK_EVENTS=%1)\n")
                .arg(prefix.size())
                .arg(seed);
        const std::vector<Event> least = shrink(
            prefix, [this](const std::vector<Event> &trial) { return replay(m_clips, trial).has_value(); },
            2000);
        const std::optional<Failure> last = replay(m_clips, least);
        report += QStringLiteral("a smallest sequence that fails (%1 events)%2:\n%3")
                      .arg(least.size())
                      .arg(last ? QStringLiteral(", with \"") + last->why + QStringLiteral("\"") : QString())
                      .arg(listing(least));
    }
    QFAIL(qPrintable(report));
}

// The shrinker leaves exactly the events a failure needs when they are buried in a long run.
void TestSoak::shrinkKeepsOnlyWhatFails()
{
    std::vector<Event> events = generate(7, 600);
    for (Event &e : events)
        if (e.kind == Kind::Strike && e.arg == 4)
            e.arg = 1;
    events.insert(events.begin() + 450, Event{Kind::Strike, 4});
    // Fails when a shocker strike is followed, at any distance, by two ticks.
    const auto fails = [](const std::vector<Event> &trial) {
        int stage = 0;
        for (const Event &e : trial) {
            if (stage == 0 && e.kind == Kind::Strike && e.arg == 4)
                stage = 1;
            else if (stage > 0 && e.kind == Kind::Tick)
                ++stage;
        }
        return stage >= 3;
    };
    QVERIFY(fails(events));
    const std::vector<Event> least = shrink(events, fails, 5000);
    QCOMPARE(int(least.size()), 3);
    QCOMPARE(describe(least[0]), QStringLiteral("click Button4"));
    QVERIFY(least[1].kind == Kind::Tick && least[2].kind == Kind::Tick);
}

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
