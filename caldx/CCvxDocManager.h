// The program's document manager: File > Open picks the template of a
// project file by extension (an author-protected copy, whose extension ends
// in one more "s", included) and by the template's own file test; File > New
// offers the device kinds as a tree of families.
#pragma once
#include "platform/gui/CDocManager.h"

#include <string>

class CMultiDocTemplate;
class QWidget;

class CCvxDocManager : public CDocManager {
public:
    // How well a template fits a path.
    enum Confidence { noAttempt = 0, maybeAttemptForeign = 3, yesAttemptNative = 4, yesAlreadyOpen = 5 };

    // Paths longer than this are refused, never cut short.
    static constexpr size_t kMaxPath = 4095;

    CDocument* OpenDocumentFile(const char* path) override;
    void OnFileNew() override;

    // The template's confidence for a full path; doc gets the document
    // already open under that path.
    static Confidence MatchDocType(const CMultiDocTemplate& tmpl, const std::string& path, CDocument*& doc);
    // TRUE when path is an author-protected copy of one of the binary
    // project kinds of this filter extension (".kor3" and "x.KOR3S").
    static bool IsSecuredExtensionOf(const std::string& path, const std::string& filterExt);
    // The path as the user gave it (quotes dropped), made full, a link
    // replaced by its target; empty when it is too long.
    static std::string ResolvePath(const char* path);
};
