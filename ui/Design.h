#pragma once

#include <QColor>

class QWidget;

// The colours the windows were designed with (their fonts are DesignFonts.h, their pictures
// Pictures.h, where they stand Placement.h).
namespace design {

inline QColor clMaroon()
{
    return QColor(128, 0, 0);
}
inline QColor clLime()
{
    return QColor(0, 255, 0);
}
inline QColor clPurple()
{
    return QColor(128, 0, 128);
}
inline QColor clWhite()
{
    return QColor(255, 255, 255);
}
inline QColor clBlack()
{
    return QColor(0, 0, 0);
}
QColor clBtnFace(); // the system's button face

// Fills the widget's background with `color`; children without a background of their own
// show it through.
void setBackground(QWidget *widget, const QColor &color);

} // namespace design
