#include "viewkit/editors/PrgFloatingEdit.h"

#include "platform/gui/dialogbuilder.h"
#include "platform/gui/qtext.h"
#include "platform/resmodule.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"
#include "viewkit/editors/CoSvcObjEditCtrl.h"

#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>

namespace {
constexpr UINT kHelpFileString = 14438;

bool IsCommitKey(int key) { return key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter; }
}  // namespace

LRESULT PrgSetDialogHelpFile(HINSTANCE module, const char* who) {
    std::string name;
    if (module) module->LoadString(kHelpFileString, name);
    SetHelpFileToString(name);
    std::string folder;
    GetExePath(folder);
    tqlTraceDlg::PostMsgWithFilter(TRACE_HELP_IDS, "[%s::FindHelp] Set HelpFile to: %s", who, (folder + name).c_str());
    return 1;
}

PrgFloatingEdit::PrgFloatingEdit(CoSvcObjEditCtrl* editor)
    : QdCommonDlg(kTemplateId, editor ? editor->viewport() : nullptr,
                  editor && editor->ResourceModule() ? editor->ResourceModule()->Name() : std::string()),
      m_editor(editor) {}

PrgFloatingEdit::~PrgFloatingEdit() {
    if (QLineEdit* edit = Edit()) edit->removeEventFilter(this);
}

QLineEdit* PrgFloatingEdit::Edit() const {
    return Window() ? qobject_cast<QLineEdit*>(plat::FindControl(Window(), kEditId)) : nullptr;
}

BOOL PrgFloatingEdit::Create() {
    QDialog* w = Window();
    QLineEdit* edit = Edit();
    if (!w || !edit) return FALSE;
    // A child of the editor, so that its client point lies over the placeholder.
    w->setWindowFlags(Qt::Widget);
    w->setParent(m_editor->viewport());
    if (m_x != kUnplaced || m_y != kUnplaced) w->move(m_x, m_y);
    // One text line high, so the lines around the field stay readable.
    const int lineHeight = m_editor->textHeight(0) + 2;
    if (lineHeight > 8 && lineHeight < w->height()) {
        w->resize(w->width(), lineHeight);
        edit->setGeometry(0, 0, w->width(), lineHeight);
    }
    edit->setMaxLength(kMaxText);
    edit->installEventFilter(this);
    m_editObject = edit;
    edit->setAcceptDrops(true);
    w->show();
    w->raise();
    edit->setFocus();
    // The text that opened the box may have come from a picker window, which
    // a click on its cell made the active one: the user's next keys belong
    // in the box, so its window takes the keyboard back.
    w->activateWindow();
    edit->end(false);
    return TRUE;
}

std::string PrgFloatingEdit::GetText() const {
    QLineEdit* edit = Edit();
    return edit ? plat::FromQString(edit->text()) : std::string();
}

void PrgFloatingEdit::AddText(const std::string& add) {
    QLineEdit* edit = Edit();
    if (!edit) return;
    std::string text = GetText() + add;
    size_t cut = text.find('\n');
    if (cut == std::string::npos) cut = text.find('\t');
    if (cut == std::string::npos) cut = text.find('\r');
    edit->setText(plat::ToQString(text.substr(0, cut)));
    if (cut != std::string::npos) return Commit();
    edit->setFocus();
    edit->end(false);
}

void PrgFloatingEdit::Commit() {
    if (m_committed || !m_editor) return;
    m_committed = true;
    m_editor->PrgSetFloatingEditData(GetText());
    m_editor->PostCloseFloatingEdit();
}

void PrgFloatingEdit::DestroyWindow() {
    if (QDialog* w = Window()) w->hide();
    CoSvcObjEditCtrl* editor = m_editor;
    if (editor && !editor->IsBeingDestroyed()) editor->PostProcessFloatingEdit();
    deleteLater();
}

LRESULT PrgFloatingEdit::FindHelp(WPARAM, LPARAM) {
    return PrgSetDialogHelpFile(m_editor ? m_editor->ResourceModule() : nullptr, "PrgFloatingEdit");
}

bool PrgFloatingEdit::eventFilter(QObject* watched, QEvent* event) {
    // Compared by address only: the edit may be in its destruction.
    if (watched != m_editObject) return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (IsCommitKey(key->key())) {
                m_pressed.insert(key->key());
                return true;  // neither focus change nor the dialog's default button
            }
            break;
        }
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            // The release of the key that opened the box was never pressed here.
            if (IsCommitKey(key->key()) && m_pressed.count(key->key())) {
                Commit();
                return true;
            }
            break;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!drag->mimeData()->hasText()) {
                drag->ignore();
                return true;
            }
            drag->setDropAction((drag->modifiers() & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction);
            drag->accept();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const std::string text = drop->mimeData()->hasText() ? plat::FromQString(drop->mimeData()->text()) : "";
            if (text.empty() || text.find('\n') != std::string::npos) {
                drop->ignore();  // a line feed is never a field's value
                return true;
            }
            drop->acceptProposedAction();
            AddText(text);
            return true;
        }
        default: break;
    }
    return QObject::eventFilter(watched, event);
}
