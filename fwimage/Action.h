// What a match of a signature or a test means (YES: upgrade, NO: prevented,
// INFO: allowed after showing a page) and which information page to show.
#pragma once
#include "fwimage/BaseObject.h"

class CAction : public CBaseObject {
public:
    enum enumAction : BYTE { YES = 1, NO = 2, INFO = 3 };
    // Returned by every test that does not match.
    static constexpr WORD NO_MATCH = 0xFFFF;

    BYTE GetAction() const { return m_action; }
    void SetAction(BYTE action) { m_action = action; }
    BYTE GetChapter() const { return m_chapter; }
    void SetChapter(BYTE chapter) { m_chapter = chapter; }
    // action × 256 + chapter
    WORD GetActionWord() const { return static_cast<WORD>(m_action << 8 | m_chapter); }

    // The action line ("  Action = YES -> Chapter = 0", ...).
    void DumpAction(std::vector<std::string>& list) override;
    virtual void DumpFile(std::vector<std::string>& lines) { (void)lines; }

protected:
    // The action part of the archive: action byte, chapter byte.
    void SerializeAction(CArchive& ar);
    // Keys Action and Chapter of the object's section, with their report lines.
    void ReadIniAction();
    void WriteIniAction() const;
    // The action line and an empty line, at the end of a test's report.
    void AddActionReport();

    BYTE m_action = YES;
    BYTE m_chapter = 0;
};
