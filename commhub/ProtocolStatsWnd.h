// The engine's statistics window ("Protocol"): request, packet and per-status
// counters, one line each, repainted whenever the engine counts while
// tracing. It only shows lines the engine hands it; it drives nothing.
#pragma once
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class ProtocolStatsWnd : public QWidget {
public:
    using LineSource = std::function<std::vector<std::string>()>;
    explicit ProtocolStatsWnd(LineSource lines);

    // Schedules a repaint with the current figures.
    void Refresh() { update(); }
    // The lines the window paints now.
    std::vector<std::string> Lines() const { return m_lines ? m_lines() : std::vector<std::string>{}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LineSource m_lines;
};
