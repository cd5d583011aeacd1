#pragma once

#include <QTranslator>

#include <memory>

// What the application object is given before the first window: who the program is to the
// desktop, where Qt keeps settings, and which texts Qt speaks. The program, the scripted
// session and the benchmark set up alike.

// The desktop knows the game by its desktop entry's name (the app id on Wayland), and every
// window, boxes and dialogs included, carries the game's icon.
void setUpIdentity();

// The program writes no file. Qt before 6.9 saves the colour dialog's custom colours to the
// user's settings when a dialog goes away; this points Qt's own settings at a place where no
// file can ever be made, so nothing is written (and nothing of the user's is read).
void preventSettingsWrites();

// Everything the application needs before its first window: the title from the program
// file's name, no settings file ever written, and Qt's own texts in Russian where the system
// has them, read when Qt first needs one (where the system has none, the game runs on in Qt's
// own language). The translation returned must live as long as the application.
std::unique_ptr<QTranslator> setUpApplication();

// The windows and the loop, once the application object stands: the game window, the first
// built and so the main one (building it starts the timer and the game); the About window,
// hidden until asked for; then events until the game window closes. Both windows go with the
// end, nothing is saved. Returns the loop's exit status.
int runWindows();
