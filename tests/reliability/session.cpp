#include "app/Application.h"
#include "ui/Form1Design.h"
#include "ui/StrikeClips.h"
#include "ui/TAnimate.h"
#include "ui/TGauge.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

// One whole game, scripted, with the real boxes and dialogs, for tools that watch a process
// (memcheck, the sanitizers): the windows are built as the program builds them, the colour dialog
// confirms a colour, the About window opens and closes, every clip plays through, the game is
// won and its box closed, and " Выход" ends it. Exits 0 when every step happened, 1 otherwise,
// at once when a clip fails (cannot be opened, a play ends before its last frame, an error box)
// rather than when the watchdog gives up on a step that can no longer come.
//   session CLIPDIR    (the folder with the clips)

namespace {

// Steps run one after another; each waits, polling, until its condition holds. `fault` is asked
// first at every poll: what it returns ends the session as failed.
class Script final : public QObject {
public:
    struct Step {
        const char *name;
        std::function<bool()> ready; // may be empty: run at once
        std::function<void()> act;
    };

    Script(std::vector<Step> steps, std::function<QString()> fault)
        : m_steps(std::move(steps)), m_fault(std::move(fault))
    {
        // Generous: memcheck slows everything down many times over.
        m_watchdog.setSingleShot(true);
        m_watchdog.setInterval(240000);
        connect(&m_watchdog, &QTimer::timeout, this, [this] {
            std::fprintf(stderr, "session: stuck at step \"%s\"\n", m_steps[m_next].name);
            QApplication::exit(1);
        });
    }

    void start()
    {
        m_watchdog.start();
        poll();
    }

    bool finished() const { return m_next == m_steps.size(); }

private:
    // A fresh single-shot timer each time: a timer's own events are not delivered again while
    // its handler runs, and the next poll must come through the modal loop an act may open.
    void poll() { QTimer::singleShot(20, this, &Script::advance); }

    void advance()
    {
        if (finished() || m_failed)
            return;
        if (const QString why = m_fault(); !why.isEmpty()) {
            // Leaves every event loop, a box's included.
            m_failed = true;
            std::fprintf(stderr, "session: failed at step \"%s\": %s\n", m_steps[m_next].name,
                         qPrintable(why));
            QApplication::exit(1);
            return;
        }
        poll();
        const Step step = m_steps[m_next];
        if (step.ready && !step.ready())
            return;
        std::fprintf(stderr, "session: %s\n", step.name);
        ++m_next;
        // An act may open a modal loop: polling goes on inside it, and the steps that deal with
        // the box or dialog run from there.
        if (step.act)
            step.act();
    }

    std::vector<Step> m_steps;
    std::function<QString()> m_fault;
    std::size_t m_next = 0;
    bool m_failed = false;
    QTimer m_watchdog;
};

template <typename T>
T *modal()
{
    return qobject_cast<T *>(QApplication::activeModalWidget());
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: session CLIPDIR\n");
        return 2;
    }
    const QDir clips(QString::fromLocal8Bit(argv[1]));
    // As main() does it, under the game's own title.
    const std::unique_ptr<QTranslator> qtTexts = setUpApplication();
    QApplication::setApplicationName(QStringLiteral("tulvobash"));

    auto form1 = std::make_unique<TForm1>();
    Form1 = form1.get();
    const int weapons = int(tulvo::WeaponTable.size());
    auto form2 = std::make_unique<TForm2>();
    Form2 = form2.get();
    for (int k = 1; k <= weapons; ++k)
        form1->clipPlayer(k)->setFileName(clips.filePath(QString::fromLatin1(form1::playerOf(k).clip)));
    // The countdown waits until the strikes are in, however slowly the process runs.
    form1->Timer1->stop();

    bool colourSeen = false;
    bool aboutSeen = false;
    bool won = false;
    int plays = 0;
    QString playFault;
    // The furthest frame each play has reached: every play runs to the clip's last frame.
    std::array<int, tulvo::WeaponTable.size()> reached{};
    for (int k = 1; k <= weapons; ++k) {
        TAnimate *player = form1->clipPlayer(k);
        int &furthest = reached[std::size_t(k - 1)];
        QObject::connect(player, &TAnimate::OnStart, &app,
                         [player, &furthest] { furthest = player->CurrentFrame(); });
        QObject::connect(player, &TAnimate::frameShown, &app, [player, &furthest](int frame) {
            if (player->isPlaying())
                furthest = std::max(furthest, frame);
        });
        QObject::connect(player, &TAnimate::OnStop, &app, [&, player, k] {
            ++plays;
            if (furthest != player->FrameCount() && playFault.isEmpty())
                playFault = QStringLiteral("clip %1 stopped at frame %2 of %3")
                                .arg(k)
                                .arg(furthest)
                                .arg(player->FrameCount());
        });
    }
    // Faults after which the script could only wait for the watchdog.
    const auto fault = [&]() -> QString {
        if (!playFault.isEmpty())
            return playFault;
        // A player opens its clip as it is shown, so one on screen and not open has failed.
        for (int k = 1; k <= weapons; ++k) {
            const TAnimate *player = form1->clipPlayer(k);
            const QString error = player->openError();
            if (!player->isOpen() && (player->isVisible() || !error.isEmpty()))
                return QStringLiteral("clip %1 cannot be opened: %2")
                    .arg(k)
                    .arg(error.isEmpty() ? QStringLiteral("no reason given") : error);
        }
        // The error box of a strike whose clip failed, or the loss; the win box is a step's.
        const QMessageBox *box = modal<QMessageBox>();
        if (box && box->text() != QStringLiteral("Вы победили!!!"))
            return QStringLiteral("a message box says \"%1\"").arg(box->text());
        return {};
    };
    const QColor chosen(40, 90, 200);

    std::vector<Script::Step> steps;
    steps.push_back({"the first clip shows",
                     [&] { return form1->Animate1->isOpen() && form1->Animate1->isVisible(); },
                     {}});
    steps.push_back({"colour dialog: a custom colour, then OK", {}, [&] { form1->Button6->click(); }});
    steps.push_back({"colour dialog is open", [&] { return modal<QColorDialog>() != nullptr; },
                     [&] {
                         QColorDialog *dialog = modal<QColorDialog>();
                         dialog->setCurrentColor(chosen);
                         QColorDialog::setCustomColor(0, chosen);
                         colourSeen = true;
                         dialog->accept();
                     }});
    steps.push_back(
        {"About", [&] { return form1->rememberedColor() == chosen; }, [&] { form1->N8->trigger(); }});
    steps.push_back({"About is open", [&] { return form2->isVisible(); },
                     [&] {
                         aboutSeen = true;
                         form2->close();
                     }});
    for (int k = 1; k <= weapons; ++k) {
        steps.push_back({"strike", [&, k] { return !form2->isVisible() && plays == k - 1; },
                         [&, k] { form1->weaponButton(k)->click(); }});
    }
    steps.push_back({"every clip played; the countdown runs", [&] { return plays == weapons; },
                     [&] { form1->Timer1->start(); }});
    steps.push_back({"the win box", [&] { return modal<QMessageBox>() != nullptr; },
                     [&] {
                         QMessageBox *box = modal<QMessageBox>();
                         won = box->text() == QStringLiteral("Вы победили!!!");
                         box->buttons().first()->click();
                     }});
    steps.push_back({"exit", [&] { return !modal<QWidget>(); }, [&] { form1->N3->trigger(); }});
    Script script(std::move(steps), fault);
    script.start();

    form1->show();
    const int status = QApplication::exec();

    Form2 = nullptr;
    Form1 = nullptr;
    form2.reset();
    form1.reset();
    const bool complete = script.finished() && colourSeen && aboutSeen && won && plays == weapons;
    if (!complete)
        std::fprintf(stderr, "session: incomplete (colour %d, About %d, plays %d, won %d)\n", colourSeen,
                     aboutSeen, plays, won);
    return status == 0 && complete ? 0 : 1;
}
