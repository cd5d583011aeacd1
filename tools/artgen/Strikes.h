#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <vector>

class QPainter;

// The strike clips, one a weapon: one blow each, from the resting pose back to it.
namespace artgen {

struct StrikeClip {
    QString fileName; // as the game looks it up in avi/
    int width = 0;
    int height = 0;
    int frameCount = 0;
    std::function<void(QPainter &, int)> drawFrame; // frame index from 0, on a white frame
};

std::vector<StrikeClip> strikeClips();

// The clip's file drawn at `scale`: the design clip itself at 1, its dense variant at the
// dense scale.
QString clipFileName(const StrikeClip &clip, int scale);

// Tulvo at rest on white: the first and the last frame of every clip.
void drawRestFrame(QPainter &p);

// One frame on its white background, antialiased; `scale` draws it that many times larger
// (the dense clips), from the same shapes rather than by enlarging the pixels.
QImage renderFrame(const StrikeClip &clip, int index, int scale = 1);
QImage renderRestFrame(int width, int height, int scale = 1);

} // namespace artgen
