#include "ui/Unit2.h"

#include "ui/Design.h"

#include <QLabel>
#include <QPixmap>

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
    Image1->setPixmap(QPixmap(design::aboutPicture()));
    Image1->setAccessibleName(QStringLiteral("Tulvobash II"));

    design::placeOuter(this, QRect(405, 265, 235, 260), QSize(225, 233));
}
