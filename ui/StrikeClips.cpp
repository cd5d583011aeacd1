#include "ui/StrikeClips.h"

#include "ui/TAnimate.h"

#include "platform/Paths.h"

#include <string>
#include <system_error>

std::filesystem::path findClip(const std::filesystem::path &dir, std::string_view fileName)
{
    const std::filesystem::path beside = dir / "avi" / fileName;
    const std::filesystem::path installed = (dir / TULVO_CLIPS_FROM_BINARY / fileName).lexically_normal();
    std::error_code ec;
    for (const std::filesystem::path &path : {beside, installed})
        if (std::filesystem::is_regular_file(path, ec))
            return path;
    return beside;
}

std::filesystem::path findClip(std::string_view fileName)
{
    return findClip(tulvo::platform::programFolder(), fileName);
}

// Only the weapons have players, and the game raises no errors of its own: any other k is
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
