/*
 * Checks the game rules without a window, by driving a Game through its public calls. Most cases
 * are data: a script lists operations together with the time, state and health that must hold
 * after each, and scenarios() replays it on a fresh Game and compares after every step. Small
 * builder functions keep the scripts short and can be joined with +. Strike damage has its own
 * table, while start values, ignored input and outcome texts are checked directly. In the scripts
 * a time of -1 goes with a win just announced and -2 with a loss.
 */
#include "game/Rules.h"

#include <QTest>

#include <QList>

#include <vector>

using namespace tulvo;

namespace {

enum class Op { Start, Strike, Tick, Pause, Resume, Choose, Ticks };

// One operation and what the game must hold after it. For a Tick, `shown` is the number the
// countdown must show (or noShow when it must not change) and `outcome` what the tick announces.
// Ticks repeats plain ticks `arg` times with no outcome; only the values after the last are checked.
struct Step {
    Op op;
    // The weapon number for Strike, the difficulty code for Choose and the repeat count for Ticks;
    // the other operations ignore it.
    int arg = 0;
    std::int32_t timeLeft;
    GameState state;
    int health;
    int shown = noShow;
    TickOutcome outcome = TickOutcome::Nothing;

    // Zero and small negative numbers cannot serve as the marker, because the countdown really
    // shows them in some scripts, such as 0 on a loss and -2 after continuing a won game.
    static constexpr int noShow = INT32_MIN;
};

using Script = std::vector<Step>;

Step start(std::int32_t t, GameState s, int h)
{
    return {Op::Start, 0, t, s, h};
}
Step strike(int w, std::int32_t t, GameState s, int h)
{
    return {Op::Strike, w, t, s, h};
}
// The shown number has no default, so each single tick in a script must say whether the countdown
// changes.
Step tick(std::int32_t t, GameState s, int h, int shown, TickOutcome o = TickOutcome::Nothing)
{
    return {Op::Tick, 0, t, s, h, shown, o};
}
Step ticks(int n, std::int32_t t, GameState s, int h)
{
    return {Op::Ticks, n, t, s, h};
}
// Expects gsPaused whatever came before, even a win or a loss.
Step pause(std::int32_t t, int h)
{
    return {Op::Pause, 0, t, gsPaused, h};
}
// Expects gsRunning even when the game had already ended; the scripts that count below zero start
// from this.
Step resume(std::int32_t t, int h)
{
    return {Op::Resume, 0, t, gsRunning, h};
}
// Takes the expected state as a parameter because choosing a level resets time and health but
// keeps the state, be it running, paused, won or lost.
Step choose(Difficulty code, std::int32_t t, GameState s, int h)
{
    return {Op::Choose, int(code), t, s, h};
}

constexpr int none = Step::noShow;
constexpr auto Won = TickOutcome::Won;
constexpr auto Lost = TickOutcome::Lost;

// 15 + 20 + 25 + 30 = 90: four strikes leave 10, any fifth finishes Tulvo.
Script beatTulvo(std::int32_t t, GameState s)
{
    // Time and state stay the same throughout, since a strike changes health only; the win comes
    // with the next tick. The fifth weapon would take 25 from the last 10, so the clamp at 0 is
    // passed through as well.
    return {strike(1, t, s, 85), strike(2, t, s, 65), strike(3, t, s, 40), strike(4, t, s, 10),
            strike(5, t, s, 0)};
}

// The left script is taken by value, so the steps are appended to a copy. As + binds tighter than
// <<, a joined script needs no parentheses in a data row.
Script operator+(Script a, const Script &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// Lets a test data column carry a whole script; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Script)

class TestRules final : public QObject {
    Q_OBJECT

private slots:
    void startValues();
    // Qt Test pairs this with scenarios() by the _data suffix and runs the test once for each row.
    void scenarios_data();
    void scenarios();
    void strikeDamage_data();
    void strikeDamage();
    void outOfRangeInputChangesNothing();
    void outcomeTexts();
};

// Before anything is called the game holds the start values, and StartGame gives 20 seconds.
void TestRules::startValues()
{
    Game game;
    // The time is left out here and compared only after StartGame has set it.
    QCOMPARE(game.Difficulty(), dlNovice);
    QCOMPARE(game.GameState(), gsRunning);
    QCOMPARE(game.Health(), 100);
    game.StartGame();
    QCOMPARE(game.TimeLeft(), 20);
    QCOMPARE(game.GameState(), gsRunning);
    QCOMPARE(game.Health(), 100);
}

void TestRules::scenarios_data()
{
    QTest::addColumn<Script>("script");

    QTest::newRow("first tick shows 19") << Script{start(20, gsRunning, 100), tick(19, gsRunning, 100, 19)};

    // Nineteen ticks take 20 down to 1. The next one shows 0, and the time left then becomes -2,
    // so the number shown and the number held differ.
    QTest::newRow("twentieth tick shows 0 and loses")
        << Script{start(20, gsRunning, 100), ticks(19, 1, gsRunning, 100), tick(-2, gsLost, 100, 0, Lost)};

    // Health 0 alone leaves the game running at 20. The tick first counts down and shows 19, then
    // finds Tulvo beaten and sets -1.
    QTest::newRow("beaten then next tick wins")
        << Script{start(20, gsRunning, 100)} + beatTulvo(20, gsRunning) + Script{tick(-1, gsWon, 0, 19, Won)};

    // The win needs time left after the tick's own decrement.
    QTest::newRow("win with one second left after the decrement")
        << Script{start(20, gsRunning, 100), ticks(18, 2, gsRunning, 100)} + beatTulvo(2, gsRunning) +
               Script{tick(-1, gsWon, 0, 1, Won)};

    // The counterpart of the row before: with 2 left the tick reaches 1 and wins, with 1 left it
    // reaches 0 and the loss takes precedence over health 0.
    QTest::newRow("health reaches 0 in the last second: loss")
        << Script{start(20, gsRunning, 100), ticks(19, 1, gsRunning, 100)} + beatTulvo(1, gsRunning) +
               Script{tick(-2, gsLost, 0, 0, Lost)};

    QTest::newRow("pause freezes the countdown")
        << Script{start(20, gsRunning, 100),     tick(19, gsRunning, 100, 19), pause(19, 100),
                  tick(19, gsPaused, 100, none), ticks(30, 19, gsPaused, 100), resume(19, 100),
                  tick(18, gsRunning, 100, 18)};

    // A paused tick skips the countdown but still looks at health, so the win is announced with no
    // number to show. The second tick must not announce it again.
    QTest::newRow("paused tick can still win")
        << Script{start(20, gsRunning, 100), pause(20, 100)} + beatTulvo(20, gsPaused) +
               Script{tick(-1, gsWon, 0, none, Won), tick(-1, gsWon, 0, none)};

    QTest::newRow("ticks after a win change nothing and announce nothing")
        << Script{start(20, gsRunning, 100)} + beatTulvo(20, gsRunning) +
               Script{tick(-1, gsWon, 0, 19, Won), tick(-1, gsWon, 0, none), ticks(40, -1, gsWon, 0)};

    // The final strike shows that weapons still work on a lost game: 100 - 30 = 70, with time and
    // state untouched.
    QTest::newRow("ticks after a loss change nothing")
        << Script{start(20, gsRunning, 100), ticks(19, 1, gsRunning, 100), tick(-2, gsLost, 100, 0, Lost),
                  tick(-2, gsLost, 100, none), strike(4, -2, gsLost, 70)};

    // Resuming makes the state gsRunning but leaves the time at -1, so ticks go on to -2 and -3,
    // and ten more give -13. Health is still 0, yet no second win may be announced.
    QTest::newRow("pause and continue after a win counts on below zero")
        << Script{start(20, gsRunning, 100)} + beatTulvo(20, gsRunning) +
               Script{tick(-1, gsWon, 0, 19, Won),
                      pause(-1, 0),
                      resume(-1, 0),
                      tick(-2, gsRunning, 0, -2),
                      tick(-3, gsRunning, 0, -3),
                      ticks(10, -13, gsRunning, 0),
                      tick(-14, gsRunning, 0, -14)};

    QTest::newRow("pause and continue after a loss counts on below zero")
        << Script{start(20, gsRunning, 100),
                  ticks(19, 1, gsRunning, 100),
                  tick(-2, gsLost, 100, 0, Lost),
                  pause(-2, 100),
                  resume(-2, 100),
                  tick(-3, gsRunning, 100, -3),
                  tick(-4, gsRunning, 100, -4)};

    // Brawler gives 10 seconds: one tick shows 9, eight more leave 1, and the tenth loses. The
    // earlier strike must leave no trace in health.
    QTest::newRow("level chosen mid-game resets time and health at once")
        << Script{start(20, gsRunning, 100),     tick(19, gsRunning, 100, 19),
                  strike(2, 19, gsRunning, 80),  choose(dlBrawler, 10, gsRunning, 100),
                  tick(9, gsRunning, 100, 9),    ticks(8, 1, gsRunning, 100),
                  tick(-2, gsLost, 100, 0, Lost)};

    QTest::newRow("amateur lasts 15 seconds")
        << Script{start(20, gsRunning, 100), choose(dlAmateur, 15, gsRunning, 100),
                  ticks(14, 1, gsRunning, 100), tick(-2, gsLost, 100, 0, Lost)};

    QTest::newRow("level chosen while paused keeps the pause")
        << Script{start(20, gsRunning, 100), strike(1, 20, gsRunning, 85), pause(20, 85),
                  choose(dlBrawler, 10, gsPaused, 100), tick(10, gsPaused, 100, none)};

    // The state stays gsLost after the level is chosen, so the countdown stands at 20. Health is
    // still checked, and the game goes from lost to won.
    QTest::newRow("level after a loss, then beaten: a second win at a standing countdown")
        << Script{start(20, gsRunning, 100), ticks(19, 1, gsRunning, 100), tick(-2, gsLost, 100, 0, Lost),
                  choose(dlNovice, 20, gsLost, 100), tick(20, gsLost, 100, none)} +
               beatTulvo(20, gsLost) + Script{tick(-1, gsWon, 0, none, Won), tick(-1, gsWon, 0, none)};

    // Thirty ticks leave the new 10 seconds alone because the state is still gsWon. Only pause and
    // resume set it running, after which nine ticks leave 1 and the tenth loses.
    QTest::newRow("level after a win keeps the end state: no loss until continued")
        << Script{start(20, gsRunning, 100)} + beatTulvo(20, gsRunning) +
               Script{tick(-1, gsWon, 0, 19, Won),
                      choose(dlBrawler, 10, gsWon, 100),
                      ticks(30, 10, gsWon, 100),
                      pause(10, 100),
                      resume(10, 100),
                      ticks(9, 1, gsRunning, 100),
                      tick(-2, gsLost, 100, 0, Lost)};

    // A second start keeps the chosen level, giving 15 and not 20, and also ends the pause.
    QTest::newRow("start game again restarts the countdown of the level")
        << Script{start(20, gsRunning, 100), choose(dlAmateur, 15, gsRunning, 100),
                  tick(14, gsRunning, 100, 14), pause(14, 100), start(15, gsRunning, 100)};
}

// Each step's values and each tick's request must match the rules exactly.
void TestRules::scenarios()
{
    QFETCH(Script, script);
    Game game;
    int outcomes = 0;
    for (int i = 0; i < int(script.size()); ++i) {
        const Step &step = script[i];
        // Made anew for each step, so the outcome of an earlier tick is not counted again by a
        // later step.
        TickResult result;
        switch (step.op) {
        case Op::Start:
            game.StartGame();
            break;
        case Op::Strike:
            game.Strike(step.arg);
            break;
        case Op::Tick:
            result = game.Tick();
            break;
        case Op::Pause:
            game.PauseGame();
            break;
        case Op::Resume:
            game.ResumeGame();
            break;
        case Op::Choose:
            game.ChooseDifficulty(Difficulty(step.arg));
            break;
        case Op::Ticks:
            // Each repeated tick is checked for an outcome here, since the comparisons below see
            // only the values after the last one.
            for (int n = 0; n < step.arg; ++n)
                QCOMPARE(game.Tick().outcome, TickOutcome::Nothing);
            break;
        }
        const QByteArray where = "step " + QByteArray::number(i);
        QVERIFY2(game.TimeLeft() == step.timeLeft,
                 where + ": TimeLeft " + QByteArray::number(game.TimeLeft()));
        QVERIFY2(game.GameState() == step.state,
                 where + ": GameState " + QByteArray::number(int(game.GameState())));
        QVERIFY2(game.Health() == step.health, where + ": Health " + QByteArray::number(game.Health()));
        if (step.op == Op::Tick) {
            // Checked in both directions: a tick that should leave the countdown alone must not
            // ask for a change, even to the same number.
            QVERIFY2(result.countdownChanged == (step.shown != Step::noShow), where + ": countdown request");
            if (result.countdownChanged)
                QVERIFY2(result.countdown == step.shown,
                         where + ": shows " + QByteArray::number(result.countdown));
            QVERIFY2(result.outcome == step.outcome, where + ": outcome");
        }
        if (result.outcome != TickOutcome::Nothing)
            ++outcomes;
    }
    // Never two announcements for one end.
    int expectedOutcomes = 0;
    for (const Step &step : script)
        expectedOutcomes += step.outcome != TickOutcome::Nothing;
    QCOMPARE(outcomes, expectedOutcomes);
}

void TestRules::strikeDamage_data()
{
    QTest::addColumn<QList<int>>("before");
    QTest::addColumn<int>("weapon");
    QTest::addColumn<int>("health");

    QTest::newRow("hand") << QList<int>{} << 1 << 85;
    QTest::newRow("hammer") << QList<int>{} << 2 << 80;
    QTest::newRow("press") << QList<int>{} << 3 << 75;
    QTest::newRow("shocker") << QList<int>{} << 4 << 70;
    QTest::newRow("pistol") << QList<int>{} << 5 << 75;
    // 30 + 30 + 20 + 15 = 95 leaves 5, and the hand's 15 would give -10 without the clamp.
    QTest::newRow("hand at 5 clamps to 0, not -10") << QList<int>{4, 4, 2, 1} << 1 << 0;
    // 30 + 20 + 20 = 70 leaves 30, exactly the shocker's damage.
    QTest::newRow("shocker at 30 lands exactly on 0") << QList<int>{4, 2, 2} << 4 << 0;
    // Four shockers add up to 120, so health is already clamped to 0 before the strike under test.
    QTest::newRow("strike at 0 leaves 0") << QList<int>{4, 4, 4, 4} << 3 << 0;
}

// Every strike takes its weapon's damage and never leaves health below 0.
void TestRules::strikeDamage()
{
    QFETCH(QList<int>, before);
    QFETCH(int, weapon);
    QFETCH(int, health);
    Game game;
    game.StartGame();
    for (int w : before)
        game.Strike(w);
    game.Strike(weapon);
    QCOMPARE(game.Health(), health);
}

// Codes outside the tables are ignored and leave every value as it was.
void TestRules::outOfRangeInputChangesNothing()
{
    Game game;
    game.StartGame();
    // Moves time to 19 and health to 80, so that an unwanted reset to 20 and 100 would show in the
    // comparison.
    game.Strike(2);
    game.Tick();
    const auto snapshot = [&] {
        return std::array<int, 4>{int(game.Difficulty()), game.TimeLeft(), int(game.GameState()),
                                  game.Health()};
    };
    const auto before = snapshot();
    // Weapons are numbered from 1 to the table's size, so the first two codes lie just outside
    // either end.
    for (int weapon : {0, int(WeaponTable.size()) + 1, -1, INT32_MIN, INT32_MAX})
        game.Strike(weapon);
    // Only a cast can make such a code now.
    for (std::int32_t code : {3, -1, 100, INT32_MIN, INT32_MAX})
        game.ChooseDifficulty(static_cast<Difficulty>(code));
    QCOMPARE(snapshot(), before);
}

// Each outcome has its one text; Nothing has none.
void TestRules::outcomeTexts()
{
    QCOMPARE(outcomeMessage(TickOutcome::Won), std::string_view("Вы победили!!!"));
    QCOMPARE(outcomeMessage(TickOutcome::Lost), std::string_view("Вы проиграли!!!"));
    QVERIFY(outcomeMessage(TickOutcome::Nothing).empty());
}

// The rules need neither an application object nor an event loop, so the test runs without one.
QTEST_APPLESS_MAIN(TestRules)
#include "tst_rules.moc"
