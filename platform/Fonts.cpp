#include "platform/Fonts.h"

#include "platform/Startup.h"
#include "tulvo/config.h"

#if TULVO_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>

#include <future>
#include <system_error>
#endif

namespace tulvo::platform {

#if TULVO_HAVE_FONTCONFIG
namespace {

std::shared_future<void> configurationRead; // set before the application object, or never

} // namespace
#endif

void readFontConfigurationAhead()
{
#if TULVO_HAVE_FONTCONFIG
    // Under a memory limit the thread's own stack and allocation arena would take what the
    // windows need, and the font library does not survive running out: the GUI thread reads
    // the configuration when it needs it, as in any Qt program.
    if (configurationRead.valid() || memoryLimited())
        return;
    try {
        configurationRead = std::async(std::launch::async, [] { FcInit(); }).share();
    } catch (const std::system_error &) {
        // No thread to be had: the same, read when needed.
    }
#endif
}

void awaitFontConfiguration()
{
#if TULVO_HAVE_FONTCONFIG
    if (configurationRead.valid())
        configurationRead.wait();
#endif
}

} // namespace tulvo::platform
