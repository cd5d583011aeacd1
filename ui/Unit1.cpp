#include "ui/Unit1.h"

#include "game/Site.h"
#include "ui/Design.h"
#include "ui/DesignFonts.h"
#include "ui/Form1Design.h"
#include "ui/GameIcon.h"
#include "ui/Guard.h"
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

constexpr QRect rectOf(const form1::Place &place)
{
    return {place.left, place.top, place.width, place.height};
}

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

    placement::placeOuter(this, rectOf(form1::Outer), QSize());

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

// The client area and its controls, step by step: the design's rows made into controls, the
// design's names filed, what the rows cannot say, the least size, the focus order, the
// handlers.
void TForm1::buildControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    design::setBackground(client, design::clMaroon());
    setCentralWidget(client);

    m_clips = StrikeClips(buildDesignedControls(client));
    fileDesignNames(client);
    setUpCountdownAndGauge();
    setUpNotice();
    nameThePlayers();
    holdEveryControl(client);
    orderFocus();
    wireButtons();
}

// Each control as its row of the design has it, in the design's order. A weapon's button
// and player are filed under its number; the players lie stacked, each above the ones
// before it, and the buttons stand clear of them.
StrikeClips::Players TForm1::buildDesignedControls(QWidget *client)
{
    StrikeClips::Players players{};
    for (const form1::Control &row : form1::Controls) {
        QWidget *control = nullptr;
        const QString caption = fromUtf8(row.caption);
        switch (row.kind) {
        case form1::Kind::Label:
            control = new QLabel(caption, client);
            break;
        case form1::Kind::Gauge:
            control = new TGauge(client);
            break;
        case form1::Kind::ClipPlayer: {
            auto *player = new TAnimate(client);
            player->setGeometry(rectOf(row.place));
            player->setStopFrame(row.frames);
            player->setFilePath(findClip(row.clip));
            players[std::size_t(row.weapon - 1)] = player;
            control = player;
            break;
        }
        case form1::Kind::Button: {
            auto *button = new QPushButton(caption, client);
            if (row.weapon != 0)
                m_weaponButtons[std::size_t(row.weapon - 1)] = button;
            control = button;
            break;
        }
        }
        control->setObjectName(fromUtf8(row.name));
        control->setGeometry(rectOf(row.place));
        if (row.font != 0)
            control->setFont(design::designFont(row.font, row.kind == form1::Kind::Button));
    }
    return players;
}

// The design's names for the controls, the weapons' in the table's order.
void TForm1::fileDesignNames(QWidget *client)
{
    const auto named = [client]<typename T>(T *&member, const char *name) {
        member = client->findChild<T *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    };
    named(Label1, "Label1");
    named(Gauge1, "Gauge1");
    named(Label2, "Label2");
    named(Button6, "Button6");
    const std::array designPlayers{&Animate1, &Animate2, &Animate3, &Animate4, &Animate5};
    const std::array designButtons{&Button1, &Button2, &Button3, &Button4, &Button5};
    static_assert(designPlayers.size() == tulvo::WeaponTable.size() &&
                      designButtons.size() == designPlayers.size(),
                  "every weapon has the design's player and button");
    for (std::size_t i = 0; i < designPlayers.size(); ++i) {
        *designPlayers[i] = m_clips.player(int(i + 1));
        *designButtons[i] = m_weaponButtons[i];
    }
}

// A screen reader says what the bare number counts; the window shows the number alone,
// first the time of the level the game starts at. The gauge is full.
void TForm1::setUpCountdownAndGauge()
{
    Label1->setAccessibleName(QStringLiteral("Осталось секунд"));
    showCountdown(Label1, QString::number(m_game.TimeLeft()));

    Gauge1->setMinValue(tulvo::minHealth);
    Gauge1->setMaxValue(tulvo::maxHealth);
    Gauge1->setProgress(tulvo::maxHealth);
    Gauge1->setBackColor(design::clLime());
    Gauge1->setForeColor(design::clBlack());
    Gauge1->setAccessibleName(QStringLiteral("Здоровье Тулво"));
}

// The notice line names the game's web site on a band of its own colour.
void TForm1::setUpNotice()
{
    Label2->setText(Label2->text().arg(fromUtf8(tulvo::SiteAddress)));
    design::setBackground(Label2, design::clPurple());
    Label2->adjustSize();
}

// Each player is named by the weapon whose strike it shows, so a listener can tell them apart.
void TForm1::nameThePlayers()
{
    for (const tulvo::Weapon &weapon : tulvo::WeaponTable)
        m_clips.player(weapon.weapon)
            ->setAccessibleName(QStringLiteral("Тулво: ") +
                                fromUtf8(form1::buttonOf(weapon.weapon).caption).toLower());
}

// Every control keeps its designed place: the client area never shrinks below them.
void TForm1::holdEveryControl(QWidget *client)
{
    QRect needed;
    for (QWidget *w : client->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        needed |= w->geometry();
    client->setMinimumSize(needed.right() + 1, needed.bottom() + 1);
}

// Focus runs through the weapons in their order, then to the colour button.
void TForm1::orderFocus()
{
    QWidget *previous = nullptr;
    for (QPushButton *button : m_weaponButtons) {
        if (previous)
            setTabOrder(previous, button);
        previous = button;
    }
    setTabOrder(previous, Button6);
}

// Each weapon's button has its handler, named after the button as the other handlers are.
void TForm1::wireButtons()
{
    static constexpr std::array designHandlers{&TForm1::Button1Click, &TForm1::Button2Click,
                                               &TForm1::Button3Click, &TForm1::Button4Click,
                                               &TForm1::Button5Click};
    static_assert(designHandlers.size() == tulvo::WeaponTable.size(),
                  "every weapon has the design's handler");
    for (std::size_t i = 0; i < designHandlers.size(); ++i)
        wire(m_weaponButtons[i], &QPushButton::clicked, designHandlers[i]);
    wire(Button6, &QPushButton::clicked, &TForm1::Button6Click);
}

void TForm1::buildMenu()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

    // The bar's menus and their items in the design's order. Captions carry no '&': no access
    // letters, no shortcuts. " Новая" has no handler: chosen, it does nothing.
    struct Entry {
        const char *name;
        const char *parent; // nullptr: a menu on the bar
        std::string_view caption;
        Handler handler = nullptr;
        QMenu *TForm1::*menu = nullptr;
        QAction *TForm1::*item = nullptr;
    };
    const auto level = [](tulvo::Difficulty code) { return tulvo::Game::findLevel(code)->caption; };
    const Entry entries[] = {
        {"N1", nullptr, " Файл", nullptr, &TForm1::N1},
        {"N2", "N1", " Новая", nullptr, nullptr, &TForm1::N2},
        {"N3", "N1", " Выход", &TForm1::N3Click, nullptr, &TForm1::N3},
        {"N4", nullptr, "Настройка", nullptr, &TForm1::N4},
        {"N5", "N4", " Пауза", &TForm1::N5Click, nullptr, &TForm1::N5},
        {"N6", "N4", " Продолжить", &TForm1::N6Click, nullptr, &TForm1::N6},
        {"N9", nullptr, " Сложность", nullptr, &TForm1::N9},
        {"N10", "N9", level(tulvo::dlNovice), &TForm1::N10Click, nullptr, &TForm1::N10},
        {"N11", "N9", level(tulvo::dlAmateur), &TForm1::N11Click, nullptr, &TForm1::N11},
        {"N12", "N9", level(tulvo::dlBrawler), &TForm1::N12Click, nullptr, &TForm1::N12},
        {"N7", nullptr, " Помощь", nullptr, &TForm1::N7},
        {"N8", "N7", " О программе", &TForm1::N8Click, nullptr, &TForm1::N8},
    };
    for (const Entry &e : entries) {
        const QString name = QString::fromLatin1(e.name);
        QAction *action = nullptr;
        if (!e.parent) {
            QMenu *menu = MainMenu1->addMenu(fromUtf8(e.caption));
            menu->setObjectName(name);
            action = menu->menuAction();
            if (e.menu)
                this->*e.menu = menu;
        } else {
            // An item comes after its menu.
            auto *menu =
                MainMenu1->findChild<QMenu *>(QString::fromLatin1(e.parent), Qt::FindDirectChildrenOnly);
            action = menu->addAction(fromUtf8(e.caption));
        }
        action->setObjectName(name);
        if (e.item)
            this->*e.item = action;
        if (e.handler)
            wire(action, &QAction::triggered, e.handler);
    }
}

QPushButton *TForm1::weaponButton(int k) const
{
    return k >= 1 && k <= int(m_weaponButtons.size()) ? m_weaponButtons[std::size_t(k - 1)] : nullptr;
}

tulvo::EnabledControls TForm1::enabledControls() const
{
    return tulvo::EnabledControls::of(m_game, m_pausedByMenu);
}

// The controls show the table of enabled states. Each handler shows what it changes at the
// step where it changes it: pause and continue grey their own item before the rules are
// called, and set the weapons after.
void TForm1::showControls()
{
    N5->setEnabled(enabledControls().pauseEnabled());
    N6->setEnabled(enabledControls().continueEnabled());
    showLevels();
    showWeapons();
}

void TForm1::showLevels()
{
    const tulvo::EnabledControls shown = enabledControls();
    N10->setEnabled(shown.levelEnabled(tulvo::dlNovice));
    N11->setEnabled(shown.levelEnabled(tulvo::dlAmateur));
    N12->setEnabled(shown.levelEnabled(tulvo::dlBrawler));
}

void TForm1::showWeapons()
{
    const bool enabled = enabledControls().weaponsEnabled();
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
    N5->setEnabled(enabledControls().pauseEnabled());
    N6->setEnabled(enabledControls().continueEnabled());
    m_game.PauseGame();
    showWeapons();
}

void TForm1::N6Click(QObject *)
{
    m_pausedByMenu = false;
    N6->setEnabled(enabledControls().continueEnabled());
    N5->setEnabled(enabledControls().pauseEnabled());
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
