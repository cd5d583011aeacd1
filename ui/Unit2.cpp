#include "ui/Unit2.h"

#include "ui/Design.h"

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

    design::placeOuter(this, QRect(405, 265, 235, 260), QSize(225, 233));
}

// Decoding the picture is most of what this window costs: it waits until it is first shown.
void TForm2::showEvent(QShowEvent *event)
{
    if (Image1->pixmap().isNull())
        Image1->setPixmap(QPixmap(design::aboutPicture()));
    QDialog::showEvent(event);
}
