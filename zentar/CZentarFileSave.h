// The project save dialog: the desktop's file-save dialog (overwrite
// prompt, the kind's filter first, then all files) with, for binary
// projects, the check box "Save also as secure download format" below it.
// Tests and batch runs answer it through SetAnswerer instead of showing it.
#pragma once
#include "platform/wintypes.h"

#include <functional>
#include <string>

class QWidget;

class CZentarFileSave {
public:
    static constexpr UINT kSecureCheckId = 1001;
    static constexpr const char* kSecureText = "Save also as secure download format";

    // withSecureBox: the binary-project dialog with the check box.
    CZentarFileSave(bool withSecureBox, std::string proposedName, std::string filterName, std::string extension);

    // TRUE when the user chose a file; FALSE when cancelled.
    BOOL DoModal(QWidget* parent = nullptr);
    const std::string& GetPath() const { return m_path; }
    BOOL IsSecureChecked() const { return m_secure; }
    bool HasSecureBox() const { return m_withSecureBox; }
    const std::string& GetProposedName() const { return m_proposed; }
    // "Vyx-B (*.vyx)" followed by the all-files filter.
    std::string GetFilterText() const;

    // The answerer fills path and check box and returns whether the user
    // confirmed; set an empty function to show the dialog again.
    using Answerer = std::function<bool(CZentarFileSave& dialog)>;
    static Answerer SetAnswerer(Answerer answerer);
    void Answer(const std::string& path, BOOL secure) {
        m_path = path;
        m_secure = m_withSecureBox ? secure : FALSE;
    }

private:
    bool m_withSecureBox;
    std::string m_proposed, m_filterName, m_extension;
    std::string m_path;
    BOOL m_secure = FALSE;
};
