// The push button inside an action button. Pressing and releasing it are
// reported to the action button through the pressed and released signals.
#pragma once
#include <QPushButton>

class SvcButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
};
