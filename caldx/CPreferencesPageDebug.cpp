/*
 * Edits the trace switch and the trace filter mask, and dumps the active document's registry on
 * request. The constructor registers both INI keys, but the mask has no control of its own:
 * ExchangeMore spreads its bits over check boxes and gathers them again. The dump button works
 * apart from the bindings.
 */
#include "caldx/CPreferencesPageDebug.h"

#include "appframe/MainFrame.h"
#include "corelib/IRegistry.h"
#include "platform/dumpcontext.h"
#include "platform/folders.h"
#include "platform/gui/CWinApp.h"
#include "platform/gui/msgbox.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"
#include "zentar/ZentarBaseDoc.h"

#include <QApplication>
#include <unistd.h>

const CPreferencesPageDebug::FilterBit CPreferencesPageDebug::kFilterBits[18] = {
    {0x1, 37018},    {0x2, 37019},    {0x4, 37020},    {0x8, 37021},     {0x10, 37022},    {0x20, 37023},
    {0x40, 37024},   {0x80, 37025},   {0x100, 37026},  {0x200, 37027},   {0x400, 37030},   {0x800, 37031},
    {0x1000, 37032}, {0x2000, 37033}, {0x4000, 37034}, {0x8000, 37068}, {0x10000, 37078}, {0x20000, 37079},
};

namespace {
constexpr const char* kFilterKey = "TqlTraceFilter";
}

CPreferencesPageDebug::CPreferencesPageDebug() : CIniPreferencesPage(2808, 2806, WriteRule::EveryKey) {
    Add(Check(37016, "General", "TRACE_DLG", 0));
    // ExchangeMore looks this binding up by key and uses the result without a null test, so it
    // must be added here.
    Add(Kept("PreferencesCaldrOperation", kFilterKey, 0));
}

void CPreferencesPageDebug::OnInitDialog() { HookButton(37017, [this] { OnDumpRegistry(); }); }

void CPreferencesPageDebug::ExchangeMore(CDataExchange* dx) {
    Binding* mask = Find(kFilterKey);
    auto bits = static_cast<uint32_t>(mask->value);
    // One loop serves both directions: on loading, the box takes the stored bit and the mask stays
    // as it was; on saving, DDX_Check overwrites "on" from the box. With 0x40001 stored and the
    // box for 0x1 cleared, 0x40000 results, since no table row touches that high bit.
    for (const FilterBit& f : kFilterBits) {
        BOOL on = (bits & f.bit) != 0;
        plat::DDX_Check(dx, f.id, on);
        if (on) bits |= f.bit;
        else bits &= ~f.bit;
    }
    if (dx->m_bSaveAndValidate) mask->value = static_cast<int32_t>(bits);
}

void CPreferencesPageDebug::OnSaved() { tqlTraceDlg::PostTqlTraceFilterChange(); }

std::string CPreferencesPageDebug::DumpPath() {
    std::string home;
    GetUserHomeDir_DefaultToExe(home);
    if (!home.empty() && home.back() != '/') home += '/';
    return home + kDumpFile;
}

void CPreferencesPageDebug::OnDumpRegistry() {
    const int fd = plat::OpenPrivateLog(DumpPath(), false);
    if (fd < 0) {
        plat::MessageBox("Unable to open CaldrProRegistryDump.txt");
        return;
    }
    // Stays null when there is no application object, no MainFrame or no active ZentarBaseDoc; the
    // file has been opened by then and is just closed again.
    IRegistry* registry = nullptr;
    if (auto* app = CWinApp::Get()) {
        if (auto* frame = dynamic_cast<MainFrame*>(app->GetMainWidget())) {
            if (auto* doc = dynamic_cast<ZentarBaseDoc*>(frame->GetActiveQdDoc())) registry = doc->GetRegistry();
        }
    }
    if (registry) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        CDumpContext dc;
        registry->Dump(dc);
        const std::string& text = dc.Text();
        size_t done = 0;
        while (done < text.size()) {
            // A write may take only part of the text, so the next one starts after the bytes
            // already done.
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        QApplication::restoreOverrideCursor();
    }
    ::close(fd);
}
