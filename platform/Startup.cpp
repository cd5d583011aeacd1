#include "platform/Startup.h"

#include "platform/Logging.h"
#include "tulvo/config.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#if TULVO_FREEDESKTOP
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Qt without a display ends in a fatal message that names the platform plugin; this line is
// said instead, and nothing else.
constexpr char kNoDisplay[] = ": no display could be opened\n";

// What the platform plugins say when the display itself cannot be reached (X11, Wayland);
// any other reason for a plugin not to start is told as Qt tells it.
constexpr const char *kDisplayFailures[] = {"could not connect to display", "Failed to create wl_display"};

#if TULVO_FREEDESKTOP
// Qt 6.4 looks for its runtime folder while it picks a platform theme (and later, for other
// needs) and, when XDG_RUNTIME_DIR names none, makes "runtime-<user>" in the temporary folder.
// A temporary folder that is a device file makes that fail at once, and nothing is created.
constexpr char kNoTempDir[] = "/dev/null";
constexpr char kNoRuntimeFolder[] = "/dev/null/runtime-";

// Where no session bus runs, libdbus would launch one (dbus-launch, a daemon that outlives the
// game, a file in the home folder). An address of no transport makes it fail at once instead.
constexpr char kNoBus[] = "disabled:";

bool ownFolder(const QByteArray &path)
{
    struct stat st = {};
    return path.startsWith('/') && ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::getuid();
}

// A session bus is found as libdbus finds one: its address in the environment, or the user's
// own bus socket in the runtime folder. Any other "bus" there (another user's, as after su, or
// no socket at all) makes libdbus launch a bus of its own.
bool sessionBusKnown()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return false;
    struct stat st = {};
    const QByteArray socket = runtime + "/bus";
    return ::lstat(socket.constData(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid();
}

// Whatever kills the process while messages are held: these end it, by default or by a
// handler of someone else's (a sanitizer's), which is called in turn.
constexpr std::array kFatalSignals = {SIGABRT, SIGBUS, SIGFPE, SIGILL,  SIGSEGV, SIGTRAP,
                                      SIGSYS,  SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE};
std::array<struct sigaction, kFatalSignals.size()> previousActions = {};
std::array<bool, kFatalSignals.size()> caught = {};
#endif

// Shared with the message filter, which Qt may call from any thread, and with the signal
// handler, which reads only the atomics and the bytes they publish.
std::mutex lock;
std::atomic<bool> starting{false};
std::atomic<bool> displayFailed{false};
#if TULVO_FREEDESKTOP
bool tmpStandIn = false; // set before any thread starts, never after
#endif
QtMessageHandler passOn = nullptr;
QByteArray program;
// What start-up settled and why, told once the application object stands: the log goes through
// the filter, which takes the lock that start-up holds.
QByteArrayList settled;

// The held messages, as Qt would have written them; `heldLength` bytes of it are complete.
// Held in memory, not in a file in place of standard error: that would take two file
// descriptors that a process under a tight limit needs for its windows.
std::array<char, 64 * 1024> held = {};
std::atomic<std::size_t> heldLength{0};
std::atomic<bool> holding{false};

// Async-signal-safe: write(2) alone.
void writeAll(const char *data, std::size_t size)
{
#if TULVO_FREEDESKTOP
    while (size > 0) {
        const ssize_t put = ::write(STDERR_FILENO, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;
        data += put;
        size -= std::size_t(put);
    }
#else
    std::fwrite(data, 1, size, stderr);
    std::fflush(stderr);
#endif
}

// Ends the holding, once, whoever comes first (start-up, a fatal message, a fatal signal);
// what was held goes out when `say`.
void releaseHeld(bool say)
{
    if (!holding.exchange(false))
        return;
    if (say)
        writeAll(held.data(), heldLength.load(std::memory_order_acquire));
}

#if TULVO_FREEDESKTOP
void onFatalSignal(int signal, siginfo_t *info, void *context)
{
    const int savedErrno = errno;
    releaseHeld(true);
    std::size_t i = 0;
    while (i < kFatalSignals.size() && kFatalSignals[i] != signal)
        ++i;
    if (i == kFatalSignals.size())
        return;
    const struct sigaction &before = previousActions[i];
    ::sigaction(signal, &before, nullptr);
    if (before.sa_flags & SA_SIGINFO) {
        if (before.sa_sigaction)
            before.sa_sigaction(signal, info, context);
    } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
        before.sa_handler(signal);
    } else {
        // The signal is blocked while this runs: raised again, it acts by default on return.
        ::raise(signal);
    }
    errno = savedErrno;
}

void catchFatalSignals()
{
    struct sigaction ours = {};
    ours.sa_sigaction = onFatalSignal;
    ours.sa_flags = SA_SIGINFO;
    ::sigemptyset(&ours.sa_mask);
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
        struct sigaction &before = previousActions[i];
        if (::sigaction(kFatalSignals[i], nullptr, &before) != 0)
            continue;
        if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN)
            continue; // ignored: it kills nothing
        caught[i] = ::sigaction(kFatalSignals[i], &ours, nullptr) == 0;
    }
}

void restoreFatalSignals()
{
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
        if (!caught[i])
            continue;
        caught[i] = false;
        struct sigaction now = {};
        // Put back only what is still ours: a handler set since stays.
        if (::sigaction(kFatalSignals[i], nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) &&
            now.sa_sigaction == onFatalSignal)
            ::sigaction(kFatalSignals[i], &previousActions[i], nullptr);
    }
}
#endif

// Called with `lock` held.
void hold(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const QString formatted = qFormatLogMessage(type, context, text);
    if (formatted.isEmpty())
        return;
    const QByteArray line = formatted.toLocal8Bit() + '\n';
    const std::size_t at = heldLength.load(std::memory_order_relaxed);
    if (at + std::size_t(line.size()) > held.size()) {
        // More than start-up ever says: what was held goes out, and the rest as it comes.
        releaseHeld(true);
        writeAll(line.constData(), std::size_t(line.size()));
        return;
    }
    std::memcpy(held.data() + at, line.constData(), std::size_t(line.size()));
    heldLength.store(at + std::size_t(line.size()), std::memory_order_release);
}

void filter(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    {
        const std::lock_guard guard(lock);
        if (starting) {
            for (const char *failure : kDisplayFailures)
                if (text.contains(QLatin1String(failure)))
                    displayFailed = true;
            if (type == QtFatalMsg && displayFailed && text.contains(QLatin1String("platform plugin"))) {
                // Qt would abort (and dump core) next; the reasons given before are its own detail.
                releaseHeld(false);
                const QByteArray line = program + kNoDisplay;
                writeAll(line.constData(), std::size_t(line.size()));
                std::_Exit(1);
            }
        }
#if TULVO_FREEDESKTOP
        if (tmpStandIn && text.contains(QLatin1String(kNoRuntimeFolder)))
            return; // the stand-in temporary folder at work: nothing to tell
#endif
        if (type == QtFatalMsg) {
            releaseHeld(true); // Qt aborts next: what was held back goes out before its last word
        } else if (holding) {
            hold(type, context, text);
            return;
        }
    }
    passOn(type, context, text);
}

#if TULVO_FREEDESKTOP
void settleEnvironment()
{
    // A runtime folder that is missing (common after su or sudo -E), relative, or someone
    // else's is no runtime folder: Qt would make it, or one of its own, and libdbus would look
    // for the bus there.
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") && !ownFolder(qgetenv("XDG_RUNTIME_DIR"))) {
        settled << "runtime folder " + qgetenv("XDG_RUNTIME_DIR") +
                       " taken as none: not an existing folder of the user's own";
        qunsetenv("XDG_RUNTIME_DIR");
    }
    if (!sessionBusKnown()) {
        settled << "no session bus runs (no address, no bus socket of the user's in the runtime folder): "
                   "none is launched";
        qputenv("DBUS_SESSION_BUS_ADDRESS", kNoBus);
    } else {
        settled << (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
                        ? QByteArray("session bus: the user's socket in the runtime folder")
                        : QByteArray("session bus: as DBUS_SESSION_BUS_ADDRESS says"));
    }
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        settled << "no runtime folder: Qt makes no stand-in (its temporary folder is " +
                       QByteArray(kNoTempDir) + ")";
        qputenv("TMPDIR", kNoTempDir);
        tmpStandIn = true;
    } else {
        settled << "runtime folder: " + qgetenv("XDG_RUNTIME_DIR");
    }
}
#endif

} // namespace

QtStartup::QtStartup(char *programName)
{
    static char fallback[] = "tulvobash";
    m_argv[0] = programName && *programName ? programName : fallback;
    const std::lock_guard guard(lock);
    const char *slash = std::strrchr(m_argv[0], '/');
    program = slash ? slash + 1 : m_argv[0];
#if TULVO_FREEDESKTOP
    settleEnvironment();
    holding = true;
    catchFatalSignals();
#endif
    starting = true;
    passOn = qInstallMessageHandler(filter);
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
    {
        const std::lock_guard guard(lock);
        starting = false;
        releaseHeld(true);
#if TULVO_FREEDESKTOP
        restoreFatalSignals();
#endif
    }
    qCInfo(lcStartup) << "Qt's command line: the program's name alone";
    for (const QByteArray &line : std::exchange(settled, {}))
        qCInfo(lcStartup).noquote() << line;
}

namespace tulvo::platform {

bool memoryLimited()
{
#if TULVO_FREEDESKTOP
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        struct rlimit limit = {};
        if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            return true;
    }
#endif
    return false;
}

bool descriptorsLimited()
{
#if TULVO_FREEDESKTOP
    struct rlimit limit = {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return limit.rlim_cur < 64;
#endif
    return false;
}

} // namespace tulvo::platform
