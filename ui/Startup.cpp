#include "ui/Startup.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#define TULVO_FREEDESKTOP 1
#endif
#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace {

// Qt without a display ends in a fatal message that names the platform plugin; this line is
// said instead, and nothing else.
constexpr char kNoDisplay[] = ": no display could be opened\n";

#ifdef TULVO_FREEDESKTOP
// Qt 6.4 looks for its runtime folder while it picks a platform theme and, when
// XDG_RUNTIME_DIR names none, makes "runtime-<user>" in the temporary folder. A temporary
// folder that is a device file makes that fail at once, and nothing is created.
constexpr char kNoTempDir[] = "/dev/null";
constexpr char kNoRuntimeFolder[] = "/dev/null/runtime-";

// Where no session bus runs, libdbus would launch one (dbus-launch, a daemon that outlives the
// game, a file in the home folder). An address of no transport makes it fail at once instead.
constexpr char kNoBus[] = "disabled:";

// A session bus is found as libdbus finds one: its address in the environment, or the user's
// own bus socket in the runtime folder.
bool sessionBusKnown()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return false;
    struct stat st {};
    const QByteArray socket = runtime + "/bus";
    return ::lstat(socket.constData(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid();
}

bool tmpWasSet = false;
QByteArray tmpValue;
#endif

// Shared with the message handler, which Qt may call from its own threads.
std::mutex lock;
bool starting = false;
QtMessageHandler passOn = nullptr;
QByteArray program;
#ifdef Q_OS_LINUX
int realStderr = -1; // standard error itself while an anonymous memory file stands in for it
int heldStderr = -1;
#endif

// Standard error back in place; what was held back is passed on when `say`.
void releaseStderr(bool say)
{
#ifdef Q_OS_LINUX
    if (realStderr < 0)
        return;
    std::fflush(stderr);
    ::dup2(realStderr, STDERR_FILENO);
    ::close(realStderr);
    realStderr = -1;
    if (say) {
        char buffer[4096];
        ::off_t at = 0;
        ssize_t got = 0;
        while ((got = ::pread(heldStderr, buffer, sizeof buffer, at)) > 0) {
            at += got;
            for (ssize_t done = 0; done < got;) {
                const ssize_t put = ::write(STDERR_FILENO, buffer + done, std::size_t(got - done));
                if (put <= 0)
                    break;
                done += put;
            }
        }
    }
    ::close(heldStderr);
    heldStderr = -1;
#else
    Q_UNUSED(say);
#endif
}

void holdStderr()
{
#ifdef Q_OS_LINUX
    if (::fcntl(STDERR_FILENO, F_GETFD) < 0)
        return; // no standard error: nothing to hold back, and the memory file must not become it
    // An anonymous memory file: nothing appears on any file system.
    heldStderr = ::memfd_create("tulvobash-stderr", MFD_CLOEXEC);
    if (heldStderr < 0)
        return;
    std::fflush(stderr);
    realStderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (realStderr < 0 || ::dup2(heldStderr, STDERR_FILENO) < 0) {
        if (realStderr >= 0)
            ::close(realStderr);
        realStderr = -1;
        ::close(heldStderr);
        heldStderr = -1;
    }
#endif
}

void filter(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    {
        const std::lock_guard guard(lock);
        if (starting && type == QtFatalMsg && text.contains(QLatin1String("platform plugin"))) {
            // Qt would abort (and dump core) next; the reasons given before are its own detail.
            releaseStderr(false);
            std::fputs((program + kNoDisplay).constData(), stderr);
            std::fflush(stderr);
            std::_Exit(1);
        }
#ifdef TULVO_FREEDESKTOP
        if (starting && text.contains(QLatin1String(kNoRuntimeFolder)))
            return; // the stand-in temporary folder at work: nothing to tell
#endif
        if (type == QtFatalMsg)
            releaseStderr(true); // Qt aborts next: what was held back goes out before its last word
    }
    passOn(type, context, text);
}

} // namespace

QtStartup::QtStartup(char *programName)
{
    static char fallback[] = "tulvobash";
    m_argv[0] = programName && *programName ? programName : fallback;
    const std::lock_guard guard(lock);
    const char *slash = std::strrchr(m_argv[0], '/');
    program = slash ? slash + 1 : m_argv[0];
    starting = true;
    passOn = qInstallMessageHandler(filter);
    holdStderr();
#ifdef TULVO_FREEDESKTOP
    if (!sessionBusKnown())
        qputenv("DBUS_SESSION_BUS_ADDRESS", kNoBus); // kept: any later look for the bus fails as fast
    tmpWasSet = qEnvironmentVariableIsSet("TMPDIR");
    tmpValue = qgetenv("TMPDIR");
    qputenv("TMPDIR", kNoTempDir);
#endif
}

QtStartup::~QtStartup()
{
    finish();
}

void QtStartup::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    const std::lock_guard guard(lock);
#ifdef TULVO_FREEDESKTOP
    if (tmpWasSet)
        qputenv("TMPDIR", tmpValue);
    else
        qunsetenv("TMPDIR");
#endif
    starting = false;
    releaseStderr(true);
}
