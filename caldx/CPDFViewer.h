// The manual viewer: lists the PDF manuals installed in the program's
// "PDF Files" folder and opens the chosen one in the desktop's PDF viewer.
// The dialog stays open after a manual is opened.
#pragma once
#include "platform/gui/QdCommonDlgWithKorBaseHelp.h"

#include <functional>
#include <string>
#include <vector>

class CPDFViewer : public QdCommonDlgWithKorBaseHelp {
public:
    // What the viewer asks of the desktop; a test replaces it.
    struct Desktop {
        // TRUE when some program is set to open PDF files.
        std::function<bool()> hasPdfViewer;
        // Opens a file in its viewer; a result of 32 or less is a failure
        // (2 file not found, 31 no program for the file's kind, …).
        std::function<int(const std::string& path)> open;
    };

    explicit CPDFViewer(QWidget* parent);
    CPDFViewer(QWidget* parent, Desktop desktop, std::string folder);

    // The manuals folder (program folder + "PDF Files/").
    const std::string& Folder() const { return m_strFolder; }
    // The names shown, in the list's order.
    std::vector<std::string> Names() const;
    // Opens the selected manual (the Open button and a double click).
    void OnOpenPdf();
    // The message shown for a failed open's result (empty for an unknown one).
    static std::string OpenFailureText(int result);

    static Desktop SystemDesktop();

    // Shown when no program on this computer opens PDF files.
    static constexpr const char* kNoViewerText =
        "No program on this computer opens PDF files: install a PDF viewer to read the manuals.";

protected:
    void OnInitDialog() override;

private:
    void _FillList();

    Desktop m_desktop;
    std::string m_strFolder;
};
