// An archive error of a firmware image file with a text that says what is
// wrong with the file. Caught as CArchiveException& like every archive error.
#pragma once
#include "platform/archive.h"

#include <string>

class CFshFileException : public CArchiveException {
public:
    CFshFileException(int cause, std::string text, std::string fileName = {})
        : CArchiveException(cause, std::move(fileName)), m_strText(std::move(text)) {}
    const std::string& GetText() const { return m_strText; }

private:
    std::string m_strText;
};
