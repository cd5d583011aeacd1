#pragma once

// The platform the build is for, settled once when the build is configured: sources test
// these facts and nothing else of the platform's.

// X11's client library: the window manager is asked for its frame before the first show.
#cmakedefine01 TULVO_HAVE_XCB
// Qt's fonts come through fontconfig, whose configuration start-up can read ahead.
#cmakedefine01 TULVO_HAVE_FONTCONFIG
// A freedesktop system (Unix, neither macOS nor a browser): runtime folder, session bus,
// signals and limits as such systems have them.
#cmakedefine01 TULVO_FREEDESKTOP
// Linux: the kernel's /proc names the running program.
#cmakedefine01 TULVO_LINUX
// Windows: file names in UTF-16.
#cmakedefine01 TULVO_WINDOWS
// Files, processes and signals the POSIX way (everything but Windows): named pipes, file
// names as bytes.
#cmakedefine01 TULVO_POSIX
// A web page (WebAssembly): the browser runs the event loop.
#cmakedefine01 TULVO_WEB
