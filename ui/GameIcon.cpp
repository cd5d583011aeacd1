#include "ui/GameIcon.h"

#include "ui/HostPolicy.h"
#include "ui/Pictures.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <memory>

namespace design {

namespace {

// Every size of the icon, once the window's first picture is on the screen.
class FullIcon final : public QObject {
public:
    FullIcon(QWidget *window, std::shared_ptr<PictureTiming> pictures)
        : QObject(window), m_window(window), m_pictures(std::move(pictures))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint) {
            m_window->removeEventFilter(this);
            // Once the first picture is on the screen: decoding every size must not hold it back.
            m_pictures->afterPicture(m_window->windowHandle(), this, [this] {
                const QIcon every = iconPicture();
                QApplication::setWindowIcon(every);
                m_window->setWindowIcon(every);
                deleteLater();
            });
        }
        return false;
    }

private:
    QWidget *m_window;
    std::shared_ptr<PictureTiming> m_pictures;
};

} // namespace

void setGameIcon(QWidget *window)
{
    std::shared_ptr<PictureTiming> pictures = hostPolicy().pictures;
    if (pictures->iconBeforeFirstPaint())
        window->setWindowIcon(firstIcon());
    window->installEventFilter(new FullIcon(window, std::move(pictures)));
}

} // namespace design
