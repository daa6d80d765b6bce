// Help routing of the main frame: the help file of the current document, F1,
// Shift+F1 context help and the help index.
#include "appframe/MainFrame.h"

#include "appframe/QdDoc.h"
#include "appframe/QdMessages.h"
#include "platform/gui/CMDIChildWnd.h"
#include "platform/gui/CView.h"
#include "platform/gui/dlgcommon.h"
#include "trace/MessageBoxes.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include <filesystem>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMouseEvent>

namespace {
constexpr UINT kProgramHelpFile = 14420;  // "Caldx.chm"
constexpr const char* kHelpModePrompt = "Select an object on which to get Help";

std::string ProgramFolder() {
    std::string exe;
    return GetExePath(exe) ? exe : std::string();
}

}  // namespace

std::string MainFrame::StripHelpFile(const std::string& path) {
    const size_t at = path.find_last_of("\\:/");
    return at == std::string::npos ? path : path.substr(at + 1);
}

void MainFrame::SetCurrentDocument(QdDoc* doc) {
    m_pCurrentDoc = doc;
    if (doc) return;
    m_strDefaultHelpFile = ProgramFolder() + LoadMessageString(kProgramHelpFile);
    tqlTraceDlg::PostMsgWithFilter(TRACE_HELP_IDS, "[MainFrame::SetCurrentDocument] Set originalHelpFile to: %s",
                                   m_strDefaultHelpFile.c_str());
}

LRESULT MainFrame::FindHelp(WPARAM, LPARAM) {
    SetHelpFilePath(m_strDefaultHelpFile);
    tqlTraceDlg::PostMsgWithFilter(TRACE_HELP_IDS, "[MainFrame::FindHelp] restore originalHelpFile to: %s",
                                   m_strDefaultHelpFile.c_str());
    return 1;
}

LRESULT MainFrame::OnCommandHelp(WPARAM wParam, LPARAM lParam) {
    if (wParam == 0) return 1;
    if (auto* frame = qobject_cast<CMDIChildWnd*>(m_pMdiArea ? m_pMdiArea->currentSubWindow() : nullptr)) {
        QdDoc* doc = dynamic_cast<QdDoc*>(frame->GetActiveDocument());
        CView* view = doc ? doc->GetFirstView() : nullptr;
        if (view) SendMessage(view->Handle(), QdMsg::FIND_HELP(), wParam, 0);
        else SetHelpFileToString(LoadMessageString(kProgramHelpFile));
    }
    const DWORD id = static_cast<DWORD>(lParam ? lParam : static_cast<LPARAM>(wParam));
    m_hooks->HtmlHelp(this, GetHelpFile(), HH_HELP_CONTEXT, id);
    return 1;
}

LRESULT MainFrame::OnHelpHitTest(WPARAM, LPARAM) {
    tqlTraceDlg::PostMsgWithFilter(TRACE_HELP_IDS, "%s", "[MainFrame::OnHelpHitTest] Calculated HelpID (fixed value =0)");
    return 0;
}

void MainFrame::OnHelpIndex() {
    if (m_pCurrentDoc) {
        std::string name;
        m_pCurrentDoc->GetHelpFileName(name);
        tqlTraceDlg::PostMsgWithFilter(TRACE_HELP_IDS, "[MainFrame::OnHelpIndex] set HelpFile to: %s", name.c_str());
        SetHelpFilePath(name);
        HtmlHelpTopic(name, "MainFrame::OnHelpIndex call w/ doc");
    } else {
        HtmlHelpTopic("Caldx.chm", "MainFrame::OnHelpIndex call w/o doc");
    }
}

void MainFrame::HtmlHelpTopic(const std::string& file, const std::string& from) {
    tqlTraceDlg::PostMsgWithFilter(TRACE_HELP_IDS, "[MainFrame::HtmlHelpTopic] -Calling HtmlHelp(%s, HH_DISPLAY_TOPIC) from %s ",
                                   file.c_str(), from.c_str());
    const std::string folder = ProgramFolder();
    m_hooks->HtmlHelp(this, folder.empty() ? std::string() : folder + file, HH_DISPLAY_TOPIC, 0);
}

void MainFrame::HtmlHelpF1(const std::string& file, DWORD helpId) {
    tqlTraceDlg::PostMsgWithFilter(TRACE_HELP_IDS, "[MainFrame::HtmlHelpF1] -Calling HtmlHelp(%s,HH_HELP_CONTEXT) ", file.c_str());
    // A full path (the application's help path) stands as it is.
    const std::string folder = ProgramFolder();
    std::string path;
    if (!file.empty() && file[0] == '/') path = file;
    else if (!folder.empty()) path = folder + file;
    // The start page first, then the topic; a file that is not there is
    // reported once, by the topic's request.
    const std::string start = folder.empty() ? std::string() : folder + StripHelpFile(file);
    if (!start.empty() && std::filesystem::exists(start.substr(0, start.find('>'))))
        HtmlHelpTopic(StripHelpFile(file), "Prime Pump for HtmlHelpF1");
    tqlTraceDlg::PostMsgWithFilter(TRACE_HELP_IDS, "[MainFrame::HtmlHelpF1] - HelpID= 0x%08x [decimal %d for Cntl ID= %d]",
                                   helpId, static_cast<int>(helpId), static_cast<int>(helpId & 0xFFFF));
    m_hooks->HtmlHelp(this, path, HH_HELP_CONTEXT, helpId);
}

void MainFrame::OnMyContextHelp() {
    if (m_bHelpMode) return;
    m_bHelpMode = TRUE;
    if (m_pStatusPane) {
        m_strSavedPrompt = m_pStatusPane->text().toLatin1().toStdString();
        m_pStatusPane->setText(QString::fromLatin1(kHelpModePrompt));
    }
    QApplication::setOverrideCursor(Qt::WhatsThisCursor);
    qApp->installEventFilter(this);
}

bool MainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (m_bHelpMode) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(event);
            QWidget* picked = QApplication::widgetAt(me->globalPosition().toPoint());
            if (!picked) picked = qobject_cast<QWidget*>(watched);
            _EndHelpMode(picked, me->globalPosition().toPoint());
            return true;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            _EndHelpMode(nullptr);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainFrame::_EndHelpMode(QWidget* picked, const QPoint& at) {
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
    m_bHelpMode = FALSE;
    if (m_pStatusPane) m_pStatusPane->setText(QString::fromLatin1(m_strSavedPrompt.c_str()));
    // The clicked window and its parents are asked in turn which topic lies
    // at the point: a page's control, a dialog's control, the page or dialog.
    const DWORD context = picked ? plat::HelpIdAt(picked, at) : 0;
    // A window of another top-level window that is not the active one (a
    // dialog behind a modal one) is ignored; one that counts names its help
    // file: its page or dialog, else the frame's default.
    QWidget* counted = nullptr;
    if (picked) {
        const QWidget* active = QApplication::activeWindow();
        if (!active || !IsDescendant(this, picked) || picked->window() == active->window()) counted = picked;
    }
    if (counted) SetHelpFile(counted);
    if (context == 0 || context == 0xFFFFFFFFu || !m_pCurrentDoc) return;
    const std::string path = GetHelpFile() + ">Second";
    tqlTraceDlg::PostMsgWithFilter(TRACE_HELP_IDS, "[MainFrame::OnMyContextHelp] - Calling HtmlHelp(%s,HH_HELP_CONTEXT) ",
                                   path.c_str());
    tqlTraceDlg::PostMsgWithFilter(TRACE_HELP_IDS,
                                   "[MainFrame::OnMyContextHelp] - HelpID= 0x%08x [decimal %d for Cntl ID= %d]", context,
                                   static_cast<int>(context), static_cast<int>(context & 0xFFFF));
    // The start page first, then the topic; a file that is not there is
    // reported once, by the topic's request.
    if (std::filesystem::exists(GetHelpFile())) m_hooks->HtmlHelp(this, path, HH_DISPLAY_TOPIC, 0);
    m_hooks->HtmlHelp(counted, path, HH_HELP_CONTEXT, context);
}
