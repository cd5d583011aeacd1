#include "platform/Fonts.h"
#include "platform/Startup.h"
#include "tulvo/config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

#if TULVO_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>

namespace {
std::atomic<bool> fontsReadOnAThread = false;
std::atomic<int> fontsRead = 0;
std::thread::id mainThread;
} // namespace

// Stands in front of fontconfig's own, to see on which thread start-up reads the configuration.
extern "C" FcBool FcInit()
{
    ++fontsRead;
    fontsReadOnAThread = std::this_thread::get_id() != mainThread;
    using Init = FcBool (*)();
    const auto real = reinterpret_cast<Init>(::dlsym(RTLD_NEXT, "FcInit"));
    return real ? real() : FcFalse;
}
#endif

// Start-up settles the whole process (its environment, standard error, its signals), so each
// case runs in a child: this program again, told its case by TULVO_STARTUP_CASE.

namespace {

constexpr char kHeld[] = "held back until the application stands";

void sayAtOnce(const char *text)
{
    [[maybe_unused]] const ssize_t put = ::write(STDERR_FILENO, text, std::strlen(text));
}

void printVariable(const char *name)
{
    const char *value = std::getenv(name);
    std::printf("%s=%s\n", name, value ? value : "<unset>");
}

int childCase(const std::string &which, char *program)
{
    QtStartup startup(program);
    if (which == "environment") {
        for (const char *name : {"XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "TMPDIR"})
            printVariable(name);
        startup.finish();
        std::printf("after:");
        printVariable("TMPDIR"); // settled for the whole run, not put back
        return 0;
    }
    if (which.starts_with("fonts")) {
#if TULVO_HAVE_FONTCONFIG
        mainThread = std::this_thread::get_id();
        // A limit, however high, counts as one.
        if (which == "fonts, memory limited") {
            rlimit data = {};
            ::getrlimit(RLIMIT_DATA, &data);
            data.rlim_cur = data.rlim_max == RLIM_INFINITY ? RLIM_INFINITY - 1 : data.rlim_max;
            ::setrlimit(RLIMIT_DATA, &data);
        } else if (which == "fonts, few files") {
            const rlimit few = {32, 32};
            ::setrlimit(RLIMIT_NOFILE, &few);
        }
        tulvo::platform::readFontConfigurationAhead();
        tulvo::platform::awaitFontConfiguration();
        std::printf("read %d times, %s\n", fontsRead.load(),
                    fontsReadOnAThread ? "on a thread of its own" : "on the main thread");
        if (fontsRead > 0)
            FcFini(); // nothing else here holds the configuration: the leak checker sees none
#endif
        return 0;
    }
    qWarning("%s", kHeld);
    if (which == "finish") {
        sayAtOnce("said at once\n");
        startup.finish();
        return 0;
    }
    if (which == "platform") {
        QGuiApplication app(startup.argc(), startup.argv());
        return 0; // not reached: the platform cannot start
    }
    if (which == "trap on another thread")
        std::thread([] { ::raise(SIGTRAP); }).join();
    else if (which == "segmentation fault on another thread")
        std::thread([] { ::raise(SIGSEGV); }).join();
    else if (which == "abort")
        std::abort();
    else if (which == "terminated from outside")
        ::kill(::getpid(), SIGTERM);
    for (;;)
        ::pause(); // a signal that was not raised again leaves the process here
}

struct Ended {
    int status = 0;
    QByteArray out;
    QByteArray err;
};

// Runs this program as the child of `which` with exactly `env` (and the sanitizers' options), in
// `folder`, which the child goes into itself.
Ended runChild(const QString &which, std::map<std::string, std::string> env, const QString &folder)
{
    Ended ended;
    QTemporaryDir logs;
    if (!logs.isValid())
        return ended;
    env["TULVO_STARTUP_CASE"] = which.toStdString();
    env["TULVO_STARTUP_FOLDER"] = QFile::encodeName(folder).toStdString();
    for (const char *keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "PATH"})
        if (const char *value = std::getenv(keep))
            env.emplace(keep, value);
    std::vector<std::string> lines;
    for (const auto &[name, value] : env)
        lines.push_back(name + '=' + value);
    std::vector<char *> envp;
    for (std::string &line : lines)
        envp.push_back(line.data());
    envp.push_back(nullptr);

    const QByteArray outPath = QFile::encodeName(logs.filePath("out"));
    const QByteArray errPath = QFile::encodeName(logs.filePath("err"));
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.constData(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.constData(), O_WRONLY | O_CREAT, 0600);
    std::vector<char *> argv{const_cast<char *>(self.constData()), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, self.constData(), &actions, nullptr, argv.data(), envp.data()) == 0)
        ::waitpid(pid, &ended.status, 0);
    posix_spawn_file_actions_destroy(&actions);
    QFile out(logs.filePath("out"));
    QFile err(logs.filePath("err"));
    if (out.open(QIODevice::ReadOnly))
        ended.out = out.readAll();
    if (err.open(QIODevice::ReadOnly))
        ended.err = err.readAll();
    return ended;
}

// A listening-free socket file at `path`, as a bus leaves behind.
bool makeSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::strncpy(address.sun_path, name.constData(), sizeof address.sun_path - 1);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

} // namespace

class TestStartup final : public QObject {
    Q_OBJECT

private slots:
    void environmentSettled_data();
    void environmentSettled();
    void heldUntilTheApplicationStands();
    void deathWritesWhatWasHeld_data();
    void deathWritesWhatWasHeld();
    void platformFailureSaysWhat_data();
    void platformFailureSaysWhat();
    void fontsReadWhereTheLogSays_data();
    void fontsReadWhereTheLogSays();
};

void TestStartup::environmentSettled_data()
{
    QTest::addColumn<QString>("runtime"); // own, foreign, missing, relative, file, none
    QTest::addColumn<QString>("bus");     // none, socket, file, foreign socket, address
    QTest::addColumn<bool>("runtimeKept");
    QTest::addColumn<bool>("busDisabled");

    QTest::newRow("the user's own folder, no bus") << "own"
                                                   << "none" << true << true;
    QTest::newRow("the user's own bus socket") << "own"
                                               << "socket" << true << false;
    QTest::newRow("a bus address given") << "none"
                                         << "address" << false << false;
    QTest::newRow("a plain file named bus") << "own"
                                            << "file" << true << true;
    QTest::newRow("another user's bus socket, as after su") << "own"
                                                            << "foreign socket" << true << true;
    QTest::newRow("no runtime folder") << "none"
                                       << "none" << false << true;
    QTest::newRow("a folder that does not exist") << "missing"
                                                  << "none" << false << true;
    QTest::newRow("a relative folder") << "relative"
                                       << "none" << false << true;
    QTest::newRow("a file, not a folder") << "file"
                                          << "none" << false << true;
    QTest::newRow("another user's folder") << "foreign"
                                           << "none" << false << true;
}

// A runtime folder counts only when it is an existing folder of the user's own; a session bus
// only when libdbus would take it; what is settled stays so once start-up is over.
void TestStartup::environmentSettled()
{
    QFETCH(QString, runtime);
    QFETCH(QString, bus);
    QFETCH(bool, runtimeKept);
    QFETCH(bool, busDisabled);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString own = tmp.filePath("runtime");
    QVERIFY(QDir().mkdir(own));
    QVERIFY(QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    std::map<std::string, std::string> env{{"TMPDIR", tmp.filePath("temp").toStdString()}};
    if (runtime == "own")
        env["XDG_RUNTIME_DIR"] = own.toStdString();
    else if (runtime == "missing")
        env["XDG_RUNTIME_DIR"] = tmp.filePath("gone").toStdString();
    else if (runtime == "relative")
        env["XDG_RUNTIME_DIR"] = "runtime"; // it exists, under the working folder
    else if (runtime == "file")
        env["XDG_RUNTIME_DIR"] = QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
    if (runtime == "foreign") {
        if (::geteuid() != 0)
            QSKIP("only root can give a folder to another user");
        QVERIFY(::chown(QFile::encodeName(own).constData(), 65534, 65534) == 0);
        env["XDG_RUNTIME_DIR"] = own.toStdString();
    }

    const QString socket = own + "/bus";
    if (bus == "socket") {
        QVERIFY(makeSocket(socket));
    } else if (bus == "foreign socket") {
        if (::geteuid() != 0)
            QSKIP("only root can give a socket to another user");
        QVERIFY(makeSocket(socket));
        QVERIFY(::chown(QFile::encodeName(socket).constData(), 65534, 65534) == 0);
    } else if (bus == "file") {
        QFile plain(socket);
        QVERIFY(plain.open(QIODevice::WriteOnly));
    } else if (bus == "address") {
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent/bus";
    }

    const Ended ended = runChild(QStringLiteral("environment"), env, tmp.path());
    QVERIFY2(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0, ended.err.constData());
    const QList<QByteArray> lines = ended.out.split('\n');
    const auto value = [&](const QByteArray &name) {
        for (const QByteArray &line : lines)
            if (line.startsWith(name + '='))
                return line.mid(name.size() + 1);
        return QByteArray("<missing>");
    };
    QCOMPARE(value("XDG_RUNTIME_DIR"),
             runtimeKept ? QByteArray::fromStdString(env["XDG_RUNTIME_DIR"]) : QByteArray("<unset>"));
    if (busDisabled)
        QCOMPARE(value("DBUS_SESSION_BUS_ADDRESS"), QByteArray("disabled:"));
    else
        QVERIFY(value("DBUS_SESSION_BUS_ADDRESS") != "disabled:");
    // Without a runtime folder Qt would make one in the temporary folder: a device stands in,
    // for the whole run.
    const QByteArray tmpdir =
        runtimeKept ? QByteArray::fromStdString(env["TMPDIR"]) : QByteArray("/dev/null");
    QCOMPARE(value("TMPDIR"), tmpdir);
    QCOMPARE(value("after:TMPDIR"), tmpdir);
    QVERIFY(!QFileInfo::exists(tmp.filePath("gone")));
}

// Qt's messages wait until the application stands; what others write goes out at once.
void TestStartup::heldUntilTheApplicationStands()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const Ended ended = runChild(QStringLiteral("finish"), {}, tmp.path());
    QVERIFY2(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0, ended.err.constData());
    QCOMPARE(ended.err, QByteArray("said at once\n") + kHeld + '\n');
}

void TestStartup::deathWritesWhatWasHeld_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<int>("signal");

    // GLib ends a process by a breakpoint trap, from whichever thread found the fault.
    QTest::newRow("trap on another thread") << "trap on another thread" << SIGTRAP;
    QTest::newRow("segmentation fault on another thread")
        << "segmentation fault on another thread" << SIGSEGV;
    QTest::newRow("abort") << "abort" << SIGABRT;
    QTest::newRow("terminated from outside") << "terminated from outside" << SIGTERM;
}

// Whatever kills the process during start-up, what was held is written out first, and the
// process still ends by the signal that killed it (or by the handler that was there before).
void TestStartup::deathWritesWhatWasHeld()
{
    QFETCH(QString, which);
    QFETCH(int, signal);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // No core file for a death that is meant.
    const Ended ended = runChild(which, {{"TULVO_STARTUP_NO_CORE", "1"}}, tmp.path());
    QVERIFY2(ended.err.contains(kHeld), ended.err.constData());
    QVERIFY2(!(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0), ended.err.constData());
    if (WIFSIGNALED(ended.status))
        QCOMPARE(WTERMSIG(ended.status), signal);
}

void TestStartup::platformFailureSaysWhat_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("noDisplay");
    QTest::addColumn<QByteArray>("said");

    QTest::newRow("X11 without a display")
        << "xcb" << true << QByteArray("tst_startup: no display could be opened\n");
    // The plugin itself cannot be had (as when no file descriptor is left to open it): the
    // display was never tried.
    QTest::newRow("a platform Qt does not have")
        << "tulvo-none" << false << QByteArray("Could not find the Qt platform plugin \"tulvo-none\"");
}

// "no display could be opened", alone and with status 1, only when the display itself could not
// be reached; any other failure of the platform says what it is.
void TestStartup::platformFailureSaysWhat()
{
    QFETCH(QString, platform);
    QFETCH(bool, noDisplay);
    QFETCH(QByteArray, said);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const Ended ended =
        runChild(QStringLiteral("platform"),
                 {{"QT_QPA_PLATFORM", platform.toStdString()}, {"TULVO_STARTUP_NO_CORE", "1"}}, tmp.path());
    if (noDisplay) {
        QCOMPARE(ended.err, said);
        QVERIFY(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 1);
    } else {
        QVERIFY2(ended.err.contains(said), ended.err.constData());
        QVERIFY2(ended.err.contains(kHeld), ended.err.constData());
        QVERIFY2(!ended.err.contains("no display"), ended.err.constData());
        QVERIFY(!(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0));
    }
}

void TestStartup::fontsReadWhereTheLogSays_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QByteArray>("said");

    QTest::newRow("ahead") << "fonts" << QByteArray("read 1 times, on a thread of its own")
                           << QByteArray(
                                  "fonts: fontconfig's configuration read ahead on a thread of its own");
    // Left to Qt, which reads them on the GUI thread when the first caption needs them.
    QTest::newRow("memory limited") << "fonts, memory limited" << QByteArray("read 0 times")
                                    << QByteArray("the process's memory is limited");
    QTest::newRow("few files") << "fonts, few files" << QByteArray("read 0 times")
                               << QByteArray("the process may open few files");
}

// The fonts' configuration is read ahead on a thread of its own, once, exactly when the log says
// so; under a limit start-up leaves it alone and says why.
void TestStartup::fontsReadWhereTheLogSays()
{
    if (!TULVO_HAVE_FONTCONFIG)
        QSKIP("the platform's fonts do not come from fontconfig");
    QFETCH(QString, which);
    QFETCH(QByteArray, read);
    QFETCH(QByteArray, said);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const Ended ended = runChild(which, {{"QT_LOGGING_RULES", "tulvobash.startup=true"}}, tmp.path());
    QVERIFY2(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0, ended.err.constData());
    QVERIFY2(ended.out.startsWith(read), ended.out.constData());
    QVERIFY2(ended.err.contains(said), ended.err.constData());
}

int main(int argc, char *argv[])
{
    if (const char *given = std::getenv("TULVO_STARTUP_CASE")) {
        const std::string which = given;
        if (const char *folder = std::getenv("TULVO_STARTUP_FOLDER"))
            if (::chdir(folder) != 0)
                return 2;
        if (std::getenv("TULVO_STARTUP_NO_CORE")) {
            const rlimit none = {0, 0};
            ::setrlimit(RLIMIT_CORE, &none);
        }
        // The case sees only what its row gave it.
        ::unsetenv("TULVO_STARTUP_CASE");
        ::unsetenv("TULVO_STARTUP_FOLDER");
        ::unsetenv("TULVO_STARTUP_NO_CORE");
        return childCase(which, argv[0]);
    }
    QCoreApplication app(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
