#pragma once

#include "game/EnabledControls.h"
#include "game/Rules.h"
#include "ui/Prompts.h"
#include "ui/StrikeClips.h"

#include <QColor>
#include <QMainWindow>
#include <QTimer>

#include <array>

class QAction;
class QColorDialog;
class QLabel;
class QMenu;
class QPushButton;
class TAnimate;
class TGauge;
class TForm2;

// The game window: countdown, health gauge, the weapons over their clip players, the
// colour button, the notice line and the menu. It turns each event into calls on the rules
// and shows what they ask for.
class TForm1 final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm1)

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // Tests put their own boxes and dialogs in; the standard ones open real boxes.
    void setPrompts(TPrompts prompts) { m_prompts = std::move(prompts); }
    TPrompts standardPrompts();
    // The About window N8 shows; Form2 when none is set.
    void setAboutWindow(TForm2 *about) { m_about = about; }

    const tulvo::Game &game() const { return m_game; }
    // Weapon k's button (Button1 …) and its clip player (Animate1 …), as its row of
    // tulvo::WeaponTable has them; any k that is not a weapon's number gives nullptr.
    QPushButton *weaponButton(int k) const;
    TAnimate *clipPlayer(int k) const { return m_clips.player(k); }
    QColor rememberedColor() const { return m_rememberedColor; }

    // Handlers, named after their control and event; each takes the sender.
    void FormCreate(QObject *Sender);
    // Weapon k's button click: the strike with weapon k.
    void Button1Click(QObject *Sender);
    void Button2Click(QObject *Sender);
    void Button3Click(QObject *Sender);
    void Button4Click(QObject *Sender);
    void Button5Click(QObject *Sender);
    void Button6Click(QObject *Sender);
    void N3Click(QObject *Sender);
    void N5Click(QObject *Sender);
    void N6Click(QObject *Sender);
    void N10Click(QObject *Sender);
    void N11Click(QObject *Sender);
    void N12Click(QObject *Sender);
    void N8Click(QObject *Sender);
    void Timer1Timer(QObject *Sender);

    // Controls, in the order of the design: later ones lie above earlier ones.
    QLabel *Label1 = nullptr;
    TGauge *Gauge1 = nullptr;
    QLabel *Label2 = nullptr;
    TAnimate *Animate1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button3 = nullptr;
    TAnimate *Animate2 = nullptr;
    TAnimate *Animate3 = nullptr;
    QPushButton *Button4 = nullptr;
    TAnimate *Animate4 = nullptr;
    QPushButton *Button5 = nullptr;
    TAnimate *Animate5 = nullptr;
    QPushButton *Button6 = nullptr;
    QMenuBar *MainMenu1 = nullptr;
    QMenu *N1 = nullptr;
    QAction *N2 = nullptr;
    QAction *N3 = nullptr;
    QMenu *N4 = nullptr;
    QAction *N5 = nullptr;
    QAction *N6 = nullptr;
    QMenu *N9 = nullptr;
    QAction *N10 = nullptr;
    QAction *N11 = nullptr;
    QAction *N12 = nullptr;
    QMenu *N7 = nullptr;
    QAction *N8 = nullptr;
    QTimer *Timer1 = nullptr;
    QColorDialog *ColorDialog1 = nullptr; // made when first opened

private:
    using Handler = void (TForm1::*)(QObject *);
    // Connects `signal` of `sender` to `handler`, run inside the error guard.
    template <typename Sender, typename Signal>
    void wire(Sender *sender, Signal signal, Handler handler);

    void buildControls();
    StrikeClips::Players buildDesignedControls(QWidget *client);
    void fileDesignNames(QWidget *client);
    void setUpCountdownAndGauge();
    void setUpNotice();
    void nameThePlayers();
    void holdEveryControl(QWidget *client);
    void orderFocus();
    void wireButtons();
    void buildMenu();
    void strike(int weapon);
    void chooseLevel(tulvo::Difficulty code);
    tulvo::EnabledControls enabledControls() const;
    void showControls();
    void showLevels();
    void showWeapons();
    void showHealth();
    QColorDialog *colorDialog();
    void colorConfirmed(const QColor &chosen);

    tulvo::Game m_game;
    bool m_pausedByMenu = false; // between " Пауза" and " Продолжить", whatever the game's state
    TPrompts m_prompts;
    std::array<QPushButton *, tulvo::WeaponTable.size()> m_weaponButtons{};
    StrikeClips m_clips{{}};
    TForm2 *m_about = nullptr;
    QColor m_rememberedColor = Qt::black; // the colour dialog's, black until one is confirmed
};

extern TForm1 *Form1;
