#pragma once

// Reading the system's fonts is the longest step of start-up. Where the platform's fonts come
// from fontconfig, its configuration is read on a thread of its own, once, while the
// application object is built, so that it is done, or nearly so, when the first caption needs
// it. Elsewhere, or under a memory limit, both calls do nothing.
namespace tulvo::platform {

// Starts the reading; called before the application object is built.
void readFontConfigurationAhead();

// Waits until that reading is done, if it was started: before the GUI thread reads the fonts
// itself, since the font library must not read its configuration twice at once.
void awaitFontConfiguration();

} // namespace tulvo::platform
