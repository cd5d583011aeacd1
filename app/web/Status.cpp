#include "app/web/Status.h"

#include "app/web/PageElements.h"
#include "ui/HostPolicy.h"
#include "ui/Unit1.h"

#include <QEvent>
#include <QStringList>

namespace web {
namespace {

class StatusToPage final : public QObject {
public:
    explicit StatusToPage(TForm1 *form) : QObject(form), m_form(form)
    {
        form->installEventFilter(this);
        connect(form, &TForm1::countdownChanged, this, [this](int shown) {
            if (shown > 0 && (shown <= 5 || shown % 5 == 0))
                say(countdown(shown));
        });
        connect(form, &TForm1::healthChanged, this, [this](int health) { say(this->health(health)); });
    }

protected:
    // The page hears of the game once its first picture is on the screen: changing the page
    // meanwhile would hold back that picture.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_form && event->type() == QEvent::Paint) {
            m_form->removeEventFilter(this);
            hostPolicy().pictures->afterPicture(m_form->windowHandle(), this, [this] {
                m_started = true;
                const tulvo::Game &game = m_form->game();
                m_said = {countdown(game.TimeLeft()), health(game.Health())};
                tell();
            });
        }
        return false;
    }

private:
    static QString countdown(int seconds) { return QStringLiteral("Осталось секунд: %1.").arg(seconds); }
    static QString health(int percent) { return QStringLiteral("Здоровье Тулво: %1 %.").arg(percent); }

    // What changes in one turn of the loop is said at once: a strike on the tick of the time.
    void say(const QString &what)
    {
        if (!m_started)
            return;
        m_said.removeAll(what);
        m_said.append(what);
        if (m_said.size() == 1)
            QMetaObject::invokeMethod(this, &StatusToPage::tell, Qt::QueuedConnection);
    }

    void tell()
    {
        if (m_said.isEmpty())
            return;
        tellPage("tulvobashStatus", m_said.join(u' ').toStdString());
        m_said.clear();
    }

    TForm1 *m_form;
    QStringList m_said;
    bool m_started = false;
};

} // namespace

void tellStatus(TForm1 *form)
{
    new StatusToPage(form);
}

} // namespace web
