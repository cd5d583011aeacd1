#include "app/Application.h"

#include "app/Host.h"
#include "platform/Logging.h"
#include "ui/GameIcon.h"
#include "ui/HostPolicy.h"
#include "ui/Pictures.h"
#include "ui/Title.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QtGlobal>
#if QT_CONFIG(settings)
#include <QSettings>
#endif

#include <atomic>
#include <mutex>

void setUpIdentity()
{
    QGuiApplication::setDesktopFileName(QStringLiteral(TULVO_APP_ID));
    // Every size follows once the game window has been painted (design::setGameIcon).
    if (hostPolicy().pictures->iconBeforeFirstPaint())
        QApplication::setWindowIcon(design::firstIcon());
}

void preventSettingsWrites()
{
#if QT_CONFIG(settings) && QT_VERSION < QT_VERSION_CHECK(6, 9, 0)
    // A path below a device file: every attempt to create the settings file fails at once.
    // (A Qt built without settings, as the page's is, has nowhere to write them at all.)
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
#endif
}

namespace {

// Qt's own texts, read when Qt first asks for one (a dialog of its own, a shortcut's name), so
// that reading them never holds back the game window's first picture. They are read into a
// translation of their own: one installed would tell every window that the language changed,
// and every window would be drawn again.
class QtTexts final : public QTranslator {
public:
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        std::call_once(m_read, [this] {
            // Where the system has none, Qt speaks its own language.
            const QString folder = host::translations();
            m_found = m_texts.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                                   QStringLiteral("_"), folder);
            m_done = true;
            // Said when it happens: a read during start-up would hold back the first picture.
            if (m_found)
                qCInfo(lcStartup).noquote() << "Qt's texts: read in Russian from" << folder;
            else
                qCInfo(lcStartup).noquote()
                    << "Qt's texts: none in Russian in" << folder << "(Qt speaks its own language)";
        });
        return m_found ? m_texts.translate(context, sourceText, disambiguation, n) : QString();
    }

    // Until they are read they count as none. Installed, texts that are there tell the
    // application that the language changed, and it asks them at once for its layout direction.
    bool isEmpty() const override { return !m_done || !m_found || m_texts.isEmpty(); }

private:
    mutable std::once_flag m_read;
    mutable QTranslator m_texts;
    mutable bool m_found = false;
    mutable std::atomic<bool> m_done = false;
};

} // namespace

std::unique_ptr<QTranslator> setUpApplication()
{
    QCoreApplication::setApplicationName(applicationTitleFor(host::programFile()));
    host::prepare();
    setUpIdentity();
    preventSettingsWrites();
    auto qtTexts = std::make_unique<QtTexts>();
    QCoreApplication::installTranslator(qtTexts.get());
    return qtTexts;
}

int runWindows()
{
    auto form1 = std::make_unique<TForm1>();
    Form1 = form1.get();
    auto form2 = std::make_unique<TForm2>();
    Form2 = form2.get();
    host::beforeLoop();
    form1->show();
    host::shown();
    const int status = QApplication::exec();
    Form2 = nullptr;
    Form1 = nullptr;
    return status;
}
