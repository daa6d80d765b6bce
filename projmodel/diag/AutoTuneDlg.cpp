/*
 * Starts, watches and aborts an auto-tune by writing and polling one registry item: a mode number
 * from 1 to 3 starts it, 0 aborts it, and a polled 0 means it has ended. The base class owns the
 * buttons, the timer and the running and closed states, while the derived classes choose the item,
 * the texts and the visible controls. Proceed writes the command and then starts the timer, whose
 * ticks go through HandleTimer to PollRun until the run ends, a read fails or Abort succeeds.
 * Texts are collected with SetText and reach the window in DoDataExchange, which then lays the
 * dialog out again to fit them.
 */
#include "projmodel/diag/AutoTuneDlg.h"

#include "corelib/IRegistry.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "projmodel/diag/VariantNumber.h"
#include "trace/MessageBoxes.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <map>

namespace {

constexpr int kModeRadio[3] = {44516, 44517, 44518};
constexpr int kProceed = 44519;
constexpr int kAbort = 44520;
// Indexed like m_texts, and not in numeric order: text 3 goes to control 44525 and text 4 to
// 44524.
constexpr int kTextIds[6] = {44521, 44522, 44523, 44525, 44524, 44526};
constexpr int kTextStatic = 44527;
// The five boxes and the five labels have consecutive ids, so step i is found by adding i to these
// two.
constexpr int kStepBox0 = 44559;
constexpr int kStepLabel0 = 44564;
constexpr int kPollMs = 250;

constexpr RegistryIdType kMotorTune[5] = {0x507E, 0x22F0, 0, 0, 0};
constexpr RegistryIdType kMotorTuneStatus[5] = {0x507E, 0x2308, 0, 0, 0};
constexpr RegistryIdType kDriveTune[5] = {0x5090, 0x22F0, 0, 0, 0};
constexpr RegistryIdType kDriveTuneStatus[5] = {0x5090, 0x2308, 0, 0, 0};
constexpr RegistryIdType kRkTune[5] = {0x5045, 0x22B9, 0, 0, 0};
constexpr RegistryIdType kRkDriveMode[5] = {0x5045, 0x22A3, 0, 0, 0};
constexpr RegistryIdType kDriveEnableStatus[5] = {0x5006, 0x20A8, 0, 0, 0};

// The height a dialog may take on its screen: the screen's free area less
// the window frame (derived: the frame is taken as the title bar's height
// and the border, since it is known only once the window is shown).
int AvailableHeight(const QWidget* dialog) {
    const QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
    // Without a screen there is no limit, so FitTexts cuts nothing.
    if (!screen) return INT_MAX;
    const QStyle* style = dialog->style();
    const int frame = style->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    return std::max(1, screen->availableGeometry().height() - frame);
}

// The dialog's texts are long and wrap; each text control grows to the
// height its text needs and everything below it moves down, from the
// template's own positions each time, so that a text never ends cut off.
// Everything but the buttons sits in a scroll area: a dialog taller than
// the screen keeps its buttons on the screen and its texts scroll.
void FitTexts(QWidget* dialog, std::initializer_list<int> ids) {
    if (!dialog) return;
    const char* const kOriginal = "autoTuneOriginalRect";
    const QString kScroll = QStringLiteral("autoTuneScroll");
    auto isButton = [](const QWidget* w) {
        const int id = plat::ControlId(w);
        return id == IDCANCEL || id == kProceed || id == kAbort;
    };
    auto* scroll = dialog->findChild<QScrollArea*>(kScroll, Qt::FindDirectChildrenOnly);
    // Done on the first call only; later calls find the scroll area by its name. The children are
    // listed before the area is created, so it is not among them, and the rectangles saved here
    // are the base of every later layout.
    if (!scroll) {
        dialog->setProperty(kOriginal, QRect(QPoint(), dialog->size()));
        const QList<QWidget*> children = dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        scroll = new QScrollArea(dialog);
        scroll->setObjectName(kScroll);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidgetResizable(false);
        auto* content = new QWidget;
        for (QWidget* w : children) {
            w->setProperty(kOriginal, w->geometry());
            if (isButton(w)) continue;
            // Changing the parent hides a widget, so its state is noted first and restored
            // afterwards. isHidden is asked because isVisible is false for every child while the
            // dialog itself is not yet shown.
            const bool hidden = w->isHidden();
            w->setParent(content);
            w->setVisible(!hidden);
        }
        scroll->setWidget(content);
        // The buttons remain direct children of the dialog and must stay above the scroll area in
        // the stacking order.
        scroll->lower();
    }
    QWidget* content = scroll->widget();
    QList<QWidget*> widgets = content->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* w : dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (isButton(w)) widgets.push_back(w);
    auto original = [kOriginal](const QWidget* w) { return w->property(kOriginal).toRect(); };
    std::map<const QWidget*, int> growth;  // the extra height of each text
    for (int id : ids) {
        auto* label = qobject_cast<QLabel*>(plat::FindControl(content, id));
        if (!label || label->parentWidget() != content || !label->property(kOriginal).isValid()) continue;
        label->setWordWrap(true);
        // Measured at the template width, since only the height may change. An empty text needs
        // nothing, and a text shorter than its template height does not shrink.
        const int needed = label->text().isEmpty() ? 0 : label->heightForWidth(original(label).width());
        growth[label] = std::max(0, needed - original(label).height());
    }
    int total = 0;
    for (const auto& g : growth) total += g.second;
    // With a template height of 300 and two texts growing by 20 and 30, the full height is 350; if
    // the screen takes 320, cut is 30.
    const QSize full = dialog->property(kOriginal).toRect().size() + QSize(0, total);
    // What the screen cannot take comes off the scrolled part.
    const int cut = std::max(0, full.height() - AvailableHeight(dialog));
    int buttonsTop = full.height();
    for (QWidget* w : widgets) {
        if (!w->property(kOriginal).isValid()) continue;
        const QRect saved = original(w);
        QRect r = saved;
        // A widget moves down by the growth of each text that ended above its top in the template.
        // Comparing saved rectangles keeps texts that stand side by side from pushing each other
        // and makes repeated calls give the same result.
        for (const auto& g : growth)
            if (original(g.first).bottom() < saved.top()) r.translate(0, g.second);
        if (auto it = growth.find(w); it != growth.end()) r.setHeight(r.height() + it->second);
        // Buttons lie outside the scrolled part, so they move up by what was cut. In the example,
        // buttons below both texts with their top at 260 land at 260 + 50 - 30 = 280.
        if (isButton(w)) {
            r.translate(0, -cut);
            buttonsTop = std::min(buttonsTop, r.top());
        }
        w->setGeometry(r);
    }
    const int gap = 4;
    const int shown = std::max(1, buttonsTop - gap);
    scroll->setVerticalScrollBarPolicy(cut > 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const int bar = cut > 0 ? scroll->verticalScrollBar()->sizeHint().width() : 0;
    // The content is taller than the visible part by exactly the cut, so scrolling reaches all of
    // it: in the example 276 is visible and the content is 306 high. The scroll bar's width comes
    // off the content, as there is no horizontal scrolling.
    content->resize(full.width() - bar, shown + cut);
    scroll->setGeometry(0, 0, full.width(), shown);
    const QSize size(full.width(), full.height() - cut);
    // Equal minimum and maximum sizes would hold a plain resize back, so the fixed size itself is
    // replaced.
    if (dialog->minimumSize() == dialog->maximumSize()) dialog->setFixedSize(size);  // a dialog of fixed size
    else dialog->resize(size);
}

}  // namespace

// ---- the base ----

CDialogAutoTune::CDialogAutoTune(QWidget* parent) : QdCommonDlg(IDD, parent, "Kor3RZ") {
    HookButton(kProceed, [this] { OnProceed(); });
    HookButton(kAbort, [this] { OnAbort(); });
    // The clicked radio must be read into m_nMode before HandleEnableControls picks the texts for
    // that mode.
    for (int id : kModeRadio) HookButton(id, [this] {
            UpdateData(TRUE);
            HandleEnableControls();
        });
}

CDialogAutoTune::~CDialogAutoTune() { m_timer.reset(); }

// Show, Enable and Check do nothing when the window or the control does not exist, so callers need
// not test for either.
void CDialogAutoTune::Show(int id, bool show) {
    if (QWidget* w = Window() ? plat::FindControl(Window(), id) : nullptr) w->setVisible(show);
}
void CDialogAutoTune::Enable(int id, bool enable) {
    if (QWidget* w = Window() ? plat::FindControl(Window(), id) : nullptr) w->setEnabled(enable);
}
void CDialogAutoTune::Check(int id, bool check) {
    if (auto* b = Window() ? qobject_cast<QAbstractButton*>(plat::FindControl(Window(), id)) : nullptr)
        b->setChecked(check);
}
// Only stores the text; it appears with the next UpdateData(FALSE). Message id 0 clears it, and i
// must be an index into kTextIds.
void CDialogAutoTune::SetText(int i, UINT messageId) { m_texts[i] = messageId ? LoadMessageString(messageId) : ""; }

// When saving, m_nMode keeps its value if no radio is checked. When loading, FitTexts has to come
// after the labels are set because it measures their new texts.
void CDialogAutoTune::DoDataExchange(CDataExchange* dx) {
    QdCommonDlg::DoDataExchange(dx);
    QWidget* w = Window();
    if (!w) return;
    const bool saving = dx && dx->m_bSaveAndValidate;
    if (saving) {
        for (int m = 0; m < 3; ++m)
            if (auto* b = qobject_cast<QAbstractButton*>(plat::FindControl(w, kModeRadio[m])); b && b->isChecked()) {
                m_nMode = m;
                break;
            }
    } else {
        for (int m = 0; m < 3; ++m) Check(kModeRadio[m], m == m_nMode);
        for (int i = 0; i < 6; ++i)
            if (auto* l = qobject_cast<QLabel*>(plat::FindControl(w, kTextIds[i])))
                l->setText(QString::fromLocal8Bit(m_texts[i].c_str()));
        FitTexts(w, {kTextIds[0], kTextIds[1], kTextIds[2], kTextIds[3], kTextIds[4], kTextIds[5], kTextStatic});
    }
}

// Derived classes set m_nFamily and m_nMode before calling this, since HandleEnableControls builds
// the first display from them.
void CDialogAutoTune::OnInitDialog() {
    SetRunning(false);
    HandleEnableControls();
    QdCommonDlg::OnInitDialog();
}

void CDialogAutoTune::SetRunning(bool running) {
    m_running = running;
    Enable(kProceed, !running);
    Enable(kAbort, running);
    Enable(IDCANCEL, !running);
}

// Cancel is greyed while a run is under way; Escape and the close box come
// here as well and are held back likewise: closing the dialog would leave
// the drive running its tune with nobody watching it. Abort ends the run.
void CDialogAutoTune::OnCancel() {
    if (m_running && !m_closed) return;
    Close();
}

// Calls the base OnCancel directly, so the check for a run under way does not apply. Once m_closed
// is set, Proceed, Abort, timer ticks and WriteTune do nothing more.
void CDialogAutoTune::Close() {
    m_timer.reset();
    m_closed = true;
    QdCommonDlg::OnCancel();
}

bool CDialogAutoTune::IsPolling() const { return m_timer && !m_closed; }

// The command goes out first: polling before the drive has taken it could read 0, which PollRun
// treats as a finished run.
void CDialogAutoTune::OnProceed() {
    if (m_closed) return;
    if (!HandleProceed()) {
        plat::MessageBox("The drive did not take the auto-tune command. Nothing was started.", {},
                         MB_OK | MB_ICONWARNING);
        return;
    }
    SetRunning(true);
    m_timer = std::make_unique<QTimer>();
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { OnTimer(); });
    m_timer->start(kPollMs);
}

// On failure the timer is left alone, so the run is still polled and Abort stays available for
// another try. Only an accepted abort stops the polling and frees Proceed and Cancel.
void CDialogAutoTune::OnAbort() {
    if (m_closed) return;
    if (!HandleAbort()) {
        // The run may still be going: the drive enable is the way to stop it.
        SetRunning(true);
        plat::MessageBox("The drive did not take the abort: the auto-tune may still be running.\n\n" +
                             LoadMessageString(14552),
                         {}, MB_OK | MB_ICONERROR);
        return;
    }
    m_timer.reset();
    SetRunning(false);
    HandleEnableControls();
}

void CDialogAutoTune::OnTimer() {
    if (m_closed) return;
    HandleTimer();
}

LRESULT CDialogAutoTune::FindHelp(WPARAM, LPARAM) {
    if (m_pRegistry) {
        std::string path;
        m_pRegistry->SetHelpFile(path);
    }
    return 1;
}

bool CDialogAutoTune::WriteTune(const RegistryIdType* address, long value) {
    if (m_closed || !m_pRegistry) return false;
    TqlVariant v(value);
    return SUCCEEDED(m_pRegistry->WriteDirect(address, v, 1));
}

// Needs both steps to succeed: the direct read, then fetching the attribute, whose result replaces
// what the direct read put in v. On failure value is left unchanged.
bool CDialogAutoTune::ReadTune(const RegistryIdType* address, long& value, int takeWhatWeCanGet) {
    TqlVariant v;
    if (!m_pRegistry ||
        FAILED(m_pRegistry->ReadDirect(address, v, static_cast<OnlineValueStorageEnum>(1), takeWhatWeCanGet)))
        return false;
    if (FAILED(m_pRegistry->GetAttribute(address, ATTR_korValue, v))) return false;
    value = diag::ToLong(v);
    return true;
}

// Returns false once it has closed the dialog, and the caller must then leave the controls alone.
bool CDialogAutoTune::PollRun(const RegistryIdType* address) {
    long value = 0;
    if (!ReadTune(address, value)) {
        // Stopped before the message appears, so that no further tick polls and reports the same
        // failure while it is up.
        m_timer.reset();
        plat::MessageBox("Unable to communicate, Exiting Auto Tune.", {}, MB_OK);
        TqlVariant zero(0L);
        m_pRegistry->SetAttribute(const_cast<RegistryIdType*>(address), ATTR_cvxValue, zero);
        SetRunning(false);
        Close();
        return false;
    }
    if (value == 0) {
        SetRunning(false);
        Close();
        return false;
    }
    // 1 to 3 are the commands Proceed writes. Any other value except 0 leaves the buttons as they
    // are, and polling goes on.
    if (value >= 1 && value <= 3) SetRunning(true);
    return true;
}

// ---- module families ----

CDialogAutoTuneKor::CDialogAutoTuneKor(QWidget* parent) : CDialogAutoTune(parent) {}

// Must use the same family test as StatusItem, or the step boxes would show the progress of a
// different item than the one being run.
const RegistryIdType* CDialogAutoTuneKor::TuneItem() const {
    return m_nFamily == 3 || m_nFamily == 4 ? kMotorTune : kDriveTune;
}
const RegistryIdType* CDialogAutoTuneKor::StatusItem() const {
    return m_nFamily == 3 || m_nFamily == 4 ? kMotorTuneStatus : kDriveTuneStatus;
}

// The second mode is preselected. If the category cannot be read, m_nFamily keeps its earlier
// value.
void CDialogAutoTuneKor::OnInitDialog() {
    m_nMode = 1;
    int category = 0;
    if (m_pRegistry && SUCCEEDED(m_pRegistry->GetRegistryCategory(category))) m_nFamily = category;
    CDialogAutoTune::OnInitDialog();
}

bool CDialogAutoTuneKor::HandleProceed() {
    UpdateData(TRUE);
    // Radios 0, 1 and 2 are written as 1, 2 and 3, because 0 is the abort command.
    return WriteTune(TuneItem(), m_nMode + 1);
}

bool CDialogAutoTuneKor::HandleAbort() { return WriteTune(TuneItem(), 0); }

void CDialogAutoTuneKor::HandleEnableControls() {
    for (int id : kModeRadio) {
        Show(id, true);
        Enable(id, true);
    }
    // Reads the radios before anything depends on the mode; otherwise the closing
    // UpdateData(FALSE) would put the old choice back.
    UpdateData(TRUE);
    Show(kTextStatic, true);
    SetText(0, 14540);
    SetText(1, 14541);
    SetText(2, 14552);
    SetText(3, 14560);
    SetText(5, 14551);
    // The boxes only display progress, so they stay disabled. All are hidden first, then those the
    // mode uses are shown again.
    for (int i = 0; i < 5; ++i) {
        Enable(kStepBox0 + i, false);
        Show(kStepBox0 + i, false);
        Show(kStepLabel0 + i, false);
    }
    const UINT measured[3] = {14557, 14558, 14559};
    const int mode = m_nMode >= 0 && m_nMode <= 2 ? m_nMode : 0;
    SetText(4, measured[mode]);
    // Mode 0 shows one step, mode 1 three and mode 2 all five.
    const int last = mode * 2;
    for (int i = 0; i <= last; ++i) {
        Show(kStepBox0 + i, true);
        Show(kStepLabel0 + i, true);
    }
    UpdateData(FALSE);
}

void CDialogAutoTuneKor::HandleTimer() {
    if (!PollRun(TuneItem())) return;
    long status = 0;
    // Bit i of the status checks box i: a status of 5 checks boxes 0 and 2. A failed read here
    // only leaves the boxes as they were; it does not end the run.
    if (ReadTune(StatusItem(), status))
        for (int i = 0; i < 5; ++i) Check(kStepBox0 + i, (status >> i) & 1);
}

// ---- option-module family ----

CDialogAutoTuneXol4::CDialogAutoTuneXol4(QWidget* parent) : CDialogAutoTune(parent) { m_nFamily = 3; }

// The drive mode read here replaces the family set in the constructor. Family 2 starts with the
// first radio and family 3 with the second; other values, or a failed read, leave m_nMode alone.
void CDialogAutoTuneXol4::OnInitDialog() {
    TqlVariant v;
    if (m_pRegistry && SUCCEEDED(m_pRegistry->GetAttribute(kRkDriveMode, ATTR_cvxValue, v))) {
        m_nFamily = static_cast<int>(diag::ToLong(v));
        if (m_nFamily == 2) m_nMode = 0;
        if (m_nFamily == 3) m_nMode = 1;
    }
    CDialogAutoTune::OnInitDialog();
}

bool CDialogAutoTuneXol4::HandleProceed() {
    UpdateData(TRUE);
    if (!WriteTune(kRkTune, m_nMode + 1)) return false;
    // The command has already been accepted, so a failed read of the enable status only drops the
    // hint and still counts as success. OnProceed starts polling after this returns.
    long enabled = 0;
    if (ReadTune(kDriveEnableStatus, enabled, 0))
        plat::MessageBox(enabled ? "You must manually cycle Drive Enable OFF then ON to activate Auto Tuning.\nAt the "
                                   "end of tuning you will need to cycle Drive Enable OFF then ON."
                                 : "You must manually cycle Drive Enable ON to activate Auto Tuning.\nAt the end of "
                                   "tuning you will need to cycle Drive Enable OFF then ON.",
                         {}, MB_OK);
    return true;
}

bool CDialogAutoTuneXol4::HandleAbort() { return WriteTune(kRkTune, 0); }

void CDialogAutoTuneXol4::HandleEnableControls() {
    // The first radio is offered to family 2 only, the second to both, the third to neither. For
    // other family values the radios stay as they are.
    if (m_nFamily == 2 || m_nFamily == 3) {
        Show(kModeRadio[0], m_nFamily == 2);
        Enable(kModeRadio[0], m_nFamily == 2);
        Show(kModeRadio[1], true);
        Enable(kModeRadio[1], true);
        Show(kModeRadio[2], false);
        Enable(kModeRadio[2], false);
    }
    for (int i = 0; i < 5; ++i) {
        Enable(kStepBox0 + i, false);
        Show(kStepBox0 + i, false);
        Show(kStepLabel0 + i, false);
    }
    UpdateData(TRUE);
    Show(kTextStatic, true);
    SetText(0, 14540);
    SetText(1, 14541);
    SetText(2, 14552);
    SetText(3, 14553);
    SetText(5, 14551);
    // Overrides the defaults set just above: the first mode has its own opening text and hides the
    // static one, and text 4 depends on both mode and family. Without a known mode text 4 is
    // cleared, which FitTexts counts as no growth.
    if (m_nMode == 0) {
        Show(kTextStatic, false);
        SetText(0, 14546);
        SetText(4, m_nFamily == 3 ? 14547 : 14554);
    } else if (m_nMode == 1) {
        SetText(4, m_nFamily == 3 ? 14550 : 14555);
    } else {
        SetText(4, 0);
    }
    UpdateData(FALSE);
}

// The step boxes stay hidden in this family, so there is no status to read, only the end of the
// run to notice.
void CDialogAutoTuneXol4::HandleTimer() { PollRun(kRkTune); }
