// Time from the program's start to its main window shown, offscreen, next to
// the same for a plain Qt main window with menus, tool bar and MDI area
// (startup_anchor, beside this program), and the time from the main window's
// close to the program's end. The parent runs each measurement in fresh
// child processes (library loading and all) under a private HOME, ours and
// the anchor's in turn, and prints each time and the medians.
//
// Beside each wall time it takes the processor time (user and system, every
// thread of the process) spent in the same span, since on a busy machine the
// wall time is mostly waiting for a processor: the start's up to the window
// shown, the quit's from the close to the process's end.
//
// The goals: the main window shown in under 250 ms, at most 1.5 times the
// anchor's time (the median of the per-round ratios), and the quit in under
// 50 ms; each is judged on the wall time and, beside it, on the processor
// time. The status is 2 when a wall-time goal is missed.
#include "bench/BenchSmoke.h"
#include "appframe/MainFrame.h"
#include "caldx/AServerApp.h"
#include "platform/gui/msgbox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <ctime>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Milliseconds since this process started, from the kernel's record of its start.
double SinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    std::vector<std::string> fields;
    std::string field;
    for (size_t i = close + 2; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += text[i];
        }
    }
    const double startTicks = std::stod(fields.at(19));  // field 22 of the whole line
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
    return nowMs - startTicks * 1000.0 / sysconf(_SC_CLK_TCK);
}

double CpuMs(const rusage& use) {
    return use.ru_utime.tv_sec * 1000.0 + use.ru_utime.tv_usec / 1000.0 + use.ru_stime.tv_sec * 1000.0 +
           use.ru_stime.tv_usec / 1000.0;
}

// The processor time of this process so far, every thread counted.
double ProcessCpuMs() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return CpuMs(use);
}

int Child(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qtApp(argc, argv);
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    AServerApp::Environment env;
    env.instanceName = "CaldxStartupBench-" + std::to_string(getpid());
    AServerApp app(env);
    if (!app.InitApplication() || !app.InitInstance({})) return 2;
    QElapsedTimer waited;
    waited.start();
    while (!(app.Frame()->windowHandle() && app.Frame()->windowHandle()->isExposed()) && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::printf("%.1f\n%.1f\n", SinceProcessStart(), ProcessCpuMs());
    // The quit as the program's: the frame closes (documents, scanner), the
    // application object ends and the process leaves; the parent takes the
    // time when it has.
    timespec closing{};
    clock_gettime(CLOCK_MONOTONIC, &closing);
    std::printf("%lld\n%.1f\n", static_cast<long long>(closing.tv_sec) * 1000000000LL + closing.tv_nsec,
                ProcessCpuMs());
    std::fflush(stdout);
    app.Frame()->close();
    app.ExitInstance();
    return 0;
}

double MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// Runs one child; its output lines, the monotonic time at its end and the
// processor time it took in all.
bool RunChild(const char* path, const char* arg0, const char* arg1, std::vector<std::string>& lines, double& endedMs,
              double& cpuMs) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        execl(path, arg0, arg1, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buf[64];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    rusage use{};
    wait4(pid, &status, 0, &use);
    endedMs = MonotonicMs();
    cpuMs = CpuMs(use);
    lines.clear();
    size_t at = 0;
    while (at < out.size()) {
        const size_t nl = out.find('\n', at);
        lines.push_back(out.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
        at = nl == std::string::npos ? out.size() : nl + 1;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && !lines.empty();
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

constexpr double kStartGoalMs = 250.0;
constexpr double kRatioGoal = 1.5;
constexpr double kQuitGoalMs = 50.0;

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--child") return Child(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : bench::Rounds(9);
    char tmpl[] = "/tmp/caldx_startup_bench_XXXXXX";
    const std::string home = mkdtemp(tmpl);
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string anchor = self.substr(0, self.rfind('/') + 1) + "startup_anchor";
    std::vector<double> ours, theirs, ratios, quits;
    std::vector<double> oursCpu, theirsCpu, ratiosCpu, quitsCpu;
    for (int i = 0; i < runs; ++i) {
        // Ours first in even rounds, the anchor first in odd ones.
        double o = -1, t = -1, q = -1, oc = -1, tc = -1, qc = -1;
        for (int k = 0; k < 2; ++k) {
            std::vector<std::string> lines;
            double ended = 0, cpu = 0;
            if ((k == 0) == (i % 2 == 0)) {
                if (!RunChild("/proc/self/exe", argv[0], "--child", lines, ended, cpu) || lines.size() < 4) {
                    std::fprintf(stderr, "run %d failed\n", i + 1);
                    continue;
                }
                o = std::stod(lines[0]);
                oc = std::stod(lines[1]);
                q = ended - std::stod(lines[2]) / 1e6;
                qc = cpu - std::stod(lines[3]);
            } else {
                if (!RunChild(anchor.c_str(), "startup_anchor", nullptr, lines, ended, cpu) || lines.size() < 2) {
                    std::fprintf(stderr, "anchor run %d failed\n", i + 1);
                    continue;
                }
                t = std::stod(lines[0]);
                tc = std::stod(lines[1]);
            }
        }
        if (o < 0) continue;
        ours.push_back(o);
        oursCpu.push_back(oc);
        quits.push_back(q);
        quitsCpu.push_back(qc);
        if (t > 0) {
            theirs.push_back(t);
            theirsCpu.push_back(tc);
            ratios.push_back(o / t);
            if (tc > 0) ratiosCpu.push_back(oc / tc);
        }
        std::printf("run %d: %.1f ms to the main window shown, %.1f ms processor (plain Qt window %.1f ms, %.1f ms "
                    "processor), quit %.1f ms, %.1f ms processor\n",
                    i + 1, o, oc, t, tc, q, qc);
    }
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    if (ours.empty()) return 1;
    const double start = Median(ours), ratio = Median(ratios), quit = Median(quits);
    const double startCpu = Median(oursCpu), ratioCpu = Median(ratiosCpu), quitCpu = Median(quitsCpu);
    const bool startMet = start < kStartGoalMs, ratioMet = !ratios.empty() && ratio <= kRatioGoal,
               quitMet = quit < kQuitGoalMs;
    auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
    std::printf("medians of %zu, wall time: start %.1f ms (goal under %.0f ms: %s), plain Qt window %.1f ms, ratio %.2f "
                "(goal at most %.1f: %s), quit %.1f ms (goal under %.0f ms: %s)\n",
                ours.size(), start, kStartGoalMs, verdict(startMet), Median(theirs), ratio, kRatioGoal,
                verdict(ratioMet), quit, kQuitGoalMs, verdict(quitMet));
    std::printf("medians of %zu, processor time: start %.1f ms (%s), plain Qt window %.1f ms, ratio %.2f (%s), quit "
                "%.1f ms (%s)\n",
                ours.size(), startCpu, verdict(startCpu < kStartGoalMs), Median(theirsCpu), ratioCpu,
                verdict(!ratiosCpu.empty() && ratioCpu <= kRatioGoal), quitCpu, verdict(quitCpu < kQuitGoalMs));
    return startMet && ratioMet && quitMet ? 0 : bench::GoalMissed();
}
