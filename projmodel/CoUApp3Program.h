// The program publisher: answers the program editor's requests for one
// program node. Every program node embeds one, bound to itself. The class
// is also creatable through the library's class factory; an instance made
// so has no program node and answers E_NOTIMPL to every program request.
// References: the count starts at 1; the last Release of an instance the
// factory made deletes it, the embedded one belongs to its node.
#pragma once
#include "platform/comobj.h"
#include "viewkit/IProgPublisher.h"

#include <atomic>

class UApp3ProgramBase;

inline constexpr CLSID CLSID_CoUApp3Program = {0x3F9C0B2F, 0xC735, 0x47B5, {0xB8, 0x4C, 0x1C, 0x36, 0xAB, 0x34, 0x8E, 0x43}};

class CoUApp3Program {
public:
    CoUApp3Program();
    virtual ~CoUApp3Program();
    CoUApp3Program(const CoUApp3Program&) = delete;
    CoUApp3Program& operator=(const CoUApp3Program&) = delete;

    // The class factory's maker: a new unbound instance, counted by the
    // library until its last reference goes.
    static HRESULT CreateForFactory(REFIID iid, void** out);

    void Bind(UApp3ProgramBase* node) { m_xProgPublisher.m_pNode = node; }
    IProgPublisher* GetProgPublisher() { return &m_xProgPublisher; }

    HRESULT ExternalQueryInterface(const GUID& iid, void** out);
    ULONG ExternalAddRef() { return ++m_refs; }
    ULONG ExternalRelease();

private:
    class XProgPublisherCls : public IProgPublisher {
    public:
        explicit XProgPublisherCls(CoUApp3Program& outer) : m(outer) {}
        HRESULT QueryInterface(const GUID& iid, void** out) override { return m.ExternalQueryInterface(iid, out); }
        ULONG AddRef() override { return m.ExternalAddRef(); }
        ULONG Release() override { return m.ExternalRelease(); }
        HRESULT ParseProgram(int a, int b) override;
        HRESULT GetLineError(int line, BOOL* error) override;
        HRESULT GetLineErrorText(int line, std::string& text) override;
        HRESULT GetParseState(int* state) override;
        HRESULT GetProgramName(std::string& name) override;
        HRESULT SetLineError(int line, int from) override;
        HRESULT GetCompletionList(short* registryAddress, int type, std::vector<std::string>* texts,
                                  int* found) override;
        HRESULT Notify(UINT id, UINT code) override;
        HRESULT GetWordTip(std::string word, std::string& text) override;
        HRESULT GetHelpId(std::string word, int* id) override;
        HRESULT GetPickList(std::string word, int* mode, int* kind, std::string& prompt,
                            std::vector<std::string>* names, int* found) override;
        HRESULT GetHandlePickList(int handle, int* mode, int* kind, std::string& prompt,
                                  std::vector<std::string>* names, int* found) override;
        HRESULT GetDragTreeMode(int* mode) override;
        HRESULT SetDragTreeMode(int mode) override;
        HRESULT EditInstance(std::string word) override;
        HRESULT ProbeLine(int line, int unused) override;
        HRESULT GetWhereAmILine(int line, int* marks) override;
        HRESULT IsOnline(BOOL* online) override;
        HRESULT IsPrgLocked(BOOL* locked) override;
        HRESULT GetToolBarEnableMask(int* mask) override;
        HRESULT IsParserDisabled(BOOL* disabled) override;
        HRESULT SetModified() override;

        UApp3ProgramBase* m_pNode = nullptr;

    private:
        CoUApp3Program& m;
    };

    XProgPublisherCls m_xProgPublisher{*this};
    std::atomic<ULONG> m_refs{1};
    bool m_counted = false;  // made by the factory: the library counts it
};
