// The status bar of the program editor's frame: pane 0 stretches and shows
// the frame's status text; pane 1 (indicator 16820) keeps its width and
// stays blank.
#pragma once
#include <QLabel>
#include <QStatusBar>

class CDlgStatusBar : public QStatusBar {
public:
    static constexpr int kIndicator = 16820;

    explicit CDlgStatusBar(QWidget* parent) : QStatusBar(parent), m_text(new QLabel(this)), m_pane(new QLabel(this)) {
        setObjectName("CDlgStatusBar");
        setSizeGripEnabled(false);
        addWidget(m_text, 1);
        m_pane->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("xx")) + 6);
        m_pane->setFrameShape(QFrame::Panel);
        m_pane->setFrameShadow(QFrame::Sunken);
        addPermanentWidget(m_pane);
    }
    void SetText(const QString& text) { m_text->setText(text); }
    QString Text() const { return m_text->text(); }

private:
    QLabel* m_text;
    QLabel* m_pane;
};
