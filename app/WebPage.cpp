#include "app/Host.h"

#include "ui/Placement.h"
#include "ui/Prompts.h"
#include "ui/WindowFrame.h"

#include <QDialog>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>

#include <emscripten/val.h>

#include <memory>
#include <string>

namespace {

// A page is no desktop with a place of its own: the window keeps its designed size in the
// middle of the page, and goes back there as the page changes size.
class PageFrames final : public MeasuredFrames {
public:
    QRect placeOn(const QRect &outer, const QRect &available) const override
    {
        QRect centred(QPoint(), outer.size());
        centred.moveCenter(available.center());
        return placement::fitOnScreen(centred, available);
    }

    bool followsScreen() const override { return true; }
};

// A page can hold only one suspended event loop: a box that comes while a dialog's loop runs
// (the colour dialog, the About window) is shown modal without a loop of its own. Nothing
// follows a box in its callers, and it goes away when closed.
class PageLoops final : public ModalLoops {
public:
    void run(QDialog *dialog, std::function<void(int)> finished) override
    {
        ++m_loops;
        const int result = dialog->exec();
        --m_loops;
        if (finished)
            finished(result);
    }

    void runOwned(std::unique_ptr<QDialog> dialog, std::function<void(int)> finished) override
    {
        if (m_loops == 0) {
            run(dialog.get(), std::move(finished));
            return;
        }
        QDialog *shown = dialog.release();
        shown->setAttribute(Qt::WA_DeleteOnClose);
        shown->setWindowModality(Qt::ApplicationModal);
        if (finished)
            QObject::connect(shown, &QDialog::finished, shown, std::move(finished));
        shown->show();
    }

private:
    int m_loops = 0; // the dialogs' own loops running, one inside another
};

} // namespace

namespace host {

// In a page the program is the module it loads: the browser gives it no path of its own.
QString programFile()
{
    return QStringLiteral(TULVO_WEB_PROGRAM);
}

void prepare()
{
    // A page has no fonts of the system's: the design's face comes in the data package.
    const QDir fonts(QStringLiteral("/fonts"));
    for (const QString &file : fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(file));
    setPlatformFrames(std::make_shared<PageFrames>());
    setPlatformModalLoops(std::make_shared<PageLoops>());
}

// The browser runs the loop and exec() never returns: when the game window closes, the page
// is told, so that it can say the game is over where the window was. Qt is not asked to quit:
// its exit would end the loop of that exec(), which is gone.
void beforeLoop()
{
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(qApp, &QGuiApplication::lastWindowClosed, [] {
        const emscripten::val ended = emscripten::val::module_property("tulvobashEnded");
        if (ended.typeOf().as<std::string>() == "function")
            ended();
    });
}

} // namespace host
