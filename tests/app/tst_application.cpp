#include "app/Application.h"
#include "platform/Logging.h"
#include "tests/common/CategoryLog.h"
#include "tulvo/config.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <memory>

#if TULVO_WINDOWS
#include <windows.h>
#endif

namespace {

// Counts the notices that the application's language changed.
class LanguageChanges final : public QObject {
public:
    int seen = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            ++seen;
        return false;
    }
};

} // namespace

// What the application object is given before the first window.
class TestApplication final : public QObject {
    Q_OBJECT

private slots:
    void identity();
    void qtTextsReadWhenFirstAsked();
    void qtTexts();
    void colourDialogWritesNoFile();
};

// The desktop finds the game by its desktop entry's name; every window has the game's icon.
void TestApplication::identity()
{
    setUpIdentity();
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("example.tulvobash.TulvobashII"));
    QVERIFY(!QApplication::windowIcon().isNull());
    QVERIFY(QApplication::windowIcon().availableSizes().contains(QSize(32, 32)));
}

// Installing Qt's texts reads nothing and tells no window that the language changed: they are
// read once, when Qt first asks for a text, and only then count as present.
void TestApplication::qtTextsReadWhenFirstAsked()
{
    LanguageChanges changes;
    qApp->installEventFilter(&changes);
    fixture::CategoryLog log(lcStartup(), true);
    const std::unique_ptr<QTranslator> texts = setUpApplication();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const auto reads = [&log] { return log.lines.filter(QStringLiteral("Qt's texts:")); };
    QVERIFY2(reads().isEmpty(), qPrintable(log.lines.join(QLatin1Char('\n'))));
    QCOMPARE(changes.seen, 0);
    QVERIFY(texts->isEmpty());

    QCoreApplication::translate("QColorDialog", "Select Color");
    QCoreApplication::translate("QPlatformTheme", "Cancel");
    QCOMPARE(reads().size(), 1);
    const bool russian = QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                                           QStringLiteral("/qtbase_ru.qm"));
    QCOMPARE(!texts->isEmpty(), russian);
    qApp->removeEventFilter(&changes);
}

// Qt's own dialogs speak Russian where the system has Qt's Russian texts, read when first asked.
void TestApplication::qtTexts()
{
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                           QStringLiteral("/qtbase_ru.qm")))
        QSKIP("the system has no Qt texts in Russian");
    const std::unique_ptr<QTranslator> texts = setUpApplication();
    QVERIFY(texts);
    QCOMPARE(QCoreApplication::translate("QColorDialog", "Select Color"), QStringLiteral("Выбор цвета"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
    QVERIFY(!texts->isEmpty());
}

// Adding a custom colour must leave no settings file behind, nor on Windows a registry value.
void TestApplication::colourDialogWritesNoFile()
{
    // A colour of this run alone, so that nothing saved before can pass for it.
    const QColor marker = QColor::fromRgb(QRandomGenerator::global()->generate() | 0xff000000u);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    preventSettingsWrites();
    {
        QColorDialog dialog;
        dialog.setOption(QColorDialog::DontUseNativeDialog);
        QColorDialog::setCustomColor(0, marker);
        dialog.show();
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    QDirIterator it(home.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QStringList written;
    while (it.hasNext())
        written << it.next();
    QVERIFY2(written.isEmpty(), qPrintable(written.join(", ")));
#if TULVO_WINDOWS
    // Windows would keep them in the registry. Read with the plain API: Qt's registry reader
    // creates the keys it opens.
    DWORD saved = 0;
    DWORD size = sizeof saved;
    const LSTATUS found =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\QtProject\\OrganizationDefaults\\Qt\\customColors", L"0",
                     RRF_RT_REG_DWORD, nullptr, &saved, &size);
    QVERIFY2(found != ERROR_SUCCESS || saved != marker.rgba(), "the custom colour is in the registry");
#endif
}

QTEST_MAIN(TestApplication)
#include "tst_application.moc"
