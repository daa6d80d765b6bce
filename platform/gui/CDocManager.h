// The application's document manager: which template opens a file, and
// which makes a new document. The application asks it for both; a program
// installs its own to decide otherwise.
#pragma once
#include "platform/wintypes.h"

class CDocument;

class CDocManager {
public:
    virtual ~CDocManager() = default;
    // Opens path with the first template that claims it; null (after a
    // message box) when none does or the file cannot be read.
    virtual CDocument* OpenDocumentFile(const char* path);
    // A new, untitled document of the first template; a message when there is none.
    virtual void OnFileNew();
};
