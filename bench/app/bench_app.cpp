#include <QtGlobal>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

// Runs the game's benchmark program and the baseline's side by side, collects their figures and
// prints each one beside the other, with the ratio, the target and whether it was met.
//   bench_app [--runs N]    N: start-up runs of each program (15 unless given)
// The programs are looked for beside this one. Nothing here judges a run by its own clock: every
// figure is what a program measured of itself.

namespace {

using Figures = std::map<std::string, double>;

std::int64_t nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::string here;

struct Child {
    std::string what;
    pid_t pid = -1;
    int out = -1;
    int err = -1;
    std::string outText;
    std::string errText;
    int status = -1;
};

// Starts `program args…` with its output piped back; with `stamp`, the clock is read just
// before the start and handed over as "--t0 NS".
Child start(const std::string &program, std::vector<std::string> args, bool stamp = false)
{
    Child c;
    c.what = program;
    for (const std::string &a : args)
        c.what += " " + a;
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    const std::string path = here + "/" + program;
    args.insert(args.begin(), path);
    if (stamp) {
        args.push_back("--t0");
        args.push_back("");
    }
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    if (stamp) {
        // Read as late as can be: the child's start-up figures count from here.
        args.back() = std::to_string(nowNs());
        argv[argv.size() - 2] = args.back().data();
    }
    const int rc = posix_spawn(&c.pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    if (rc != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", path.c_str(), std::strerror(rc));
        std::exit(1);
    }
    c.out = out[0];
    c.err = err[0];
    return c;
}

// Reads every child's output until all have ended; a child still running after `timeoutS` is
// killed and counts as failed.
void finish(std::vector<Child> &children, int timeoutS)
{
    const std::int64_t deadline = nowNs() + std::int64_t(timeoutS) * 1000000000;
    for (;;) {
        std::vector<pollfd> fds;
        std::vector<std::pair<Child *, bool>> owners;
        for (Child &c : children) {
            if (c.out >= 0) {
                fds.push_back({c.out, POLLIN, 0});
                owners.push_back({&c, true});
            }
            if (c.err >= 0) {
                fds.push_back({c.err, POLLIN, 0});
                owners.push_back({&c, false});
            }
        }
        if (fds.empty())
            break;
        const std::int64_t left = (deadline - nowNs()) / 1000000;
        if (left <= 0) {
            for (Child &c : children)
                if (c.out >= 0 || c.err >= 0) {
                    std::fprintf(stderr, "%s: no end after %d s, stopped\n", c.what.c_str(), timeoutS);
                    kill(c.pid, SIGKILL);
                    for (int *fd : {&c.out, &c.err})
                        if (*fd >= 0) {
                            close(*fd);
                            *fd = -1;
                        }
                }
            continue;
        }
        if (poll(fds.data(), fds.size(), int(std::min<std::int64_t>(left, 1000))) < 0)
            continue;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            auto [c, isOut] = owners[i];
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                (isOut ? c->outText : c->errText).append(buf, std::size_t(n));
            } else {
                close(fds[i].fd);
                (isOut ? c->out : c->err) = -1;
            }
        }
    }
    for (Child &c : children)
        if (c.pid > 0)
            waitpid(c.pid, &c.status, 0);
}

std::optional<Figures> figuresOf(const Child &c)
{
    Figures f;
    std::istringstream in(c.outText);
    std::string word, name;
    double value = 0;
    while (in >> word) {
        if (word == "figure" && in >> name >> value)
            f[name] = value;
    }
    if (!WIFEXITED(c.status) || WEXITSTATUS(c.status) != 0 || f.empty()) {
        std::fprintf(stderr, "%s failed (status %d):\n%s\n", c.what.c_str(), c.status, c.errText.c_str());
        return std::nullopt;
    }
    return f;
}

std::optional<Figures> runOne(const std::string &program, std::vector<std::string> args, int timeoutS,
                              bool stamp = false)
{
    std::vector<Child> c{start(program, std::move(args), stamp)};
    finish(c, timeoutS);
    return figuresOf(c[0]);
}

double median(std::vector<double> v)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// One printed row: the game's figure, the baseline's, their ratio, the target and the verdict.
struct Row {
    std::string name;
    double game = NAN;
    double base = NAN;
    std::string target; // as printed
    // The verdict on the game's figure (or the ratio): met, and by how much it missed otherwise.
    enum class Kind { Ratio, Below, Info } kind = Kind::Info;
    double limit = 0;
};

void print(const std::vector<Row> &rows)
{
    std::printf("%-52s %10s %10s %7s  %-22s %s\n", "figure", "game", "baseline", "ratio", "target", "result");
    for (const Row &r : rows) {
        // A ratio of figures that can be 0 or negative (lateness) says nothing: left out.
        const double ratio =
            std::isnan(r.game) || std::isnan(r.base) || r.base <= 0 || r.game < 0 ? NAN : r.game / r.base;
        char ratioText[32] = "-";
        if (!std::isnan(ratio))
            std::snprintf(ratioText, sizeof ratioText, "%.2f", ratio);
        std::string verdict = "-";
        if (std::isnan(r.game)) {
            verdict = r.kind == Row::Kind::Info ? "-" : "MISS (no figure)";
        } else if (r.kind == Row::Kind::Ratio) {
            if (std::isnan(ratio))
                verdict = "MISS (no baseline)";
            else if (ratio <= r.limit)
                verdict = "PASS";
            else
                verdict = "MISS by " + std::to_string(int(std::lround((ratio / r.limit - 1) * 100))) + "%";
        } else if (r.kind == Row::Kind::Below) {
            if (r.game < r.limit) {
                verdict = "PASS";
            } else {
                char by[64];
                std::snprintf(by, sizeof by, "MISS by %.3g", r.game - r.limit);
                verdict = by;
            }
        }
        const auto num = [](double v) {
            char s[32];
            if (std::isnan(v))
                return std::string("n/a");
            std::snprintf(s, sizeof s, std::fabs(v) >= 100 ? "%.1f" : "%.3f", v);
            return std::string(s);
        };
        std::printf("%-52s %10s %10s %7s  %-22s %s\n", r.name.c_str(), num(r.game).c_str(),
                    num(r.base).c_str(), ratioText, r.target.c_str(), verdict.c_str());
    }
    std::fflush(stdout);
}

double get(const std::optional<Figures> &f, const char *name)
{
    if (!f)
        return NAN;
    const auto it = f->find(name);
    return it == f->end() ? NAN : it->second;
}

std::string machine()
{
    std::string model = "unknown CPU";
    std::ifstream cpu("/proc/cpuinfo");
    for (std::string line; std::getline(cpu, line);)
        if (line.rfind("model name", 0) == 0) {
            model = line.substr(line.find(':') + 2);
            break;
        }
    utsname u{};
    uname(&u);
    const char *display = std::getenv("DISPLAY");
    const char *qpa = std::getenv("QT_QPA_PLATFORM");
    std::string platform = qpa ? qpa : (display ? "xcb" : "default");
    if (display && platform == "xcb")
        platform += std::string(" on ") + display;
    return std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " x " + model + ", " + u.sysname + " " +
           u.release + ", Qt " + QT_VERSION_STR + ", platform " + platform;
}

} // namespace

int main(int argc, char *argv[])
{
    int runs = 15;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
    }
    {
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        here = n > 0 ? std::string(self, std::size_t(n)) : std::string(argv[0]);
        here = here.substr(0, here.rfind('/'));
    }
    const std::string game = "bench_game";
    const std::string base = "bench_baseline";
    std::printf("Tulvobash II beside a bare Qt main window with one label, measured in the same run\n");
    std::printf("machine: %s\n\n", machine().c_str());
    std::fflush(stdout);
    std::vector<Row> rows;

    // Start-up: one run of each to warm the file cache, then `runs` of each, taken in turns.
    std::fprintf(stderr, "start-up: %d runs of each...\n", runs);
    runOne(game, {"startup"}, 60, true);
    runOne(base, {"startup"}, 60, true);
    // Each stage's share: the time from the stage before to this one, per run.
    const std::vector<std::pair<const char *, const char *>> stages{
        {"main_entered_ms", "  process start to main() (ms)"},
        {"app_ready_ms", "  the application object (ms)"},
        {"texts_ready_ms", "  Qt's Russian texts (ms)"},
        {"built_ms", "  building the windows (ms)"},
        {"startup_ms", "  showing and painting (ms)"}};
    std::map<std::string, std::vector<double>> gameRuns, baseRuns;
    const auto keep = [&stages](const std::optional<Figures> &f,
                                std::map<std::string, std::vector<double>> &into) {
        if (!f)
            return;
        into["total"].push_back(get(f, "startup_ms"));
        double before = 0;
        for (const auto &[key, label] : stages) {
            into[key].push_back(get(f, key) - before);
            before = get(f, key);
        }
    };
    // Turn about, which goes first, and a pause between runs: a program started while the X
    // server still tidies up after the one before starts slower.
    const auto settle = [] { usleep(250000); };
    const auto startups = [&](int count, std::map<std::string, std::vector<double>> &gameInto,
                              std::map<std::string, std::vector<double>> &baseInto) {
        for (int i = 0; i < count; ++i) {
            for (int j = 0; j < 2; ++j) {
                const bool gameNow = (i + j) % 2 == 0;
                settle();
                keep(runOne(gameNow ? game : base, {"startup"}, 60, true), gameNow ? gameInto : baseInto);
            }
        }
    };
    startups(runs, gameRuns, baseRuns);
    rows.push_back({"start-up to first frame painted, median (ms)", median(gameRuns["total"]),
                    median(baseRuns["total"]), "<= 1.15 x baseline", Row::Kind::Ratio, 1.15});
    for (const auto &[key, label] : stages)
        rows.push_back({label, median(gameRuns[key]), median(baseRuns[key]), "", Row::Kind::Info});

    // Memory: the game plays all five clips and wins; the baseline shows its window.
    const auto peakMemory = [&](std::vector<double> &gameRss, std::vector<double> &baseRss) {
        for (int i = 0; i < 3; ++i) {
            gameRss.push_back(get(runOne(game, {"memory"}, 60), "peak_rss_kb") / 1024);
            baseRss.push_back(get(runOne(base, {"memory"}, 60), "peak_rss_kb") / 1024);
        }
    };
    std::fprintf(stderr, "memory: 3 runs of each...\n");
    std::vector<double> gameRss, baseRss;
    peakMemory(gameRss, baseRss);
    rows.push_back({"peak resident memory, five clips played, median (MiB)", median(gameRss), median(baseRss),
                    "<= 1.25 x baseline", Row::Kind::Ratio, 1.25});

    // The same at a scale of 2, as on a high-density screen: the game shows its @2x clips there.
    std::fprintf(stderr, "at scale 2: start-up, %d runs of each; memory, 3 runs of each...\n", runs);
    setenv("QT_SCALE_FACTOR", "2", 1);
    std::map<std::string, std::vector<double>> gameRuns2, baseRuns2;
    startups(runs, gameRuns2, baseRuns2);
    std::vector<double> gameRss2, baseRss2;
    peakMemory(gameRss2, baseRss2);
    unsetenv("QT_SCALE_FACTOR");
    rows.push_back({"at scale 2: start-up to first frame, median (ms)", median(gameRuns2["total"]),
                    median(baseRuns2["total"]), "", Row::Kind::Info});
    rows.push_back({"at scale 2: peak memory, five clips played (MiB)", median(gameRss2), median(baseRss2),
                    "<= 1.5 x baseline", Row::Kind::Ratio, 1.5});

    // The countdown: the three cases at once (20 s), each program measuring its own timer.
    std::fprintf(stderr, "countdown: 20 ticks, plain, with clips playing, with a message box open...\n");
    const std::vector<std::string> kinds{"plain", "clip", "box"};
    std::vector<Child> tickRuns;
    for (const std::string &k : kinds) {
        tickRuns.push_back(start(game, {"ticks", k}));
        tickRuns.push_back(start(base, {"ticks", k}));
    }
    tickRuns.push_back(start(game, {"endbox"}));
    finish(tickRuns, 90);
    const std::map<std::string, std::string> kindName{
        {"plain", "nothing else on"}, {"clip", "clips playing"}, {"box", "a message box open"}};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const auto g = figuresOf(tickRuns[2 * i]);
        const auto b = figuresOf(tickRuns[2 * i + 1]);
        const std::string what = kindName.at(kinds[i]);
        rows.push_back({"20 ticks, " + what + ": worst lateness (ms)", get(g, "worst_late_ms"),
                        get(b, "worst_late_ms"), "< 10 ms", Row::Kind::Below, 10});
        rows.push_back({"20 ticks, " + what + ": drift of the 20th (ms)", get(g, "drift_ms"),
                        get(b, "drift_ms"), "< 5 ms", Row::Kind::Below, 5});
    }
    const auto endbox = figuresOf(tickRuns.back());

    // Idle: both at once, 10 s each.
    std::fprintf(stderr, "idle: 10 s...\n");
    std::vector<Child> idleRuns{start(game, {"idle"}), start(base, {"idle"})};
    finish(idleRuns, 60);
    const auto gi = figuresOf(idleRuns[0]);
    const auto bi = figuresOf(idleRuns[1]);
    rows.push_back({"idle for 10 s: CPU (% of one core)", get(gi, "idle_core_pct"), get(bi, "idle_core_pct"),
                    "< 1 %", Row::Kind::Below, 1});

    // A strike: click to the gauge painted anew (baseline: click to its label painted anew).
    std::fprintf(stderr, "strikes: 200 of each...\n");
    const auto gs = runOne(game, {"strike"}, 120);
    const auto bs = runOne(base, {"strike"}, 120);
    rows.push_back({"strike, click to gauge painted: median (ms)", get(gs, "median_ms"), get(bs, "median_ms"),
                    "< 4 ms", Row::Kind::Below, 4});
    rows.push_back({"strike, click to gauge painted: 90th percentile (ms)", get(gs, "p90_ms"),
                    get(bs, "p90_ms"), "", Row::Kind::Info});
    rows.push_back({"strike, click to gauge painted: worst (ms)", get(gs, "max_ms"), get(bs, "max_ms"), "",
                    Row::Kind::Info});

    print(rows);
    std::printf(
        "\nstart-up runs: %zu of the game, %zu of the baseline (stages: medians of each stage's share);"
        " strikes: %.0f and %.0f\n",
        gameRuns["total"].size(), baseRuns["total"].size(), get(gs, "samples"), get(bs, "samples"));
    if (endbox)
        std::printf("ticks of Timer1 delivered while the game's own end box was open for %.1f s: %.0f\n",
                    get(endbox, "box_open_s"), get(endbox, "ticks_while_open"));
    return 0;
}
