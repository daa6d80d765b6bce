// Collects what the library posts to the trace window: a visible window
// with the trace title on the test thread, pumped on demand.
#pragma once
#include "platform/winmsg.h"
#include "trace/tqlTraceDlg.h"

#include <memory>
#include <string>
#include <vector>

class TraceCapture {
public:
    TraceCapture()
        : m_window(std::make_unique<plat::FunctionWindow>(
              [this](UINT msg, WPARAM, LPARAM l) -> LRESULT {
                  if (msg == tqlTraceDlg::MsgText() && l) {
                      auto* text = reinterpret_cast<std::string*>(l);
                      m_lines.push_back(*text);
                      delete text;
                  }
                  return 0;
              },
              "tqlTrace", true)) {}
    ~TraceCapture() {
        plat::PumpMessages();
        m_window.reset();
    }
    const std::vector<std::string>& Lines() {
        plat::PumpMessages();
        return m_lines;
    }
    int Count(const std::string& part) {
        int n = 0;
        for (auto& l : Lines())
            if (l.find(part) != std::string::npos) ++n;
        return n;
    }
    void Clear() {
        plat::PumpMessages();
        m_lines.clear();
    }

private:
    std::vector<std::string> m_lines;
    std::unique_ptr<plat::FunctionWindow> m_window;
};
