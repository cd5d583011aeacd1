#include "ui/Unit1.h"

#include "game/Site.h"
#include "ui/Design.h"
#include "ui/Placement.h"
#include "ui/TAnimate.h"
#include "ui/TGauge.h"
#include "ui/Unit2.h"

#include <QAction>
#include <QColorDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

TForm1 *Form1 = nullptr;

namespace {

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

constexpr QRect rectOf(const tulvo::Place &place)
{
    return {place.left, place.top, place.width, place.height};
}

// Where the controls are, in the client area below the menu bar.
constexpr QRect Label1Rect{136, 288, 26, 29};
constexpr QRect Gauge1Rect{16, 320, 273, 25};
constexpr QPoint Label2Pos{0, 8};
constexpr QRect Button6Rect{328, 352, 105, 25};
constexpr QRect Form1Outer{262, 147, 446, 427};

// The label sizes itself to the number; its accessible name stays what it counts, and the
// number itself is its description, read out after the name.
void showCountdown(QLabel *label, const QString &number)
{
    label->setText(number);
    label->adjustSize();
    label->setAccessibleDescription(number);
}

} // namespace

template <typename Sender, typename Signal>
void TForm1::wire(Sender *sender, Signal signal, Handler handler)
{
    connect(sender, signal, this,
            [this, sender, handler] { runGuarded([&] { (this->*handler)(sender); }, m_prompts.ShowError); });
}

TForm1::TForm1(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tulvobash II"));
    design::setGameIcon(this);
    setFont(design::windowFont());

    buildControls();
    buildMenu();

    m_prompts = standardPrompts();

    // Running from the moment the window is built; precise, so twenty ticks take twenty seconds.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(1000);
    wire(Timer1, &QTimer::timeout, &TForm1::Timer1Timer);
    Timer1->start();

    placement::placeOuter(this, Form1Outer, QSize());

    runGuarded([this] { FormCreate(this); }, m_prompts.ShowError);
}

TForm1::~TForm1() = default;

TPrompts TForm1::standardPrompts()
{
    return TPrompts::standard([this] { return colorDialog(); });
}

// Building a colour dialog costs more than the rest of the window: it waits for its first use.
QColorDialog *TForm1::colorDialog()
{
    if (!ColorDialog1) {
        ColorDialog1 = new QColorDialog(this);
        ColorDialog1->setObjectName(QStringLiteral("ColorDialog1"));
    }
    return ColorDialog1;
}

void TForm1::buildControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    design::setBackground(client, design::clMaroon());
    setCentralWidget(client);

    Label1 = new QLabel(client);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(design::designFont(24));
    Label1->setGeometry(Label1Rect);
    // A screen reader says what the bare number counts; the window shows the number alone.
    Label1->setAccessibleName(QStringLiteral("Осталось секунд"));
    showCountdown(Label1, QStringLiteral("20"));

    Gauge1 = new TGauge(client);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setGeometry(Gauge1Rect);
    Gauge1->setMinValue(tulvo::minHealth);
    Gauge1->setMaxValue(tulvo::maxHealth);
    Gauge1->setProgress(tulvo::maxHealth);
    Gauge1->setBackColor(design::clLime());
    Gauge1->setForeColor(design::clBlack());
    Gauge1->setAccessibleName(QStringLiteral("Здоровье Тулво"));

    Label2 = new QLabel(QStringLiteral(".. Обновление можно скачать на  ") + fromUtf8(tulvo::SiteAddress) +
                            QStringLiteral(" .."),
                        client);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(design::designFont(16));
    design::setBackground(Label2, design::clPurple());
    Label2->move(Label2Pos);
    Label2->adjustSize();

    // A player and a button a weapon, each from the weapon's row. The players lie stacked in the
    // table's order, each above the ones before it; the buttons stand clear of them.
    StrikeClips::Players players{};
    for (const tulvo::Weapon &weapon : tulvo::WeaponTable) {
        const std::size_t i = std::size_t(weapon.weapon - 1);
        auto *player = new TAnimate(client);
        player->setObjectName(QString::fromLatin1(weapon.player));
        player->setGeometry(rectOf(weapon.playerPlace));
        player->setStopFrame(weapon.frames);
        player->setFilePath(findClip(weapon.fileName));
        // Named by the weapon whose strike it shows, so a listener can tell the players apart.
        player->setAccessibleName(QStringLiteral("Тулво: ") + fromUtf8(weapon.caption).toLower());
        players[i] = player;

        auto *button = new QPushButton(fromUtf8(weapon.caption), client);
        button->setObjectName(fromUtf8(weapon.button));
        button->setFont(design::designFont(13, true));
        button->setGeometry(rectOf(weapon.buttonPlace));
        m_weaponButtons[i] = button;
    }
    m_clips = StrikeClips(players);
    // The design's names for the first weapons' controls, in the table's order.
    const std::array designPlayers{&Animate1, &Animate2, &Animate3, &Animate4, &Animate5};
    const std::array designButtons{&Button1, &Button2, &Button3, &Button4, &Button5};
    // Each weapon's button has its handler, named after the button as the other handlers are.
    static constexpr std::array designHandlers{&TForm1::Button1Click, &TForm1::Button2Click,
                                               &TForm1::Button3Click, &TForm1::Button4Click,
                                               &TForm1::Button5Click};
    static_assert(designPlayers.size() == tulvo::WeaponTable.size() &&
                      designButtons.size() == designPlayers.size() &&
                      designHandlers.size() == designPlayers.size(),
                  "every weapon has the design's player, button and handler");
    for (std::size_t i = 0; i < designPlayers.size(); ++i) {
        *designPlayers[i] = players[i];
        *designButtons[i] = m_weaponButtons[i];
    }

    Button6 = new QPushButton(QStringLiteral("Выбор цвета"), client);
    Button6->setObjectName(QStringLiteral("Button6"));
    Button6->setFont(design::designFont(13, true));
    Button6->setGeometry(Button6Rect);

    // Every control keeps its designed place: the client area never shrinks below them.
    QRect needed;
    for (QWidget *w : client->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        needed |= w->geometry();
    client->setMinimumSize(needed.right() + 1, needed.bottom() + 1);

    // Focus runs through the weapons in their order, then to the colour button.
    QWidget *previous = nullptr;
    for (QPushButton *button : m_weaponButtons) {
        if (previous)
            setTabOrder(previous, button);
        previous = button;
    }
    setTabOrder(previous, Button6);

    for (std::size_t i = 0; i < designHandlers.size(); ++i)
        wire(m_weaponButtons[i], &QPushButton::clicked, designHandlers[i]);
    wire(Button6, &QPushButton::clicked, &TForm1::Button6Click);
}

void TForm1::buildMenu()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

    // Captions carry no '&': no access letters, no shortcuts.
    const auto menu = [this](const char *name, const QString &caption) {
        QMenu *m = MainMenu1->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        return m;
    };
    const auto item = [](QMenu *under, const char *name, const QString &caption) {
        QAction *a = under->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };

    N1 = menu("N1", QStringLiteral(" Файл"));
    N2 = item(N1, "N2", QStringLiteral(" Новая")); // chosen, it does nothing
    N3 = item(N1, "N3", QStringLiteral(" Выход"));
    N4 = menu("N4", QStringLiteral("Настройка"));
    N5 = item(N4, "N5", QStringLiteral(" Пауза"));
    N6 = item(N4, "N6", QStringLiteral(" Продолжить"));
    N9 = menu("N9", QStringLiteral(" Сложность"));
    N10 = item(N9, "N10", fromUtf8(tulvo::Game::findLevel(tulvo::dlNovice)->caption));
    N11 = item(N9, "N11", fromUtf8(tulvo::Game::findLevel(tulvo::dlAmateur)->caption));
    N12 = item(N9, "N12", fromUtf8(tulvo::Game::findLevel(tulvo::dlBrawler)->caption));
    N7 = menu("N7", QStringLiteral(" Помощь"));
    N8 = item(N7, "N8", QStringLiteral(" О программе"));

    wire(N3, &QAction::triggered, &TForm1::N3Click);
    wire(N5, &QAction::triggered, &TForm1::N5Click);
    wire(N6, &QAction::triggered, &TForm1::N6Click);
    wire(N10, &QAction::triggered, &TForm1::N10Click);
    wire(N11, &QAction::triggered, &TForm1::N11Click);
    wire(N12, &QAction::triggered, &TForm1::N12Click);
    wire(N8, &QAction::triggered, &TForm1::N8Click);
}

QPushButton *TForm1::weaponButton(int k) const
{
    return k >= 1 && k <= int(m_weaponButtons.size()) ? m_weaponButtons[std::size_t(k - 1)] : nullptr;
}

tulvo::Controls TForm1::controls() const
{
    return tulvo::Controls::of(m_game, m_pausedByMenu);
}

// The controls show the table of enabled states. Each handler shows what it changes at the
// step where it changes it: pause and continue grey their own item before the rules are
// called, and set the weapons after.
void TForm1::showControls()
{
    N5->setEnabled(controls().pauseEnabled());
    N6->setEnabled(controls().continueEnabled());
    showLevels();
    showWeapons();
}

void TForm1::showLevels()
{
    const tulvo::Controls shown = controls();
    N10->setEnabled(shown.levelEnabled(tulvo::dlNovice));
    N11->setEnabled(shown.levelEnabled(tulvo::dlAmateur));
    N12->setEnabled(shown.levelEnabled(tulvo::dlBrawler));
}

void TForm1::showWeapons()
{
    const bool enabled = controls().weaponsEnabled();
    for (QPushButton *button : m_weaponButtons)
        button->setEnabled(enabled);
}

void TForm1::FormCreate(QObject *)
{
    m_game.StartGame();
    m_pausedByMenu = false;
    showControls();
    m_clips.ShowClip(1);
}

void TForm1::showHealth()
{
    Gauge1->setProgress(m_game.Health());
}

// An error from the clip ends the strike before the damage.
void TForm1::strike(int weapon)
{
    m_clips.ShowClip(weapon);
    m_clips.StartClip(weapon);
    m_game.Strike(weapon);
    showHealth();
}

void TForm1::Button1Click(QObject *)
{
    strike(1);
}

void TForm1::Button2Click(QObject *)
{
    strike(2);
}

void TForm1::Button3Click(QObject *)
{
    strike(3);
}

void TForm1::Button4Click(QObject *)
{
    strike(4);
}

void TForm1::Button5Click(QObject *)
{
    strike(5);
}

// Only a confirmed colour changes anything; a cancel leaves the window as it is. The answer
// may come after the handler has returned: it runs in the handlers' guard.
void TForm1::Button6Click(QObject *)
{
    if (!m_prompts.ChooseColor)
        return;
    m_prompts.ChooseColor(m_rememberedColor, [this](const QColor &chosen) {
        runGuarded([&] { colorConfirmed(chosen); }, m_prompts.ShowError);
    });
}

void TForm1::colorConfirmed(const QColor &chosen)
{
    if (!chosen.isValid())
        return;
    m_rememberedColor = chosen;
    design::setBackground(centralWidget(), m_rememberedColor);
}

void TForm1::N3Click(QObject *)
{
    close();
}

void TForm1::N5Click(QObject *)
{
    m_pausedByMenu = true;
    N5->setEnabled(controls().pauseEnabled());
    N6->setEnabled(controls().continueEnabled());
    m_game.PauseGame();
    showWeapons();
}

void TForm1::N6Click(QObject *)
{
    m_pausedByMenu = false;
    N6->setEnabled(controls().continueEnabled());
    N5->setEnabled(controls().pauseEnabled());
    m_game.ResumeGame();
    showWeapons();
}

// The countdown label keeps its number until the next tick.
void TForm1::chooseLevel(tulvo::Difficulty code)
{
    m_game.ChooseDifficulty(code);
    showHealth();
    showLevels();
}

void TForm1::N10Click(QObject *)
{
    chooseLevel(tulvo::dlNovice);
}

void TForm1::N11Click(QObject *)
{
    chooseLevel(tulvo::dlAmateur);
}

void TForm1::N12Click(QObject *)
{
    chooseLevel(tulvo::dlBrawler);
}

void TForm1::N8Click(QObject *)
{
    TForm2 *about = m_about ? m_about : Form2;
    if (about && m_prompts.ShowModal)
        m_prompts.ShowModal(about);
}

// The rules have written the end before the box opens: the ticks that keep arriving while
// it is open change nothing.
void TForm1::Timer1Timer(QObject *)
{
    // An end changes no control: the controls follow the level and the menu's pause alone.
    const tulvo::TickResult result = m_game.Tick();
    if (result.countdownChanged) {
        showCountdown(Label1, QString::number(result.countdown));
    }
    if (result.outcome != tulvo::TickOutcome::Nothing && m_prompts.ShowMessage)
        m_prompts.ShowMessage(fromUtf8(tulvo::outcomeMessage(result.outcome)));
}
