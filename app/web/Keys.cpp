#include "app/web/Keys.h"

#include "app/web/QtWasm.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <string>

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

// The element that has the browser's focus, looked for inside shadow roots too.
emscripten::val focused()
{
    emscripten::val active = emscripten::val::global("document")["activeElement"];
    while (!active.isNull() && !active.isUndefined() && !active["shadowRoot"].isNull() &&
           !active["shadowRoot"].isUndefined() && !active["shadowRoot"]["activeElement"].isNull())
        active = active["shadowRoot"]["activeElement"];
    return active;
}

// Whether the browser's focus is where no key reaches the game: nowhere, the page itself, a
// screen or a window's frame, or the canvas of a window that has not Qt's focus. Qt's own text
// field and the elements a screen reader walks (which carry a role) keep it.
bool keysLost(const emscripten::val &active, const emscripten::val &canvas)
{
    if (active.isNull() || active.isUndefined())
        return true;
    if (active.strictlyEquals(canvas) || !active["tagName"].isString())
        return false;
    const std::string tag = active["tagName"].as<std::string>();
    return tag == "BODY" || tag == "CANVAS" ||
           (tag == "DIV" && !active.call<bool>("hasAttribute", std::string("role")));
}

void refocus()
{
    const emscripten::val canvas = qtwasm::windowCanvas(QGuiApplication::focusWindow());
    if (!canvas.isNull() && keysLost(focused(), canvas))
        canvas.call<void>("focus");
}

class KeyboardKeeper final : public QObject {
public:
    KeyboardKeeper()
    {
        const emscripten::val document = emscripten::val::global("document");
        for (const char *type : {"pointerdown", "pointerup"})
            qtwasm::listen(document, type, [this](const emscripten::val &) { later(); });
        // A box that a tick opens over a dialog is given Qt's focus with no press at all: the
        // browser's keys must follow it there, or Enter works the dialog beneath.
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { later(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow())
            later();
        return false;
    }

private:
    // Once Qt and the page have done with what came.
    void later() { QMetaObject::invokeMethod(this, &refocus, Qt::QueuedConnection); }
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
