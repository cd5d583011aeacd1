#pragma once

#include <QString>

// What differs between the places the game runs in: a desktop, or a web page. The build
// links one answer (Desktop.cpp or WebPage.cpp); start-up asks it at fixed steps.
namespace host {

// The file whose name gives the application's title.
QString programFile();

// The folder of Qt's own translations.
QString translations();

// Before the first window: what the host lacks or does its own way (fonts, where windows
// stand, how modal windows run).
void prepare();

// Once the windows stand, before the loop: how the host hears that the game is over.
void beforeLoop();

// Once the game window has been shown, before the loop: what the host settles before the
// window's first picture.
void shown();

} // namespace host
