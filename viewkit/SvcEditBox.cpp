#include "viewkit/SvcEditBox.h"

#include "platform/gui/qtext.h"
#include "viewkit/SvcNumberScanner.h"
#include "viewkit/ViewkitTypes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolTip>

#include <algorithm>

void SvcEditBox::Attach(QLineEdit* edit, HWND notify) {
    Detach();
    m_edit = edit;
    m_notify = notify;
    if (!edit) return;
    edit->installEventFilter(this);
    // textEdited fires for user changes only, never for setText.
    connect(edit, &QLineEdit::textEdited, this, [this] { CheckChange(); });
}

void SvcEditBox::Detach() {
    if (m_edit) {
        m_edit->removeEventFilter(this);
        disconnect(m_edit, nullptr, this, nullptr);
    }
    m_edit = nullptr;
}

SvcEditBox::Verdict SvcEditBox::Judge(const std::string& text) const {
    if (text.empty()) return Verdict::Accept;
    if (m_mode & (kDecimalPoint | kExponent)) {
        if (std::count(text.begin(), text.end(), '.') > 1) return Verdict::Reject;
    }
    // A text stays as typed, however long: the control that stores it
    // refuses one longer than its parameter holds with a message, so that no
    // keystroke is dropped in silence.
    if (m_mode == 0) return Verdict::Ignore;
    // A number of any sign, size or number of decimals stays as typed: the
    // control that stores it keeps it exactly or refuses it with the field's
    // rule (its range, whole numbers only), so that a keystroke never turns
    // an entry into another number in silence (150 left as 15, -5 as 5, 2.5
    // as 25). Only what can never become a number is undone, with a word.
    bool ok = false;
    switch (SvcNumberScanner::Classify(text)) {
        case SvcNumberScanner::UInt:
        case SvcNumberScanner::UDec:
        case SvcNumberScanner::NegInt:
        case SvcNumberScanner::NegDec:
        case SvcNumberScanner::Incomplete: ok = true; break;
        case SvcNumberScanner::UIntExp:
        case SvcNumberScanner::UDecExp:
        case SvcNumberScanner::NegDecExp:
        case SvcNumberScanner::NegIntExp: ok = (m_mode & kExponent) != 0; break;
        default: ok = false; break;
    }
    return ok ? Verdict::Accept : Verdict::Reject;
}

bool SvcEditBox::Accepts(const std::string& text) const {
    Verdict v = Judge(text);
    return v == Verdict::Accept || v == Verdict::Ignore;
}

bool SvcEditBox::CheckChange() {
    if (!m_edit) return false;
    std::string text = plat::FromQString(m_edit->text());
    if (!m_started) {
        m_firstText = text;
        m_started = true;
    }
    if (m_restoring) return true;
    switch (Judge(text)) {
        case Verdict::Accept:
            m_lastGood = text;
            m_selStart = m_edit->selectionStart() >= 0 ? m_edit->selectionStart() : m_edit->cursorPosition();
            m_selEnd = m_edit->selectionStart() >= 0 ? m_selStart + m_edit->selectedText().size() : m_selStart;
            return true;
        case Verdict::Ignore:
            return true;
        case Verdict::Reject:
            QApplication::beep();
            Undo();
            SayRefused();
            return false;
    }
    return false;
}

void SvcEditBox::SayRefused() {
    // A word beside the box, which the next keystroke or the mouse takes away.
    if (m_edit) QToolTip::showText(m_edit->mapToGlobal(QPoint(0, m_edit->height())), plat::ToQString(kRefusal), m_edit);
}

void SvcEditBox::ProgramText(const std::string& text) {
    m_lastGood = text;
    m_selStart = 0;
    m_selEnd = static_cast<int>(text.size());
}

void SvcEditBox::Undo() {
    m_restoring = true;
    m_edit->setText(plat::ToQString(m_lastGood));
    if (m_selEnd > m_selStart) m_edit->setSelection(m_selStart, m_selEnd - m_selStart);
    else m_edit->setCursorPosition(std::min<int>(m_selStart, m_edit->text().size()));
    m_restoring = false;
}

void SvcEditBox::RestoreFirstText() {
    if (!m_started || !m_edit) return;
    m_edit->setText(plat::ToQString(m_firstText));
    CheckChange();
}

bool SvcEditBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_edit) return false;
    if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Shift) {
        m_shiftDown = false;
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(event);
    m_shiftDown = k->modifiers() & Qt::ShiftModifier;
    UINT vk = 0;
    switch (k->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab: vk = VK_TAB; break;
        case Qt::Key_Return:
        case Qt::Key_Enter: vk = VK_RETURN; break;
        case Qt::Key_Left: vk = VK_LEFT; break;
        case Qt::Key_Up: vk = VK_UP; break;
        case Qt::Key_Right: vk = VK_RIGHT; break;
        case Qt::Key_Down: vk = VK_DOWN; break;
        default: break;
    }
    if (vk && m_notify) ::PostMessage(m_notify, WM_SVC_EDIT_KEY, vk, m_shiftDown ? 1 : 0);
    if (vk == VK_TAB) {
        // Tab moves on, Shift+Tab back; the character is never inserted.
        if (m_notify) ::PostMessage(m_notify, WM_NEXTDLGCTL, m_shiftDown ? 1 : 0, 0);
        return false;  // Qt's focus chain does the move
    }
    if (vk == VK_RETURN) {
        emit returnPressed();
        return true;
    }
    if (k->key() == Qt::Key_Escape) {
        RestoreFirstText();
        return true;
    }
    return false;
}
