/*
 * Asks the user whether a flash failure ends work on one device or the whole upgrade. Both
 * constructors go through _Init, which builds the text and ties the two buttons to a result;
 * DoModal then asks through the window or a message box, and GetResult holds the choice. Anything
 * short of an explicit Abort All leaves kAbort.
 */
#include "fwupgrade/ExceptDlg.h"

#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/qtext.h"
#include "trace/MessageBoxes.h"

#include <QDialog>
#include <QLabel>
#include <QStyle>

ExceptDlg::ExceptDlg(const char* text, UINT solutionId, QWidget* parent)
    : QdCommonDlgWithKorBaseHelp(IDD, parent, "Fwupgrade") {
    _Init(text ? text : "", solutionId);
}

ExceptDlg::ExceptDlg(UINT textId, UINT solutionId, QWidget* parent)
    : QdCommonDlgWithKorBaseHelp(IDD, parent, "Fwupgrade") {
    _Init(LoadMessageString(textId), solutionId);
}

void ExceptDlg::_Init(const std::string& text, UINT solutionId) {
    m_strText = text + "\n\n" + LoadMessageString(14336) + LoadMessageString(solutionId);
    HookButton(IDC_ABORT_ALL, [this] {
        m_nResult = kAbortAll;
        EndDialog(IDOK);
    });
    HookButton(IDC_ABORT, [this] {
        m_nResult = kAbort;
        EndDialog(IDCANCEL);
    });
}

int ExceptDlg::DoModal() {
    // Reset on each run, so a choice from an earlier showing cannot carry over.
    m_nResult = kAbort;
    // Without a window the question also goes to the message box. The return value mirrors the
    // buttons: IDOK goes with kAbortAll, IDCANCEL with kAbort.
    if (plat::HasMessageBoxAnswerer() || !Window()) {
        plat::MessageBoxRequest box;
        box.text = m_strText;
        box.caption = "Flash Exception";
        box.type = MB_YESNO | MB_ICONEXCLAMATION;
        box.helpId = IDD;
        m_nResult = plat::MessageBox(box) == IDYES ? kAbortAll : kAbort;
        return m_nResult == kAbortAll ? IDOK : IDCANCEL;
    }
    return QdCommonDlgWithKorBaseHelp::DoModal();
}

void ExceptDlg::OnInitDialog() {
    QdCommonDlgWithKorBaseHelp::OnInitDialog();
    if (auto* text = qobject_cast<QLabel*>(plat::FindControl(Window(), IDC_TEXT))) {
        text->setWordWrap(true);
        text->setText(plat::ToQString(m_strText));
    }
    if (auto* picture = qobject_cast<QLabel*>(plat::FindControl(Window(), IDC_PICTURE))) {
        const QIcon icon = Window()->style()->standardIcon(QStyle::SP_MessageBoxWarning);
        picture->setPixmap(icon.pixmap(picture->size()));
        picture->setText({});
    }
}

void ExceptDlg::OnCancel() {
    m_nResult = kAbort;
    EndDialog(IDCANCEL);
}
