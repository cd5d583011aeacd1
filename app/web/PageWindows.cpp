#include "app/web/PageWindows.h"

#include "app/web/QtWasm.h"
#include "ui/Placement.h"

#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace web {

QRect PageFrames::placeOn(const QRect &outer, const QRect &available) const
{
    QRect centred(QPoint(), outer.size());
    centred.moveCenter(available.center());
    return placement::fitOnScreen(centred, available);
}

// In device pixels, as the page's pixels are drawn on the screen.
std::optional<QMargins> PageFrames::announced(QWindow *window)
{
    const qreal density = qtwasm::pageDensity(window ? window->screen() : nullptr);
    const QMargins frame = qtwasm::windowFrame(window ? window->flags() : Qt::Window);
    return QMargins(qRound(frame.left() * density), qRound(frame.top() * density),
                    qRound(frame.right() * density), qRound(frame.bottom() * density));
}

namespace {

// Calls its function at the loop's turn after the window's next frame.
class NextFrame final : public QObject {
public:
    NextFrame(QWindow *window, QObject *context, std::function<void()> then)
        : QObject(context), m_window(window), m_then(std::move(then))
    {
        window->installEventFilter(this);
        window->requestUpdate();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::UpdateRequest) {
            m_window->removeEventFilter(this);
            QTimer::singleShot(0, parent(), std::move(m_then));
            deleteLater();
        }
        return false;
    }

private:
    QWindow *m_window;
    std::function<void()> m_then;
};

} // namespace

// The browser puts a canvas on the screen only with the frame it was drawn for, and draws that
// frame only once the page's thread is free: whatever comes after a picture waits for the
// window's next frame, and then for the loop's next turn.
void PageFrames::afterPicture(QWindow *window, QObject *context, std::function<void()> then)
{
    if (!window) {
        PictureTiming::afterPicture(window, context, std::move(then));
        return;
    }
    new NextFrame(window, context, std::move(then));
}

void PageLoops::run(QDialog *dialog, std::function<void(int)> finished)
{
    if (finished)
        QObject::connect(dialog, &QDialog::finished, dialog, std::move(finished), Qt::SingleShotConnection);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void PageLoops::runOwned(std::unique_ptr<QDialog> dialog, std::function<void(int)> finished)
{
    QDialog *shown = dialog.release();
    shown->setAttribute(Qt::WA_DeleteOnClose);
    run(shown, std::move(finished));
}

} // namespace web
