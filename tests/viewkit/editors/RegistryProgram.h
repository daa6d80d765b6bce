// A program publisher over a live registry: the editor's text is stored as
// the value of program 1's cvxCabinet parameter and compiled with the
// system's motion-language parser into its Code parameter, as a program
// node does; the compile's line records give the red dots.
#pragma once
#include "tests/projmodel/prg/PrgMotionFixture.h"
#include "registry/ProgramBlob.h"
#include "viewkit/editors/IProgSubscriber.h"
#include "FakeProgPublisher.h"

#include <algorithm>
#include <string>

class RegistryProgram : public pet::FakeProgPublisher {
public:
    RegistryProgram() {
        tips["Index.2.Dist"] = "Index 2: distance of the move";
        // The instances of Index the registry holds.
        picks["Index."] = {256, {"2\nIndex 2"}};
    }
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
        lastLine = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        errors.clear();
        for (const PrgInstrMsg& r : bench.node.records)
            if (r.redDot && !errors.count(r.line)) errors[r.line] = r.message;
        return parsed ? S_OK : E_FAIL;
    }

    MotionBench bench;
    int compiles = 0;

private:
    IProgSubscriber* m_sub = nullptr;
};
