#include "ui/Design.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace design {

QColor clBtnFace()
{
    return QApplication::palette().color(QPalette::Button);
}

void setBackground(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace design
