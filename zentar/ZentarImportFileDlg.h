// The file-open dialog of the import commands: an existing file, the
// family's filter (given in the "name|pattern|...||" form of the document
// filters), a default extension. Tests and batch runs answer it through
// SetAnswerer instead of showing it.
#pragma once
#include "platform/wintypes.h"

#include <functional>
#include <string>

class QWidget;

class ZentarImportFileDlg {
public:
    ZentarImportFileDlg(std::string filter, std::string defaultExt);

    // TRUE when the user chose a file; FALSE when cancelled.
    BOOL DoModal(QWidget* parent = nullptr);
    const std::string& GetPath() const { return m_path; }
    const std::string& GetFilter() const { return m_filter; }
    const std::string& GetDefaultExt() const { return m_defaultExt; }
    // The filter as the desktop's dialog takes it ("A (*.a);;B (*.b)").
    std::string GetDesktopFilter() const;

    // The answerer sets the path and returns whether the user confirmed;
    // an empty function shows the dialog again.
    using Answerer = std::function<bool(ZentarImportFileDlg& dialog)>;
    static Answerer SetAnswerer(Answerer answerer);
    void Answer(const std::string& path) { m_path = path; }

private:
    std::string m_filter;
    std::string m_defaultExt;
    std::string m_path;
};
