// The archive reading a project-style stream: a title and a file version,
// then a tree of objects with class tags, schema numbers (one class takes
// every stored schema), strings of every length form, counts and references
// to objects already read. A stream that loads must store again, and what is
// stored must load and store to the very same bytes.
#include "platform/archive.h"

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// Every object made while loading, so that each input frees what it made
// whatever the archive did with it. Objects never free one another: a graph
// read from a stream may share children and hold cycles.
std::set<CObject*>& Live() {
    static std::set<CObject*> live;
    return live;
}

class Tracked : public CObject {
public:
    Tracked() { Live().insert(this); }
    ~Tracked() override { Live().erase(this); }
};

void FreeAll() {
    while (!Live().empty()) delete *Live().begin();
}

class FuzzLeaf : public Tracked {
    CALDX_DECLARE_SERIAL(FuzzLeaf)
public:
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring())
            ar << m_text << m_id << m_on;
        else
            ar >> m_text >> m_id >> m_on;
    }
    std::string m_text;
    DWORD m_id = 0;
    bool m_on = false;
};
CALDX_IMPLEMENT_SERIAL(FuzzLeaf, CObject, 1)

// Schema 1 lacks the flags word that schema 2 adds.
class FuzzNode : public Tracked {
    CALDX_DECLARE_SERIAL(FuzzNode)
public:
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << m_name << m_value << m_scale << m_flags;
            ar.WriteCount(m_children.size());
            for (CObject* c : m_children) ar.WriteObject(c);
            return;
        }
        const UINT schema = ar.GetObjectSchema();
        ar >> m_name >> m_value >> m_scale;
        if (schema >= 2) ar >> m_flags;
        const size_t count = ar.ReadCount();
        for (size_t i = 0; i < count; ++i) m_children.push_back(ar.ReadObject(RUNTIME_CLASS(CObject)));
    }
    std::string m_name;
    int32_t m_value = 0;
    double m_scale = 0;
    WORD m_flags = 0;
    std::vector<CObject*> m_children;
};
CALDX_IMPLEMENT_SERIAL(FuzzNode, CObject, VERSIONABLE_SCHEMA | 2)

// A node that also holds one leaf, read as that class.
class FuzzBranch : public FuzzNode {
    CALDX_DECLARE_SERIAL(FuzzBranch)
public:
    void Serialize(CArchive& ar) override {
        FuzzNode::Serialize(ar);
        if (ar.IsStoring())
            ar << m_leaf;
        else
            ar >> m_leaf;
    }
    FuzzLeaf* m_leaf = nullptr;
};
CALDX_IMPLEMENT_SERIAL(FuzzBranch, FuzzNode, 3)

std::vector<BYTE> Store(const std::string& title, WORD version, FuzzNode* root) {
    CArchive out;
    out << title << version << root;
    return out.Buffer();
}

// The stored form of a stream, or nothing when it does not load.
bool Load(std::vector<BYTE> bytes, std::vector<BYTE>* stored) {
    CArchive in(std::move(bytes), "fuzz.prj");
    std::string title;
    WORD version = 0;
    FuzzNode* root = nullptr;
    try {
        in >> title >> version >> root;
    } catch (const CArchiveException&) {
        return false;
    }
    *stored = Store(title, version, root);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<BYTE> first, second;
    if (Load(std::vector<BYTE>(data, data + size), &first)) {
        if (!Load(first, &second) || second != first) std::abort();
    }
    FreeAll();
    return 0;
}
