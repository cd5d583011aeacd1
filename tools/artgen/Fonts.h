#pragma once

#include <QFont>
#include <QString>

// Every text in the artwork is set in DejaVu Sans, which a fresh Debian has; without it
// the pictures would change from machine to machine, so the generator refuses to run.
namespace artgen {

inline const QString LetteringFamily = QStringLiteral("DejaVu Sans");

// Empty when the family is installed, otherwise the reason to stop.
QString checkLetteringFont();

QFont letteringFont(double pixelSize, bool bold = true);

} // namespace artgen
