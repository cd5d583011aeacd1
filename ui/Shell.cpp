#include "ui/Shell.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTranslator>

#include <memory>

namespace {

// QMessageBox's own OK button would be translated; the boxes say "OK" in any language.
void showBox(QMessageBox::Icon icon, const QString &text)
{
    // No parent: the box centres on the screen, not on the window.
    QMessageBox box(icon, applicationTitle(), text, QMessageBox::NoButton);
    QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

TPrompts TPrompts::standard(std::function<QColorDialog *()> colorDialog)
{
    TPrompts prompts;
    prompts.ShowMessage = [](const QString &text) { showBox(QMessageBox::NoIcon, text); };
    prompts.ShowError = [](const QString &text) { showBox(QMessageBox::Critical, errorBoxText(text)); };
    prompts.ChooseColor = [colorDialog](const QColor &current) -> std::optional<QColor> {
        std::unique_ptr<QColorDialog> own;
        QColorDialog *dialog = colorDialog ? colorDialog() : nullptr;
        if (!dialog) {
            own = std::make_unique<QColorDialog>();
            dialog = own.get();
        }
        // Qt's own dialog, never the desktop's: it is the one translated and tested here.
        dialog->setOption(QColorDialog::DontUseNativeDialog);
        dialog->setCurrentColor(current);
        if (dialog->exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog->selectedColor();
    };
    prompts.ShowModal = [](QDialog *dialog) {
        if (dialog)
            dialog->exec();
    };
    return prompts;
}

QString applicationTitleFor(const QString &programFile)
{
    QString name = QFileInfo(programFile).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

QString applicationTitle()
{
    return QCoreApplication::applicationName();
}

QString errorBoxText(const QString &text)
{
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}

void preventSettingsWrites()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 9, 0)
    // A path below a device file: every attempt to create the settings file fails at once.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
#endif
}

std::unique_ptr<QTranslator> setUpApplication()
{
    QCoreApplication::setApplicationName(applicationTitleFor(QCoreApplication::applicationFilePath()));
    preventSettingsWrites();
    auto qtTexts = std::make_unique<QTranslator>();
    if (!qtTexts->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                       QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    QCoreApplication::installTranslator(qtTexts.get());
    return qtTexts;
}
