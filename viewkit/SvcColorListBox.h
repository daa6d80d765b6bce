// The one-row list of a spin list control, drawn on a background colour of
// its own (the warning colour) while enabled.
#pragma once
#include "viewkit/ViewkitTypes.h"

#include <QListWidget>

class SvcColorListBox : public QListWidget {
    Q_OBJECT
public:
    explicit SvcColorListBox(QWidget* parent = nullptr);
    void SetColor(COLORREF color);
    COLORREF Color() const { return m_color; }
    void EnableWindow(BOOL enable);
    // The text of the one row (empty when none).
    QString RowText() const;

private:
    void Repaint();
    COLORREF m_color;
    BOOL m_enabled = TRUE;
};
