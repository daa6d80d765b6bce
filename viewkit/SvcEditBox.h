// Validation of a single-line edit: every change the user makes (typed or
// pasted) is checked against an entry mode, and a change that cannot lead
// to a number is undone with a beep and a word beside the box; a number's
// range and decimals, and a text's length, are judged when it is stored
// (CoSvcEditCtrl), which keeps the entry exactly or refuses it. Texts that
// the program sets are shown as they are: they come from the publisher,
// which already holds them. Tab, Return, the arrows and Escape are handled
// here too.
#pragma once
#include "platform/winmsg.h"

#include <QObject>
#include <QPointer>

#include <string>

#include <QLineEdit>

class SvcEditBox : public QObject {
    Q_OBJECT
public:
    // Mode bits: what may be entered (0 is free text).
    static constexpr unsigned kInteger = 0x02;
    static constexpr unsigned kExponent = 0x04;
    static constexpr unsigned kDecimalPoint = 0x08;
    static constexpr unsigned kSign = 0x10;

    SvcEditBox() = default;
    // Starts watching edit; notify receives the key announcements (may be null).
    void Attach(QLineEdit* edit, HWND notify);
    void Detach();
    QLineEdit* Edit() const { return m_edit.data(); }

    void SetMode(unsigned mode) { m_mode = mode; }
    unsigned Mode() const { return m_mode; }
    void SetRangeCheck(bool on) { m_rangeCheck = on; }
    void SetRange(double minimum, double maximum) { m_min = minimum; m_max = maximum; }
    void SetDecimalsLimit(bool on, unsigned short decimals) { m_decimalsLimit = on; m_decimals = decimals; }
    void SetMaxLength(unsigned short length) { m_maxLength = length; }
    double Minimum() const { return m_min; }
    double Maximum() const { return m_max; }

    // The word shown beside a numeric box when a keystroke is undone.
    static constexpr const char* kRefusal = "Only a number can be typed here.";

    // Checks the current text as a change (undoing it when refused); true
    // when it was accepted.
    bool CheckChange();
    // Whether a text would be accepted in the current mode and range.
    bool Accepts(const std::string& text) const;
    // A text the program showed (the stored value): a refused keystroke
    // puts it back, all of it selected, so that typing goes on over it.
    void ProgramText(const std::string& text);
    // Escape: puts back the text the box had after its first change.
    void RestoreFirstText();

signals:
    // Return pressed in the box.
    void returnPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Verdict { Accept, Reject, Ignore };
    Verdict Judge(const std::string& text) const;
    void Undo();
    void SayRefused();

    QPointer<QLineEdit> m_edit;
    HWND m_notify = nullptr;
    bool m_shiftDown = false;
    bool m_rangeCheck = false;
    bool m_decimalsLimit = false;
    unsigned short m_decimals = 0;
    double m_min = 0, m_max = 0;
    bool m_restoring = false;
    bool m_started = false;
    std::string m_lastGood;
    std::string m_firstText;
    int m_selStart = 0, m_selEnd = 0;
    unsigned m_mode = 0;
    unsigned short m_maxLength = 0xFFFF;
};
