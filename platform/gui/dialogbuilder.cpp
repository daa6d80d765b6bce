/*
 * Turns dialog templates into trees of Qt widgets. CreateDialogFromTemplate and
 * CreatePageFromTemplate make a container and hand it to CreateTemplateItems, which sets the
 * template's font, derives the base units from it and has CreateItemWidget build one widget per
 * item. The style bits choose the Qt class and its settings, and what the template said stays on
 * the widget as dynamic properties. FindControl and ControlId read the id back from there. The
 * items are created before the container gets its size, because that step yields the base units.
 */
#include "platform/gui/dialogbuilder.h"

#include "platform/gui/qtext.h"
#include "platform/winstyles.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTreeWidget>

namespace plat {

namespace {

// A text without an id of its own names the control beside it, and no page
// can grey it: it greys and comes back with that control.
class LabelFollowsControl : public QObject {
public:
    // The follower is a child of the label, so it dies with the label and m_label cannot dangle;
    // Qt drops a deleted object's event filter by itself. The first Follow takes over the state
    // the control already has, since an item may start out with WS_DISABLED.
    LabelFollowsControl(QLabel* label, QWidget* control) : QObject(label), m_label(label) {
        control->installEventFilter(this);
        Follow(control);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // EnabledChange arrives after the state has changed, so Follow reads the new one.
        // Returning false lets the control handle the event as well.
        if (event->type() == QEvent::EnabledChange) Follow(static_cast<QWidget*>(watched));
        return false;
    }

private:
    // The control's own state: a container that greys both greys them alike.
    void Follow(QWidget* control) { m_label->setEnabled(!control->testAttribute(Qt::WA_Disabled)); }
    QLabel* m_label;
};

// The type under BS_TYPEMASK is one number, not a set of flags, so it is compared whole. A type
// without a case of its own becomes a push button.
QWidget* MakeButton(const DialogItem& item, const QString& text, QWidget* parent) {
    switch (item.style & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE: {
            auto* b = new QCheckBox(text, parent);
            DWORD t = item.style & BS_TYPEMASK;
            b->setTristate(t == BS_3STATE || t == BS_AUTO3STATE);
            return b;
        }
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return new QRadioButton(text, parent);
        case BS_GROUPBOX: {
            // QGroupBox would make a shortcut of a "&" in its title, so the mark is stripped; the
            // other buttons keep theirs for Qt to use.
            auto* g = new QGroupBox(StripMnemonic(text), parent);
            return g;
        }
        default: {
            auto* b = new QPushButton(text, parent);
            b->setDefault((item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
            // Push buttons in a QDialog are auto-default unless told otherwise and would take the
            // Enter key while focused; this leaves it to the button set as default.
            b->setAutoDefault(false);
            return b;
        }
    }
}

QWidget* MakeEdit(const DialogItem& item, const QString& text, QWidget* parent) {
    // The multi-line case returns early: password echo and alignment below apply to the
    // single-line edit only.
    if (item.style & ES_MULTILINE) {
        auto* e = new QPlainTextEdit(text, parent);
        e->setReadOnly(item.style & ES_READONLY);
        return e;
    }
    auto* e = new QLineEdit(text, parent);
    e->setReadOnly(item.style & ES_READONLY);
    if (e->isReadOnly()) {
        QPalette p = e->palette();
        LookReadOnly(p);
        e->setPalette(p);
    }
    if (item.style & ES_PASSWORD) e->setEchoMode(QLineEdit::Password);
    if (item.style & ES_RIGHT) e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    else if (item.style & ES_CENTER) e->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return e;
}

QWidget* MakeStatic(const DialogItem& item, const QString& text, QWidget* parent) {
    DWORD type = item.style & SS_TYPEMASK;
    switch (type) {
        case SS_BLACKRECT:
        case SS_GRAYRECT:
        case SS_WHITERECT:
        case SS_BLACKFRAME:
        case SS_GRAYFRAME:
        case SS_WHITEFRAME:
        case SS_ETCHEDHORZ:
        case SS_ETCHEDVERT:
        case SS_ETCHEDFRAME: {
            auto* f = new QFrame(parent);
            f->setFrameShape(type == SS_ETCHEDHORZ ? QFrame::HLine
                             : type == SS_ETCHEDVERT ? QFrame::VLine
                                                     : QFrame::Box);
            return f;
        }
        case SS_ICON:
        case SS_BITMAP:
            // The label starts empty; the item's text and ordinal are kept as properties by
            // CreateItemWidget.
            return new QLabel(parent);
        default: {
            auto* l = new QLabel((item.style & SS_NOPREFIX) ? text : StripMnemonic(text), parent);
            if (type == SS_CENTER) l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            else if (type == SS_RIGHT) l->setAlignment(Qt::AlignRight | Qt::AlignTop);
            else l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            // The other text types, which fall to the left-aligned branch above, stay unwrapped.
            l->setWordWrap(type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
            return l;
        }
    }
}

// Null for an atom without a case, which CreateItemWidget turns into a placeholder.
QWidget* MakeByAtom(const DialogItem& item, const QString& text, QWidget* parent) {
    switch (item.classAtom) {
        case CTRL_ATOM_BUTTON: return MakeButton(item, text, parent);
        case CTRL_ATOM_EDIT: return MakeEdit(item, text, parent);
        case CTRL_ATOM_STATIC: return MakeStatic(item, text, parent);
        case CTRL_ATOM_LISTBOX: {
            auto* l = new QListWidget(parent);
            l->setSortingEnabled(item.style & LBS_SORT);
            // LBS_NOSEL wins over the multiple-selection styles; with none of them the list keeps
            // Qt's single selection.
            if (item.style & LBS_NOSEL) l->setSelectionMode(QAbstractItemView::NoSelection);
            else if (item.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL))
                l->setSelectionMode(QAbstractItemView::ExtendedSelection);
            if (item.style & LBS_DISABLENOSCROLL) {
                if (item.style & WS_VSCROLL) l->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                if (item.style & WS_HSCROLL) l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            }
            return l;
        }
        case CTRL_ATOM_SCROLLBAR:
            return new QScrollBar((item.style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
        case CTRL_ATOM_COMBOBOX: {
            auto* c = new QComboBox(parent);
            // The low two bits hold the combo box kind as a number, so they are compared as a
            // whole; a single-bit test would confuse the kinds.
            c->setEditable((item.style & 0x3) != CBS_DROPDOWNLIST);
            return c;
        }
        default: return nullptr;
    }
}

// Windows class names ignore case, hence the lower-case comparison. The item's text is not used
// here, and an unknown name gives null.
QWidget* MakeByName(const DialogItem& item, QWidget* parent) {
    QString cls = QString::fromLatin1(item.className.c_str()).toLower();
    if (cls == "systabcontrol32") return new QTabBar(parent);
    if (cls == "msctls_trackbar32")
        return new QSlider((item.style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
    if (cls == "msctls_progress32") {
        auto* p = new QProgressBar(parent);
        p->setOrientation((item.style & PBS_VERTICAL) ? Qt::Vertical : Qt::Horizontal);
        p->setTextVisible(false);
        return p;
    }
    if (cls == "syslistview32") {
        auto* t = new QTreeWidget(parent);
        t->setRootIsDecorated(false);
        // Column headers belong to the report view; in the other list view types they are hidden.
        t->setHeaderHidden((item.style & LVS_TYPEMASK) != LVS_REPORT);
        return t;
    }
    if (cls == "systreeview32") {
        auto* t = new QTreeWidget(parent);
        t->setHeaderHidden(true);
        return t;
    }
    if (cls == "msctls_updown32") {
        auto* s = new QSpinBox(parent);
        s->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        return s;
    }
    if (cls == "sysipaddress32") {
        auto* e = new QLineEdit(parent);
        e->setInputMask("000.000.000.000;_");
        return e;
    }
    return nullptr;
}

}  // namespace

// Works in one pass: "&&" yields one "&" and skips both characters, while a lone "&", even at the
// very end, is dropped. "Save && &Exit" becomes "Save & Exit".
QString StripMnemonic(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') out += '&', ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

QSize DialogBaseUnits(const QFont& font) {
    QFontMetrics fm(font);
    int width = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Averages the 52 letters with rounding in integers: a width of 338 gives 13 per letter pair,
    // and (13 + 1) / 2 = 7. The lower bound of 1 below keeps a degenerate font from collapsing all
    // coordinates to 0.
    int x = (width / 26 + 1) / 2;
    return QSize(std::max(x, 1), std::max(fm.height(), 1));
}

QFont TemplateFont(const DialogTemplate& t) {
    QFont f;
    if (t.hasFont) {
        f.setFamily(ToQString(t.typeface));
        // A size outside this range leaves the default font's size in place.
        if (t.pointSize > 0 && t.pointSize < 0x7FFF) f.setPointSize(t.pointSize);
        if (t.weight >= 600) f.setBold(true);
        f.setItalic(t.italic != 0);
    } else {
        f.setPointSize(8);
    }
    return f;
}

// Adding half the divisor rounds to the nearest pixel. With a base of 6 by 13, a width of 7 units
// gives (42 + 2) / 4 = 11 and a height of 14 units gives (182 + 4) / 8 = 23.
QRect DialogUnitsToPixels(const QRect& dlu, const QSize& base) {
    auto mx = [&](int v) { return (v * base.width() + 2) / 4; };
    auto my = [&](int v) { return (v * base.height() + 4) / 8; };
    return QRect(mx(dlu.x()), my(dlu.y()), mx(dlu.width()), my(dlu.height()));
}

// Disabled is left out, so a greyed field keeps the look its style gives it.
void LookReadOnly(QPalette& palette) {
    for (auto group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Base, palette.color(group, QPalette::Window));
}

QWidget* CreateItemWidget(const DialogItem& item, QWidget* parent) {
    QString text = ToQString(item.text);
    // A nonzero atom takes precedence over the class name.
    QWidget* w = item.classAtom ? MakeByAtom(item, text, parent) : MakeByName(item, parent);
    if (!w) {
        auto* f = new QFrame(parent);
        f->setFrameShape(QFrame::Box);
        f->setProperty("ctrlPlaceholder", true);
        w = f;
    }
    // ControlId depends on this property name and on the value being an int.
    w->setProperty("ctrlId", static_cast<int>(item.id));
    w->setProperty("ctrlText", text);
    w->setProperty("ctrlStyle", static_cast<uint>(item.style));
    w->setProperty("ctrlExStyle", static_cast<uint>(item.exStyle));
    w->setProperty("ctrlClass", item.classAtom ? QStringLiteral("#%1").arg(item.classAtom)
                                               : QString::fromLatin1(item.className.c_str()));
    if (item.textOrdinal) w->setProperty("ctrlTextOrdinal", static_cast<int>(item.textOrdinal));
    w->setEnabled(!(item.style & WS_DISABLED));
    // Without WS_TABSTOP the widget keeps the focus policy of its Qt class.
    if (item.style & WS_TABSTOP) w->setFocusPolicy(Qt::StrongFocus);
    w->setObjectName(QStringLiteral("ctrl%1").arg(item.id));
    return w;
}

// The font goes on the container first so that the items inherit it and size hints match the base
// units. Items are created in template order, which is also Qt's default tab order.
QSize CreateTemplateItems(const DialogTemplate& t, QWidget* container) {
    QFont font = TemplateFont(t);
    container->setFont(font);
    QSize base = DialogBaseUnits(font);
    // Radio buttons answer to each other from an item marked WS_GROUP up to
    // the next one, not across the whole window.
    QButtonGroup* radios = nullptr;
    // A text names the control that follows it on its row: it becomes that
    // control's buddy, and shows and hides with it; one without an id of its
    // own greys with it too.
    QLabel* naming = nullptr;
    QRect namingRect;
    // A text without an id right after a control on its row, which names no
    // control after it, is that control's unit: it greys with it too.
    QWidget* last = nullptr;
    QRect lastRect;
    QLabel* trailing = nullptr;
    QWidget* trailed = nullptr;
    // Attaches a waiting unit text to the control before it. The decision is put off by one item,
    // because the next control may turn out to be the one the text names.
    auto settleTrailing = [&] {
        if (trailing) new LabelFollowsControl(trailing, trailed);
        trailing = nullptr;
        trailed = nullptr;
    };
    for (const DialogItem& item : t.items) {
        QWidget* w = CreateItemWidget(item, container);
        if (item.style & WS_GROUP) radios = nullptr;
        auto* radio = qobject_cast<QRadioButton*>(w);
        if (radio && (item.style & BS_TYPEMASK) == BS_AUTORADIOBUTTON) {
            // The group is made on demand, so a WS_GROUP item that is no radio button leaves no
            // empty group behind. The container owns it.
            if (!radios) radios = new QButtonGroup(container);
            radios->addButton(radio);
        }
        QRect r = DialogUnitsToPixels(QRect(item.x, item.y, item.cx, item.cy), base);
        // A combo box's template height includes its drop-down list.
        if (qobject_cast<QComboBox*>(w)) r.setHeight(std::min(r.height(), w->sizeHint().height()));
        w->setGeometry(r);
        // Items without WS_VISIBLE start hidden; the others show with their container.
        if (!(item.style & WS_VISIBLE)) w->hide();
        // Everything but labels and group boxes counts as a control here, placeholders and plain
        // frames included.
        const bool control = !qobject_cast<QLabel*>(w) && !qobject_cast<QGroupBox*>(w);
        // Same row means that the text's vertical centre falls within the control's height. A text
        // at y 10 with height 8 has its centre at 13, so it matches a control spanning 8 to 21,
        // provided it starts further left.
        if (naming && control && namingRect.center().y() >= r.top() && namingRect.center().y() <= r.bottom() &&
            namingRect.left() < r.left()) {
            naming->setBuddy(w);
            // An item without an id may read back as -1 or as 0xFFFF, depending on the width in
            // which the id was stored, so both are tested.
            if (ControlId(naming) == -1 || ControlId(naming) == 0xFFFF) new LabelFollowsControl(naming, w);
            if (naming == trailing) trailing = nullptr;  // it names this control, not the one before
        }
        // This must come after the naming step, which may have cleared trailing; otherwise one
        // text could follow two controls. For edit, text, edit on one row, the text goes with the
        // second edit.
        settleTrailing();
        naming = nullptr;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            naming = l;
            namingRect = r;
            // The text has to start beyond the right edge of the control just before it.
            if (last && (ControlId(l) == -1 || ControlId(l) == 0xFFFF) && r.center().y() >= lastRect.top() &&
                r.center().y() <= lastRect.bottom() && r.left() > lastRect.right()) {
                trailing = l;
                trailed = last;
            }
        }
        // Any label or group box clears last, so a second text in a row is never taken for a unit.
        last = control ? w : nullptr;
        if (control) lastRect = r;
    }
    // The last item may be a unit text that no later item has settled.
    settleTrailing();
    return base;
}

QDialog* CreateDialogFromTemplate(const DialogTemplate& t, QWidget* parent) {
    auto* d = new QDialog(parent);
    d->setWindowTitle(ToQString(t.caption));
    Qt::WindowFlags flags = Qt::Dialog;
    if (t.exStyle & WS_EX_TOOLWINDOW) flags = Qt::Tool;
    flags |= Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    d->setWindowFlags(flags);
    QSize base = CreateTemplateItems(t, d);
    // Only the size is used; the template's position is not applied to the dialog.
    QRect r = DialogUnitsToPixels(QRect(t.x, t.y, t.cx, t.cy), base);
    d->resize(r.size());
    // Without a sizing border the size is fixed, as the items sit at absolute positions.
    if (!(t.style & WS_THICKFRAME)) d->setFixedSize(r.size());
    d->setProperty("ctrlStyle", static_cast<uint>(t.style));
    d->setProperty("ctrlExStyle", static_cast<uint>(t.exStyle));
    return d;
}

QWidget* CreatePageFromTemplate(const DialogTemplate& t, QWidget* parent) {
    auto* page = new QWidget(parent);
    QSize base = CreateTemplateItems(t, page);
    QRect r = DialogUnitsToPixels(QRect(0, 0, t.cx, t.cy), base);
    page->resize(r.size());
    page->setProperty("ctrlStyle", static_cast<uint>(t.style));
    return page;
}

// Root is tested first, then all its descendants; with duplicate ids the first one found wins.
// Asking for -1 matches a widget that has no id at all, so pass real ids.
QWidget* FindControl(QWidget* root, int id) {
    if (!root) return nullptr;
    if (ControlId(root) == id) return root;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (ControlId(w) == id) return w;
    }
    return nullptr;
}

// Gives -1 for null and for a widget not built from a template item.
int ControlId(const QWidget* w) {
    QVariant v = w ? w->property("ctrlId") : QVariant();
    return v.isValid() ? v.toInt() : -1;
}

}  // namespace plat
