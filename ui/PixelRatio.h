#pragma once

#include <functional>

class QWidget;

namespace design {

// Calls `changed` whenever the device pixel ratio of `widget`'s window may have changed: on the
// window's move to another screen, and from Qt 6.6 on at the ratio's own notice.
void followPixelRatio(QWidget *widget, std::function<void()> changed);

} // namespace design
