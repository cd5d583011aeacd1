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
// Windows: file names in UTF-16.
#cmakedefine01 TULVO_WINDOWS
// A web page (WebAssembly): the browser runs the event loop.
#cmakedefine01 TULVO_WEB
