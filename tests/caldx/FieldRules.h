// The rule of every typed field, tried as a user tries it: on every page of
// a project's tree each field that takes typing is given, in turn, a
// fraction, a fraction finer than the field shows, a negative number, a
// value above its maximum, a huge number and a text with a blank, each
// typed over the field and Return. Each entry is either kept exactly (the
// field shows what was typed, within the places it shows) or refused at once
// with a box that names the field and the entry, after which the field shows
// what the project keeps (what it showed before). The kinds of field and
// the entries tried are one table; the fields come from the pages.
#pragma once
#include "platform/gui/msgbox.h"
#include "tests/caldx/PageEdits.h"

#include <QLineEdit>
#include <QToolTip>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fieldrules {

// What a field shows, read as a number: its value and places; none for a text.
struct Shown {
    bool number = false;
    double value = 0;
    int places = 0;
};

inline Shown Read(const std::string& text) {
    Shown s;
    if (text.empty()) return s;
    char* end = nullptr;
    const double x = std::strtod(text.c_str(), &end);
    if (!end || *end != '\0' || text.find_first_of("eExX") != std::string::npos) return s;
    s.number = true;
    s.value = x;
    const size_t dot = text.find('.');
    s.places = dot == std::string::npos ? 0 : static_cast<int>(text.size() - dot - 1);
    return s;
}

inline std::string Fixed(double x, int places) {
    char out[64];
    std::snprintf(out, sizeof out, "%.*f", places, x);
    return out;
}

// The highest value a refusal's range names ("Max = 100.0"); empty if none.
inline std::string MaxOf(const std::string& box) {
    const size_t at = box.find("Max = ");
    if (at == std::string::npos) return {};
    size_t end = at + 6;
    while (end < box.size() && (std::isdigit(static_cast<unsigned char>(box[end])) || box[end] == '.' || box[end] == '-'))
        ++end;
    return box.substr(at + 6, end - at - 6);
}

// One entry of the table: its name and the text typed, made from what the
// field shows and the highest value its last refusal named (may be empty);
// an empty text skips the entry for that field.
struct EntryKind {
    const char* name;
    std::function<std::string(const std::string& shown, const std::string& max)> make;
};

inline const std::vector<EntryKind>& Entries() {
    static const std::vector<EntryKind> entries = {
        {"huge", [](const std::string&, const std::string&) { return std::string("99999999999999999999"); }},
        {"above the maximum",
         [](const std::string& shown, const std::string& max) {
             const Shown m = Read(max);
             if (!m.number || !Read(shown).number) return std::string();
             return Fixed(m.value + std::pow(10.0, -m.places), m.places);
         }},
        {"negative",
         [](const std::string& shown, const std::string&) {
             const Shown s = Read(shown);
             return s.number ? "-" + Fixed(std::fabs(s.value) < 1 ? 5 : std::fabs(s.value), s.places) : std::string();
         }},
        {"text with a blank", [](const std::string&, const std::string&) { return std::string("Ab c"); }},
        {"finer than shown",
         [](const std::string& shown, const std::string&) {
             const Shown s = Read(shown);
             return s.number ? Fixed(std::fabs(s.value), s.places) + (s.places ? "5" : ".5") : std::string();
         }},
        {"fraction",
         [](const std::string& shown, const std::string&) {
             const Shown s = Read(shown);
             return s.number ? Fixed(std::floor(std::fabs(s.value)) + 1, 0) + ".5" : std::string();
         }},
    };
    return entries;
}

// What one entry did that breaks the rule; empty when it kept the rule.
inline std::string Judge(const std::string& typed, const std::string& before, const std::string& inBox,
                         const std::string& after, const std::vector<plat::MessageBoxRequest>& told) {
    std::string boxes;
    for (const plat::MessageBoxRequest& r : told) boxes += " [" + r.caption + ": " + r.text + "]";
    // A keystroke the box undid (a letter in a number) was refused beside the
    // field; what is left is judged as typed.
    const std::string entered = inBox;
    for (const plat::MessageBoxRequest& r : told) {
        if (r.text.find("\"" + entered + "\"") == std::string::npos) continue;
        const size_t line = r.text.find('\n');
        if (line == 0 || line == std::string::npos) return "refused without naming the field:" + boxes;
        if (after != before) return "refused, but the field shows \"" + after + "\", not \"" + before + "\"" + boxes;
        return {};
    }
    if (!told.empty()) return "a box that names no entry:" + boxes;
    if (entered == before && after == before) return {};  // nothing changed (undone keystrokes, or the same value)
    const Shown t = Read(entered), a = Read(after);
    if (t.number && a.number) {
        if (t.value == a.value && a.places >= t.places) return {};
        return "\"" + entered + "\" taken as \"" + after + "\" in silence";
    }
    if (after == entered) return {};
    return "\"" + entered + "\" shown as \"" + after + "\" in silence" + (entered != typed ? " (typed " + typed + ")" : "");
}

// The fields of a shown page that take typing, by control id.
inline std::vector<std::pair<int, QPointer<QLineEdit>>> TypedFields(QWidget* page) {
    std::vector<std::pair<int, QPointer<QLineEdit>>> fields;
    for (QLineEdit* f : page->findChildren<QLineEdit*>()) {
        if (!f->isVisibleTo(page) || !f->isEnabled() || f->isReadOnly()) continue;
        const int id = pageedits::ControlId(f, page);
        if (id > 0) fields.emplace_back(id, f);
    }
    return fields;
}

// Fields the walk does not judge, and why ("page: field id").
struct NotJudged {
    const char* where;
    const char* why;
};
inline constexpr NotJudged kNotJudged[] = {
    {"Master Units: field 41548",
     "the filter enable the page serves itself: a change the page makes to it shows when the page is shown again"},
    {"Graph: field 47326", "the register-mapped chart's buffer share, worked out by the chart page when it is shown"},
    {"Graph: field 47356",
     "the register-mapped chart's trigger threshold, read at the places of the kind of channel it triggers on, which "
     "the walk sets to kinds that take no threshold (its own test types it)"},
};

inline bool Judged(const std::string& where) {
    for (const NotJudged& n : kNotJudged)
        if (where == n.where) return false;
    return true;
}

struct Walked {
    // "page: field id: entry: what broke the rule", one each.
    std::vector<std::string> broken;
    // "page: field id" -> what the field showed when the walk left it.
    std::map<std::string, std::string> left;
    size_t entries = 0;
};

// Every entry of the table in every typed field of the shown page.
inline void TryEveryEntry(const std::string& caption, QWidget* page, Walked& walked) {
    std::vector<plat::MessageBoxRequest> told;
    const plat::MessageBoxAnswerer previous = plat::SetMessageBoxAnswerer([&](const plat::MessageBoxRequest& r) {
        told.push_back(r);
        return plat::DefaultAnswer(r.type);
    });
    for (auto& [id, field] : TypedFields(page)) {
        const std::string where = caption + ": field " + std::to_string(id);
        if (!Judged(where)) continue;
        std::string max;
        for (const EntryKind& e : Entries()) {
            if (!field || !field->isEnabled() || field->isReadOnly()) break;
            const std::string before = field->text().trimmed().toStdString();
            const std::string typed = e.make(before, max);
            if (typed.empty()) continue;
            told.clear();
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, QString::fromStdString(typed));
            const std::string inBox = field->text().trimmed().toStdString();
            QTest::keyClick(field, Qt::Key_Return);
            QApplication::processEvents();
            ++walked.entries;
            if (!field) break;  // the page was made anew
            const std::string after = field->text().trimmed().toStdString();
            const std::string broke = Judge(typed, before, inBox, after, told);
            if (!broke.empty()) walked.broken.push_back(where + ": " + e.name + " \"" + typed + "\": " + broke);
            for (const plat::MessageBoxRequest& r : told)
                if (max.empty()) max = MaxOf(r.text);
        }
        if (field) walked.left[where] = field->text().trimmed().toStdString();
    }
    QToolTip::hideText();
    plat::SetMessageBoxAnswerer(previous);
}

// Whether the walk in `parts` parts takes the page of the node at this
// place of the tree in its part (the pages dealt in turn, so that each part
// has its share of every branch).
inline bool InPart(size_t place, int part, int parts) { return parts <= 1 || static_cast<int>(place % parts) == part; }

// Walks the project's tree as pageedits::TypeIntoEveryField does and tries
// every entry in every typed field of every page of its part.
inline Walked WalkEveryField(ZentarBaseDoc& doc, int part = 0, int parts = 1) {
    Walked walked;
    auto* view = dynamic_cast<ZentarView*>(doc.GetFirstView());
    CUApp* uapp = doc.GetUApp();
    EXPECT_NE(view, nullptr);
    EXPECT_NE(uapp, nullptr);
    if (!view || !uapp) return walked;
    EXPECT_TRUE(ProcessUntil([&] { return uapp->GetBvmCurrent() && uapp->GetBvmCurrent()->IsDialogLoaded(); }));
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dlg->reject();
    });
    closer.start(100);
    size_t place = 0;
    for (UAppNodeBase* node : EveryNode(uapp->GetUappRoot())) {
        if (!node->GetViewManager()) continue;
        if (!InPart(place++, part, parts)) continue;
        CoSvcTreeCtrl* tree = view->GetTreeCtrl();
        auto* item = tree->ItemOf(node);
        if (!item) continue;
        tree->List()->setCurrentIndex(tree->List()->Model().IndexOf(item, 0));
        tree->OnListEvent(CoSvcTreeCtrl::kClick);
        if (!ProcessUntil([&] { return pageedits::Shows(uapp, node); })) continue;
        CSoftView* soft = view->GetSoftView();
        QWidget* page = soft ? soft->GetWindow() : nullptr;
        if (page) TryEveryEntry(node->GetCaption(), page, walked);
    }
    closer.stop();
    return walked;
}

// The fields of every page as a user finds them coming back: "page: field
// id" -> the text shown, for the fields the walk left.
inline std::map<std::string, std::string> ShownAgain(ZentarBaseDoc& doc, const std::map<std::string, std::string>& left) {
    std::map<std::string, std::string> shown;
    auto* view = dynamic_cast<ZentarView*>(doc.GetFirstView());
    CUApp* uapp = doc.GetUApp();
    if (!view || !uapp) return shown;
    for (UAppNodeBase* node : EveryNode(uapp->GetUappRoot())) {
        if (!node->GetViewManager()) continue;
        const std::string prefix = node->GetCaption() + ": field ";
        auto at = left.lower_bound(prefix);
        if (at == left.end() || at->first.rfind(prefix, 0) != 0) continue;  // a page the walk left no field of
        CoSvcTreeCtrl* tree = view->GetTreeCtrl();
        auto* item = tree->ItemOf(node);
        if (!item) continue;
        tree->List()->setCurrentIndex(tree->List()->Model().IndexOf(item, 0));
        tree->OnListEvent(CoSvcTreeCtrl::kClick);
        if (!ProcessUntil([&] { return pageedits::Shows(uapp, node); })) continue;
        QWidget* page = view->GetSoftView() ? view->GetSoftView()->GetWindow() : nullptr;
        if (!page) continue;
        for (auto& [id, field] : TypedFields(page)) {
            const std::string where = node->GetCaption() + ": field " + std::to_string(id);
            if (left.count(where)) shown[where] = field->text().trimmed().toStdString();
        }
    }
    return shown;
}

// The fields whose text differs between two walks, one a line.
inline std::string Differences(const std::map<std::string, std::string>& was,
                               const std::map<std::string, std::string>& now) {
    std::string out;
    for (const auto& [where, text] : was) {
        auto it = now.find(where);
        if (it != now.end() && it->second != text) out += where + ": \"" + text + "\" now \"" + it->second + "\"\n";
    }
    return out;
}

}  // namespace fieldrules
