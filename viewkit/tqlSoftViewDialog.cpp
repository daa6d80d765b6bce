/*
 * Hosts one page in a soft view that fills a tool window. CreateMe stores the owner and module,
 * which OnInitDialog needs to build the view, and only then can ChangeDialog load the page. The
 * container must be set before OnInitDialog too, as it is passed on there once. Resizing and
 * moving keep the four edge fields current while a view window exists, and Close takes the view
 * down.
 */
#include "viewkit/tqlSoftViewDialog.h"

#include "platform/profile.h"
#include "platform/winstyles.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include <QCloseEvent>
#include <QMoveEvent>
#include <QResizeEvent>

tqlSoftViewDialog::tqlSoftViewDialog(UINT pageDialogId, QWidget* parent) : QDialog(parent), m_pageId(pageDialogId) {
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setGeometry(m_left, m_top, m_right - m_left, m_bottom - m_top);
}

tqlSoftViewDialog::~tqlSoftViewDialog() { Close(); }

BOOL tqlSoftViewDialog::CreateMe(HWND owner, HINSTANCE module) {
    m_owner = owner;
    m_module = module;
    return TRUE;
}

BOOL tqlSoftViewDialog::OnInitDialog() {
    if (m_view) return TRUE;
    m_view = std::make_unique<CSoftView>(m_pageId, m_module);
    m_view->SetModuleInstance(m_module);
    m_view->SetUApp(m_container);
    m_view->Create(this, QRect(0, 0, 1, 1), WS_CHILD | WS_VISIBLE, kViewId);
    return TRUE;
}

BOOL tqlSoftViewDialog::ChangeDialog(UINT context) {
    if (!m_view || !m_view->GetWindow()) return FALSE;
    m_view->GetWindow()->setParent(this);
    BOOL ok = SUCCEEDED(m_view->ChangeDialog(m_pageId, context, TRUE)) ? TRUE : FALSE;
    if (QWidget* w = m_view->GetWindow()) {
        // The view was created at 1 by 1, so it gets the dialog's size here.
        w->setGeometry(0, 0, width(), height());
        w->show();
    }
    return ok;
}

void tqlSoftViewDialog::CleanUp() {
    if (!m_view) return;
    m_view->CleanUp();
    if (QWidget* w = m_view->GetWindow()) w->hide();
}

BOOL tqlSoftViewDialog::Close() {
    // Makes a nested call, made while the view is being taken down, do nothing. The flag is
    // cleared at the end, so the dialog can be initialised again.
    if (m_closing) return TRUE;
    m_closing = true;
    CleanUp();
    m_view.reset();
    hide();
    m_closing = false;
    return TRUE;
}

DWORD tqlSoftViewDialog::OnCommandHelp() {
    // Page 300 (0x12C) gives 0x2012C.
    DWORD id = m_pageId + 0x20000;
    tqlTraceDlg::PostMsgWithFilter(TRACE_HELP_IDS, "[tqlSoftViewDialog::OnCommandHelp] Calculated HelpID= 0x%08x", id);
    return id;
}

void tqlSoftViewDialog::GetPositionInINI(const std::string& section, const QRect& def, QRect& out) const {
    std::string ini;
    GetINIFileName(ini);
    int left = GetPrivateProfileLong(section.c_str(), "left", def.left(), ini.c_str());
    int top = GetPrivateProfileLong(section.c_str(), "top", def.top(), ini.c_str());
    // The right edge is left + width, not QRect::right(), which is one less: left 50 and width 200
    // store 250. SavePositionInINI writes the same form, so the size survives a round trip.
    int right = GetPrivateProfileLong(section.c_str(), "right", def.left() + def.width(), ini.c_str());
    int bottom = GetPrivateProfileLong(section.c_str(), "bottom", def.top() + def.height(), ini.c_str());
    out = QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

void tqlSoftViewDialog::SavePositionInINI(const std::string& section, const QRect& r) const {
    std::string ini;
    GetINIFileName(ini);
    WritePrivateProfileLong(section.c_str(), "left", r.left(), ini.c_str());
    WritePrivateProfileLong(section.c_str(), "top", r.top(), ini.c_str());
    WritePrivateProfileLong(section.c_str(), "right", r.left() + r.width(), ini.c_str());
    WritePrivateProfileLong(section.c_str(), "bottom", r.top() + r.height(), ini.c_str());
}

void tqlSoftViewDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    int cx = event->size().width(), cy = event->size().height();
    // Without a view window the fields keep their values, so the constructor's own setGeometry
    // does not alter them.
    if (m_view && m_view->GetWindow() && cx > 0 && cy > 0) {
        m_right = m_left + cx;
        m_bottom = m_top + cy;
        m_view->GetWindow()->setGeometry(0, 0, cx, cy);
    }
}

void tqlSoftViewDialog::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    if (m_view && m_view->GetWindow()) {
        int x = event->pos().x(), y = event->pos().y();
        // Both edges shift by the same distance, so the size stays: left 50 to 80 takes right from
        // 250 to 280. This must come before m_left and m_top are overwritten.
        m_right += x - m_left;
        m_bottom += y - m_top;
        m_left = x;
        m_top = y;
    }
}

void tqlSoftViewDialog::closeEvent(QCloseEvent* event) {
    // The owner closes the dialog when it handles this request.
    event->ignore();
    if (m_owner) ::PostMessage(m_owner, WM_CLOSE, 0, 0);
}
