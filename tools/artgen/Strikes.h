#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <vector>

class QPainter;

// The five strike clips: one blow each, from the resting pose back to it.
namespace artgen {

struct StrikeClip {
    QString fileName; // as the game looks it up in avi/
    int width = 0;
    int height = 0;
    int frameCount = 0;
    std::function<void(QPainter &, int)> drawFrame; // frame index from 0, on a white frame
};

std::vector<StrikeClip> strikeClips();

// Tulvo at rest on white: the first and the last frame of every clip.
void drawRestFrame(QPainter &p);

// One frame on its white background, antialiased.
QImage renderFrame(const StrikeClip &clip, int index);
QImage renderRestFrame(int width, int height);

} // namespace artgen
