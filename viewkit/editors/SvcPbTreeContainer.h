// The child window of the module assignment control that holds its tree and
// gives it its whole client area.
#pragma once
#include <QWidget>

class SvcPbTreeContainer : public QWidget {
    Q_OBJECT
public:
    explicit SvcPbTreeContainer(QWidget* parent) : QWidget(parent) {}
    void SetTree(QWidget* tree) { m_tree = tree; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_tree = nullptr;
};
