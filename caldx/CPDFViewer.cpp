/*
 * Lists the PDF files of a manuals folder and opens the selected one with the desktop's own
 * handler. The desktop is reached through two replaceable functions, one telling whether a PDF
 * viewer is set and one opening a path and returning a result code. Opening the dialog checks for
 * a viewer, fills the list and shows the folder. The button and a double click share one routine,
 * which reports a code of 32 or less as a failure.
 */
#include "caldx/CPDFViewer.h"

#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "trace/Utils.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QUrl>

#include <algorithm>
#include <cctype>

namespace {

// Empty when the program's path cannot be found. A slash is added only if it is missing, so
// "/opt/x" and "/opt/x/" both give "/opt/x/PDF Files/".
std::string ManualsFolder() {
    std::string exe;
    if (!GetExePath(exe) || exe.empty()) return {};
    if (exe.back() != '/') exe += '/';
    return exe + "PDF Files/";
}

QListWidget* List(QWidget* dlg) { return qobject_cast<QListWidget*>(plat::FindControl(dlg, 37035)); }

}  // namespace

CPDFViewer::Desktop CPDFViewer::SystemDesktop() {
    Desktop d;
    d.hasPdfViewer = [] {
        // xdg-mime prints the default handler for the type, so empty output means none is set. A
        // failed start, or no answer within 5 seconds, also counts as no viewer.
        QProcess p;
        p.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("application/pdf")});
        if (!p.waitForFinished(5000) || p.exitCode() != 0) return false;
        return !p.readAllStandardOutput().trimmed().isEmpty();
    };
    // The codes follow the ShellExecute convention, where a value above 32 means success. The
    // failures 2, 5 and 31 have their texts in OpenFailureText.
    d.open = [](const std::string& path) {
        const QString file = QString::fromLocal8Bit(path.c_str());
        if (!QFileInfo::exists(file)) return 2;
        if (!QFileInfo(file).isReadable()) return 5;
        return QDesktopServices::openUrl(QUrl::fromLocalFile(file)) ? 42 : 31;
    };
    return d;
}

CPDFViewer::CPDFViewer(QWidget* parent) : CPDFViewer(parent, SystemDesktop(), ManualsFolder()) {}

CPDFViewer::CPDFViewer(QWidget* parent, Desktop desktop, std::string folder)
    : QdCommonDlgWithKorBaseHelp(2817, parent, "Caldx"), m_desktop(std::move(desktop)), m_strFolder(std::move(folder)) {
    HookButton(37036, [this] { OnOpenPdf(); });
    if (QListWidget* list = List(Window()))
        QObject::connect(list, &QListWidget::itemDoubleClicked, Window(), [this] { OnOpenPdf(); });
}

void CPDFViewer::OnInitDialog() {
    // A missing viewer only brings up a message; the list is filled all the same. Without a check
    // function the question is skipped.
    if (m_desktop.hasPdfViewer && !m_desktop.hasPdfViewer()) {
        plat::MessageBox(kNoViewerText);
    }
    // Names() reads the list control, so the list has to be filled before it is asked.
    _FillList();
    const bool none = Names().empty();
    plat::SetControlText(plat::FindControl(Window(), 37037),
                         none ? "No manual is installed: " + m_strFolder + " holds no PDF files."
                              : "PDF files are located in - " + m_strFolder);
}

void CPDFViewer::_FillList() {
    QListWidget* list = List(Window());
    if (!list) return;
    list->clear();
    // QDir takes an empty path as the current directory, whose files would otherwise be listed.
    if (m_strFolder.empty()) return;
    const QDir dir(QString::fromLocal8Bit(m_strFolder.c_str()));
    if (!dir.exists()) return;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) list->addItem(name);
    }
}

std::vector<std::string> CPDFViewer::Names() const {
    std::vector<std::string> names;
    if (QListWidget* list = List(Window()))
        for (int i = 0; i < list->count(); ++i) names.push_back(list->item(i)->text().toStdString());
    return names;
}

// Codes without a wording of their own, such as 1, give an empty text.
std::string CPDFViewer::OpenFailureText(int result) {
    switch (result) {
    case 0: return "The operating system is out of memory or resources.";
    case 2: return "The specified file was not found.";
    case 3: return "The specified path was not found.";
    case 5: return "The operating system denied access to the specified file.";
    case 8: return "There was not enough memory to complete the operation.";
    case 11: return "The .exe file is invalid (non-Win32\xAE .exe or error in .exe image).";
    case 26: return "A sharing violation occurred.";
    case 27: return "The file name association is incomplete or invalid.";
    case 28: return "The DDE transaction could not be completed because the request timed out.";
    case 29: return "The DDE transaction failed.";
    case 30: return "The DDE transaction could not be completed because other DDE transactions were being processed.";
    case 31:
        return "There is no application associated with the given file name extension. This error will also be "
               "returned if you attempt to print a file that is not printable.";
    case 32: return "The specified dynamic-link library was not found.";
    default: return {};
    }
}

void CPDFViewer::OnOpenPdf() {
    QListWidget* list = List(Window());
    if (!list || list->count() == 0 || !list->currentItem() || !list->currentItem()->isSelected()) return;
    const std::string name = list->currentItem()->text().toStdString();
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // The upper-case copy serves only this test: "Manual.Pdf" has its dot at 6 and passes, while
    // ".pdf" has it at 0 and is refused.
    const size_t dot = upper.find(".PDF");
    if (dot == std::string::npos || dot == 0) return;
    // File names here tell letter cases apart: the file is opened under the
    // name it has.
    const int result = m_desktop.open ? m_desktop.open(m_strFolder + name) : 31;
    if (result <= 32) plat::MessageBox(OpenFailureText(result));
}
