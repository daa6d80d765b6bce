// Time from the program's start to its main window shown, offscreen. The
// parent runs the measurement in fresh child processes (library loading and
// all) under a private HOME and prints each time and the median.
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
    std::printf("%.1f\n", SinceProcessStart());
    app.ExitInstance();
    delete app.Frame();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--child") return Child(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : bench::Rounds(9);
    char tmpl[] = "/tmp/caldx_startup_bench_XXXXXX";
    const std::string home = mkdtemp(tmpl);
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        int fds[2];
        if (pipe(fds) != 0) return 1;
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            execl("/proc/self/exe", argv[0], "--child", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string out;
        char buf[64];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || out.empty()) {
            std::fprintf(stderr, "run %d failed\n", i + 1);
            continue;
        }
        times.push_back(std::stod(out));
        std::printf("run %d: %.1f ms to the main window shown\n", i + 1, times.back());
    }
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    if (times.empty()) return 1;
    std::sort(times.begin(), times.end());
    std::printf("median of %zu: %.1f ms (target: under 1000 ms)\n", times.size(), times[times.size() / 2]);
    return 0;
}
