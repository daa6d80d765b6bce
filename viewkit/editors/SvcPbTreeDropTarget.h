// The drop target of the module tree: drags entering and moving over the
// tree are tested by the tree (copy when it accepts, else nothing), drops
// are handed to it.
#pragma once
#include <QObject>

class SvcPbTreeHelper;

class SvcPbTreeDropTarget : public QObject {
    Q_OBJECT
public:
    explicit SvcPbTreeDropTarget(SvcPbTreeHelper& tree) : m_tree(tree) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SvcPbTreeHelper& m_tree;
};
