// File > Open of a file of 4 MB on one line (refused: no program holds it)
// and of the longest one-line program a program holds (64 KB), until the
// editor has shown it, and keystrokes on that line; then typing in a long
// user program: a program of 10,000 lines in the program editor, offscreen. Keystrokes go through the editor's key handling (the
// modified notice, the online-edit check, the insertion), pastes through its
// paste (the field walk included), and each re-mark re-reads every line
// through the subscriber interface, as a program node's parse does, and
// sets the error marks of every 50th line again. Prints the time per
// keystroke, per paste and per re-mark (median, slowest, fastest); the goals
// are under 1 s to open (or refuse) either file and under 5 ms per keystroke
// in the long program. Exits 2 when either is missed.
#include "bench/BenchSmoke.h"
#include "platform/gui/msgbox.h"
#include "viewkit/editors/CoSvcObjEditCtrl.h"
#include "viewkit/editors/IProgSubscriber.h"
#include "tests/viewkit/editors/FakeProgPublisher.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kLines = 10000;
constexpr double kKeystrokeGoalMs = 5.0;
constexpr double kOpenGoalMs = 1000.0;
constexpr size_t kOneLineBytes = 4u << 20;

struct Stats {
    double median, slowest, fastest;
};

Stats Measure(int rounds, const std::function<void(int)>& step) {
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        step(i);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back(), ms.front()};
}

void Print(const char* what, const Stats& s) {
    std::printf("%-34s median %7.3f ms   slowest %7.3f ms   fastest %7.3f ms\n", what, s.median, s.slowest, s.fastest);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // A file of 4 MB on one line, opened as File > Open opens it: refused,
    // as no program holds it. Then the longest line a program holds (64 KB)
    // opened, shown and typed into.
    double openMs = 0, bigOpenMs = 0;
    const std::string path = QDir::tempPath().toStdString() + "/progedit_bench_one_line.txt";
    for (const size_t bytes : {kOneLineBytes, kProgramTextMaxBytes}) {
        std::string line;
        while (line.size() < bytes) line += "Index.2.Dist = Index.2.Dist + 12345 ' ";
        line.resize(bytes);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << line;
        CoSvcObjEditCtrl big;
        big.resize(900, 600);
        big.show();
        QCoreApplication::processEvents();
        big.SetFileAsker([&path](QWidget*, bool, std::string& chosen) { return chosen = path, true; });
        plat::SetMessageBoxAnswerer([](const plat::MessageBoxRequest& r) { return plat::DefaultAnswer(r.type); });
        const auto t0 = std::chrono::steady_clock::now();
        const BOOL opened = big._CloseAndOpenNewFile();
        big.repaint();
        QCoreApplication::processEvents();
        const double shown = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        plat::SetMessageBoxAnswerer({});
        if (bytes == kOneLineBytes) {
            bigOpenMs = shown;
            std::printf("File > Open of a %zu-byte one-line file: %s in %.1f ms\n", bytes,
                        opened ? "opened" : "refused", shown);
            if (opened) return 1;
            continue;
        }
        if (!opened || big.WholeText().size() != bytes) {
            std::fprintf(stderr, "the one-line program did not open whole\n");
            return 1;
        }
        openMs = shown;
        const Stats key = Measure(bench::Rounds(20), [&](int) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("x"));
            QApplication::sendEvent(&big, &press);
            big.repaint();
        });
        std::printf("File > Open of a %zu-byte one-line program, shown: %.1f ms\n", bytes, shown);
        Print("keystroke on that line (repainted)", key);
    }
    std::remove(path.c_str());

    CoSvcObjEditCtrl editor;
    editor.resize(900, 600);
    editor.show();
    // The node's side: every line read as a parse reads it, every 50th marked.
    pet::FakeProgPublisher publisher;
    IProgSubscriber* sub = editor.GetSubscriberInterface();
    publisher.onParse = [sub] {
        std::string line;
        for (HRESULT hr = sub->GetFirstLine(line); hr == S_OK; hr = sub->GetNextLine(line)) {
        }
    };
    publisher.lastLine = kLines + 1;
    for (int line = 50; line <= kLines; line += 50) publisher.errors[line] = "Error: line";
    sub->SetPublisher(&publisher);
    std::string text;
    for (int i = 1; i <= kLines; ++i)
        text += "If Index.2.Dist > " + std::to_string(i) + " Then Index.2.Dist = " + std::to_string(i % 97) + "\r\n";
    sub->SetText(text, TRUE);
    std::printf("program: %d lines, %zu bytes\n", editor.LineCount(), text.size());

    // Typing in the middle of the program.
    sub->SetRowCol(kLines / 2, 10);
    const char keys[] = "Index.2.Dist = 12345 ";
    const Stats typing = Measure(bench::Rounds(400), [&](int i) {
        const char c = keys[i % (sizeof keys - 1)];
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
        QApplication::sendEvent(&editor, &press);
    });
    Print("keystroke", typing);

    // Pasting a line item (a command's drag text) and letting its walk end.
    QApplication::clipboard()->setText("\r\nIndex.2.Dist = 5");
    const Stats pasting = Measure(bench::Rounds(100), [&](int i) {
        sub->SetRowCol(1000 + i * 37, 0);
        editor.OnEditPaste();
        QCoreApplication::processEvents();
    });
    Print("paste of a line item", pasting);

    // Re-marking: every line read again and the marks set again.
    const Stats remark = Measure(bench::Rounds(20), [&](int) { editor.RefreshAll(TRUE); });
    Print("re-mark of all lines", remark);

    // Enter re-checks the program: a keystroke with a re-mark.
    const Stats enter = Measure(bench::Rounds(20), [&](int) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(&editor, &press);
    });
    Print("Enter (with re-mark)", enter);

    openMs = std::max(openMs, bigOpenMs);
    const bool ok = typing.median < kKeystrokeGoalMs && openMs < kOpenGoalMs;
    std::printf("goals: under %.0f ms to open the one-line program: %s; under %.0f ms per keystroke: %s\n",
                kOpenGoalMs, openMs < kOpenGoalMs ? "met" : "MISSED", kKeystrokeGoalMs,
                typing.median < kKeystrokeGoalMs ? "met" : "MISSED");
    return ok ? 0 : bench::GoalMissed();
}
