// Program text files as the program editor's File > Open reads them: the
// file is read whole into the editor, coloured, and read back byte for byte,
// or, when it holds a NUL byte or more than a program can hold (64 KB), it
// is refused with a message and the editor's text stays as it was. Inputs
// run past 64 KB, so that the bound is crossed.
#include "FuzzApp.h"
#include "platform/gui/msgbox.h"
#include "viewkit/editors/CoSvcObjEditCtrl.h"

#include <Qsci/qsciscintillabase.h>
#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <fstream>
#include <string>

namespace {

std::string g_path;
int g_boxes = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::OffscreenApp();
    plat::SetMessageBoxAnswerer([](const plat::MessageBoxRequest& r) {
        ++g_boxes;
        return plat::DefaultAnswer(r.type);
    });
    g_path = QDir::tempPath().toStdString() + "/caldx_fuzz_program_" + std::to_string(getpid()) + ".txt";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(g_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    static CoSvcObjEditCtrl* editor = [] {
        auto* e = new CoSvcObjEditCtrl;
        e->resize(600, 300);
        e->SetFileAsker([](QWidget*, bool, std::string& path) { return path = g_path, true; });
        return e;
    }();
    const std::string before = "kept\r\n";
    editor->SendScintilla(QsciScintillaBase::SCI_SETTEXT, before.c_str());
    editor->setModified(false);
    g_boxes = 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const bool refusable = bytes.find('\0') != std::string::npos || size > kProgramTextMaxBytes;
    const BOOL opened = editor->_CloseAndOpenNewFile();
    if (opened) {
        // Read whole: nothing cut, nothing added.
        if (refusable || editor->WholeText() != bytes) std::abort();
        editor->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    } else if (!refusable || g_boxes != 1 || editor->WholeText() != before) {
        // Refused only for a reason, with one message, the text as it was.
        std::abort();
    }
    std::remove(g_path.c_str());
    return 0;
}
