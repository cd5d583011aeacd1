#include "ui/Prompts.h"

#include "ui/Placement.h"
#include "ui/Title.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include <memory>

namespace {

class OwnLoops final : public ModalLoops {
public:
    void run(QDialog *dialog, std::function<void(int)> finished) override
    {
        const int result = dialog->exec();
        if (finished)
            finished(result);
    }

    void runOwned(std::unique_ptr<QDialog> dialog, std::function<void(int)> finished) override
    {
        run(dialog.get(), std::move(finished));
    }
};

// QMessageBox's own OK button would be translated; the boxes say "OK" in any language.
void showBox(ModalLoops &loops, QMessageBox::Icon icon, const QString &text)
{
    // No parent: the box stands in the middle of the screen, not of the window.
    auto box = std::make_unique<QMessageBox>(icon, applicationTitle(), text, QMessageBox::NoButton);
    QPushButton *ok = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    box->setTextFormat(Qt::PlainText);
    // A box sizes itself to its text; a short text would leave the title bar too narrow for
    // the caption. The box keeps at least the width of a row that is as wide as the title needs.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout())) {
        const QMargins margins = grid->contentsMargins();
        const int row =
            placement::titleBarWidth(box->windowTitle(), box->font()) - margins.left() - margins.right();
        grid->addItem(new QSpacerItem(row, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                      1, grid->columnCount());
    }
    // The box takes its final size only as it is shown; fixed from the start, it is framed as
    // the window of fixed size it will be (no resize handles), and centred by that frame.
    box->setFixedSize(box->sizeHint());
    placement::centreOnScreen(box.get());
    loops.runOwned(std::move(box), {});
}

} // namespace

std::shared_ptr<ModalLoops> ownLoops()
{
    static const auto loops = std::make_shared<OwnLoops>();
    return loops;
}

TPrompts TPrompts::standard(std::function<QColorDialog *()> colorDialog, std::shared_ptr<ModalLoops> loops)
{
    if (!loops)
        loops = ownLoops();
    TPrompts prompts;
    prompts.ShowMessage = [loops](const QString &text) { showBox(*loops, QMessageBox::NoIcon, text); };
    prompts.ShowError = [loops](const QString &text) {
        showBox(*loops, QMessageBox::Critical, errorBoxText(text));
    };
    prompts.ChooseColor = [colorDialog, loops](const QColor &current,
                                               std::function<void(const QColor &)> confirmed) {
        std::unique_ptr<QColorDialog> own;
        QColorDialog *dialog = colorDialog ? colorDialog() : nullptr;
        if (!dialog) {
            own = std::make_unique<QColorDialog>();
            dialog = own.get();
        }
        // Qt's own dialog, never the desktop's: it is the one translated and tested here.
        dialog->setOption(QColorDialog::DontUseNativeDialog);
        dialog->setCurrentColor(current);
        auto answered = [dialog, confirmed = std::move(confirmed)](int result) {
            if (result == QDialog::Accepted && confirmed)
                confirmed(dialog->selectedColor());
        };
        if (own)
            loops->runOwned(std::move(own), std::move(answered));
        else
            loops->run(dialog, std::move(answered));
    };
    prompts.ShowModal = [loops](QDialog *dialog) {
        if (dialog)
            loops->run(dialog, {});
    };
    return prompts;
}

QString errorBoxText(const QString &text)
{
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}
