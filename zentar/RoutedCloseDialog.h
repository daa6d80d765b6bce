// A modeless dialog window whose close box and Escape key do what its own
// close button does (the handler given), instead of hiding the window
// behind the owner's back.
#pragma once
#include <QCloseEvent>
#include <QDialog>

#include <functional>
#include <utility>

class RoutedCloseDialog : public QDialog {
public:
    RoutedCloseDialog(QWidget* parent, std::function<void()> onClose) : QDialog(parent), m_onClose(std::move(onClose)) {}
    void reject() override {
        if (m_onClose) m_onClose();
    }

protected:
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        if (m_onClose) m_onClose();
    }

private:
    std::function<void()> m_onClose;
};
