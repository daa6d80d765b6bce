/*
 * Asks for a path to save to, either through Qt's file dialog or through a process-wide answerer
 * function that stands in for it. DoModal tries the answerer first; both ways leave their result
 * in m_path and m_secure for the caller to read after TRUE.
 */
#include "zentar/CZentarFileSave.h"

#include "platform/eventloop.h"
#include "trace/DialogFolder.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>

#include <mutex>

namespace {
std::mutex g_answererLock;
CZentarFileSave::Answerer g_answerer;
}  // namespace

CZentarFileSave::Answerer CZentarFileSave::SetAnswerer(Answerer answerer) {
    std::lock_guard<std::mutex> g(g_answererLock);
    // After the swap the parameter holds the previous answerer, which the caller can put back
    // later.
    std::swap(g_answerer, answerer);
    return answerer;
}

CZentarFileSave::CZentarFileSave(bool withSecureBox, std::string proposedName, std::string filterName,
                                 std::string extension)
    : m_withSecureBox(withSecureBox),
      m_proposed(std::move(proposedName)),
      m_filterName(std::move(filterName)),
      m_extension(std::move(extension)) {
    if (m_proposed.size() > 260) m_proposed.resize(260);
}

std::string CZentarFileSave::GetFilterText() const {
    std::string f;
    if (!m_filterName.empty()) {
        // The filter name already shows its pattern; the pattern is "*" + extension.
        const std::string name = m_filterName.substr(0, m_filterName.find(" ("));
        f = name + " (*" + m_extension + ");;";
    }
    return f + "All Files (*.*)";
}

BOOL CZentarFileSave::DoModal(QWidget* parent) {
    Answerer answerer;
    {
        std::lock_guard<std::mutex> g(g_answererLock);
        // Copied so that the call runs without the lock; an answerer may then call SetAnswerer
        // itself without a deadlock.
        answerer = g_answerer;
    }
    if (answerer) return answerer(*this) ? TRUE : FALSE;

    QFileDialog dlg(parent, QStringLiteral("Save As"), QString::fromLocal8Bit(m_proposed.c_str()),
                    QString::fromLocal8Bit(GetFilterText().c_str()));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    // The check box goes into the dialog's grid layout, which exists only in Qt's own dialog, not
    // in a native one.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    // Skips the leading dot: ".vyx" becomes "vyx".
    if (!m_extension.empty()) dlg.setDefaultSuffix(QString::fromLocal8Bit(m_extension.c_str() + 1));
    QCheckBox* secure = nullptr;
    if (m_withSecureBox) {
        secure = new QCheckBox(QString::fromLatin1(kSecureText), &dlg);
        secure->setObjectName(QStringLiteral("1001"));
        if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout())) grid->addWidget(secure, grid->rowCount(), 0, 1, -1);
    }
    plat::EnteringEventLoop("a dialog");
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return FALSE;
    m_path = dlg.selectedFiles().first().toLocal8Bit().toStdString();
    RememberFileDialogChoice(m_path);
    m_secure = secure && secure->isChecked() ? TRUE : FALSE;
    return TRUE;
}
