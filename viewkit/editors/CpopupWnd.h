// The small text window the program editor opens under the mouse for a
// line's error message (light red) or a word's tip (yellow). It shows
// without taking the focus, sizes itself to its text, draws a black frame
// and deletes itself when it is closed. At most one is open per editor.
#pragma once
#include <QColor>
#include <QFont>
#include <QWidget>

#include <string>

class CpopupWnd : public QWidget {
    Q_OBJECT
public:
    explicit CpopupWnd(QWidget* owner);

    void SetText(const std::string& text) { m_text = text; }
    const std::string& GetText() const { return m_text; }
    void SetFont(const QFont& font) { m_font = font; }
    void SetBackground(const QColor& color) { m_background = color; }
    QColor GetBackground() const { return m_background; }
    // Sizes the window to the text and shows it at a screen point; TRUE when shown.
    bool ShowAt(const QPoint& screenPoint);
    // The size the text needs: its extent plus the width of "1" and a
    // quarter of its height.
    QSize SizeForText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_text;
    QFont m_font;
    QColor m_background{255, 255, 0};
};
