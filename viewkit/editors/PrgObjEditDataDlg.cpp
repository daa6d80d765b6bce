/*
 * Runs the value-entry dialog on two pieces of shared state: the text in m_text and the entries in
 * m_shown that match it. Each edit goes through FilterChoices, which rebuilds m_shown and the
 * visible list together and then refits the window to the rows. An accepted value leaves through
 * Finish and a dismissal through OnCancel; both set m_text before EndDialog, so GetText holds the
 * result afterwards. Edit and List look their control up at each call and may return null, so
 * callers test the result.
 */
#include "viewkit/editors/PrgObjEditDataDlg.h"

#include "platform/gui/dialogbuilder.h"
#include "platform/gui/qtext.h"
#include "platform/resmodule.h"
#include "viewkit/editors/PrgFloatingEdit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QKeyEvent>
#include <QResizeEvent>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace {
// Works byte by byte and serves comparisons only; the cast is needed because toupper is undefined
// for negative char values.
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

PrgObjEditDataDlg::PrgObjEditDataDlg(HINSTANCE module, BOOL suffix)
    : QdCommonDlg(kTemplateId, nullptr, module ? module->Name() : std::string()), m_module(module), m_suffix(suffix) {}

PrgObjEditDataDlg::~PrgObjEditDataDlg() {
    // QObject is the last base to be destroyed, so without this an event could still reach the
    // filter after this class's part is gone.
    for (QObject* o : {static_cast<QObject*>(Window()), static_cast<QObject*>(List()), static_cast<QObject*>(Edit())})
        if (o) o->removeEventFilter(this);
}

QLineEdit* PrgObjEditDataDlg::Edit() const {
    return Window() ? qobject_cast<QLineEdit*>(plat::FindControl(Window(), kEditId)) : nullptr;
}

QListWidget* PrgObjEditDataDlg::List() const {
    return Window() ? qobject_cast<QListWidget*>(plat::FindControl(Window(), kListId)) : nullptr;
}

std::string PrgObjEditDataDlg::GetChoicePart(const std::vector<std::string>& list, size_t index, int n) {
    // For "7\nAxis seven\nmm" part 1 is "7" and part 2 is "Axis seven"; an entry without a line
    // feed is both parts at once.
    const std::string& entry = list.at(index);
    const size_t first = entry.find('\n');
    if (first == std::string::npos) return entry;
    if (n == 1) return entry.substr(0, first);
    const size_t second = entry.find('\n', first + 1);
    return entry.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

bool PrgObjEditDataDlg::IsNumber(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void PrgObjEditDataDlg::OnInitDialog() {
    QDialog* w = Window();
    m_promptCopy = m_prompt;
    if (auto* prompt = qobject_cast<QLabel*>(plat::FindControl(w, kPromptId))) {
        prompt->setText(plat::ToQString(m_prompt));
        prompt->setWordWrap(true);
    }
    if (m_x != kUnplaced || m_y != kUnplaced) w->move(m_x, m_y);
    if (QListWidget* list = List()) {
        // Read before the first fit resizes the list, as FitChoiceList scales from this height
        // every time.
        m_listTemplateHeight = list->height();
        list->installEventFilter(this);
        connect(list, &QListWidget::itemDoubleClicked, this, [this] { ChooseSelected(); });
    }
    m_width = w->width();
    w->installEventFilter(this);
    if (QLineEdit* edit = Edit()) {
        edit->setText(plat::ToQString(m_text));
        // textEdited reports typing only, so the setText and clear calls in this class do not
        // start another filtering.
        connect(edit, &QLineEdit::textEdited, this, [this] { OnEditChanged(); });
        edit->installEventFilter(this);
        edit->setFocus();
    }
    // Comes last because the fit it ends in needs the template height and the width stored above.
    FilterChoices();
}

void PrgObjEditDataDlg::FilterChoices() {
    m_shown.clear();
    const std::string typed = Upper(m_text);
    const bool number = IsNumber(m_text);
    for (size_t i = 0; i < m_choices->size(); ++i) {
        const std::string label = Upper(GetChoicePart(*m_choices, i, 2));
        // The typed text must begin the label, without regard to case. Digits let every entry
        // through, and so does an empty text, which counts as a number.
        if (number || label.compare(0, typed.size(), typed) == 0) m_shown.push_back((*m_choices)[i]);
    }
    int added = 0;
    if (QListWidget* list = List()) {
        m_filling = true;
        list->clear();
        for (size_t i = 0; i < m_shown.size(); ++i) {
            const std::string label = GetChoicePart(m_shown, i, 2);
            // An entry with a blank label gets no row but stays in m_shown, so row numbers and
            // m_shown indexes can differ; the item therefore carries its index.
            if (label.empty()) continue;
            auto* item = new QListWidgetItem(plat::ToQString(label), list);
            item->setData(Qt::UserRole, static_cast<int>(i));
            ++added;
        }
        m_filling = false;
    }
    FitChoiceList(added);
}

void PrgObjEditDataDlg::FitChoiceList(int count) {
    QDialog* w = Window();
    QListWidget* list = List();
    if (!w || !list) return;
    // Up to 7 rows give 1.2 times the template height, more rows grow in proportion: 11 rows give
    // 2.0, so a template height of 100 becomes 200, plus whatever the window holds besides the
    // list.
    const double factor = count <= 7 ? 1.2 : count / 5.5;
    const int height = static_cast<int>(m_listTemplateHeight * factor + w->height() - list->height());
    w->resize(m_width > 0 ? m_width : w->width(), height);
    // A resize to the size the window already has sends no resize event, so the layout is done
    // here in any case.
    Layout();
    if (QLineEdit* edit = Edit()) edit->raise();
}

void PrgObjEditDataDlg::Layout() {
    QDialog* w = Window();
    QListWidget* list = List();
    QLineEdit* edit = Edit();
    if (!w || !list || !edit) return;
    QWidget* prompt = plat::FindControl(w, kPromptId);
    QWidget* cancel = plat::FindControl(w, IDCANCEL);
    const int width = w->width();
    int top = 0;
    // Cancel sits in the top right corner with the prompt filling the rest of that row; the edit
    // and the list follow below at full width.
    if (cancel) {
        cancel->move(width - cancel->width(), 0);
        cancel->show();
    }
    if (prompt) {
        const int promptHeight = std::max(prompt->height(), cancel ? cancel->height() : 0);
        prompt->setGeometry(0, 0, width - (cancel ? cancel->width() : 0), promptHeight);
        top = promptHeight;
    }
    edit->setGeometry(0, top, width, edit->height());
    top += edit->height();
    list->setGeometry(0, top, width, std::max(0, w->height() - top));
    if (QWidget* ok = plat::FindControl(w, IDOK)) ok->hide();  // Enter is OK
    // Keeps a width the user has dragged, which the next FitChoiceList applies again.
    m_width = width;
}

void PrgObjEditDataDlg::OnEditChanged() {
    if (QLineEdit* edit = Edit()) m_text = plat::FromQString(edit->text());
    FilterChoices();
    // An instance may be given by number even if no choice matches. Other text without a match
    // only beeps and stays in the edit.
    const bool valid = (m_kind == kKindInstance && IsNumber(m_text)) || !m_shown.empty();
    if (!valid) QApplication::beep();
}

std::string PrgObjEditDataDlg::ApplySuffix(std::string text) const {
    if (!m_suffix) return text;
    if (m_kind == kKindObject || m_kind == kKindInstance) return text + ".";
    if (m_kind == kKindSelection) return " = " + text;
    return text;
}

void PrgObjEditDataDlg::Finish(const std::string& text) {
    m_text = text;
    if (QLineEdit* edit = Edit()) edit->setText(plat::ToQString(text));
    EndDialog(IDOK);
}

void PrgObjEditDataDlg::ChooseSelected() {
    QListWidget* list = List();
    QListWidgetItem* item = list ? list->currentItem() : nullptr;
    // With no row selected the dialog simply stays open.
    if (!item) return;
    const size_t index = static_cast<size_t>(item->data(Qt::UserRole).toInt());
    Finish(ApplySuffix(GetChoicePart(m_shown, index, 1)));
}

void PrgObjEditDataDlg::OnOK() {
    if (QLineEdit* edit = Edit()) m_text = plat::FromQString(edit->text());
    if (m_text.empty()) return OnCancel();
    // A typed instance number is taken as it stands, before the choices are looked at.
    if (m_kind == kKindInstance && IsNumber(m_text)) return Finish(m_suffix ? m_text + "." : m_text);
    const std::string typed = Upper(m_text);
    bool exact = false;
    // An exact label is accepted even while longer ones still match: with "X1" and "X10" listed,
    // typing "x1" leaves both shown but is not ambiguous.
    for (size_t i = 0; i < m_shown.size() && !exact; ++i) exact = Upper(GetChoicePart(m_shown, i, 2)) == typed;
    if (m_shown.size() != 1 && !exact) {
        QApplication::beep();
        return;
    }
    std::string text = m_shown.size() == 1 ? GetChoicePart(m_shown, 0, 1) : m_text;
    Finish(ApplySuffix(text));
}

void PrgObjEditDataDlg::OnCancel() {
    m_text.clear();
    if (QLineEdit* edit = Edit()) edit->clear();
    EndDialog(IDCANCEL);
}

LRESULT PrgObjEditDataDlg::FindHelp(WPARAM, LPARAM) { return PrgSetDialogHelpFile(m_module, "PrgObjEditDataDlg"); }

bool PrgObjEditDataDlg::eventFilter(QObject* watched, QEvent* event) {
    // Leaves early so that paint, mouse and other frequent events cost no control lookup.
    if (event->type() != QEvent::Resize && event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    if (watched == Window() && event->type() == QEvent::Resize) Layout();
    if (event->type() == QEvent::KeyPress && (watched == List() || watched == Edit())) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == List()) ChooseSelected();
            else OnOK();
            // The key is consumed here, so the dialog does not act on the same Enter a second
            // time.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
