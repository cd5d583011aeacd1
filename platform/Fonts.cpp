#include "platform/Fonts.h"

#include "platform/Logging.h"
#include "platform/Startup.h"
#include "tulvo/config.h"

#include <utility>

#if TULVO_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>

#include <future>
#include <system_error>
#endif

namespace tulvo::platform {

namespace {

#if TULVO_HAVE_FONTCONFIG
std::shared_future<void> configurationRead; // set before the application object, or never
#endif
// Why the fonts are read where they are, told when they are first needed (the log is not
// written before the application object stands).
const char *readWhere = "fonts: read by Qt when first needed";

} // namespace

void readFontConfigurationAhead()
{
#if TULVO_HAVE_FONTCONFIG
    // Under a memory limit the thread's own stack and allocation arena would take what the
    // windows need, and the font library does not survive running out: the GUI thread reads
    // the configuration when it needs it, as in any Qt program.
    if (configurationRead.valid())
        return;
    if (memoryLimited()) {
        readWhere = "fonts: read on the GUI thread, when first needed: the process's memory is limited";
        return;
    }
    // Under a tight limit of open files the configuration's files, open beside the ones the
    // application object opens meanwhile (its display, its event loop's wake-up), can leave
    // the windows none; read in turn, they never meet.
    if (descriptorsLimited()) {
        readWhere = "fonts: read on the GUI thread, when first needed: the process may open few files";
        return;
    }
    try {
        configurationRead = std::async(std::launch::async, [] { FcInit(); }).share();
        readWhere = "fonts: fontconfig's configuration read ahead on a thread of its own";
    } catch (const std::system_error &) {
        readWhere = "fonts: read on the GUI thread, when first needed: no thread to read them ahead";
    }
#endif
}

void awaitFontConfiguration()
{
    if (readWhere)
        qCInfo(lcStartup) << std::exchange(readWhere, nullptr);
#if TULVO_HAVE_FONTCONFIG
    if (configurationRead.valid())
        configurationRead.wait();
#endif
}

} // namespace tulvo::platform
