#include "app/web/Keys.h"

#include "app/web/QtWasm.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace web {
namespace {

class MenuKeys final : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        Q_UNUSED(watched);
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::TouchBegin) {
            m_altAlone = false;
            return false;
        }
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->isAutoRepeat())
            return false;
        if (key->key() != Qt::Key_Alt) {
            m_altAlone = false;
            if (type == QEvent::KeyPress && key->key() == Qt::Key_F10 && key->modifiers() == Qt::NoModifier)
                return toggle(menuBar());
            return false;
        }
        if (type != QEvent::KeyRelease) {
            m_altAlone = (key->modifiers() & ~Qt::AltModifier) == Qt::NoModifier;
            return false;
        }
        if (m_altAlone) {
            m_altAlone = false;
            if (QMenuBar *bar = menuBar()) {
                // Looked at once the bar itself has had the key.
                const bool before = qtwasm::inKeyboardMode(bar);
                QPointer<QMenuBar> guarded(bar);
                QMetaObject::invokeMethod(
                    this,
                    [guarded, before] {
                        if (guarded && qtwasm::inKeyboardMode(guarded) == before)
                            qtwasm::setKeyboardMode(guarded, !before);
                    },
                    Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    // The menu bar of the window that has the keyboard, if it has one and nothing modal is over
    // it.
    static QMenuBar *menuBar()
    {
        QWidget *window = QApplication::activeWindow();
        if (!window || QApplication::activeModalWidget() || QApplication::activePopupWidget())
            return nullptr;
        auto *bar = window->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly);
        return bar && bar->isVisible() && !bar->actions().isEmpty() ? bar : nullptr;
    }

    static bool toggle(QMenuBar *bar)
    {
        if (!bar)
            return false;
        qtwasm::setKeyboardMode(bar, !qtwasm::inKeyboardMode(bar));
        return true;
    }

    bool m_altAlone = false;
};

// Where a window of the game has Qt's focus but the browser's focus is on the page itself,
// the window's canvas takes it back.
class KeyboardKeeper final : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow())
            QMetaObject::invokeMethod(this, &KeyboardKeeper::refocus, Qt::QueuedConnection);
        return false;
    }

private:
    static void refocus()
    {
        const emscripten::val canvas = qtwasm::windowCanvas(QGuiApplication::focusWindow());
        if (canvas.isNull())
            return;
        const emscripten::val document = emscripten::val::global("document");
        const emscripten::val active = document["activeElement"];
        if (!active.isNull() && !active.isUndefined() && !active.strictlyEquals(document["body"]))
            return;
        canvas.call<void>("focus");
    }
};

} // namespace

void keepMenuKeys()
{
    qApp->installEventFilter(new MenuKeys);
}

void keepKeysWithActiveWindow()
{
    qApp->installEventFilter(new KeyboardKeeper);
}

} // namespace web
