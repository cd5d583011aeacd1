#pragma once

#include <QtGlobal>

// What the process settles before the application object is built, so that the session it
// runs in cannot change the game or be changed by it. Everything here is settled in the
// constructor, before any thread of the program's own or of Qt's starts, and is never changed
// afterwards: a variable set or unset beside a thread that reads the environment is a data race.
//  - Qt's command line holds the program's name alone: no option of Qt's (-platform,
//    -qwindowgeometry, -stylesheet …) can change what the game does;
//  - where no session bus runs, none is launched for the accessibility bridge (libdbus would
//    start one, which outlives the game and leaves files behind);
//  - a runtime folder that is not an existing folder of the user's own counts as none, and
//    where there is none, Qt makes no stand-in for one;
//  - without a display, one line on standard error and exit status 1, not an abort; any other
//    failure of the platform's start says what failed.
// What Qt says while the application object is built is held back and passed on once it
// stands, less the messages the stand-ins provoke. Whatever kills the process meanwhile (a
// fatal signal, an abort), what was held is written out first. The message filter that does
// this stays installed for the whole run: the stand-ins' messages stay quiet later too.
class QtStartup final {
    Q_DISABLE_COPY_MOVE(QtStartup)

public:
    explicit QtStartup(char *programName);
    ~QtStartup(); // finishes when finish() was not called

    // What QApplication is given; both live as long as this object.
    int &argc() { return m_argc; }
    char **argv() { return m_argv; }

    // The application object stands: what was held back is passed on.
    void finish();

private:
    int m_argc = 1;
    char *m_argv[2] = {nullptr, nullptr};
    bool m_finished = false;
};

namespace tulvo::platform {

// True when the process may reserve only so much memory (an address-space or data limit, as
// `ulimit -v` sets): a thread's stack and allocation arena then take what the windows need.
bool memoryLimited();

// True when the process may hold only a few files open at once (`ulimit -n` below 64): a
// thread that opens files while the application object opens its own then takes descriptors
// the windows need.
bool descriptorsLimited();

} // namespace tulvo::platform
