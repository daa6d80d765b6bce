/*
 * Answers Win32 list-box messages with a Qt list widget, so that code holding a window handle can
 * fill and read it. The nested window supplies the handle and passes its messages to WindowProc,
 * which turns them into item operations and converts text between code page 1252 and Qt strings.
 * The delegate paints the rows and gives them the same LineHeight that the height messages report.
 */
#include "platform/gui/CHistoryListBox.h"

#include "platform/codepage.h"
#include "platform/listctlmsgs.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cstring>

// Lends the widget a window handle. The plain pointer back stays valid because the widget owns
// this object.
class CHistoryListBox::Window : public plat::Window {
public:
    explicit Window(CHistoryListBox* owner) : m_owner(owner) {}
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override { return m_owner->WindowProc(msg, w, l); }

private:
    CHistoryListBox* m_owner;
};

// The lines' small type: a 7-point Arial.
static QFont LineFont() {
    QFont font("Arial");
    font.setPointSize(7);
    return font;
}

// Draws one line: highlight when selected, the text at the top-left corner in
// the small type, a focus rectangle when the item has the focus.
class CHistoryListBox::Delegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        if (option.state & QStyle::State_Selected) painter->fillRect(option.rect, option.palette.highlight());
        painter->setFont(LineFont());
        painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignTop, index.data().toString());
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(Qt::DotLine);
            // A thin-pen drawRect covers one pixel more than the width and height it is given: for
            // a row 100 pixels wide it gets 99, so the right and bottom edges stay inside the row.
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(LineHeight());
        return s;
    }
};

int CHistoryListBox::LineHeight() {
    // A line is as tall as its type needs, so that no line is cut.
    return std::max<int>(kItemHeight, QFontMetrics(LineFont()).height());
}

CHistoryListBox::CHistoryListBox(QWidget* parent) : QListWidget(parent), m_window(std::make_unique<Window>(this)) {
    PreSubclassWindow();
}

// Defined here, where Window is a complete type, because the unique_ptr needs that to delete it.
CHistoryListBox::~CHistoryListBox() = default;

void CHistoryListBox::PreSubclassWindow() {
    setItemDelegate(new Delegate(this));
    // Holds because the delegate gives the rows one common height.
    setUniformItemSizes(true);
}

HWND CHistoryListBox::GetSafeHwnd() const { return m_window->Handle(); }

LRESULT CHistoryListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    switch (message) {
        case LB_ADDSTRING:
        case LB_INSERTSTRING: {
            const char* text = reinterpret_cast<const char*>(lParam);
            const QString line = QString::fromStdString(plat::Cp1252ToUtf8(text ? text : ""));
            int row = count();
            // An insert position outside 0 to count(), such as -1, leaves row at the end.
            if (message == LB_INSERTSTRING && static_cast<int>(wParam) >= 0 && static_cast<int>(wParam) <= count())
                row = static_cast<int>(wParam);
            insertItem(row, line);
            result = row;
            break;
        }
        case LB_DELETESTRING: {
            const int row = static_cast<int>(wParam);
            if (row < 0 || row >= count()) return LB_ERR;
            // takeItem hands the item over to the caller, so it must be deleted here.
            delete takeItem(row);
            return count();
        }
        case LB_RESETCONTENT:
            clear();
            return 0;
        case LB_GETCOUNT:
            return count();
        case LB_GETTEXTLEN:
        case LB_GETTEXT: {
            const int row = static_cast<int>(wParam);
            if (row < 0 || row >= count()) return LB_ERR;
            const std::string text = plat::Utf8ToCp1252(item(row)->text().toStdString());
            // The caller's buffer needs the length LB_GETTEXTLEN returns plus one byte for the
            // closing zero.
            if (message == LB_GETTEXT && lParam) std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
            return static_cast<LRESULT>(text.size());
        }
        case LB_SETITEMHEIGHT:
        case LB_GETITEMHEIGHT:
            return LineHeight();
        default:
            return 0;
    }
    // The new line is already in: a sixth line makes row 0 go and leaves five.
    if (message == LB_ADDSTRING && count() > kMaxLines) delete takeItem(0);
    // The newest line stays in sight in a box lower than five lines.
    if (message == LB_ADDSTRING) scrollToBottom();
    return result;
}
