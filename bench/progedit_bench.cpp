// Typing in a long user program: a program of 10,000 lines in the program
// editor, offscreen. Keystrokes go through the editor's key handling (the
// modified notice, the online-edit check, the insertion), pastes through its
// paste (the field walk included), and each re-mark re-reads every line
// through the subscriber interface, as a program node's parse does, and
// sets the error marks of every 50th line again. Prints the time per
// keystroke, per paste and per re-mark (median, slowest, fastest); the goal
// is under 5 ms per keystroke. Exits 2 when a keystroke's median is over it.
#include "viewkit/editors/CoSvcObjEditCtrl.h"
#include "viewkit/editors/IProgSubscriber.h"
#include "tests/viewkit/editors/FakeProgPublisher.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kLines = 10000;
constexpr double kKeystrokeGoalMs = 5.0;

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
    const Stats typing = Measure(400, [&](int i) {
        const char c = keys[i % (sizeof keys - 1)];
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
        QApplication::sendEvent(&editor, &press);
    });
    Print("keystroke", typing);

    // Pasting a line item (a command's drag text) and letting its walk end.
    QApplication::clipboard()->setText("\r\nIndex.2.Dist = 5");
    const Stats pasting = Measure(100, [&](int i) {
        sub->SetRowCol(1000 + i * 37, 0);
        editor.OnEditPaste();
        QCoreApplication::processEvents();
    });
    Print("paste of a line item", pasting);

    // Re-marking: every line read again and the marks set again.
    const Stats remark = Measure(20, [&](int) { editor.RefreshAll(TRUE); });
    Print("re-mark of all lines", remark);

    // Enter re-checks the program: a keystroke with a re-mark.
    const Stats enter = Measure(20, [&](int) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(&editor, &press);
    });
    Print("Enter (with re-mark)", enter);

    const bool ok = typing.median < kKeystrokeGoalMs;
    std::printf("goal: under %.0f ms per keystroke: %s\n", kKeystrokeGoalMs, ok ? "met" : "MISSED");
    return ok ? 0 : 2;
}
