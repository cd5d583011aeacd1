#pragma once

class QWidget;

namespace design {

// Gives `window` the first icon at once (where the host's frames want it before the first
// paint), and `window` and the application every size once `window` has been painted, so that
// decoding them all never holds up its first picture.
void setGameIcon(QWidget *window);

} // namespace design
