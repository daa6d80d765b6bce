// Every generated page template drawn offscreen in a soft view, bound to a
// live registry of its family the way a page controller binds it: each
// control with a control-table record shows its parameter's value, units or
// title at instance 0. The drawn page must be usable: no two items overlap,
// no text is cut off, every control that shows a value has a label beside
// it. Each page is kept as a PNG in the test's build folder for a look.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gui/dialogbuilder.h"
#include "platform/winstyles.h"
#include "platform/resmodule.h"
#include "projmodel/ZentarViewkitLookup.h"
#include "registry/CoRegistry.h"
#include "tests/viewkit/ViewkitFakes.h"
#include "viewkit/CSoftView.h"

namespace {

struct Template {
    int table = 0, id = 0;
    std::string place, types, revs;
    std::set<int> claimed;  // controls the page itself fills at run time
};

std::vector<Template> Templates() {
    std::vector<Template> out;
    const char* path = std::getenv("CALDX_PAGES_MANIFEST");
    std::ifstream in(path ? path : "");
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> c;
        std::stringstream ss(line);
        for (std::string f; std::getline(ss, f, '\t');) c.push_back(f);
        if (c.size() >= 7 && c[0] == "template") out.push_back({std::stoi(c[1]), std::stoi(c[2]), c[4], c[5], c[6], {}});
        if (c.size() >= 6 && c[0] == "control" && c[5] == "claimed")
            for (Template& t : out)
                if (t.table == std::stoi(c[1]) && t.id == std::stoi(c[2])) t.claimed.insert(std::stoi(c[3]));
    }
    return out;
}

// The registry types of each family's description database.
const std::vector<int> kFamilyTypes[2] = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 20, 21, 22}, {10, 11, 12, 13, 14, 15, 18, 19}};
const int kDefaultRev[2] = {28, 30};

std::vector<int> TypesOf(const Template& t) {
    if (t.types == "all") return kFamilyTypes[t.table];
    std::vector<int> out;
    std::stringstream ss(t.types);
    for (std::string part; std::getline(ss, part, ',');) {
        auto dash = part.find('-');
        int lo = std::stoi(part.substr(0, dash)), hi = dash == std::string::npos ? lo : std::stoi(part.substr(dash + 1));
        for (int k = lo; k <= hi; ++k) out.push_back(k);
    }
    return out;
}

// A revision inside the template's range, the family's usual one where it can.
int RevOf(const Template& t) {
    int rev = kDefaultRev[t.table];
    if (t.revs == "all") return rev;
    auto dash = t.revs.find('-');
    std::string lo = t.revs.substr(0, dash), hi = dash == std::string::npos ? lo : t.revs.substr(dash + 1);
    if (!lo.empty()) rev = std::max(rev, std::stoi(lo));
    if (!hi.empty()) rev = std::min(rev, std::stoi(hi));
    return rev;
}

// The record's address at instance 0, with the instances it passes through made.
bool InstanceZero(CoRegistry& reg, const SvcDbItemStruct& r, RegistryIdType (&out)[5]) {
    std::fill(std::begin(out), std::end(out), 0);
    for (int i = 0; i < 5 && r.address[i]; ++i) {
        RegistryIdType id = r.address[i];
        bool placeholder = (id & 0x8000) && (id & 0xFF) == 0xFF;
        out[i] = placeholder ? static_cast<RegistryIdType>(id & 0xFF00) : id;
        if (placeholder && !reg.GetRegNode(out)) {
            RegistryIdType collection[5] = {};
            std::copy(out, out + i, collection);
            if (FAILED(reg.CreateSpecificInstance(collection, id, 0))) return false;
        }
    }
    return reg.GetRegNode(out) != nullptr;
}

// The page controller's part: binds each control of the table to its parameter.
class BindingContainer : public CBaseUAppContainer {
public:
    BindingContainer(CoRegistry& reg, const ZentarViewkitLookup& lookup) : m_reg(reg), m_lookup(lookup) {}
    HRESULT SupportControl(IViewkit* c) override {
        int id = 0;
        c->GetControlId(&id);
        const SvcDbItemStruct* r = m_lookup.GetItem(static_cast<UINT>(id));
        if (!r) return S_OK;  // the page binds it itself
        RegistryIdType address[5];
        IDataPublisher* pub = nullptr;
        if (InstanceZero(m_reg, *r, address) && m_reg.GetPublisher(address, pub) == S_OK && pub &&
            c->SetDataSource(pub, r->attribute) == S_OK)
            bound.insert(id);
        return S_OK;
    }
    HRESULT UnsupportControl(IViewkit*) override { return S_OK; }
    HRESULT DialogLoaded(UINT) override { return S_OK; }
    HRESULT SetSize(UINT, RECT&) override { return S_OK; }
    std::set<int> bound;

private:
    CoRegistry& m_reg;
    const ZentarViewkitLookup& m_lookup;
};

// How many of the template's table records resolve in the registry.
int Resolving(CoRegistry& reg, const ZentarViewkitLookup& lookup, const plat::DialogTemplate& t) {
    int n = 0;
    for (const auto& item : t.items)
        if (const SvcDbItemStruct* r = lookup.GetItem(item.id)) {
            RegistryIdType a[5];
            std::copy(r->address, r->address + 5, a);
            if (reg.GetDescNode(a)) ++n;
        }
    return n;
}

bool IsValueItem(const plat::DialogItem& item) {
    if (item.classAtom == 0x81 || item.classAtom == 0x85) return true;  // edit, combo box
    if (item.className == "msctls_trackbar32") return true;
    return item.className == "SvcCustomControl" &&
           (item.text == "CoSvcIpCtrl" || item.text == "CoSvcSpinCtrl" || item.text == "SvcMask");
}

bool IsStatic(const plat::DialogItem& item) { return item.classAtom == 0x82; }

// The integer, event and Boolean atomic types, whose value always has a text.
bool IsNumber(long type) { return (type >= 1 && type <= 7) || type == 16 || type == 17; }

// Push buttons, check boxes and radio buttons (not group boxes).
bool IsButton(const plat::DialogItem& item) {
    return (item.classAtom == 0x80 && (item.style & 0xF) != 7) ||
           (item.className == "SvcCustomControl" && item.text == "CoSvcActionButtonCtrl");
}

// The text the widget shows and the room it has for it; empty when it shows none.
std::string CutOff(QWidget* w) {
    QFontMetrics fm(w->font());
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->text().isEmpty() || l->wordWrap()) return "";
        if (fm.horizontalAdvance(l->text()) > l->contentsRect().width() || fm.height() > l->height())
            return "label \"" + l->text().toStdString() + "\"";
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        if (b->text().isEmpty()) return "";
        if (b->sizeHint().width() > b->width()) return "button \"" + b->text().toStdString() + "\"";
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        if (fm.horizontalAdvance(e->text()) + 6 > e->width()) return "edit \"" + e->text().toStdString() + "\"";
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (fm.horizontalAdvance(c->currentText()) + 24 > c->width())
            return "combo \"" + c->currentText().toStdString() + "\"";
    }
    return "";
}

// Each registry made once: one that could not be made stays null, and is
// neither tried again nor taken as a made one.
struct Registries {
    std::map<std::pair<int, int>, std::unique_ptr<CoRegistry>> byTypeRev;
    CoRegistry* Get(int type, int rev) {
        auto [at, fresh] = byTypeRev.try_emplace({type, rev});
        if (fresh) {
            auto r = std::make_unique<CoRegistry>();
            if (SUCCEEDED(r->Create(static_cast<RegTypeEnum>(type), static_cast<RevEnum>(rev)))) {
                r->_SetCreated();
                at->second = std::move(r);
            }
        }
        return at->second.get();
    }
};

const char* ModuleOf(int table) { return table == 0 ? "Kor3RZ" : "QdRZ"; }

void RenderFamily(int table) {
    vkt::App();
    plat::ScopedMessageBoxAnswer boxes;
    auto module = plat::ResModule::Load(ModuleOf(table));
    ASSERT_NE(module, nullptr);
    ZentarViewkitLookup lookup;
    ASSERT_EQ(lookup.InitializeMap(table), 1);
    Registries regs;
    const char* dir = std::getenv("CALDX_SHOT_DIR");
    if (dir) QDir().mkpath(dir);
    int pages = 0, boundTotal = 0;
    for (const Template& tpl : Templates()) {
        if (tpl.table != table) continue;
        SCOPED_TRACE(std::string(ModuleOf(table)) + " template " + std::to_string(tpl.id));
        auto t = module->LoadDialog(static_cast<WORD>(tpl.id));
        ASSERT_TRUE(t.has_value());
        // The registry type of the template's family where most of its records resolve.
        CoRegistry* reg = nullptr;
        int best = -1;
        for (int type : TypesOf(tpl)) {
            CoRegistry* r = regs.Get(type, RevOf(tpl));
            if (!r) continue;
            int n = Resolving(*r, lookup, *t);
            if (n > best) best = n, reg = r;
        }
        ASSERT_NE(reg, nullptr);

        QWidget frame;
        BindingContainer container(*reg, lookup);
        CSoftView view;
        view.SetModuleInstance(module.get());
        view.SetUApp(&container);
        QSize base = plat::DialogBaseUnits(plat::TemplateFont(*t));
        QSize size = plat::DialogUnitsToPixels(QRect(0, 0, t->cx, t->cy), base).size();
        frame.resize(size);
        ASSERT_TRUE(view.Create(&frame, QRect(QPoint(0, 0), size)));
        ASSERT_EQ(view.ChangeDialog(static_cast<UINT>(tpl.id), 0, TRUE), S_OK);
        frame.show();
        vkt::Pump();
        QWidget* page = view.GetWindow();
        ASSERT_NE(page, nullptr);
        ++pages;
        boundTotal += static_cast<int>(container.bound.size());

        // Every item where the template puts it, as its widget.
        struct Drawn {
            const plat::DialogItem* item;
            QWidget* w;
        };
        std::vector<Drawn> drawn;
        std::vector<QWidget*> texts;  // labels without an id
        for (QWidget* w : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            QVariant id = w->property("ctrlId");
            if (id.isValid() && (id.toInt() == -1 || id.toInt() == 0xFFFF)) texts.push_back(w);
        }
        size_t nextText = 0;
        for (const auto& item : t->items) {
            if (item.id >= 0xFFFF) {
                ASSERT_LT(nextText, texts.size());
                drawn.push_back({&item, texts[nextText++]});
                continue;
            }
            QWidget* w = plat::FindControl(page, static_cast<int>(item.id));
            ASSERT_NE(w, nullptr) << item.id;
            if (!(item.style & WS_VISIBLE)) {
                // carried for its binding only: never shown, so it takes no room
                EXPECT_FALSE(w->isVisible()) << item.id << " shown";
                continue;
            }
            drawn.push_back({&item, w});
        }
        for (size_t i = 0; i < drawn.size(); ++i) {
            QRect a = drawn[i].w->geometry();
            EXPECT_TRUE(page->rect().contains(a)) << drawn[i].item->id << " outside the page";
            for (size_t j = i + 1; j < drawn.size(); ++j)
                EXPECT_FALSE(a.intersects(drawn[j].w->geometry()))
                    << drawn[i].item->id << " overlaps " << drawn[j].item->id;
            std::string cut = CutOff(drawn[i].w);
            EXPECT_EQ(cut, "") << drawn[i].item->id << " cut off";
        }
        // Every control that shows a value has a label with text to its left on
        // its row; a button, check box or radio button without a caption too.
        for (const Drawn& d : drawn) {
            auto* button = qobject_cast<QAbstractButton*>(d.w);
            bool captionless = IsButton(*d.item) && button && button->text().isEmpty();
            if (!IsValueItem(*d.item) && !captionless) continue;
            bool labelled = false;
            for (const Drawn& l : drawn) {
                // A label with text, one the page writes its title into, or
                // the caption of the choice that the value belongs to.
                auto* label = qobject_cast<QLabel*>(l.w);
                auto* choice = qobject_cast<QAbstractButton*>(l.w);
                const bool text = (IsStatic(*l.item) && label &&
                                   (!label->text().isEmpty() || tpl.claimed.count(static_cast<int>(l.item->id)))) ||
                                  (IsButton(*l.item) && choice && !choice->text().isEmpty() && choice->isCheckable());
                if (!text) continue;
                if (l.item->y == d.item->y && l.item->x + l.item->cx <= d.item->x) labelled = true;
            }
            EXPECT_TRUE(labelled) << d.item->id << " has no label";
        }
        // A title bound to its parameter shows it; an edit bound to the value of
        // a number shows the number.
        for (int id : container.bound) {
            const SvcDbItemStruct* r = lookup.GetItem(static_cast<UINT>(id));
            QWidget* w = plat::FindControl(page, id);
            if (r->attribute == ATTR_Title) {
                if (auto* label = qobject_cast<QLabel*>(w)) { EXPECT_FALSE(label->text().isEmpty()) << id << " shows no title"; }
            } else if (auto* edit = qobject_cast<QLineEdit*>(w); edit && r->attribute == ATTR_cvxValue) {
                RegistryIdType address[5];
                TqlVariant type;
                ASSERT_TRUE(InstanceZero(*reg, *r, address));
                if (SUCCEEDED(reg->GetAttribute(address, ATTR_AtomicDataType, type)) && IsNumber(static_cast<long>(type))) {
                    EXPECT_FALSE(edit->text().isEmpty()) << id << " shows no value";
                }
            }
        }
        if (dir) page->grab().save(QString("%1/%2_%3.png").arg(dir, ModuleOf(table)).arg(tpl.id));
        view.CleanUp();
    }
    EXPECT_GT(pages, 0);
    EXPECT_GT(boundTotal, 0);
}

}  // namespace

TEST(PageRender, ModuleFamilyPagesAreUsable) { RenderFamily(0); }
TEST(PageRender, RegisterMappedFamilyPagesAreUsable) { RenderFamily(1); }
