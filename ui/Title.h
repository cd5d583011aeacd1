#pragma once

#include <QString>

// The title from the program file's name: no folder, nothing from the first full stop on,
// every letter after the first in lower case ("C:/Games/TulvoBash.EXE" gives "Tulvobash").
QString applicationTitleFor(const QString &programFile);

// The title the boxes carry: the application's name, as main() set it from the rule above.
QString applicationTitle();
