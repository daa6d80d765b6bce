/*
 * Asks for one existing file, either through Qt's file dialog or through an installed answerer
 * that stands in for it. DoModal clears the path, lets one of the two set it, and returns TRUE
 * only with a path chosen. The answerer is shared by all instances and guarded by g_lock.
 */
#include "zentar/ZentarImportFileDlg.h"

#include "platform/eventloop.h"
#include "trace/DialogFolder.h"

#include <QFileDialog>

#include <mutex>
#include <utility>
#include <vector>

namespace {

std::mutex g_lock;
ZentarImportFileDlg::Answerer& TheAnswerer() {
    static ZentarImportFileDlg::Answerer answerer;
    return answerer;
}

}  // namespace

ZentarImportFileDlg::ZentarImportFileDlg(std::string filter, std::string defaultExt)
    : m_filter(std::move(filter)), m_defaultExt(std::move(defaultExt)) {}

// Returns the previous answerer, so a caller can put it back afterwards.
ZentarImportFileDlg::Answerer ZentarImportFileDlg::SetAnswerer(Answerer answerer) {
    std::lock_guard<std::mutex> lock(g_lock);
    return std::exchange(TheAnswerer(), std::move(answerer));
}

// Splits at each bar and joins name and pattern pairs: "A (*.a)|*.a|B|*.b||" becomes "A (*.a);;B
// (*.b)".
std::string ZentarImportFileDlg::GetDesktopFilter() const {
    std::vector<std::string> parts;
    std::string part;
    for (char c : m_filter) {
        if (c == '|') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    std::string out;
    // Stepping by pairs drops a last part that has no partner, such as the empty one left by the
    // closing "||".
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty()) continue;
        if (!out.empty()) out += ";;";
        // The name shows the pattern where it names it; else the pattern is added.
        out += parts[i].find('(') != std::string::npos ? parts[i] : parts[i] + " (" + parts[i + 1] + ")";
    }
    return out;
}

BOOL ZentarImportFileDlg::DoModal(QWidget* parent) {
    Answerer answerer;
    {
        // Copied under the lock but called after it is released, so an answerer may itself call
        // SetAnswerer without deadlock.
        std::lock_guard<std::mutex> lock(g_lock);
        answerer = TheAnswerer();
    }
    m_path.clear();
    // Confirming without setting a path counts as a cancel.
    if (answerer) return answerer(*this) && !m_path.empty() ? TRUE : FALSE;
    QFileDialog dlg(parent, QStringLiteral("Open"), QString::fromLocal8Bit(FileDialogFolder().c_str()),
                    QString::fromLatin1(GetDesktopFilter().c_str()));
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    std::string suffix = m_defaultExt;
    if (!suffix.empty() && suffix[0] == '.') suffix.erase(0, 1);
    dlg.setDefaultSuffix(QString::fromLatin1(suffix.c_str()));
    plat::EnteringEventLoop("a dialog");
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return FALSE;
    m_path = dlg.selectedFiles().first().toLocal8Bit().toStdString();
    RememberFileDialogChoice(m_path);
    return TRUE;
}
