#include "ui/Shell.h"

#include "ui/Design.h"
#include "ui/Placement.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include <memory>

namespace {

// How many of the boxes' and dialogs' own event loops are running, one inside another.
int modalLoops = 0;

// Runs `dialog`'s own event loop, counted.
int execCounted(QDialog *dialog)
{
    ++modalLoops;
    const int result = dialog->exec();
    --modalLoops;
    return result;
}

// QMessageBox's own OK button would be translated; the boxes say "OK" in any language.
void showBox(QMessageBox::Icon icon, const QString &text)
{
    // No parent: the box stands in the middle of the screen, not of the window.
    auto owned = std::make_unique<QMessageBox>(icon, applicationTitle(), text, QMessageBox::NoButton);
    QMessageBox &box = *owned;
    QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.setTextFormat(Qt::PlainText);
    // A box sizes itself to its text; a short text would leave the title bar too narrow for
    // the caption. The box keeps at least the width of a row that is as wide as the title needs.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        const QMargins margins = grid->contentsMargins();
        const int row = titleBarWidth(box.windowTitle(), box.font()) - margins.left() - margins.right();
        grid->addItem(new QSpacerItem(row, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                      1, grid->columnCount());
    }
    // The box takes its final size only as it is shown; fixed from the start, it is framed as
    // the window of fixed size it will be (no resize handles), and centred by that frame.
    box.setFixedSize(box.sizeHint());
    placement::centreOnScreen(&box);
#ifdef Q_OS_WASM
    // A page can hold only one suspended event loop: a box that comes while a dialog's loop
    // runs (the colour dialog, the About window) is shown modal without a loop of its own.
    // Nothing follows a box in its callers, and it goes away when closed.
    if (modalLoops > 0) {
        box.setAttribute(Qt::WA_DeleteOnClose);
        box.setWindowModality(Qt::ApplicationModal);
        owned.release()->show();
        return;
    }
#endif
    execCounted(&box);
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
        if (execCounted(dialog) != QDialog::Accepted)
            return std::nullopt;
        return dialog->selectedColor();
    };
    prompts.ShowModal = [](QDialog *dialog) {
        if (dialog)
            execCounted(dialog);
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

int titleBarWidth(const QString &title, const QFont &font)
{
    // Window managers draw captions in bold, often a little larger than the text of the window.
    QFont caption = font;
    caption.setBold(true);
    if (caption.pixelSize() > 0)
        caption.setPixelSize(caption.pixelSize() * 5 / 4);
    else
        caption.setPointSizeF(caption.pointSizeF() * 1.25);
    const QFontMetrics metrics(caption);
    // Room for the window icon and up to five buttons (menu, shade, minimise, maximise, close),
    // each about a line high and square, and the padding on either side of the caption.
    constexpr int boxes = 6;
    return metrics.horizontalAdvance(title) + boxes * (metrics.height() + 6) + 2 * metrics.height();
}

QString errorBoxText(const QString &text)
{
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}
