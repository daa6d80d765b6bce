// A program publisher over a live registry: the editor's text is stored as
// the value of program 1's cvxCabinet parameter and compiled with the
// system's motion-language parser into its Code parameter, as a program
// node does; the compile's line records give the red dots.
#pragma once
#include "tests/projmodel/prg/PrgMotionFixture.h"
#include "registry/ProgramBlob.h"
#include "viewkit/editors/IProgSubscriber.h"

#include <algorithm>
#include <map>
#include <string>

class RegistryProgram : public IProgPublisher {
public:
    void Bind(IProgSubscriber* subscriber) { m_sub = subscriber; }
    CByteArray* Param(RegistryIdType id) {
        TqlVariant v;
        const RegistryIdType at[MAX_REGISTRY_DEPTH] = {RID_Program, 0x8401, id, 0, 0};
        if (FAILED(bench.dict.registry->GetAttribute(at, ATTR_cvxValue, v))) return nullptr;
        return v.pTqlBytes;
    }
    std::string Cabinet() {
        CByteArray* c = Param(RID_cvxCabinet);
        return c ? std::string(c->begin(), c->end()) : "<none>";
    }
    size_t CodeBytes() {
        CByteArray* c = Param(RID_Code);
        return c ? c->size() : 0;
    }

    HRESULT QueryInterface(const GUID&, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT ParseProgram(int, int) override {
        if (!m_sub) return E_FAIL;
        std::string text, line;
        for (HRESULT hr = m_sub->GetFirstLine(line); hr == S_OK; hr = m_sub->GetNextLine(line)) text += line;
        CByteArray* cabinet = Param(RID_cvxCabinet);
        CByteArray* code = Param(RID_Code);
        if (!cabinet || !code) return E_FAIL;
        cabinet->assign(text.begin(), text.end());
        bench.coding.SetOutput(code);
        ++compiles;
        const BOOL parsed = bench.Compile(text);
        m_lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        m_errors.clear();
        for (const PrgInstrMsg& r : bench.node.records)
            if (r.redDot && !m_errors.count(r.line)) m_errors[r.line] = r.message;
        return parsed ? S_OK : E_FAIL;
    }
    HRESULT GetLineError(int line, BOOL* error) override {
        *error = 0;
        if (line > m_lines) return E_PROG_NO_LINE;
        *error = m_errors.count(line) ? 1 : 0;
        return S_OK;
    }
    HRESULT GetLineErrorText(int line, std::string& text) override {
        text.clear();
        auto it = m_errors.find(line);
        if (it == m_errors.end()) return E_FAIL;
        text = it->second;
        return S_OK;
    }
    HRESULT GetParseState(int* state) override { return *state = 1, S_OK; }
    HRESULT GetProgramName(std::string& name) override { return name = "Program 1", S_OK; }
    HRESULT SetLineError(int line, int from) override {
        if (m_errors.count(from) && !m_errors.count(line)) m_errors[line] = m_errors[from];
        return S_OK;
    }
    HRESULT GetCompletionList(short*, int, std::vector<std::string>*, int*) override { return E_FAIL; }
    HRESULT Notify(UINT, UINT) override { return E_FAIL; }
    HRESULT GetWordTip(std::string word, std::string& text) override {
        text.clear();
        if (word != "Index.2.Dist") return E_FAIL;
        text = "Index 2: distance of the move";
        return S_OK;
    }
    HRESULT GetHelpId(std::string, int* id) override { return *id = -1, E_FAIL; }
    // The instances of Index the registry holds.
    HRESULT GetPickList(std::string word, int*, int* kind, std::string& prompt, std::vector<std::string>* names,
                        int*) override {
        if (word != "Index.") return E_FAIL;
        *kind = 256;
        prompt = "Enter the instance number, return. Or Double click name.";
        names->assign({"2\nIndex 2"});
        return S_OK;
    }
    HRESULT GetHandlePickList(int, int*, int*, std::string&, std::vector<std::string>*, int*) override { return E_FAIL; }
    HRESULT GetDragTreeMode(int* mode) override { return *mode = 14, S_OK; }
    HRESULT SetDragTreeMode(int) override { return S_OK; }
    HRESULT EditInstance(std::string) override { return S_OK; }
    HRESULT ProbeLine(int, int) override { return E_FAIL; }
    HRESULT GetWhereAmILine(int line, int* marks) override { return *marks = line == whereAmI ? 1 : 0, S_OK; }
    HRESULT IsOnline(BOOL* v) override { return *v = 0, S_OK; }
    HRESULT IsPrgLocked(BOOL* v) override { return *v = 0, S_OK; }
    HRESULT GetToolBarEnableMask(int* m) override { return *m = 0, S_OK; }
    HRESULT IsParserDisabled(BOOL* v) override { return *v = 0, S_OK; }
    HRESULT SetModified() override { return ++modified, S_OK; }

    MotionBench bench;
    int compiles = 0, modified = 0, whereAmI = 0;

private:
    IProgSubscriber* m_sub = nullptr;
    int m_lines = 0;
    std::map<int, std::string> m_errors;
};
