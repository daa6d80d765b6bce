/*
 * Checks the Qt side of the platform layer: text conversion, message boxes, dialogs built from
 * resource templates, window messages carried by the Qt event loop, and the recent-file list in
 * the settings file. Tests that show or build widgets call TestApp() first. A modal box blocks its
 * caller, so the timer that presses its button is armed before the box is opened and fires from
 * the loop the box runs. Where a second thread takes part, the test's own thread keeps processing
 * events until the result is in.
 */
#include "platform/gui/CRecentFileList.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/qtext.h"
#include "platform/winmsg.h"
#include "platform/settings.h"
#include "platform/winstyles.h"
#include "tests/corelib/TempHome.h"
#include "qt_app.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

#include <sys/inotify.h>
#include <unistd.h>

using namespace plat;

namespace {
// Loads dialog id from the PlatformTest module. A missing module or dialog is recorded as a test
// failure, and an empty template is returned instead of dereferencing nothing. EXPECT is used
// because ASSERT needs a function returning void.
DialogTemplate Template(WORD id) {
    auto m = ResModule::Load("PlatformTest");
    EXPECT_TRUE(m);
    auto t = m ? m->LoadDialog(id) : std::nullopt;
    EXPECT_TRUE(t);
    return t ? *t : DialogTemplate{};
}
}  // namespace

// Byte 0 is left out, so byte n stands at index n - 1 and the string has 255 characters. The round
// trip includes the bytes that code page 1252 leaves undefined, such as 0x81: they must come back
// unchanged too.
TEST(QtText, Cp1252RoundTripThroughQString) {
    std::string all;
    for (int i = 1; i < 256; ++i) all += static_cast<char>(i);
    QString q = ToQString(all);
    EXPECT_EQ(q.size(), 255);
    // Byte 0x80 is the euro sign in code page 1252, U+20AC in Unicode.
    EXPECT_EQ(q.at(0x80 - 1), QChar(0x20AC));
    EXPECT_EQ(FromQString(q), all);
    // Three UTF-8 bytes form one character here, which code page 1252 lacks, so one question mark
    // comes back, not three.
    EXPECT_EQ(FromQString(QString::fromUtf8("\xE4\xB8\xAD")), "?");
}

// Answerers nest: the innermost one takes the call and records it, and leaving its scope brings
// back the one outside. No box is shown, so this test needs no TestApp().
TEST(MessageBoxSeam, AnswererSeesTheBoxAndChoosesTheButton) {
    {
        ScopedMessageBoxAnswer answer(IDNO);
        EXPECT_EQ(MessageBox("Delete?", "", MB_YESNO | MB_ICONQUESTION, 77), IDNO);
        ASSERT_EQ(answer.Shown().size(), 1u);
        EXPECT_EQ(answer.Shown()[0].text, "Delete?");
        EXPECT_EQ(answer.Shown()[0].caption, ApplicationTitle());  // empty caption: the application title
        EXPECT_EQ(answer.Shown()[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
        EXPECT_EQ(answer.Shown()[0].helpId, 77u);
        {
            ScopedMessageBoxAnswer inner;  // default button
            EXPECT_EQ(MessageBox("x", "c", MB_RETRYCANCEL), IDRETRY);
            // Still one: the call above went to the inner answerer and left no record in the outer
            // one.
            EXPECT_EQ(answer.Shown().size(), 1u);
        }
        // IDNO comes back although an OK/Cancel box has no such button: a fixed answer is not
        // checked against the box type.
        EXPECT_EQ(MessageBox("again", "c", MB_OKCANCEL), IDNO);  // the outer answerer is back
    }
    // Without a fixed answer the first button of each type is expected. The last case adds an icon
    // flag, which must not disturb the choice of button.
    struct Case { UINT type; int answer; } cases[] = {
        {MB_OK, IDOK}, {MB_OKCANCEL, IDOK}, {MB_YESNO, IDYES}, {MB_YESNOCANCEL, IDYES},
        {MB_ABORTRETRYIGNORE, IDABORT}, {MB_RETRYCANCEL, IDRETRY}, {MB_YESNO | MB_ICONSTOP, IDYES},
    };
    for (const Case& c : cases) EXPECT_EQ(DefaultAnswer(c.type), c.answer) << c.type;
}

TEST(MessageBoxSeam, RealBoxReturnsTheButtonPressed) {
    TestApp();
    QString seenText;
    // Queued before MessageBox blocks, so it runs inside the box's own event loop, when the box is
    // the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        seenText = box->text();
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(MessageBox("Caf\xE9?", "Title", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
    // The single byte 0xE9 passed in must show as é, which is C3 A9 in UTF-8.
    EXPECT_EQ(seenText, QString::fromUtf8("Caf\xC3\xA9?"));
}

TEST(MessageBoxSeam, BoxFromAnotherThreadIsShownOnTheGuiThread) {
    TestApp();
    // Zero is the "not answered yet" mark: neither button of the box has that id. It is atomic
    // because the worker writes it while this thread polls it. The two variables below are touched
    // on this thread alone.
    std::atomic<int> answer{0};
    QString seenText;
    bool onGuiThread = false;
    // The box runs its own loop on the GUI thread; a timer there presses No.
    QTimer clicker;
    // Repeats, since nothing tells when the worker's box will open; ticks that find no modal
    // widget do nothing.
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        seenText = box->text();
        onGuiThread = box->thread() == QApplication::instance()->thread();
        box->button(QMessageBox::No)->click();
    });
    clicker.start(5);
    std::thread worker([&] { answer = MessageBox("From a worker", "Title", MB_YESNO | MB_ICONQUESTION); });
    // Events must be processed before the join: the box needs this thread to show it, and the
    // worker waits for the box, so joining first would deadlock.
    EXPECT_TRUE(ProcessUntil([&] { return answer != 0; }));
    worker.join();
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(seenText, "From a worker");
    EXPECT_TRUE(onGuiThread);
}

TEST(DialogBuilder, ClassicTemplateGivesOneWidgetPerItem) {
    TestApp();
    DialogTemplate t = Template(100);
    std::unique_ptr<QDialog> d(CreateDialogFromTemplate(t));
    EXPECT_EQ(d->windowTitle(), QString::fromUtf8("Classic \xC3\xBC"));
    EXPECT_TRUE(qobject_cast<QPushButton*>(FindControl(d.get(), 1001)));
    auto* def = qobject_cast<QPushButton*>(FindControl(d.get(), 1002));
    ASSERT_TRUE(def);
    EXPECT_TRUE(def->isDefault());
    // A default button may start disabled; the two states come from the template independently.
    EXPECT_FALSE(def->isEnabled());
    EXPECT_TRUE(qobject_cast<QCheckBox*>(FindControl(d.get(), 1003)));
    EXPECT_TRUE(qobject_cast<QRadioButton*>(FindControl(d.get(), 1004)));
    EXPECT_TRUE(qobject_cast<QGroupBox*>(FindControl(d.get(), 1005)));
    auto* ro = qobject_cast<QLineEdit*>(FindControl(d.get(), 1006));
    ASSERT_TRUE(ro);
    EXPECT_TRUE(ro->isReadOnly());
    EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(FindControl(d.get(), 1007)));
    auto* label = qobject_cast<QLabel*>(FindControl(d.get(), 1008));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "Static text");
    EXPECT_TRUE(qobject_cast<QListWidget*>(FindControl(d.get(), 1009)));
    auto* sb = qobject_cast<QScrollBar*>(FindControl(d.get(), 1010));
    ASSERT_TRUE(sb);
    EXPECT_EQ(sb->orientation(), Qt::Vertical);
    auto* combo = qobject_cast<QComboBox*>(FindControl(d.get(), 1011));
    ASSERT_TRUE(combo);
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(FindControl(d.get(), 4242), nullptr);

    // Properties carry the template's data; geometry follows the dialog units.
    QWidget* push = FindControl(d.get(), 1001);
    EXPECT_EQ(push->property("ctrlText").toString(), "&Push");
    EXPECT_EQ(push->property("ctrlClass").toString(), "#128");
    EXPECT_TRUE(push->property("ctrlStyle").toUInt() & WS_TABSTOP);
    // The expected pixels are computed from the template's own font, so the checks hold whatever
    // size that font has on the machine.
    QSize base = DialogBaseUnits(TemplateFont(t));
    EXPECT_EQ(push->geometry(), DialogUnitsToPixels(QRect(5, 5, 40, 14), base));
    EXPECT_EQ(d->size(), DialogUnitsToPixels(QRect(0, 0, 200, 150), base).size());
    QWidget* list = FindControl(d.get(), 1009);
    EXPECT_GT(list->x(), push->x() + push->width());  // 100 units right of 5+40
}

TEST(DialogBuilder, CommonControlsByNameAndPlaceholderForUnknownClass) {
    TestApp();
    DialogTemplate t = Template(101);
    std::unique_ptr<QWidget> page(CreatePageFromTemplate(t));
    EXPECT_FALSE(page->isWindow() && page->parentWidget());
    EXPECT_TRUE(qobject_cast<QTabBar*>(FindControl(page.get(), 2001)));
    auto* slider = qobject_cast<QSlider*>(FindControl(page.get(), 2002));
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->orientation(), Qt::Vertical);
    EXPECT_TRUE(qobject_cast<QProgressBar*>(FindControl(page.get(), 2003)));
    EXPECT_TRUE(qobject_cast<QTreeWidget*>(FindControl(page.get(), 2004)));
    EXPECT_TRUE(qobject_cast<QTreeWidget*>(FindControl(page.get(), 2005)));
    EXPECT_TRUE(qobject_cast<QSpinBox*>(FindControl(page.get(), 2006)));
    auto* ip = qobject_cast<QLineEdit*>(FindControl(page.get(), 2007));
    ASSERT_TRUE(ip);
    EXPECT_FALSE(ip->inputMask().isEmpty());
    // An unknown class still yields a widget, so the control can be found by id and its class name
    // and text read from the properties.
    QWidget* odd = FindControl(page.get(), 2008);
    ASSERT_TRUE(odd);
    EXPECT_TRUE(odd->property("ctrlPlaceholder").toBool());
    EXPECT_EQ(odd->property("ctrlClass").toString(), "SomeUnknownClass");
    EXPECT_EQ(odd->property("ctrlText").toString(), "Odd");
    EXPECT_TRUE(qobject_cast<QCheckBox*>(FindControl(page.get(), 2009)));
    EXPECT_TRUE(qobject_cast<QLabel*>(FindControl(page.get(), 2010)));
    // 70000 is above 65535, so this id would be lost if ids were cut to 16 bits.
    EXPECT_TRUE(qobject_cast<QLineEdit*>(FindControl(page.get(), 70000)));
    EXPECT_TRUE(page->font().bold());
    // Qt reports a child as visible only once its parent is shown. Without this call the hidden
    // control would pass for the wrong reason and the visible one would fail.
    page->show();
    EXPECT_FALSE(FindControl(page.get(), 2011)->isVisible());  // no WS_VISIBLE: starts hidden
    EXPECT_TRUE(FindControl(page.get(), 2009)->isVisible());
}

// A lone ampersand is dropped, also at the end of the text, and a doubled one becomes a single
// literal ampersand.
TEST(DialogBuilder, MnemonicsOnLabels) {
    EXPECT_EQ(StripMnemonic("&File"), "File");
    EXPECT_EQ(StripMnemonic("Save && Exit"), "Save & Exit");
    EXPECT_EQ(StripMnemonic("end&"), "end");
}

TEST(QtMessageDelivery, PostedMessagesArriveThroughTheEventLoop) {
    TestApp();
    InstallQtMessageDelivery();
    UINT msg = RegisterWindowMessage("caldxQtDeliveryTest");
    std::vector<WPARAM> got;
    DWORD gui = CurrentThreadId();
    DWORD seenOn = 0;
    // Runs on the thread that processes the events, so got needs no lock; seenOn records that
    // thread for the check below.
    FunctionWindow w([&](UINT m, WPARAM wp, LPARAM) {
        if (m == msg) {
            got.push_back(wp);
            seenOn = CurrentThreadId();
        }
        return 0;
    });
    std::thread poster([&] {
        for (WPARAM i = 0; i < 500; ++i) PostMessage(w.Handle(), msg, i, 0);
    });
    // Posting does not wait for delivery, so the poster can finish first; all 500 messages are
    // then queued for the loop below.
    poster.join();
    EXPECT_TRUE(ProcessUntil([&] { return got.size() == 500; }));
    EXPECT_EQ(seenOn, gui);
    // One poster's messages must keep their order, so value i stands at index i.
    for (WPARAM i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], i);
    RemoveQtMessageDelivery();
}

// The recent-file list, written as the program ends, replaces the settings
// file once for all its entries; read back it is the same list, and an entry
// the list no longer fills is removed.
TEST(RecentFileList, TheWholeListIsWrittenInOneReplacementOfTheSettingsFile) {
    TempHome home;
    plat::SetApplicationName("RecentListTest");
    plat::SetRegistryKey("Coldmere");
    const std::string store = plat::SettingsFilePath();
    const std::string folder = store.substr(0, store.rfind('/'));
    // The files put in the store's place since the last count: a
    // replacement renames a new file of its own name over it (counted by
    // those names, which differ: the kernel folds like events that follow
    // each other unread); the kernel has queued each by the time the write
    // returns.
    struct Watch {
        // Non-blocking, so that reading an empty queue fails at once and ends the counting loop
        // instead of hanging the test.
        int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ~Watch() { ::close(fd); }
    } watch;
    ASSERT_GE(watch.fd, 0);
    const std::string newFile = "." + store.substr(store.rfind('/') + 1) + ".new-";
    // Each call drains the queue, so it counts just the replacements made since the call before.
    auto replacements = [&] {
        int count = 0;
        // Aligned because the bytes are read in place as inotify_event records.
        alignas(inotify_event) char buf[4096];
        for (ssize_t n; (n = ::read(watch.fd, buf, sizeof buf)) > 0;)
            for (char* at = buf; at < buf + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(at);
                if (e->len && std::string(e->name).rfind(newFile, 0) == 0) ++count;
                // Records vary in length: a fixed header, then len bytes of name with its padding.
                at += sizeof(inotify_event) + e->len;
            }
        return count;
    };
    CRecentFileList list(CRecentFileList::ID_FILE_MRU_FILE1, "Recent File List", "File%d", 4);
    for (const char* file : {"/tmp/a.kor", "/tmp/b.kor", "/tmp/c.kor", "/tmp/d.kor"}) list.Add(file);
    // This write comes before the watch, so it is not counted. Its key is not one of the list's
    // own and must survive the rewrites below.
    ASSERT_TRUE(plat::WriteProfileString("Recent File List", "Other", "kept"));  // makes the folder
    // The "moved from" event carries the new file's name; the "moved to" event would carry the
    // store's name, the same each time.
    ASSERT_GE(::inotify_add_watch(watch.fd, folder.c_str(), IN_MOVED_FROM), 0);
    list.WriteList();
    EXPECT_EQ(replacements(), 1);
    // The list holds four, newest first, so a.kor drops out and e, d, c, b remain.
    list.Add("/tmp/e.kor");  // every entry moves down one
    list.WriteList();
    EXPECT_EQ(replacements(), 1);
    CRecentFileList read(CRecentFileList::ID_FILE_MRU_FILE1, "Recent File List", "File%d", 4);
    read.ReadList();
    EXPECT_EQ(read.Files(), list.Files());

    // Removing index 0 twice takes e and then d, as the rest move up. That leaves c and b in File1
    // and File2, and File3 and File4 must go from the file.
    list.Remove(0);
    list.Remove(0);
    list.WriteList();
    EXPECT_EQ(replacements(), 1);
    read.ReadList();
    EXPECT_EQ(read.Files(), (std::vector<std::string>{"/tmp/c.kor", "/tmp/b.kor"}));
    EXPECT_EQ(plat::GetProfileString("Recent File List", "File3", "<none>"), "<none>");
    EXPECT_EQ(plat::GetProfileString("Recent File List", "File4", "<none>"), "<none>");
    EXPECT_EQ(plat::GetProfileString("Recent File List", "Other", "<none>"), "kept");
    // Clears both names so that they do not carry over into later tests of the same process.
    plat::SetRegistryKey("");
    plat::SetApplicationName("");
}
