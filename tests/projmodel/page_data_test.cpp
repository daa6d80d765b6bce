// The page data as built: the generated templates of the family modules read
// back through the platform's template reader, against the lookup tables and
// the description data. The manifest lists what the data says of each
// control (its template, kind and role) and which records no template carries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/resmodule.h"
#include "platform/winstyles.h"
#include "projmodel/ZentarViewkitLookup.h"
#include "registry/db/DbSource.h"
#include "tests/registry/SeekChild.h"

namespace {

struct Control {
    int table;
    int tpl;
    UINT id;
    std::string kind, role;
};

struct Manifest {
    std::map<std::pair<int, int>, std::string> templates;  // (table, id) -> place
    std::map<std::pair<int, int>, std::string> classes;    // (table, id) -> page class
    std::set<std::pair<int, int>> unstated;                 // named by the pages without controls
    std::vector<Control> controls;
    std::set<std::pair<int, UINT>> phantoms;
};

const Manifest& Data() {
    static const Manifest m = [] {
        Manifest out;
        const char* path = std::getenv("CALDX_PAGES_MANIFEST");
        std::ifstream in(path ? path : "");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::vector<std::string> c;
            std::stringstream ss(line);
            for (std::string f; std::getline(ss, f, '\t');) c.push_back(f);
            if (c[0] == "template") {
                out.templates[{std::stoi(c[1]), std::stoi(c[2])}] = c[4];
                out.classes[{std::stoi(c[1]), std::stoi(c[2])}] = c[3];
            }
            if (c[0] == "control")
                out.controls.push_back({std::stoi(c[1]), std::stoi(c[2]), static_cast<UINT>(std::stoul(c[3])), c[4], c[5]});
            if (c[0] == "unstated") out.unstated.insert({std::stoi(c[1]), std::stoi(c[2])});
            if (c[0] == "phantom") out.phantoms.insert({std::stoi(c[1]), static_cast<UINT>(std::stoul(c[2]))});
        }
        return out;
    }();
    return m;
}

const char* ModuleOf(int table) { return table == 0 ? "Kor3RZ" : "QdRZ"; }

// What a control of a kind becomes in the template: the class name or atom,
// and for custom controls the item text that names the soft control.
std::pair<std::string, std::string> Expected(const std::string& kind) {
    static const std::map<std::string, std::pair<std::string, std::string>> k = {
        {"edit", {"#129", ""}},        {"reading", {"#129", ""}},     {"password", {"#129", ""}},    {"combo", {"#133", ""}},       {"check", {"#128", ""}},
        {"radio", {"#128", ""}},       {"radiofirst", {"#128", ""}},  {"static", {"#130", ""}},      {"label", {"#130", ""}},
        {"note", {"#130", ""}},
        {"group", {"#128", ""}},       {"button", {"#128", ""}},      {"list", {"#131", ""}},
        {"tree", {"SysTreeView32", ""}}, {"listview", {"SysListView32", ""}},
        {"tab", {"SysTabControl32", ""}}, {"slider", {"msctls_trackbar32", ""}},
        {"progedit", {"SvcCustomControl", "CoContSvcObjEdit"}},
        {"splitter", {"SvcCustomControl", "CoSvcSplitterCtrl"}},
        {"sheet", {"SvcCustomControl", "CoSvcSheetCtrl"}},
        {"ip", {"SvcCustomControl", "CoSvcIpCtrl"}},
        {"pbmap", {"SvcCustomControl", "CoSvcPbCtrl"}},
        {"buttongrid", {"SvcCustomControl", "CoSvcGrdBtnCtrl"}},
        {"spin", {"SvcCustomControl", "CoSvcSpinCtrl"}},
        {"actionbutton", {"SvcCustomControl", "CoSvcActionButtonCtrl"}},
        {"led", {"SvcCustomControl", "SvcLed"}},
        {"chart", {"SvcCustomControl", "SvcGraph"}},
        {"indexchart", {"SvcCustomControl", "SvcGraphCamIndex"}},
        {"cam", {"SvcCustomControl", "SvcCam"}},
        {"dnassembly", {"SvcCustomControl", "SvcDnAssembly"}},
        {"mask", {"SvcCustomControl", "SvcMask"}},
        {"grid", {"SvcCustomControl", "CoSvcTableCtrl"}},
    };
    auto it = k.find(kind);
    return it == k.end() ? std::pair<std::string, std::string>{"?", "?"} : it->second;
}

std::string ClassOf(const plat::DialogItem& item) {
    return item.classAtom ? "#" + std::to_string(item.classAtom) : item.className;
}

}  // namespace

TEST(PageData, ManifestIsThere) {
    ASSERT_FALSE(Data().templates.empty());
    ASSERT_FALSE(Data().controls.empty());
}

TEST(PageData, TemplatesReadBackWithTheControlsTheDataPlaces) {
    std::map<std::pair<int, int>, std::map<UINT, const Control*>> byTemplate;
    for (const Control& c : Data().controls) byTemplate[{c.table, c.tpl}][c.id] = &c;
    for (const auto& [key, place] : Data().templates) {
        auto module = plat::ResModule::Load(ModuleOf(key.first));
        ASSERT_NE(module, nullptr) << ModuleOf(key.first);
        auto t = module->LoadDialog(static_cast<WORD>(key.second));
        ASSERT_TRUE(t.has_value()) << "template " << key.second;
        EXPECT_TRUE(t->extended);
        EXPECT_FALSE(t->caption.empty()) << key.second;
        const auto& expected = byTemplate[key];
        std::set<UINT> seen;
        for (const plat::DialogItem& item : t->items) {
            SCOPED_TRACE("template " + std::to_string(key.second) + " item " + std::to_string(item.id));
            if (item.id >= 0xFFFF) {
                // a label without an id: a plain text beside the control it names
                EXPECT_EQ(ClassOf(item), "#130");
                EXPECT_FALSE(item.text.empty());
                continue;
            }
            EXPECT_TRUE(seen.insert(item.id).second) << "an id twice on one template";
            auto it = expected.find(item.id);
            ASSERT_NE(it, expected.end()) << "an item the data does not place";
            auto [cls, text] = Expected(it->second->kind);
            EXPECT_EQ(ClassOf(item), cls);
            if (cls == "SvcCustomControl") { EXPECT_EQ(item.text, text); }
            // Inside the template, not overlapping any other item.
            EXPECT_GE(item.x, 0);
            EXPECT_GE(item.y, 0);
            EXPECT_LE(item.x + item.cx, t->cx);
            EXPECT_LE(item.y + std::min<int>(item.cy, item.classAtom == 0x85 ? 14 : item.cy), t->cy);
        }
        EXPECT_EQ(seen.size(), expected.size()) << "template " << key.second;
        for (size_t i = 0; i < t->items.size(); ++i)
            for (size_t j = i + 1; j < t->items.size(); ++j) {
                const auto& a = t->items[i];
                const auto& b = t->items[j];
                // an item carried hidden for its binding takes no room
                if (!(a.style & WS_VISIBLE) || !(b.style & WS_VISIBLE)) continue;
                // a combo box's height is its drop-down list; its field is one row
                int ah = a.classAtom == 0x85 ? 12 : a.cy, bh = b.classAtom == 0x85 ? 12 : b.cy;
                bool apart = a.x + a.cx <= b.x || b.x + b.cx <= a.x || a.y + ah <= b.y || b.y + bh <= a.y;
                EXPECT_TRUE(apart) << "template " << key.second << ": " << a.id << " overlaps " << b.id;
            }
    }
}

// A template whose controls the pages do not state is not generated: the
// page that loads it gets the blank page instead of an empty template.
TEST(PageData, TemplatesWithoutStatedControlsAreNotGenerated) {
    ASSERT_FALSE(Data().unstated.empty());
    for (const auto& [table, id] : Data().unstated) {
        auto module = plat::ResModule::Load(ModuleOf(table));
        ASSERT_NE(module, nullptr);
        EXPECT_FALSE(module->LoadDialog(static_cast<WORD>(id)).has_value()) << "template " << id;
        EXPECT_EQ(Data().templates.count({table, id}), 0u) << id;
    }
}

// The list of every template of the family modules: one that is made loads
// from its module, one that is missing does not and says why.
TEST(PageData, TheListOfTemplatesIsTrue) {
    const char* path = std::getenv("CALDX_PAGE_TEMPLATES");
    std::ifstream in(path ? path : "");
    ASSERT_TRUE(in.good()) << "no list of templates";
    std::map<std::string, int> states;
    std::set<std::pair<int, int>> listed;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> c;
        std::stringstream ss(line);
        for (std::string f; std::getline(ss, f, '\t');) c.push_back(f);
        ASSERT_EQ(c.size(), 6u) << line;
        SCOPED_TRACE(line);
        const int table = c[0] == "Kor3RZ" ? 0 : 1;
        const int id = std::stoi(c[1]);
        listed.insert({table, id});
        ++states[c[2]];
        auto module = plat::ResModule::Load(c[0].c_str());
        ASSERT_NE(module, nullptr);
        const bool loads = module->LoadDialog(static_cast<WORD>(id)).has_value();
        if (c[2] == "missing") {
            EXPECT_FALSE(loads);
            EXPECT_GT(c[5].size(), 20u) << "a missing template says why";
            EXPECT_TRUE(Data().unstated.count({table, id}));
        } else {
            EXPECT_TRUE(c[2] == "generated" || c[2] == "derived" || c[2] == "hand-written") << c[2];
            EXPECT_TRUE(loads);
        }
    }
    for (const auto& [key, place] : Data().templates) EXPECT_TRUE(listed.count(key)) << key.second;
    for (const auto& key : Data().unstated) EXPECT_TRUE(listed.count(key)) << key.second;
    EXPECT_GT(states["derived"], 0);
    EXPECT_GT(states["hand-written"], 0);
}

TEST(PageData, EveryControlIsBoundClaimedOrListedUnbound) {
    ZentarViewkitLookup lookup[2];
    lookup[0].InitializeMap(0);
    lookup[1].InitializeMap(1);
    for (const Control& c : Data().controls) {
        SCOPED_TRACE("template " + std::to_string(c.tpl) + " control " + std::to_string(c.id));
        bool hasRecord = lookup[c.table].DoesControlExist(c.id) == 1;
        if (c.role == "table") { EXPECT_TRUE(hasRecord); }
        else if (c.role == "unbound") { EXPECT_FALSE(hasRecord); }
        else { EXPECT_TRUE(c.role == "claimed" || c.role == "served") << c.role; }
    }
}

TEST(PageData, EveryRecordIsOnATemplateOrAPhantomSource) {
    std::set<std::pair<int, UINT>> placed;
    for (const Control& c : Data().controls) placed.insert({c.table, c.id});
    for (int table : {0, 1})
        for (const SvcDbItemStruct& r : ZentarViewkitLookup::Table(table)) {
            std::pair<int, UINT> key{table, r.controlId};
            EXPECT_TRUE(placed.count(key) || Data().phantoms.count(key)) << "table " << table << " id " << r.controlId;
        }
}

// A setting whose values are named, or that is on or off, is chosen from its
// names or ticked: it is never a number field that takes any number.
TEST(PageData, ChoicesAreListsOrCheckBoxes) {
    const struct {
        int table;
        UINT id;
        const char* kind;
        const char* what;
    } cases[] = {
        {0, 41830, "check", "Enable Packed Bits"},
        {1, 47372, "combo", "Home Type: Standard Home, One Side Home"},
        {1, 47388, "combo", "Home Reference: Sensor, Marker, Sensor and Marker"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        int placed = 0;
        for (const Control& c : Data().controls)
            if (c.table == k.table && c.id == k.id) {
                ++placed;
                EXPECT_EQ(c.kind, k.kind) << "on template " << c.tpl;
            }
        EXPECT_GT(placed, 0) << "on no template";
    }
}

// One id is one kind of control everywhere. Its role is one on every page of
// one class; pages of different classes may bind a control of the table
// themselves where another page leaves it to the table, but a control named
// without what it shows is such everywhere.
TEST(PageData, AnIdMeansOneThingEverywhere) {
    std::map<std::pair<int, UINT>, const Control*> first;
    std::map<std::tuple<int, UINT, std::string>, const Control*> perClass;
    for (const Control& c : Data().controls) {
        const std::string& cls = Data().classes.at({c.table, c.tpl});
        auto [pc, freshInClass] = perClass.insert({{c.table, c.id, cls}, &c});
        if (!freshInClass) {
            EXPECT_EQ(pc->second->role, c.role) << c.id << " on " << pc->second->tpl << " and " << c.tpl;
        }
        auto [it, fresh] = first.insert({{c.table, c.id}, &c});
        if (fresh) continue;
        EXPECT_EQ(it->second->kind, c.kind) << c.id << " on " << it->second->tpl << " and " << c.tpl;
        EXPECT_EQ(it->second->role == "unbound", c.role == "unbound") << c.id << " on " << it->second->tpl << " and " << c.tpl;
    }
}

namespace {

// Empty when the address resolves for the registry type and its last node
// has the attribute the record shows (a title needs the parameter's title).
std::string Check(RegTypeEnum type, const SvcDbItemStruct& r) {
    std::unique_ptr<DbSource> src(CreateDbSource(type, static_cast<RevEnum>(30)));
    if (!src) return "no reader";
    RegistryIdType parent = RID_Root;
    int n = 0;
    for (; n < 5 && r.address[n] != 0; ++n) {
        if (!SeekChild(*src, parent, r.address[n])) return "lost at step " + std::to_string(n);
        parent = r.address[n];
    }
    if (r.attribute != ATTR_Title) return "";
    AttributeIdEnum id;
    TqlVariant v;
    for (int k = src->FirstAttribute(id, v); k == 0; k = src->NextAttribute(id, v))
        if (id == ATTR_Title) return "";
    return "no title";
}

}  // namespace

TEST(PageData, EveryRecordResolvesInTheDescriptionData) {
    // A reader of each table's database: the module family reads the main
    // database (the DeviceNet and Profibus objects only with those modules),
    // the register-mapped drives the second.
    const std::vector<RegTypeEnum> readers[2] = {{REG_KOR3, REG_XOL4, REG_KOR3DN, REG_KOR3PB}, {REG_VYXI, REG_KORWYB}};
    for (int table : {0, 1})
        for (const SvcDbItemStruct& r : ZentarViewkitLookup::Table(table)) {
            std::string why;
            for (RegTypeEnum type : readers[table]) {
                why = Check(type, r);
                if (why.empty()) break;
            }
            EXPECT_EQ(why, "") << "table " << table << " id " << r.controlId;
        }
}

// Table 1 numbers its rows by parameter group in alphabetical order
// (AlternateMode first, VelocityGroup last); the derived "cvx" groups sit
// where their own names put them and are left out of the comparison.
TEST(PageData, SecondTableRunsInAlphabeticalGroupOrder) {
    std::unique_ptr<DbSource> src(CreateDbSource(REG_VYXI, static_cast<RevEnum>(30)));
    ASSERT_NE(src, nullptr);
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::string previous;
    UINT previousId = 0;
    for (const SvcDbItemStruct& r : ZentarViewkitLookup::Table(1)) {
        const char* text = src->RidToText(r.address[0]);
        ASSERT_NE(text, nullptr) << r.controlId;
        std::string group = lower(text);
        if (group.rfind("cvx", 0) == 0) continue;
        EXPECT_LE(previous, group) << previousId << " before " << r.controlId;
        previous = group;
        previousId = r.controlId;
    }
}
