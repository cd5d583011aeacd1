/*
 * Shapes a path into a title; the getter just reads Qt's stored name.
 */
#include "ui/Title.h"

#include <QCoreApplication>
#include <QFileInfo>

QString applicationTitleFor(const QString &programFile)
{
    QString name = QFileInfo(programFile).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    // At 0 the title becomes empty; without a full stop, -1 skips the cut.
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
