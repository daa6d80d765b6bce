// A device-family document for the document tests: the base document with
// a chosen registry type and device code, a plain user application, and the
// binary project layout (typed header, then the registry) the families write.
#pragma once
#include "corelib/IRegistry.h"
#include "platform/archive.h"
#include "projmodel/CUApp.h"
#include "zentar/ZentarBaseDoc.h"

class TestFamilyDoc : public ZentarBaseDoc {
public:
    TestFamilyDoc(RegTypeEnum type, DWORD driveType, bool failUApp = false) : m_failUApp(failUApp) {
        m_regType = type;
        m_driveType = driveType;
    }

    ~TestFamilyDoc() override {
        if (destroyed) *destroyed = true;
    }
    BOOL IsCompatibleDevice() override { return TRUE; }
    BOOL Upload(StatusWnd&, const CDWordArray&, BOOL) override { return FALSE; }
    void OnDownload() override { ++downloads; }
    WORD GetOption1ID() override { return static_cast<WORD>(m_driveType & 0xFF); }
    void _CreateUApp() override { m_pUApp = m_failUApp ? nullptr : new CUApp(); }
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            RevEnum rev = REV_0;
            unsigned short base = 0;
            m_pRegistry->GetInterfaceRev(rev, base);
            ar << std::string(m_secureMode ? "Secured Test" : "Test Family") << WORD(1007) << std::string("1.0")
               << m_driveType << WORD(base) << WORD(rev) << WORD(m_regType);
            m_pRegistry->Serialize(ar);
        } else {
            std::string program, version;
            WORD revision = 0, base = 0, rev = 0, type = 0;
            ar >> program >> revision >> version >> m_driveType >> base >> rev >> type;
            m_regType = static_cast<RegTypeEnum>(type);
            if (FAILED(m_pRegistry->Create(m_regType, static_cast<RevEnum>(rev), base, (m_driveType >> 8) & 0xFF)))
                throw CArchiveException(CArchiveException::badSchema);
            if (m_pRegistry->Serialize(ar) != S_OK) throw CArchiveException(CArchiveException::badSchema);
        }
    }
    // Exposed for the tests.
    using ZentarBaseDoc::m_pathState;
    using ZentarBaseDoc::m_pRegistry;
    int downloads = 0;
    bool* destroyed = nullptr;

private:
    bool m_failUApp;
};
