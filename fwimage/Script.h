// A flash script: the lines the upgrade worker plays for one kind of device
// (which applications to load, with which protocol, what to show, ask,
// signal and restart) and the signatures of the devices it fits.
#pragma once
#include "fwimage/Action.h"
#include "fwimage/FlashArray.h"
#include "fwimage/Signature.h"

#include <string>

class CScript : public CAction {
public:
    enum enumScriptAction : DWORD {
        END = 0,
        REBOOT = 1,
        CLEAR_USER_PRGM = 2,
        DISCARD_PREV_FLASH = 3,
        COMMIT_CURR_FLASH = 4,
        LOAD_BINARY = 5,
        MESSAGE = 6,
        COMMAND = 7,
        LOAD_BINARY_PROTOCOL = 8,
        PROMPT = 9,
        STOP = 10,
        GOTO = 11,
    };
    enum enumScriptBinaryProtocol : DWORD {
        PROTOCOL_NONE = 0,
        PROTOCOL_MODBUS = 1,
        PROTOCOL_FILE_TRANSFER = 2,
        PROTOCOL_REGISTRY = 3,
    };

    class _CScriptLine : public CBaseObject {
    public:
        void Serialize(CArchive& ar) override;
        void DumpFile(std::vector<std::string>& lines) { (void)lines; }

        enumScriptAction m_action = END;
        DWORD m_link = 0;  // application index (5, 8) or script index (11)
        enumScriptBinaryProtocol m_protocol = PROTOCOL_NONE;  // action 8 only
        std::string m_strMessage;                             // actions 6, 7, 9

        static constexpr size_t kMinArchiveSize = 9;
    };

    UINT GetLineCount() const { return static_cast<UINT>(m_lines.size()); }
    // Cursor to the first line; its action, or END without lines.
    enumScriptAction GetFirstAction();
    // Cursor to the next line and its action; END (cursor kept) after the last.
    enumScriptAction GetNextAction();
    // Of the line at the cursor; std::invalid_argument when the cursor is outside the lines.
    UINT GetActionLink() const;
    UINT GetActionProtocol() const;
    std::string GetActionMessage() const;
    // Lines that load an application (actions 5 and 8).
    UINT GetLoadCount() const;

    CSignature* GetMatchingSignature(WORD group, WORD subgroup, WORD option1, WORD option2, WORD option3);
    WORD TestSignature(WORD group, WORD subgroup, WORD option1, WORD option2, WORD option3);
    BOOL IsModuleApp() const;

    void AddScriptLine(DWORD action, DWORD link);
    void AddScriptLine(DWORD action, DWORD link, DWORD protocol);
    void AddScriptLine(DWORD action, const std::string& message);
    void RemoveAllScripLines() { m_lines.clear(); }

    CFlashArray<_CScriptLine>& GetLines() { return m_lines; }
    const CFlashArray<_CScriptLine>& GetLines() const { return m_lines; }
    CFlashArray<CSignature>& GetSignaturesArray() { return m_signatures; }
    const CFlashArray<CSignature>& GetSignaturesArray() const { return m_signatures; }

    void Serialize(CArchive& ar) override;
    void ReadIni(const std::string& iniPath, const std::string& section) override;
    // Writes the lines ("L0", "L1", ... in the keywords ReadIni reads) and
    // the signatures, so that an extracted configuration builds the same script.
    void WriteIni(const std::string& iniPath, const std::string& section) override;
    void Dump() override { ClearReport(); }
    void DumpFile(std::vector<std::string>& lines) override { (void)lines; }

    // Smallest archive of a script: two empty counts.
    static constexpr size_t kMinArchiveSize = 4;

private:
    const _CScriptLine& CurrentLine() const;

    DWORD m_cursor = 0;
    CFlashArray<_CScriptLine> m_lines;
    CFlashArray<CSignature> m_signatures;
};
