#pragma once

#include <QImage>
#include <QString>

// The contact sheet: every frame of every clip as the game's reader decodes it from the
// written files, then the icon sizes and the About picture.
namespace artgen {

// Reads the clips from `assetsDir`/avi and the stills from `assetsDir`; on failure returns a
// null image and sets `error`.
QImage contactSheet(const QString &assetsDir, QString *error);

} // namespace artgen
