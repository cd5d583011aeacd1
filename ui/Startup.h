#pragma once

#include <QtGlobal>

// What the process settles around the building of the application object, so that the
// session it runs in cannot change the game or be changed by it:
//  - Qt's command line holds the program's name alone: no option of Qt's (-platform,
//    -qwindowgeometry, -stylesheet …) can change what the game does;
//  - where no session bus runs, none is launched for the accessibility bridge (libdbus would
//    start one, which outlives the game and leaves files behind);
//  - where there is no runtime folder, Qt makes no stand-in for one;
//  - without a display, one line on standard error and exit status 1, not an abort.
// What Qt and the libraries below it say on standard error while the application object is
// built is held back and passed on once it stands, less the messages the stand-ins provoke.
class QtStartup final {
    Q_DISABLE_COPY_MOVE(QtStartup)

public:
    explicit QtStartup(char *programName);
    ~QtStartup(); // finishes when finish() was not called

    // What QApplication is given; both live as long as this object.
    int &argc() { return m_argc; }
    char **argv() { return m_argv; }

    // The application object stands: what was held back is passed on, the session is as it was.
    void finish();

private:
    int m_argc = 1;
    char *m_argv[2] = {nullptr, nullptr};
    bool m_finished = false;
};
