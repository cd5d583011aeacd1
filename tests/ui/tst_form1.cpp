#include "BoxProbe.h"
#include "tests/common/ClipFixture.h"
#include "ui/Form1Design.h"
#include "ui/TAnimate.h"
#include "ui/TGauge.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include "tulvo/IconSizes.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr int Weapons = int(tulvo::WeaponTable.size());

// Records every box instead of showing it.
struct Recorded {
    QStringList messages;
    QStringList errors;
    QList<QColor> presets;
    QList<QDialog *> modals;
    std::optional<QColor> answer;
    std::function<void()> duringMessage;
};

QString stateName(tulvo::GameState state)
{
    switch (state) {
    case tulvo::gsRunning:
        return QStringLiteral("running");
    case tulvo::gsPaused:
        return QStringLiteral("paused");
    case tulvo::gsWon:
        return QStringLiteral("won");
    case tulvo::gsLost:
        return QStringLiteral("lost");
    }
    return QString::number(int(state));
}

// Writes down every change of a control's enabled state as it happens, with the game's state
// and the gauge at that moment: "N5 off (running, 100)".
class EnabledLog final : public QObject {
public:
    explicit EnabledLog(TForm1 &form) : m_form(form)
    {
        for (QAction *item : {form.N5, form.N6, form.N10, form.N11, form.N12})
            connect(item, &QAction::enabledChanged, this,
                    [this, item](bool on) { note(item->objectName(), on); });
        for (int k = 1; k <= Weapons; ++k)
            form.weaponButton(k)->installEventFilter(this);
    }
    QStringList entries;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange)
            note(watched->objectName(), static_cast<QWidget *>(watched)->isEnabled());
        return false;
    }

private:
    void note(const QString &name, bool on)
    {
        entries << QStringLiteral("%1 %2 (%3, %4)")
                       .arg(name, on ? QStringLiteral("on") : QStringLiteral("off"),
                            stateName(m_form.game().GameState()))
                       .arg(m_form.Gauge1->Progress());
    }
    TForm1 &m_form;
};

} // namespace

class TestForm1 final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstStart();
    void layoutAsDesigned();
    void fontsAsDesigned_data();
    void fontsAsDesigned();
    void clientHoldsEveryControlExactly();
    void weaponsAsTheirRows();
    void strikesTakeDamage_data();
    void strikesTakeDamage();
    void rapidClicksPlayOnceAndDamageEachTime();
    void strikeWithMissingClip();
    void colourConfirmedAndCancelled();
    void realColourDialog();
    void pauseContinueAndLevels();
    void brawlerWhilePaused();
    void handlerStepsInOrder_data();
    void handlerStepsInOrder();
    void endMessageWhileTicksArrive();
    void realEndMessageBox();
    void aboutOpensTheSameWindowAndTimeRunsOn();
    void newDoesNothing();
    void aboutKeys_data();
    void aboutKeys();
    void accessibleTexts();

private:
    void tick() { m_form->Timer1Timer(m_form->Timer1); }
    // "N5" … "N12" choose the item, "Button1" … "Button5" click it, "tick" ticks.
    void act(const QString &what)
    {
        if (what == QLatin1String("tick"))
            tick();
        else if (auto *button = m_form->findChild<QPushButton *>(what))
            click(button);
        else if (auto *item = m_form->findChild<QAction *>(what))
            item->trigger();
        else
            QFAIL(qPrintable("no control " + what));
    }
    void click(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
    // How many of the weapon buttons are enabled.
    int weaponsEnabled() const
    {
        int n = 0;
        for (int k = 1; k <= Weapons; ++k)
            n += m_form->weaponButton(k)->isEnabled() ? 1 : 0;
        return n;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<TForm2> m_about;
    Recorded m_rec;
};

void TestForm1::init()
{
    QVERIFY(m_dir.isValid());
    QApplication::setApplicationName(QStringLiteral("tulvobash"));
    m_rec = Recorded{};
    m_form = std::make_unique<TForm1>();
    m_about = std::make_unique<TForm2>();
    // Ticks come from the test alone, one at a time.
    m_form->Timer1->stop();
    m_form->setAboutWindow(m_about.get());

    TPrompts prompts;
    prompts.ShowMessage = [this](const QString &text) {
        m_rec.messages << text;
        if (m_rec.duringMessage)
            m_rec.duringMessage();
    };
    prompts.ShowError = [this](const QString &text) { m_rec.errors << text; };
    prompts.ChooseColor = [this](const QColor &preset, const std::function<void(const QColor &)> &confirmed) {
        m_rec.presets << preset;
        if (m_rec.answer)
            confirmed(*m_rec.answer);
    };
    prompts.ShowModal = [this](QDialog *dialog) { m_rec.modals << dialog; };
    m_form->setPrompts(prompts);

    // Small clips of the strike size.
    const QStringList clips =
        fixture::writePlayerClips(QDir(m_dir.path()), QSize(224, 229), fixture::periodMs(20));
    QVERIFY(!clips.isEmpty());
    for (int k = 1; k <= Weapons; ++k)
        m_form->clipPlayer(k)->setFileName(clips[k - 1]);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestForm1::cleanup()
{
    m_form.reset();
    m_about.reset();
}

// The game as it opens: caption, 20, a full gauge, the first player, two items greyed, the icon.
void TestForm1::firstStart()
{
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Tulvobash II"));
    QCOMPARE(m_form->Label1->text(), QStringLiteral("20"));
    QCOMPARE(m_form->Gauge1->Progress(), 100);
    QCOMPARE(m_form->game().TimeLeft(), 20);
    QVERIFY(m_form->Animate1->isVisible());
    QVERIFY(m_form->Animate1->isOpen());
    QCOMPARE(m_form->Animate1->CurrentFrame(), 1);
    for (int k = 2; k <= Weapons; ++k)
        QVERIFY(!m_form->clipPlayer(k)->isVisible());
    QVERIFY(!m_form->N10->isEnabled());
    QVERIFY(!m_form->N6->isEnabled());
    QVERIFY(m_form->N5->isEnabled() && m_form->N11->isEnabled() && m_form->N12->isEnabled());
    for (int k = 1; k <= Weapons; ++k)
        QVERIFY(m_form->weaponButton(k)->isEnabled());
    QVERIFY(m_form->Timer1->isSingleShot() == false);
    QCOMPARE(m_form->Timer1->interval(), 1000);
    QCOMPARE(m_form->Timer1->timerType(), Qt::PreciseTimer);
    // Once painted, the window's icon, and the one every other window takes, carry every size
    // it is drawn in.
    QList<QSize> sizes;
    for (const int size : tulvo::IconSizes)
        sizes << QSize(size, size);
    QTRY_COMPARE(m_form->windowIcon().availableSizes(), sizes);
    QCOMPARE(QApplication::windowIcon().availableSizes(), sizes);
}

// Outer size and place as designed; every control at its place in the client area; the
// menu's captions with their spaces and no access letters; the focus order.
void TestForm1::layoutAsDesigned()
{
    QCOMPARE(m_form->frameGeometry(), QRect(262, 147, 446, 427));
    const QWidget *client = m_form->centralWidget();
    QCOMPARE(client->mapTo(m_form.get(), QPoint(0, 0)).y(), m_form->menuBar()->height());
    QCOMPARE(m_form->Gauge1->geometry(), QRect(16, 320, 273, 25));
    QCOMPARE(m_form->Label1->pos(), QPoint(136, 288));
    QCOMPARE(m_form->Label2->pos(), QPoint(0, 8));
    QCOMPARE(m_form->Button1->geometry(), QRect(328, 56, 89, 33));
    QCOMPARE(m_form->Button5->geometry(), QRect(328, 216, 89, 33));
    QCOMPARE(m_form->Button6->geometry(), QRect(328, 352, 105, 25));
    QCOMPARE(m_form->Animate1->geometry(), QRect(48, 48, 224, 229));
    QVERIFY(client->rect().contains(m_form->Button6->geometry()));
    QVERIFY(m_form->Label2->text().startsWith(QStringLiteral(".. Обновление можно скачать на  www.")));
    QVERIFY(m_form->Label2->text().endsWith(QStringLiteral(".example ..")));

    QStringList bar;
    for (QAction *a : m_form->menuBar()->actions())
        bar << a->text();
    QCOMPARE(bar, QStringList({" Файл", "Настройка", " Сложность", " Помощь"}));
    QStringList items;
    for (QMenu *m : {m_form->N1, m_form->N4, m_form->N9, m_form->N7})
        for (QAction *a : m->actions()) {
            items << a->text();
            QVERIFY(a->shortcut().isEmpty());
        }
    QCOMPARE(items, QStringList({" Новая", " Выход", " Пауза", " Продолжить", "Новичок", " Любитель",
                                 " ДРАЧУН", " О программе"}));
    for (const QString &text : bar + items)
        QVERIFY(!text.contains('&'));

    const auto nextFocus = [](QWidget *w) {
        do
            w = w->nextInFocusChain();
        while (w->focusPolicy() == Qt::NoFocus);
        return w;
    };
    // The weapons in their order (Button1 … Button5), then the colour button.
    QList<QWidget *> chain;
    for (int k = 2; k <= Weapons; ++k)
        chain << m_form->weaponButton(k);
    QCOMPARE(chain.mid(0, 4),
             QList<QWidget *>({m_form->Button2, m_form->Button3, m_form->Button4, m_form->Button5}));
    QWidget *focus = m_form->Button1;
    for (QWidget *next : chain << m_form->Button6) {
        focus = nextFocus(focus);
        QCOMPARE(focus, next);
    }
}

void TestForm1::fontsAsDesigned_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("bold");

    QTest::newRow("countdown") << "Label1" << 24 << false;
    QTest::newRow("notice line") << "Label2" << 16 << false;
    for (const char *button : {"Button1", "Button2", "Button3", "Button4", "Button5"})
        QTest::newRow(button) << button << 13 << true;
    QTest::newRow("colour button") << "Button6" << 13 << true;
}

// Each caption in the height and weight the design drew it in: the labels plain, every
// button's caption bold. Written here apart from the design table, so a slip in either shows.
void TestForm1::fontsAsDesigned()
{
    QFETCH(QString, control);
    QFETCH(int, pixels);
    QFETCH(bool, bold);
    const QWidget *widget = m_form->centralWidget()->findChild<QWidget *>(control);
    QVERIFY2(widget, qPrintable(control));
    QCOMPARE(widget->font().pixelSize(), pixels);
    QCOMPARE(widget->font().bold(), bold);
    // What is drawn, not only what was asked for.
    QCOMPARE(QFontInfo(widget->font()).pixelSize(), pixels);
    QCOMPARE(QFontInfo(widget->font()).bold(), bold);
}

// The client area may not shrink below any control's place, nor is it held a pixel larger:
// its least size reaches exactly to the right and bottom edges of the controls.
void TestForm1::clientHoldsEveryControlExactly()
{
    const QWidget *client = m_form->centralWidget();
    const QSize least = client->minimumSize();
    const QRect held(QPoint(0, 0), least);
    bool reachesRight = false;
    bool reachesBottom = false;
    for (const QWidget *w : client->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        QVERIFY2(held.contains(w->geometry()), qPrintable(w->objectName()));
        reachesRight = reachesRight || w->geometry().right() == held.right();
        reachesBottom = reachesBottom || w->geometry().bottom() == held.bottom();
    }
    QVERIFY(reachesRight && reachesBottom);
    // The colour button stands lowest and farthest right of the design's controls.
    QVERIFY(least.width() >= 328 + 105 && least.height() >= 352 + 25);
}

// Every row of the weapon table is on the window: its button with caption and place, its player
// with its place and clip, and the button strikes with that player and that damage.
void TestForm1::weaponsAsTheirRows()
{
    const auto rect = [](const form1::Place &p) { return QRect(p.left, p.top, p.width, p.height); };
    const QWidget *client = m_form->centralWidget();
    // A window built as the game builds it, its clips where the game looks for them.
    TForm1 fresh;
    fresh.Timer1->stop();
    QWidget *focus = m_form->weaponButton(1);
    for (const tulvo::Weapon &row : tulvo::WeaponTable) {
        const form1::Control &designed = form1::buttonOf(row.weapon);
        const form1::Control &shows = form1::playerOf(row.weapon);
        const QString name = QString::fromUtf8(designed.name.data(), qsizetype(designed.name.size()));
        QPushButton *button = m_form->weaponButton(row.weapon);
        TAnimate *player = m_form->clipPlayer(row.weapon);
        QVERIFY2(button && player, qPrintable(name));
        QCOMPARE(m_form->findChild<QPushButton *>(name), button);
        QCOMPARE(button->text(),
                 QString::fromUtf8(designed.caption.data(), qsizetype(designed.caption.size())));
        QCOMPARE(button->geometry(), rect(designed.place));
        QVERIFY(button->isVisible());
        QVERIFY(client->rect().contains(button->geometry()));
        QCOMPARE(
            m_form->findChild<TAnimate *>(QString::fromUtf8(shows.name.data(), qsizetype(shows.name.size()))),
            player);
        QCOMPARE(player->geometry(), rect(shows.place));
        QCOMPARE(QFileInfo(fresh.clipPlayer(row.weapon)->FileName()).fileName(),
                 QString::fromLatin1(shows.clip));
        QCOMPARE(fresh.clipPlayer(row.weapon)->StopFrame(), shows.frames);
        // No button lies under a player, whichever player shows.
        for (const tulvo::Weapon &other : tulvo::WeaponTable)
            QVERIFY(!rect(form1::playerOf(other.weapon).place).intersects(button->geometry()));
        if (row.weapon > 1) {
            do
                focus = focus->nextInFocusChain();
            while (focus->focusPolicy() == Qt::NoFocus);
            QCOMPARE(focus, button);
        }

        (m_form->N11->isEnabled() ? m_form->N11 : m_form->N10)->trigger(); // a full gauge
        click(button);
        QCOMPARE(m_form->game().Health(), 100 - row.damage);
        for (const tulvo::Weapon &other : tulvo::WeaponTable)
            QCOMPARE(m_form->clipPlayer(other.weapon)->isVisible(), other.weapon == row.weapon);
        QVERIFY(player->Active());
    }
    QCOMPARE(m_form->weaponButton(0), nullptr);
    QCOMPARE(m_form->weaponButton(int(tulvo::WeaponTable.size()) + 1), nullptr);
    QVERIFY(m_rec.errors.isEmpty());
}

void TestForm1::strikesTakeDamage_data()
{
    QTest::addColumn<int>("weapon");
    QTest::addColumn<int>("health");
    QTest::newRow("hand") << 1 << 85;
    QTest::newRow("hammer") << 2 << 80;
    QTest::newRow("press") << 3 << 75;
    QTest::newRow("shocker") << 4 << 70;
    QTest::newRow("pistol") << 5 << 75;
}

// Each button shows its own player, hides the others, plays it and takes its damage.
void TestForm1::strikesTakeDamage()
{
    QFETCH(int, weapon);
    QFETCH(int, health);
    click(m_form->weaponButton(weapon));
    QCOMPARE(m_form->Gauge1->Progress(), health);
    QCOMPARE(m_form->game().Health(), health);
    for (int k = 1; k <= Weapons; ++k)
        QCOMPARE(m_form->clipPlayer(k)->isVisible(), k == weapon);
    QVERIFY(m_form->clipPlayer(weapon)->Active());
    QVERIFY(m_rec.errors.isEmpty());
}

// Clicks while the clip plays do not restart it, and each one still takes its damage.
void TestForm1::rapidClicksPlayOnceAndDamageEachTime()
{
    QSignalSpy stops(m_form->Animate2, &TAnimate::OnStop);
    for (int i = 0; i < 4; ++i)
        click(m_form->Button2);
    QCOMPARE(m_form->Gauge1->Progress(), 20);
    QVERIFY(stops.wait(5000));
    QTest::qWait(200);
    QCOMPARE(stops.count(), 1);
    click(m_form->Button2);
    QCOMPARE(m_form->Gauge1->Progress(), 0);
    click(m_form->Button2);
    QCOMPARE(m_form->Gauge1->Progress(), 0);
}

// A clip that cannot be opened: the error box, no damage, the blank player left showing.
void TestForm1::strikeWithMissingClip()
{
    m_form->Animate5->setFileName(m_dir.path() + "/missing.avi");
    click(m_form->Button1);
    click(m_form->Button5);
    QCOMPARE(m_rec.errors, QStringList{"Cannot open AVI"});
    QCOMPARE(m_form->Gauge1->Progress(), 85);
    QVERIFY(m_form->Animate5->isVisible());
    QVERIFY(!m_form->Animate1->isVisible());
    QVERIFY(!m_form->Animate5->isOpen());
    // The game goes on.
    click(m_form->Button3);
    QCOMPARE(m_form->Gauge1->Progress(), 60);
    tick();
    QCOMPARE(m_form->Label1->text(), QStringLiteral("19"));
}

// A confirmed colour paints the window (Label1 shows it through, Label2 stays purple);
// a cancel changes nothing; the dialog opens on the last confirmed colour, black at first.
void TestForm1::colourConfirmedAndCancelled()
{
    const auto pixelAt = [this](QWidget *w, QPoint p) {
        return m_form->grab().toImage().pixelColor(w->mapTo(m_form.get(), p));
    };
    const QColor before = pixelAt(m_form->centralWidget(), {5, 300});
    QCOMPARE(before, QColor(128, 0, 0));

    m_rec.answer = std::nullopt;
    click(m_form->Button6);
    QCOMPARE(pixelAt(m_form->centralWidget(), {5, 300}), before);

    m_rec.answer = QColor(0, 0, 255);
    click(m_form->Button6);
    QCOMPARE(pixelAt(m_form->centralWidget(), {5, 300}), QColor(0, 0, 255));
    QCOMPARE(pixelAt(m_form->Label1, {1, 1}), QColor(0, 0, 255));
    QCOMPARE(pixelAt(m_form->Label2, {1, 1}), QColor(128, 0, 128));

    m_rec.answer = std::nullopt;
    click(m_form->Button6);
    QCOMPARE(pixelAt(m_form->centralWidget(), {5, 300}), QColor(0, 0, 255));
    QCOMPARE(m_rec.presets, QList<QColor>({Qt::black, Qt::black, QColor(0, 0, 255)}));
}

// The real dialog: it opens on the remembered colour; OK applies the choice, cancel nothing.
void TestForm1::realColourDialog()
{
    m_form->setPrompts(m_form->standardPrompts());
    const auto answer = [this](const QColor &pick, bool confirm, QColor *preset) {
        QTimer::singleShot(0, this, [=] {
            auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            *preset = dialog->currentColor();
            dialog->setCurrentColor(pick);
            confirm ? dialog->accept() : dialog->reject();
        });
        click(m_form->Button6);
    };
    const auto background = [this] { return m_form->centralWidget()->palette().color(QPalette::Window); };
    QColor preset;
    answer(QColor(10, 200, 30), false, &preset);
    QCOMPARE(preset, QColor(Qt::black));
    QCOMPARE(background(), QColor(128, 0, 0));
    answer(QColor(10, 200, 30), true, &preset);
    QCOMPARE(background(), QColor(10, 200, 30));
    answer(QColor(1, 2, 3), false, &preset);
    QCOMPARE(preset, QColor(10, 200, 30));
    QCOMPARE(background(), QColor(10, 200, 30));
}

// Pause greys the weapons and freezes the count; continue undoes both; the chosen level's
// item is the greyed one.
void TestForm1::pauseContinueAndLevels()
{
    tick();
    m_form->N5->trigger();
    QVERIFY(!m_form->N5->isEnabled() && m_form->N6->isEnabled());
    QCOMPARE(weaponsEnabled(), 0);
    QVERIFY(m_form->Button6->isEnabled());
    tick();
    tick();
    QCOMPARE(m_form->Label1->text(), QStringLiteral("19"));
    m_form->N6->trigger();
    QVERIFY(m_form->N5->isEnabled() && !m_form->N6->isEnabled());
    QCOMPARE(weaponsEnabled(), Weapons);
    tick();
    QCOMPARE(m_form->Label1->text(), QStringLiteral("18"));

    click(m_form->Button4);
    m_form->N11->trigger();
    QCOMPARE(m_form->Gauge1->Progress(), 100);
    QCOMPARE(m_form->game().TimeLeft(), 15);
    QCOMPARE(m_form->Label1->text(), QStringLiteral("18")); // until the next tick
    QVERIFY(m_form->N10->isEnabled() && !m_form->N11->isEnabled() && m_form->N12->isEnabled());
    tick();
    QCOMPARE(m_form->Label1->text(), QStringLiteral("14"));
    m_form->N10->trigger();
    QVERIFY(!m_form->N10->isEnabled() && m_form->N11->isEnabled() && m_form->N12->isEnabled());
    QCOMPARE(m_form->game().TimeLeft(), 20);
}

// A level chosen while paused refills and resets but keeps the pause and its greyed items.
void TestForm1::brawlerWhilePaused()
{
    click(m_form->Button3);
    m_form->N5->trigger();
    m_form->N12->trigger();
    QCOMPARE(m_form->Gauge1->Progress(), 100);
    QCOMPARE(m_form->game().TimeLeft(), 10);
    QCOMPARE(m_form->game().GameState(), tulvo::gsPaused);
    QCOMPARE(weaponsEnabled(), 0);
    QVERIFY(!m_form->N5->isEnabled());
    QVERIFY(!m_form->N12->isEnabled());
}

void TestForm1::handlerStepsInOrder_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QString>("state");

    const auto weapons = [](const char *onOff, const char *when) {
        QStringList out;
        for (const tulvo::Weapon &w : tulvo::WeaponTable)
            out << QStringLiteral("%1 %2 (%3)")
                       .arg(QString::fromUtf8(form1::buttonOf(w.weapon).name.data(),
                                              qsizetype(form1::buttonOf(w.weapon).name.size())),
                            QLatin1String(onOff), QLatin1String(when));
        return out;
    };
    QTest::newRow("pause: its items, the rules, then the weapons")
        << QStringList{} << "N5"
        << QStringList{"N5 off (running, 100)", "N6 on (running, 100)"} + weapons("off", "paused, 100")
        << "paused";
    QTest::newRow("continue: its items, the rules, then the weapons")
        << QStringList{"N5"} << "N6"
        << QStringList{"N6 off (paused, 100)", "N5 on (paused, 100)"} + weapons("on", "running, 100")
        << "running";
    QTest::newRow("level: the gauge refilled, then the items")
        << QStringList{"Button4"} << "N12" << QStringList{"N10 on (running, 100)", "N12 off (running, 100)"}
        << "running";
    QTest::newRow("a win changes no control")
        << QStringList{"Button4", "Button4", "Button4", "Button4", "N5"} << "tick" << QStringList{} << "won";
}

// Each handler changes the controls at its own steps, around the call on the rules.
void TestForm1::handlerStepsInOrder()
{
    QFETCH(QStringList, before);
    QFETCH(QString, event);
    QFETCH(QStringList, changes);
    QFETCH(QString, state);
    for (const QString &what : before)
        act(what);
    EnabledLog log(*m_form);
    act(event);
    QCOMPARE(log.entries, changes);
    QCOMPARE(stateName(m_form->game().GameState()), state);
}

// Ticks that arrive while the end message is open change nothing and open no second box.
void TestForm1::endMessageWhileTicksArrive()
{
    for (int k = 1; k <= Weapons; ++k)
        click(m_form->weaponButton(k));
    QCOMPARE(m_form->Gauge1->Progress(), 0);
    QStringList labelsDuringBox;
    m_rec.duringMessage = [&] {
        m_rec.duringMessage = nullptr;
        for (int i = 0; i < 3; ++i) {
            tick();
            labelsDuringBox << m_form->Label1->text();
        }
    };
    tick();
    QCOMPARE(m_rec.messages, QStringList{"Вы победили!!!"});
    QCOMPARE(labelsDuringBox, QStringList({"19", "19", "19"}));
    QCOMPARE(m_form->game().GameState(), tulvo::gsWon);
    // After the end the weapons still strike and the gauge stays at 0.
    QVERIFY(m_form->Button1->isEnabled());
    click(m_form->Button1);
    QCOMPARE(m_form->Gauge1->Progress(), 0);

    // Loss: the twentieth tick of a fresh level.
    m_form->N11->trigger(); // 15 s, full health, but the state stays "won": pause and continue
    m_form->N5->trigger();
    m_form->N6->trigger();
    for (int i = 0; i < 15; ++i)
        tick();
    QCOMPARE(m_form->Label1->text(), QStringLiteral("0"));
    QCOMPARE(m_rec.messages, QStringList({"Вы победили!!!", "Вы проиграли!!!"}));
}

// The real box: no icon, one "OK", the application's title; the tick goes on after it closes.
void TestForm1::realEndMessageBox()
{
    m_form->setPrompts(m_form->standardPrompts());
    for (QPushButton *b : {m_form->Button4, m_form->Button4, m_form->Button4, m_form->Button4})
        click(b);
    SeenBox seen;
    // Ticks delivered while it is open leave the label alone.
    answerNextBox(this, &seen, [this] { tick(); });
    tick();
    QVERIFY(seen.found);
    QCOMPARE(seen.text, QStringLiteral("Вы победили!!!"));
    QCOMPARE(seen.title, QStringLiteral("tulvobash"));
    QCOMPARE(seen.icon, QMessageBox::NoIcon);
    QCOMPARE(seen.buttons, QStringList{QStringLiteral("OK")});
    QCOMPARE(m_form->Label1->text(), QStringLiteral("19"));
}

// The About window is one window, shown modally each time, and the countdown runs behind it.
void TestForm1::aboutOpensTheSameWindowAndTimeRunsOn()
{
    m_form->N8->trigger();
    m_form->N8->trigger();
    QCOMPARE(m_rec.modals, QList<QDialog *>({m_about.get(), m_about.get()}));

    m_form->setPrompts(m_form->standardPrompts());
    m_form->Timer1->setInterval(20);
    m_form->Timer1->start();
    QTimer::singleShot(300, m_about.get(), [this] {
        QVERIFY(m_about->isVisible());
        QVERIFY(m_about->isModal());
        m_about->close();
    });
    m_form->N8->trigger();
    QVERIFY(!m_about->isVisible());
    QVERIFY(m_form->game().TimeLeft() < 20);
    QCOMPARE(m_about->windowTitle(), QStringLiteral("О программе"));
    QVERIFY(!m_about->Image1->pixmap().isNull());
}

// " Новая" has no handler: choosing it changes nothing and shows nothing.
void TestForm1::newDoesNothing()
{
    click(m_form->Button1);
    tick();
    m_form->N2->trigger();
    QCOMPARE(m_form->game().TimeLeft(), 19);
    QCOMPARE(m_form->game().Health(), 85);
    QVERIFY(m_rec.messages.isEmpty() && m_rec.errors.isEmpty() && m_rec.modals.isEmpty());
    QVERIFY(m_form->isVisible());
}

void TestForm1::aboutKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");

    QTest::newRow("Escape") << int(Qt::Key_Escape) << true;
    QTest::newRow("Return") << int(Qt::Key_Return) << false;
    QTest::newRow("Space") << int(Qt::Key_Space) << false;
}

// Escape closes the About window as its close box does; other keys leave it open.
void TestForm1::aboutKeys()
{
    QFETCH(int, key);
    QFETCH(bool, closes);
    m_form->setPrompts(m_form->standardPrompts());
    bool openAfterKey = false;
    QTimer::singleShot(0, m_about.get(), [&] {
        QVERIFY(QTest::qWaitForWindowExposed(m_about.get()));
        QTest::keyClick(m_about.get(), Qt::Key(key));
        openAfterKey = m_about->isVisible();
        m_about->close();
    });
    m_form->N8->trigger();
    QCOMPARE(openAfterKey, !closes);
    QVERIFY(!m_about->isVisible());
}

// Assistive technology sees the texts and the gauge's value.
void TestForm1::accessibleTexts()
{
    QAccessibleInterface *gauge = QAccessible::queryAccessibleInterface(m_form->Gauge1);
    QVERIFY(gauge);
    QCOMPARE(gauge->role(), QAccessible::ProgressBar);
    QVERIFY(gauge->valueInterface());
    QCOMPARE(gauge->valueInterface()->currentValue().toInt(), 100);
    click(m_form->Button1);
    QCOMPARE(gauge->valueInterface()->currentValue().toInt(), 85);

    QAccessibleInterface *label = QAccessible::queryAccessibleInterface(m_form->Label1);
    // The countdown and the gauge say what they show; the countdown's text is the number alone.
    QCOMPARE(label->text(QAccessible::Name), QStringLiteral("Осталось секунд"));
    QCOMPARE(label->text(QAccessible::Description), QStringLiteral("20"));
    QCOMPARE(m_form->Label1->text(), QStringLiteral("20"));
    tick();
    QCOMPARE(label->text(QAccessible::Description), QStringLiteral("19"));
    QCOMPARE(label->text(QAccessible::Name), QStringLiteral("Осталось секунд"));
    QCOMPARE(gauge->text(QAccessible::Name), QStringLiteral("Здоровье Тулво"));
    // Each player is named by the strike it shows.
    const QStringList players{QStringLiteral("Тулво: рука"), QStringLiteral("Тулво: молот"),
                              QStringLiteral("Тулво: пресс"), QStringLiteral("Тулво: шокер"),
                              QStringLiteral("Тулво: пистолет")};
    QStringList named;
    for (TAnimate *player :
         {m_form->Animate1, m_form->Animate2, m_form->Animate3, m_form->Animate4, m_form->Animate5})
        named << QAccessible::queryAccessibleInterface(player)->text(QAccessible::Name);
    QCOMPARE(named, players);
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(m_form->Button5);
    QCOMPARE(button->role(), QAccessible::Button);
    QCOMPARE(button->text(QAccessible::Name), QStringLiteral("ПИСТОЛЕТ"));
}

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
