#include "ui/Unit2.h"

#include "ui/Design.h"
#include "ui/DesignFonts.h"
#include "ui/Pictures.h"
#include "ui/PixelRatio.h"
#include "ui/Placement.h"

#include <QLabel>
#include <QPixmap>
#include <QShowEvent>

TForm2 *Form2 = nullptr;

TForm2::TForm2(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("О программе"));
    setFont(design::windowFont());
    design::setBackground(this, design::clBtnFace());

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 225, 233);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setAccessibleName(QStringLiteral("Tulvobash II"));

    placement::placeOuter(this, QRect(405, 265, 235, 260), QSize(225, 233));
    // The picture drawn for the window's pixel ratio, anew when the window moves to a screen of
    // another ratio (once it has been shown).
    design::followPixelRatio(this, [this] {
        if (!Image1->pixmap().isNull() && Image1->pixmap().devicePixelRatio() != devicePixelRatioF())
            showPicture();
    });
}

// Decoding the picture is most of what this window costs: it waits until it is first shown.
void TForm2::showEvent(QShowEvent *event)
{
    if (Image1->pixmap().isNull())
        showPicture();
    QDialog::showEvent(event);
}

void TForm2::showPicture()
{
    Image1->setPixmap(design::aboutPicture(devicePixelRatioF()));
}
