#pragma once

class TForm1;

namespace web {

// What a screen reader in the page hears of the game, told to the page's polite status region
// as it changes: the time and the health once the game window's first picture is on the
// screen, then the health after each strike or a new level, and the time when it matters (every
// five seconds, then each of the last five). Lives as long as `form`.
void tellStatus(TForm1 *form);

} // namespace web
