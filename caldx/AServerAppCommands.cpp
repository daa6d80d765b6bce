// The application's command map and its help routing.
#include "caldx/AServerApp.h"
#include "caldx/AboutDlg.h"
#include "caldx/CPDFViewer.h"
#include "caldx/CPreferencesSheet.h"

#include "platform/eventloop.h"
#include "appframe/MainFrame.h"
#include "commhub/CommChannel.h"
#include "fwupgrade/FlashUpgradeDlg.h"
#include "platform/gui/CMultiDocTemplate.h"
#include "platform/gui/CRecentFileList.h"
#include "platform/gui/QdCommonDlgWithKorBaseHelp.h"
#include "platform/gui/msgbox.h"
#include "trace/DialogFolder.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"
#include "zentar/ZentarBaseDoc.h"

#include <QAction>
#include <QFileDialog>
#include <QKeySequence>
#include <QMenu>
#include <QDialogButtonBox>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>

namespace {

// Links the main frame's commands to the application's handlers and sends help requests to the
// right help file. _InstallCommands registers a handler, and for some commands an enabling rule,
// under each id, so menu entries, recent files and the F1 shortcuts reach the same code through
// the frame. Handlers then open a dialog over m_pFrame or call back into the frame. Help arrives
// from dialogs, F1 and the help menu; WinHelp selects the file and passes the request to the
// frame. The frame has to exist before the commands are installed.
constexpr UINT HELP_CONTEXT = 1;
constexpr UINT HELP_CONTENTS = 3;
constexpr UINT HELP_HELPONHELP = 4;
constexpr UINT HELP_CONTEXTPOPUP = 8;
constexpr UINT HELP_FINDER = 11;
// Help ids of windows made from a resource: this base plus the resource id.
constexpr DWORD HID_BASE_RESOURCE = 0x20000;

constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT ID_PROGRAM_FLASH = 14019;
constexpr UINT ID_COMMS_SETUP = 14015;
constexpr UINT ID_PREFERENCES = 15608;
constexpr UINT ID_VIEW_MANUALS = 14562;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_FILE_PRINT_SETUP = 57606;
constexpr UINT ID_HELP_FINDER = 57671;
constexpr UINT ID_HELP_USING = 57668;
constexpr UINT ID_HELP = 57670;

// One row ties a menu command to the help file it opens. _InstallCommands loops over the table to
// register handlers and HelpFileOfCommand searches it for the file, so a new row needs no other
// change here to be routed.
struct HelpCommand {
    UINT command;
    const char* file;
};
constexpr HelpCommand kHelpCommands[] = {
    {15611, "Caldx.chm"},          {15604, "cvxp_kor3.chm"},       {15624, "cvxp_kor3e.chm"},
    {15612, "cvxp_vireo.chm"},     {15623, "cvxp_vyxelprog.chm"},  {15617, "cvxp_vyxelbase.chm"},
    {15618, "cvxp_vyxelindex.chm"}, {15600, "cvxp_kor2.chm"},      {15606, "cvxp_ovm.chm"},
    {15613, "cvxkor_nyr.chm"},     {15601, "cvxkor_kor1.chm"},     {15602, "cvxkor_wyb.chm"},
    {15603, "cvxkor_wyi.chm"},
};

}  // namespace

// Searches the table from the top and returns the first match: 15604 gives "cvxp_kor3.chm".
std::string AServerApp::HelpFileOfCommand(UINT command) {
    for (const HelpCommand& h : kHelpCommands)
        if (h.command == command) return h.file;
    // The empty string means "not a help command"; OnHelpFile relies on it to open nothing.
    return {};
}

// Dereferences m_pFrame unchecked, so the main frame must already be set. The handlers capture
// this, so the frame must not run them once the application object is gone.
void AServerApp::_InstallCommands() {
    MainFrame* f = m_pFrame;
    // Upload All and Program Flash share this rule, so both are enabled or disabled together.
    auto flashRule = [this] { return OnUpdateFlashCommands(); };
    f->SetCommandHandler(ID_FILE_NEW, [this] { OnFileNew(); });
    f->SetCommandHandler(ID_UPLOAD_ALL, [this] { OnDeviceUpload(); }, flashRule);
    f->SetCommandHandler(ID_SECURE_DOWNLOAD, [this] { OnSecureDownload(); });
    f->SetCommandHandler(ID_FILE_OPEN, [this] { OnFileOpen(); });
    f->SetCommandHandler(ID_PROGRAM_FLASH, [this] { OnProgramFlash(); }, flashRule);
    f->SetCommandHandler(ID_COMMS_SETUP, [this] { OnCommsSetup(); });
    f->SetCommandHandler(ID_PREFERENCES, [this] { OnPreferences(); });
    f->SetCommandHandler(ID_VIEW_MANUALS, [this] { OnViewManuals(); });
    f->SetCommandHandler(ID_APP_ABOUT, [this] { OnAppAbout(); });
    f->SetCommandHandler(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); });
    // The rule is evaluated long after this call, so it reads m_pFrame afresh and gives false once
    // the pointer is null.
    f->SetCommandHandler(ID_BATCH_TEST, [this] { OnBatchTest(); }, [this] { return m_pFrame && m_pFrame->OnUpdateBatchTest(); });
    f->SetCommandHandler(ID_ABORT_BATCH_TEST, [this] { OnAbortBatchTest(); },
                         [this] { return m_pFrame && m_pFrame->OnUpdateAbortBatchTest(); });
    f->SetCommandHandler(ID_HELP_INDEX, [this] { OnHelpIndex(); });
    f->SetCommandHandler(ID_HELP_FINDER, [this] { OnHelpIndex(); });
    f->SetCommandHandler(ID_HELP_USING, [this] { WinHelp(0, HELP_HELPONHELP); });
    f->SetCommandHandler(ID_HELP, [this] { WinHelp(HID_BASE_RESOURCE + IDR_MAINFRAME, HELP_CONTEXT); });
    f->SetCommandHandler(ID_CONTEXT_HELP, [this] { OnContextHelp(); });
    // Each handler keeps its own copy of the id and looks the file up again when it runs.
    for (const HelpCommand& h : kHelpCommands) {
        const UINT id = h.command;
        f->SetCommandHandler(id, [this, id] { OnHelpFile(id); });
    }
    // These two ids get a handler that does nothing, so choosing them has no effect.
    f->SetCommandHandler(14016, [this] { OnIgnoredCommand(); });
    f->SetCommandHandler(15605, [this] { OnIgnoredCommand(); });
    f->SetCommandHandler(ID_APP_EXIT, [this] {
        if (m_pFrame) m_pFrame->OnClose();
    });

    // The recent files of the File menu, brought up to date as it opens.
    for (int i = 0; i < 4; ++i) {
        // The four entries use consecutive ids, and i is captured by value because the loop is
        // over when a handler runs. An entry is enabled only if the list reaches that far: with
        // two recent files, i = 0 and 1 are enabled, 2 and 3 are not.
        f->SetCommandHandler(
            CRecentFileList::ID_FILE_MRU_FILE1 + static_cast<UINT>(i), [this, i] { OpenRecentFile(i); },
            [this, i] { return GetRecentFileList() && i < static_cast<int>(GetRecentFileList()->Files().size()); });
    }
    // Every menu the frame shows (the program's, each kind's) carries them.
    auto recentFiles = [this, f](QMenuBar* bar) {
        for (QAction* a : bar->actions()) {
            // The menu is found by its exact text, ampersand included; a File menu with another
            // title would get no recent files.
            if (a->text() != QStringLiteral("&File") || !a->menu()) continue;
            QMenu* file = a->menu();
            auto update = [this, file, f] {
                // The list is fetched at each update and may be null, in which case the menu is
                // left as it is.
                if (CRecentFileList* list = GetRecentFileList())
                    list->UpdateMenu(file, [f](UINT id) { f->SendCommand(id); });
            };
            update();
            // The menu is also the connection's context object, so the connection ends with the
            // menu and the captured pointer is not used after its deletion.
            QObject::connect(file, &QMenu::aboutToShow, file, update);
        }
    };
    // The hook serves the menu bars the frame shows later; the direct call after it serves the bar
    // in place now.
    f->SetMenuHook(recentFiles);
    recentFiles(f->menuBar());

    // The accelerators that no menu entry carries.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), f);
    // The shortcut sends a command instead of calling WinHelp itself, so F1 takes the same route
    // as the menu's help command.
    QObject::connect(f1, &QShortcut::activated, f, [f] { f->SendCommand(ID_HELP); });
    auto* shiftF1 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1), f);
    QObject::connect(shiftF1, &QShortcut::activated, f, [f] { f->SendCommand(ID_CONTEXT_HELP); });

    // Help of the program's dialogs (their Help buttons) comes here.
    QdCommonDlgWithKorBaseHelp::SetHelpHandler(
        [this](UINT templateId) { WinHelp(HID_BASE_RESOURCE + templateId, HELP_CONTEXT); });
}

// Builds the list in dialog order: the combined project entry first, then the templates in
// registration order, then the catch-all.
std::vector<std::string> AServerApp::OpenFilters() const {
    std::vector<std::string> filters = {
        "Project Files (*.nyr *.wyb *.wyi *.kor1 *.kor2 *.ovd *.kor3 *.kor4 *.vro *.vrob *.vroe *.vyxp *.ex *.vyx)"};
    for (const auto& t : GetTemplates()) {
        std::string name, ext;
        // A template without a filter name has nothing to show in the dialog and is passed over.
        if (!t->GetDocString(name, CMultiDocTemplate::filterName) || name.empty()) continue;
        t->GetDocString(ext, CMultiDocTemplate::filterExt);
        // A name that lacks its pattern gets one from the extension: "Kor-3 Files" with ".kor3"
        // becomes "Kor-3 Files (*.kor3)". A name that already holds a parenthesis is kept as it
        // stands.
        if (name.find('(') == std::string::npos && !ext.empty()) name += " (*" + ext + ")";
        // Templates may share a filter; the first one stays and later duplicates are dropped
        // without disturbing the order.
        if (std::find(filters.begin(), filters.end(), name) == filters.end()) filters.push_back(name);
    }
    filters.emplace_back("All Files (*)");
    return filters;
}

// Shared by File > Open and Secure Download. The environment's dialog, when set, replaces the
// desktop's entirely, and an empty path counts as a cancel even if that dialog returns true.
bool AServerApp::_AskOpenFile(const std::vector<std::string>& filters, std::string& path) {
    path.clear();
    if (m_env.askOpenFile) return m_env.askOpenFile(m_pFrame, filters, path) && !path.empty();
    QStringList list;
    for (const std::string& f : filters) list << QString::fromLatin1(f.c_str());
    plat::EnteringEventLoop("a dialog");
    // Qt expects the filters as one string separated by ";;".
    const QString file = QFileDialog::getOpenFileName(m_pFrame, QStringLiteral("Open"),
                                                      QString::fromLocal8Bit(FileDialogFolder().c_str()),
                                                      list.join(QStringLiteral(";;")));
    // The path leaves in the local 8-bit encoding, so code that turns it back into a QString has
    // to use fromLocal8Bit, as OnSecureDownload does.
    path = file.toLocal8Bit().toStdString();
    RememberFileDialogChoice(path);
    return !path.empty();
}

void AServerApp::OnFileOpen() {
    std::string path;
    if (_AskOpenFile(OpenFilters(), path)) OpenDocumentFile(path.c_str());
}

bool AServerApp::OnUpdateFlashCommands() const { return m_pFrame && !m_pFrame->IsFlashEnabled(); }

void AServerApp::OnProgramFlash() {
    // A project online over a serial line keeps its port open, so the
    // upgrade's scanner cannot open it: the user learns which port and which
    // project, rather than meeting an empty list.
    std::string held;
    // Adds one line per project that holds a port; a port number of 0 or below counts as none.
    // Port 3 held by "Line A" gives "COM3 is in use by the project Line A, which is online."
    // Documents of other classes are ignored.
    for (const auto& t : GetTemplates())
        for (CDocument* d : t->GetDocuments())
            if (auto* doc = dynamic_cast<ZentarBaseDoc*>(d))
                if (const int port = doc->HeldComPort(); port > 0)
                    held += "COM" + std::to_string(port) + " is in use by the project " + doc->GetTitle() +
                            ", which is online.\n";
    // The upgrade does not open then: its scanner would only say again that
    // the port cannot be opened.
    if (!held.empty()) {
        plat::MessageBox(held + "\nThe firmware upgrade cannot find or upgrade the devices on a port a project holds. "
                                "Disconnect the project (Device > Disconnect) and choose Program Flash again to reach them.",
                         {}, MB_OK | MB_ICONWARNING, 0, m_pFrame);
        return;
    }
    FlashUpgradeDlg::DisplayDlg();
}

void AServerApp::OnCommsSetup() {
    auto* channel = new CommChannel();
    channel->Configure(m_pFrame);
    channel->DestroyWindow();
}

void AServerApp::OnPreferences() {
    CPreferencesSheet sheet(m_pFrame, 0);
    sheet.DoModal();
}

void AServerApp::OnViewManuals() {
    CPDFViewer viewer(m_pFrame);
    viewer.DoModal();
}

void AServerApp::OnAppAbout() {
    AboutDlg about(m_pFrame);
    about.DoModal();
}

void AServerApp::OnFilePrintSetup() {
    // Made on first use and kept, so the next Print Setup starts from the last accepted choice.
    // The pointer is shared because the frame keeps the same printer for File > Print.
    if (!m_pPrinter) m_pPrinter = std::make_shared<QPrinter>(QPrinter::HighResolution);
    // File > Print prints on the same printer.
    if (m_pFrame) m_pFrame->SetPrinter(m_pPrinter);
    // The choice goes into the session's printer only when accepted.
    QPrintDialog dlg(m_pPrinter.get(), m_pFrame);
    dlg.setWindowTitle(QStringLiteral("Print Setup"));
    dlg.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    // Nothing is printed here: the dialog only takes the choice.
    if (auto* buttons = dlg.findChild<QDialogButtonBox*>())
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) ok->setText(QStringLiteral("OK"));
    plat::EnteringEventLoop("a dialog");
    // The result is not needed: QPrintDialog itself writes the settings into the printer on
    // acceptance.
    dlg.exec();
}

void AServerApp::OnBatchTest() {
    if (m_pFrame) m_pFrame->OnBatchTest();
}

void AServerApp::OnAbortBatchTest() {
    if (m_pFrame) m_pFrame->OnAbortBatchTest();
}

void AServerApp::OnHelpIndex() {
    if (m_pFrame) m_pFrame->OnHelpIndex();
}

void AServerApp::OnContextHelp() {
    // Raised before the frame acts, then replaced by the frame's own state, so the flag does not
    // outlast a mode the frame has already left. WinHelp clears it as well.
    m_bHelpMode = TRUE;
    if (m_pFrame) {
        m_pFrame->OnMyContextHelp();
        m_bHelpMode = m_pFrame->IsHelpMode();
    }
}

void AServerApp::OnHelpFile(UINT command) {
    const std::string file = HelpFileOfCommand(command);
    if (m_pFrame && !file.empty()) m_pFrame->HtmlHelpTopic(file, "Direct Menu call");
}

// Works in two steps: settle which help file is current, then trace the request and hand it to the
// frame. Any request ends help mode first, even one with an unknown command.
void AServerApp::WinHelp(DWORD helpData, UINT command) {
    m_bHelpMode = FALSE;
    // Contents and finder switch back to the program's own help file. The other commands keep
    // whichever file was set last.
    if (command == HELP_CONTENTS || command == HELP_FINDER) {
        std::string folder;
        GetExePath(folder);
        // Adds the separator only when missing: "/opt/caldx" gives "/opt/caldx/Caldx.chm".
        if (!folder.empty() && folder.back() != '/') folder += '/';
        SetHelpFilePath(folder + m_strHelpFile);
        tqlTraceDlg::PostMsgWithFilter(TRACE_HELP_IDS, "[AServerApp::WinHelp] set HelpFile to: %s", GetHelpFile().c_str());
    }
    // Read only after the switch above; earlier, it would still name the previous file.
    const std::string path = GetHelpFile();
    tqlTraceDlg::PostMsgWithFilter(TRACE_HELP_IDS, "[AServerApp::WinHelp] - Calling HtmlHelp(%s))", path.c_str());
    const auto hex = static_cast<unsigned>(helpData);
    const int dec = static_cast<int>(helpData);
    // The low 16 bits drop the resource base: 0x23893 (0x20000 + 14483) is traced as control id
    // 14483.
    const int ctrl = static_cast<int>(helpData & 0xFFFF);
    switch (command) {
    case HELP_CONTEXT:
        tqlTraceDlg::PostMsgWithFilter(TRACE_HELP_IDS,
                                       "[AServerApp::WinHelp] - HelpID= 0x%08x(decimal=%d,Ctrl Id= %d), Cmd=HELP_CONTEXT",
                                       hex, dec, ctrl);
        break;
    case HELP_CONTENTS:
        tqlTraceDlg::PostMsgWithFilter(TRACE_HELP_IDS,
                                       "[AServerApp::WinHelp] -  HelpID= 0x%08x(decimal=%d,Ctrl Id= %d), Cmd=HELP_INDEX",
                                       hex, dec, ctrl);
        break;
    case HELP_HELPONHELP:
        tqlTraceDlg::PostMsgWithFilter(TRACE_HELP_IDS,
                                       "[AServerApp::WinHelp] -  HelpID= 0x%08x(decimal=%d,Ctrl Id= %d), Cmd=HELP_HELPONHELP",
                                       hex, dec, ctrl);
        // Help on help has a file of its own, so it returns here and does not use the current
        // path.
        if (m_pFrame) m_pFrame->HtmlHelpTopic("nthelp.chm", "AServerApp::WinHelp call");
        return;
    case HELP_CONTEXTPOPUP:
        tqlTraceDlg::PostMsgWithFilter(
            TRACE_HELP_IDS, "[AServerApp::WinHelp] - HelpID= 0x%08x(decimal=%d,Ctrl Id= %d), Cmd=HELP_CONTEXTPOPUP", hex,
            dec, ctrl);
        break;
    case HELP_FINDER:
        tqlTraceDlg::PostMsgWithFilter(TRACE_HELP_IDS,
                                       "[AServerApp::WinHelp] -  HelpID= 0x%08x(decimal=%d,Ctrl Id= %d), Cmd=HELP_FINDER",
                                       hex, dec, ctrl);
        break;
    default: return;
    }
    // Context, contents, context pop-up and finder all end in this call; their cases differ only
    // in the trace text.
    if (m_pFrame) m_pFrame->HtmlHelpF1(path, helpData);
}
