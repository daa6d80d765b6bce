/*
 * Lists registry variables with their current values in a top-level window that closes itself once
 * its document is offline. Window messages drive it: load and clear messages edit m_lines, and a
 * change message is matched to its line by cookie. The timer step looks for marked lines and posts
 * an update message, which makes Qt repaint the client through eventFilter and Paint. Measure and
 * Paint raise the shared column widths from which Resize derives the window size. WM_CLOSE, a Qt
 * close event, an offline document and CloseWindowsOf all end in Close, which drops the watch
 * lines before the deferred deletion.
 */
#include "zentar/CWatch.h"

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "corelib/RegistryMessages.h"
#include "zentar/CSelectWatchQdDlg.h"
#include "zentar/DisplayObject.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarMessages.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kMargin = 5;
constexpr RegistryIdType kVar = 0x5032;
constexpr RegistryIdType kBit = 0x503F;
constexpr RegistryIdType kName = 0x2001;

QFont WatchFont() {
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The windows that exist (on the GUI thread), closed or not.
std::vector<CWatch*>& Windows() {
    static std::vector<CWatch*> windows;
    return windows;
}

}  // namespace

CWatch::CWatch(IRegistry* registry, QWidget* parent, ZentarBaseDoc* document)
    : ItsyWnd(nullptr, "Watch Window"), m_registry(registry), m_document(document) {
    (void)parent;  // the window stays a window of its own, above the others
    Windows().push_back(this);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowTitle(QStringLiteral("Watch Window"));
    move(kLeft, kTop);
    resize(100, 125);
    Client()->setAutoFillBackground(true);
    QPalette white = Client()->palette();
    // Qt fills the background before it delivers the paint event, so the white shows although
    // eventFilter keeps that event from the client.
    white.setColor(QPalette::Window, Qt::white);
    Client()->setPalette(white);
    Client()->installEventFilter(this);
    m_refresh = std::chrono::steady_clock::now();
    // On failure the pointer is null, and AddFixed and Load then add nothing. On success the
    // destructor releases it.
    if (m_registry && m_registry->GetZentarVariables(&m_variables) != S_OK) m_variables = nullptr;
    // Without a registry the category stays 1, which selects the MotorAxis and Modbus names.
    int category = 1;
    if (m_registry) m_registry->GetRegistryCategory(category);
    const bool setup = category >= 3 && category <= 5;
    AddFixed("Axis Name", setup ? "Setup.AxisName" : "MotorAxis.Name");
    AddFixed("Axis Address", setup ? "Setup.ModbusId" : "Modbus.ModbusId");
    Measure();
    Resize();
    m_timer = new QTimer(this);
    // Single shot: OnTimerStep starts it again at its end, so a step that closes the window also
    // ends the ticking.
    m_timer->setSingleShot(true);
    QObject::connect(m_timer, &QTimer::timeout, this, [this] { OnTimerStep(); });
    m_timer->start(kTimerMs);
}

CWatch::~CWatch() {
    Windows().erase(std::remove(Windows().begin(), Windows().end(), this), Windows().end());
    // The lines borrow m_variables, so they are destroyed before it is released.
    m_lines.clear();
    m_axisName.reset();
    m_axisAddress.reset();
    if (m_variables) m_variables->Release();
}

// A name that does not resolve leaves its member null; Paint then keeps the row blank and Lines
// leaves it out.
void CWatch::AddFixed(const char* label, const char* name) {
    int handle = 0;
    if (!m_variables || m_variables->GetVarHandle(name, static_cast<int>(std::strlen(name)), handle) != S_OK) return;
    auto line = std::make_unique<DisplayObject>(label, handle, m_variables);
    line->ReadOnce(m_registry);
    (std::string(label) == "Axis Name" ? m_axisName : m_axisAddress) = std::move(line);
}

LRESULT CWatch::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == ZentarMsg::CLEAR()) {
        Clear();
        return 0;
    }
    if (msg == ZentarMsg::LOAD()) {
        Load(static_cast<int>(lParam));
        return 0;
    }
    if (msg == ZentarMsg::CHILD_UPDATE()) {
        Client()->update();
        return 0;
    }
    if (msg == CoRegistryAttributeChangedMsg()) {
        TakeChange(static_cast<ULONG>(lParam));
        return 0;
    }
    // Taken without action, because a line gives up its subscription only when it is destroyed.
    if (msg == CoRegistryCloseAttributeMsg()) return 0;
    if (msg == WM_CLOSE) {
        Close();
        return 0;
    }
    return ItsyWnd::WindowProc(msg, wParam, lParam);
}

void CWatch::Clear() {
    m_lines.clear();
    // Measure and Paint only raise these maxima, so without the reset the columns would keep the
    // width of lines that are gone. The two fixed lines stay.
    m_widestLabel = m_widestValue = m_tallest = 0;
    m_repaintAll = true;
}

void CWatch::Load(int handle) {
    if (!m_variables) return;
    // Attach can deliver messages while it waits, a timer step among them. With this set, such a
    // step still checks the document and restarts the timer but posts no repaint.
    m_inHandler = true;
    TqlVariant name;
    if (m_variables->GetVariableAbbreviatedName(handle, name) == S_OK) {
        auto line = std::make_unique<DisplayObject>(name.GetText(), handle, m_variables);
        line->Attach(m_registry, Handle());
        // Starting at 0 also protects the GetAttribute call below: without a registry the category
        // stays 0 and the branch is not entered.
        int category = 0;
        if (m_registry) m_registry->GetRegistryCategory(category);
        const RegistryIdType* at = line->Address();
        if (category != 0 && category != 3 && category != 4 && line->HasAddress() && (at[0] == kVar || at[0] == kBit)) {
            // The first two address parts pick the item and kName its name. An address starting
            // 0x5032, 7 asks for {0x5032, 7, 0x2001, 0, 0}; if that yields "Speed", the label
            // becomes "Var.Speed", and with 0x503F in front "Bit.Speed". If the read fails, the
            // abbreviated name stays.
            RegistryIdType user[5] = {at[0], at[1], kName, 0, 0};
            TqlVariant userName;
            if (m_registry->GetAttribute(user, ATTR_cvxValue, userName) == S_OK)
                line->SetLabel((at[0] == kVar ? "Var." : "Bit.") + userName.GetText());
        }
        // The first read waits for the device and delivers this thread's
        // messages meanwhile: the window may have been closed under it.
        if (!m_closed) m_lines.push_back(std::move(line));
    }
    Measure();
    Resize();
    m_inHandler = false;
}

// The cookie is the variable handle that DisplayObject::Attach subscribed with. A message still
// queued when its line was cleared matches nothing and is ignored.
void CWatch::TakeChange(ULONG cookie) {
    for (auto& line : m_lines)
        if (static_cast<ULONG>(line->Handle()) == cookie) {
            line->TakeChange(std::chrono::steady_clock::now());
            return;
        }
}

void CWatch::OnTimerStep() {
    if (m_closed) return;
    m_timer->stop();
    if (m_document && !m_document->IsConnected()) {
        Close();
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!m_inHandler) {
        bool repaint = false;
        // m_refresh is the time of the last posted repaint, so a quiet window is still repainted
        // once more than four seconds have passed.
        if (now - m_refresh > kRepaintAll) {
            m_repaintAll = true;
            repaint = true;
        } else {
            // A highlighted line asks for a repaint on each tick because its mark ends only in
            // Paint, through Expire. The first paint more than 4000 ms after the change draws it
            // black again.
            for (auto& line : m_lines)
                if (line->changed || line->Highlighted()) {
                    repaint = true;
                    break;
                }
        }
        if (repaint) {
            m_refresh = now;
            PostMessage(Handle(), ZentarMsg::CHILD_UPDATE(), 0, 0);
        }
    }
    m_timer->start(kTimerMs);
}

void CWatch::CloseWindowsOf(ZentarBaseDoc* document) {
    // Windows made without a document hold null too and would otherwise all match.
    if (!document) return;
    const std::vector<CWatch*> windows = Windows();  // a close may make or end others
    // The copied pointers may be stale after an earlier close, so each is looked up in the live
    // list before m_document is read through it.
    for (CWatch* w : windows)
        if (std::find(Windows().begin(), Windows().end(), w) != Windows().end() && w->m_document == document)
            w->Close();
}

void CWatch::Close() {
    if (m_closed) return;
    // Set before the calls below, so that a Close reached again through the document or the dialog
    // returns at once.
    m_closed = true;
    if (m_timer) m_timer->stop();
    // The subscriptions end now: the registry may go before Qt deletes us.
    m_lines.clear();
    // A window closed late (its close was posted) must not make the document
    // forget the window that has taken its place.
    if (m_document && m_document->GetWatchWindow() == this)
        m_document->OnCmdMsg(ZentarBaseDoc::ID_UNHOOK_WATCH, nullptr);
    if (m_dialog) m_dialog->OnWatchClosed(this);
    hide();
    // Deletion waits for the event loop, since Close can run inside this window's own message
    // handler or timer step.
    deleteLater();
}

void CWatch::closeEvent(QCloseEvent* event) {
    // Ignored so that Qt does not close the window itself; Close does the hiding and deleting.
    event->ignore();
    Close();
}

bool CWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Client() && event->type() == QEvent::Paint) {
        // A QPainter may be opened on a widget only while its paint event is being delivered,
        // which is the case here. Returning true keeps the client's own handler from running.
        Paint();
        return true;
    }
    return ItsyWnd::eventFilter(watched, event);
}

void CWatch::Paint() {
    QPainter p(Client());
    p.setFont(WatchFont());
    const QFontMetrics fm(p.font());
    const auto now = std::chrono::steady_clock::now();
    // With a text height of 14 the step is 16: the fixed rows start at y 5 and 21, the row at 37
    // stays empty, and the first watch line starts at 53.
    const int step = m_tallest + 2;
    const int left = kMargin + m_widestLabel + 10;
    int y = kMargin;
    const int widestBefore = m_widestValue;
    const auto draw = [&](DisplayObject* line) {
        if (line) {
            // Expire comes before the pen is chosen, so a mark that has run out is not drawn red
            // once more.
            line->Expire(now);
            p.setPen(Qt::black);
            p.drawText(kMargin, y + fm.ascent(), Q(line->Label()));
            const QString shown = Q(line->Text() + " ");
            p.setPen(line->Highlighted() ? QColor(Qt::red) : QColor(Qt::black));
            p.drawText(left, y + fm.ascent(), shown);
            m_widestValue = std::max(m_widestValue, fm.horizontalAdvance(shown));
            line->changed = line->redraw = false;
        }
        // Outside the test, so a missing fixed line still takes its row and the watch lines keep
        // their place.
        y += step;
    };
    draw(m_axisName.get());
    draw(m_axisAddress.get());
    y += step;
    for (auto& line : m_lines) draw(line.get());
    m_repaintAll = false;
    // A wider value needs a wider window, but resizing waits until painting is over. With this as
    // context, the call is dropped if the window is deleted first.
    if (m_widestValue != widestBefore) QTimer::singleShot(0, this, [this] { Resize(); });
}

void CWatch::Measure() {
    const QFontMetrics fm(WatchFont());
    const auto take = [&](const DisplayObject* line) {
        if (!line) return;
        m_widestLabel = std::max(m_widestLabel, fm.horizontalAdvance(Q(line->Label())));
        m_widestValue = std::max(m_widestValue, fm.horizontalAdvance(Q(line->Text() + " ")));
        m_tallest = std::max(m_tallest, fm.height());
    };
    take(m_axisName.get());
    take(m_axisAddress.get());
    for (auto& line : m_lines) take(line.get());
    // With no line at all the font height still gives Paint and ClientSizeNeeded a usable row.
    if (m_tallest == 0) m_tallest = fm.height();
}

QSize CWatch::ClientSizeNeeded() const {
    // The 3 counts two fixed rows and the empty one. Label width 80, value width 60, height 14 and
    // two watch lines give 190 by 16 * 5 + 10 = 90.
    return QSize(m_widestLabel + m_widestValue + 50, (m_tallest + 2) * (static_cast<int>(m_lines.size()) + 3) + 10);
}

void CWatch::Resize() {
    const QSize client = ClientSizeNeeded();
    RECT r{0, 0, client.width(), client.height()};
    ibAdjustWindowRect(Handle(), &r);
    // Differences are used because the adjusted rectangle need not start at 0, 0.
    resize(r.right - r.left, r.bottom - r.top);
    show();
    Client()->update();
}

std::vector<CWatch::Line> CWatch::Lines() const {
    std::vector<Line> out;
    for (const DisplayObject* l : {m_axisName.get(), m_axisAddress.get()})
        if (l) out.push_back({l->Label(), l->Text(), l->Highlighted()});
    for (const auto& l : m_lines) out.push_back({l->Label(), l->Text(), l->Highlighted()});
    return out;
}

std::vector<int> CWatch::Handles() const {
    std::vector<int> out;
    for (const auto& l : m_lines) out.push_back(l->Handle());
    return out;
}
