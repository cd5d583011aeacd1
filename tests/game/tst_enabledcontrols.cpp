#include "game/EnabledControls.h"

#include <QTest>

#include <vector>

using namespace tulvo;

namespace {

// What the window does to the controls, in order.
struct Op {
    enum Kind { Start, Pause, Continue, Level, End } kind;
    Difficulty level = dlNovice;
    TickOutcome outcome = TickOutcome::Nothing;
};
using Ops = std::vector<Op>;

Op level(Difficulty code)
{
    return {Op::Level, code};
}
Op end(TickOutcome outcome)
{
    return {Op::End, dlNovice, outcome};
}

// "on"/"off" for pause, continue and the weapons, then the level items in order ('+' enabled).
QString describe(bool pause, bool resume, bool weapons, const QString &levels)
{
    const auto onOff = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
    return QStringLiteral("N5 %1, N6 %2, weapons %3, levels %4")
        .arg(onOff(pause), onOff(resume), onOff(weapons), levels);
}

QString describe(const EnabledControls &c)
{
    QString levels;
    for (const DifficultyLevel &l : DifficultyTable)
        levels += c.levelEnabled(l.code) ? u'+' : u'-';
    return describe(c.pauseEnabled(), c.continueEnabled(), c.weaponsEnabled(), levels);
}

} // namespace

Q_DECLARE_METATYPE(Ops)

class TestEnabledControls final : public QObject {
    Q_OBJECT

private slots:
    void situations_data();
    void situations();
};

// The rows are the situations of the enabled-state table. Each history is chosen so that what
// the last step must leave unchanged differs from what it sets elsewhere.
void TestEnabledControls::situations_data()
{
    QTest::addColumn<Ops>("ops");
    QTest::addColumn<bool>("pause");
    QTest::addColumn<bool>("resume");
    QTest::addColumn<bool>("weapons");
    QTest::addColumn<QString>("levels"); // N10, N11, N12

    QTest::newRow("after the window's creation") << Ops{{Op::Start}} << true << false << true << "-++";
    QTest::newRow("after pause") << Ops{{Op::Start}, level(dlBrawler), {Op::Pause}} << false << true << false
                                 << "++-";
    QTest::newRow("after continue") << Ops{{Op::Start}, level(dlAmateur), {Op::Pause}, {Op::Continue}} << true
                                    << false << true << "+-+";
    QTest::newRow("after choosing a level, while paused")
        << Ops{{Op::Start}, {Op::Pause}, level(dlBrawler)} << false << true << false << "++-";
    QTest::newRow("after a win, while paused")
        << Ops{{Op::Start}, {Op::Pause}, level(dlAmateur), end(TickOutcome::Won)} << false << true << false
        << "+-+";
    QTest::newRow("after a loss") << Ops{{Op::Start}, level(dlBrawler), end(TickOutcome::Lost)} << true
                                  << false << true << "++-";
    QTest::newRow("an unknown level changes nothing")
        << Ops{{Op::Start}, level(dlAmateur), level(static_cast<Difficulty>(3))} << true << false << true
        << "+-+";
}

// After each situation the controls are exactly as the table has them: what the game and the
// menu's pause have come to, whatever the road there.
void TestEnabledControls::situations()
{
    QFETCH(Ops, ops);
    QFETCH(bool, pause);
    QFETCH(bool, resume);
    QFETCH(bool, weapons);
    QFETCH(QString, levels);

    Game game;
    bool paused = false;
    for (const Op &op : ops) {
        switch (op.kind) {
        case Op::Start:
            game.StartGame();
            break;
        case Op::Pause:
            paused = true;
            game.PauseGame();
            break;
        case Op::Continue:
            paused = false;
            game.ResumeGame();
            break;
        case Op::Level:
            game.ChooseDifficulty(op.level);
            break;
        case Op::End: {
            // Beaten, or left until the time is up; then the tick that ends it.
            if (op.outcome == TickOutcome::Won)
                while (game.Health() > 0)
                    game.Strike(WeaponTable.front().weapon);
            TickOutcome outcome = TickOutcome::Nothing;
            for (int i = 0; i <= DifficultyTable.front().timeLimit && outcome == TickOutcome::Nothing; ++i)
                outcome = game.Tick().outcome;
            QCOMPARE(int(outcome), int(op.outcome));
            break;
        }
        }
    }
    QCOMPARE(describe(EnabledControls::of(game, paused)), describe(pause, resume, weapons, levels));
}

QTEST_APPLESS_MAIN(TestEnabledControls)
#include "tst_enabledcontrols.moc"
