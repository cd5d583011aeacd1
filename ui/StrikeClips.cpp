#include "ui/StrikeClips.h"

#include "ui/TAnimate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString findClip(const QString &dir, const QString &fileName)
{
    const QString beside = dir + QStringLiteral("/avi/") + fileName;
    const QString installed =
        QDir::cleanPath(dir + QStringLiteral("/" TULVO_CLIPS_FROM_BINARY "/") + fileName);
    for (const QString &path : {beside, installed})
        if (QFileInfo(path).isFile())
            return path;
    return beside;
}

QString findClip(const QString &fileName)
{
    return findClip(QCoreApplication::applicationDirPath(), fileName);
}

// Only the five weapons have players, and the game raises no errors of its own: any other k is
// left alone rather than turned into a failure the player would see.
TAnimate *StrikeClips::player(int k) const
{
    return k >= 1 && k <= int(m_players.size()) ? m_players[std::size_t(k - 1)] : nullptr;
}

void StrikeClips::ShowClip(int k)
{
    TAnimate *shown = player(k);
    if (!shown)
        return;
    shown->show();
    for (TAnimate *other : m_players)
        if (other && other != shown)
            other->hide();
}

void StrikeClips::StartClip(int k)
{
    if (TAnimate *p = player(k))
        p->setActive(true);
}
