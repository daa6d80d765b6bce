/*
 * Keeps the chosen variables as a list of handles, m_selection, from which both the right-hand
 * tree and the watch window are filled. Drops, double clicks and buttons change that list and then
 * call Refresh(), which rebuilds the tree and sends the window a CLEAR and one LOAD per handle.
 * While Refresh() talks to the window, m_busy makes the functions that change the list return
 * early. A click on a chosen variable takes a second path: SelectVariable() reads the value and
 * picks an editor, the editor's signals update m_pending, and OnWrite() sends m_pending to the
 * device.
 */
#include "zentar/CSelectWatchQdDlg.h"
#include "platform/eventloop.h"

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "corelib/TqlWinRegistry.h"
#include "corelib/tqlEnumerators.h"
#include "platform/folders.h"
#include "platform/gui/QdCommonDlgWithKorBaseHelp.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "trace/Utils.h"
#include "zentar/CWatch.h"
#include "zentar/RoutedCloseDialog.h"
#include "zentar/WatchListFile.h"
#include "zentar/WatchSelections.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDropEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstring>
#include <functional>
#include <map>

namespace {

constexpr int kParameter = 4;  // node type of a parameter id
constexpr int kGroup = 5;      // the watch's user-level group

// A tree that hands drops to the dialog instead of moving items itself.
class DropTree : public QTreeWidget {
public:
    explicit DropTree(QWidget* parent) : QTreeWidget(parent) {}
    // Gets the tree the drag came from and that tree's current item. The item can be null, so the
    // handlers test it before use.
    std::function<void(QTreeWidget* from, QTreeWidgetItem* item)> onDrop;

protected:
    // Takes drags from a tree of this program only: source() is null for a drag from another
    // application, and the cast then gives null.
    void dragEnterEvent(QDragEnterEvent* e) override {
        if (qobject_cast<QTreeWidget*>(e->source())) e->acceptProposedAction();
    }
    // Accepts at any position. The base class would decide by the item under the cursor, and the
    // items of the source tree have their drop flag removed.
    void dragMoveEvent(QDragMoveEvent* e) override {
        if (qobject_cast<QTreeWidget*>(e->source())) e->acceptProposedAction();
    }
    void dropEvent(QDropEvent* e) override {
        auto* from = qobject_cast<QTreeWidget*>(e->source());
        if (!from || !onDrop) return;
        // A copy action keeps Qt from removing the dragged row itself after the drag. The base
        // handler is not called either, so rows come and go only through onDrop.
        e->setDropAction(Qt::CopyAction);
        e->accept();
        onDrop(from, from->currentItem());
    }
};

struct Level {
    int level;
    const char* text;
};
// Must stay in ascending order, because Build() stops at the first level above the maximum: with a
// MaxLevel of 12 the box offers 8 and 12.
constexpr Level kLevels[] = {{8, "Easy Mode"}, {12, "Detailed Mode"}, {14, "Too Much Mode"}, {15, "System Mode"}};

// A level of 0 counts as 14, for the maximum as well as for the watch level.
int LevelOf(const char* name) {
    const int level = TqlWinRegistry().GetUserLevel(name);
    return level == 0 ? 14 : level;
}

std::string Text(const TqlVariant& v) { return v.GetText(); }

bool Contains(const std::string& s, char c) { return s.find(c) != std::string::npos; }

}  // namespace

CSelectWatchQdDlg::CSelectWatchQdDlg(IRegistry* registry, CWatch** documentWatch, QWidget* parent,
                                     ZentarBaseDoc* document)
    : m_registry(registry), m_watch(documentWatch), m_parent(parent), m_document(document) {
    m_programFolder = plat::ProgramFolder();
    // On failure the pointer stays null, and the functions that use it test for that; the dialog
    // then opens with an empty source tree. The destructor releases the reference.
    if (m_registry && m_registry->GetZentarVariables(&m_variables) != S_OK) m_variables = nullptr;
    Build(parent);
    LoadSource();
    // The open window's handles must be in m_selection before Refresh() runs, since Refresh() with
    // an empty list closes the window.
    if (m_watch && *m_watch)
        for (int handle : (*m_watch)->Handles()) AddToList(handle);
    Refresh();
    HideEditors();
    m_name->setText("No Variable selected");
    m_write->setEnabled(false);
    std::string home;
    GetUserHomeDir_DefaultToExe(home);
    if (!home.empty() && home.back() != '/') home += '/';
    char file[301] = {};
    const std::string ini = GetINIFileName();
    GetPrivateProfileString("WATCH", "FILE", (home + kDefaultFile).c_str(), file, sizeof file, ini.c_str());
    // The default file serves both when the entry is missing and when it is stored empty.
    m_file->setText(QString::fromStdString(file[0] ? file : home + kDefaultFile));
    m_dlg->show();
}

// Runs from Close() or Handle(), possibly inside a signal of the window itself, so the window is
// left to deleteLater(). The QPointer is null if the window's parent has already destroyed it.
CSelectWatchQdDlg::~CSelectWatchQdDlg() {
    if (m_variables) m_variables->Release();
    if (m_dlg) m_dlg->deleteLater();
}

void CSelectWatchQdDlg::Build(QWidget* parent) {
    // Wrapping Close() in Handle() keeps m_handlers at 1 or more while it runs. Close() then only
    // sets m_deleteWhenIdle, and the object goes when the outermost handler has returned.
    m_dlg = new RoutedCloseDialog(parent, [this] { Handle([this] { Close(); }); });
    m_dlg->setWindowTitle("Select Parameters");
    auto* layout = new QVBoxLayout(m_dlg);
    layout->addWidget(new QLabel(
        "Drag the parameters you wish to watch.  The watch window will be created/updated automatically.", m_dlg));

    auto* trees = new QGridLayout;
    trees->addWidget(new QLabel("Drag Source", m_dlg), 0, 0);
    trees->addWidget(new QLabel("Parameters Displayed in Watch Window", m_dlg), 0, 1);
    auto* source = new DropTree(m_dlg);
    auto* watched = new DropTree(m_dlg);
    m_source = source;
    m_watched = watched;
    m_source->setObjectName(QString::number(IDC_SOURCE));
    m_watched->setObjectName(QString::number(IDC_WATCHED));
    for (QTreeWidget* t : {m_source, m_watched}) {
        t->setHeaderHidden(true);
        t->setDragEnabled(true);
        t->setAcceptDrops(true);
        t->setDragDropMode(QAbstractItemView::DragDrop);
        t->setDefaultDropAction(Qt::CopyAction);
        t->setMinimumSize(260, 260);
    }
    m_watched->setRootIsDecorated(false);
    trees->addWidget(m_source, 1, 0);
    trees->addWidget(m_watched, 1, 1);
    layout->addLayout(trees);
    // A row of the watched tree dropped here leaves the choice. The row number serves as index
    // into m_selection because Refresh() adds the rows in list order and that tree is never
    // sorted; unlike the handle, it also tells two entries of the same variable apart.
    source->onDrop = [this](QTreeWidget* from, QTreeWidgetItem* item) {
        Handle([&] {
            if (from == m_watched && item) RemoveAt(static_cast<size_t>(m_watched->indexOfTopLevelItem(item)));
            Refresh();
        });
    };
    // A row dropped within the watched tree does not change the order; the tree is just rebuilt
    // from m_selection.
    watched->onDrop = [this](QTreeWidget* from, QTreeWidgetItem* item) {
        Handle([&] {
            if (from == m_source && item) AddDropped(item->data(0, Qt::UserRole).toInt());
            else Refresh();
        });
    };
    // Branches carry a handle too, but AddDropped() refuses them by their node type, so a double
    // click on a branch adds nothing.
    QObject::connect(m_source, &QTreeWidget::itemDoubleClicked, m_dlg, [this](QTreeWidgetItem* item, int) {
        Handle([&] { AddDropped(item->data(0, Qt::UserRole).toInt()); });
    });
    QObject::connect(m_watched, &QTreeWidget::itemDoubleClicked, m_dlg, [this](QTreeWidgetItem* item, int) {
        Handle([&] {
            // RemoveAt() refuses while busy, but Refresh() would still rebuild the tree, so both
            // are skipped here.
            if (m_busy) return;
            RemoveAt(static_cast<size_t>(m_watched->indexOfTopLevelItem(item)));
            Refresh();
        });
    });
    QObject::connect(m_watched, &QTreeWidget::itemClicked, m_dlg, [this](QTreeWidgetItem* item, int) {
        Handle([&] { SelectVariable(item->data(0, Qt::UserRole).toInt()); });
    });

    auto* choices = new QHBoxLayout;
    choices->addWidget(new QLabel("User Level:", m_dlg));
    m_level = new QComboBox(m_dlg);
    m_level->setObjectName(QString::number(IDC_USER_LEVEL));
    const int maxLevel = LevelOf("MaxLevel");
    const int watchLevel = LevelOf("WatchLevel");
    for (const Level& l : kLevels) {
        if (l.level > maxLevel) break;
        m_level->addItem(l.text, l.level);
        if (l.level == watchLevel) m_level->setCurrentIndex(m_level->count() - 1);
    }
    // activated comes from a choice by the user, not from setCurrentIndex(), so filling the box
    // does not store a level.
    QObject::connect(m_level, &QComboBox::activated, m_dlg,
                     [this](int row) { Handle([&] { OnUserLevel(m_level->itemData(row).toInt()); }); });
    choices->addWidget(m_level);
    choices->addStretch(1);
    // Makes a button whose click runs the member function inside Handle(), so that an action which
    // ends in Close() does not delete the object under its own caller. With autoDefault off, Enter
    // in a text field does not press the button.
    const auto button = [this](QBoxLayout* row, int id, const char* text, void (CSelectWatchQdDlg::*action)()) {
        auto* b = new QPushButton(text, m_dlg);
        b->setObjectName(QString::number(id));
        b->setAutoDefault(false);
        QObject::connect(b, &QPushButton::clicked, m_dlg, [this, action] { Handle([&] { (this->*action)(); }); });
        row->addWidget(b);
        return b;
    };
    button(choices, IDC_CLEAR_ALL, "Clear &All", &CSelectWatchQdDlg::OnClearAll);
    button(choices, IDC_DEFAULTS, "Select &Defaults", &CSelectWatchQdDlg::OnSelectDefaults);
    button(choices, IDC_IO, "Select I&O", &CSelectWatchQdDlg::OnSelectIO);
    button(choices, IDC_NOT_MOVING, "Not Moving?", &CSelectWatchQdDlg::OnNotMoving);
    layout->addLayout(choices);

    auto* files = new QHBoxLayout;
    files->addWidget(new QLabel("Selection File: ", m_dlg));
    m_file = new QLineEdit(m_dlg);
    m_file->setObjectName(QString::number(IDC_FILE));
    files->addWidget(m_file, 1);
    button(files, IDC_BROWSE, "...", &CSelectWatchQdDlg::OnBrowse)->setMaximumWidth(30);
    button(files, IDC_SAVE, "Save Selections", &CSelectWatchQdDlg::OnSave);
    button(files, IDC_RESTORE, "Restore Selections", &CSelectWatchQdDlg::OnRestore);
    layout->addLayout(files);

    auto* value = new QHBoxLayout;
    m_name = new QLabel(m_dlg);
    m_name->setObjectName(QString::number(IDC_NAME));
    m_name->setMinimumWidth(220);
    value->addWidget(m_name);
    m_edit = new QLineEdit(m_dlg);
    m_edit->setObjectName(QString::number(IDC_EDIT));
    m_check = new QCheckBox(m_dlg);
    m_check->setObjectName(QString::number(IDC_CHECK));
    m_combo = new QComboBox(m_dlg);
    m_combo->setObjectName(QString::number(IDC_COMBO));
    m_combo->setMinimumContentsLength(16);
    value->addWidget(m_edit, 1);
    value->addWidget(m_check);
    value->addWidget(m_combo, 1);
    // textEdited is not sent for setText(), so m_pending keeps the value read from the device
    // until the user types.
    QObject::connect(m_edit, &QLineEdit::textEdited, m_dlg,
                     [this](const QString& t) { m_pending = TqlVariant(t.trimmed().toStdString()); });
    // toggled is also sent when setChecked() changes the state, so SelectVariable() can replace
    // m_pending with 1 or 0 through this handler.
    QObject::connect(m_check, &QCheckBox::toggled, m_dlg, [this](bool on) { m_pending = TqlVariant(on ? 1 : 0); });
    // The row's data is the enumerator's value, which need not equal the row number.
    QObject::connect(m_combo, &QComboBox::activated, m_dlg,
                     [this](int row) { m_pending = TqlVariant(static_cast<long>(m_combo->itemData(row).toLongLong())); });
    m_write = button(value, IDC_WRITE, "&Write", &CSelectWatchQdDlg::OnWrite);
    layout->addLayout(value);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    button(bottom, IDC_CLOSE, "&Close", &CSelectWatchQdDlg::Close);
    auto* help = new QPushButton("&Help", m_dlg);
    help->setObjectName("57670");
    help->setAutoDefault(false);
    QObject::connect(help, &QPushButton::clicked, m_dlg, [this] {
        std::string file;
        if (m_registry) m_registry->SetHelpFile(file);
        QdCommonDlgWithKorBaseHelp::CallHelpHandler(kTemplate);
    });
    bottom->addWidget(help);
    layout->addLayout(bottom);
}

// Rebuilds the source tree from the parameters alone: a branch gets its item when the first named
// parameter below it is met, so a branch with none does not appear.
void CSelectWatchQdDlg::LoadSource() {
    m_source->clear();
    if (!m_variables) return;
    m_variables->SetXolAdvSysMode(static_cast<EnumUserLevel>(LevelOf("WatchLevel")),
                                  static_cast<EnumUserLevelGroup>(kGroup));
    std::map<int, QTreeWidgetItem*> items;
    // itemOf() holds a reference to one name while nameOf() may insert others. A std::map keeps
    // such references valid; a container that moves its elements would not.
    std::map<int, std::string> names;
    const auto nameOf = [&](int handle) -> const std::string& {
        auto it = names.find(handle);
        if (it != names.end()) return it->second;
        TqlVariant n;
        // A name that cannot be read is remembered as empty, and the walk below passes over a
        // parameter with an empty name.
        std::string text = m_variables->GetVariableName(handle, n) == S_OK ? Text(n) : std::string();
        // A branch's name ends with its period; the root's is only that.
        while (!text.empty() && text.back() == '.') text.pop_back();
        return names[handle] = text;
    };
    // The item of a branch, made with its own branches on first use.
    std::function<QTreeWidgetItem*(int)> itemOf = [&](int handle) -> QTreeWidgetItem* {
        auto it = items.find(handle);
        if (it != items.end()) return it->second;
        int parent = 0;
        QTreeWidgetItem* above = nullptr;
        // A parent whose name is empty, such as the root, gets no item; its children become
        // top-level items.
        if (m_variables->GetParentVarHandle(handle, parent) == S_OK && parent && !nameOf(parent).empty())
            above = itemOf(parent);
        const std::string& full = nameOf(handle);
        std::string label = full;
        if (above) {
            const std::string& head = nameOf(parent);
            // Cuts the parent's name and the period off the label: "Motor.Speed" under "Motor" has
            // 11 characters, more than 5 + 1, and substr(6) leaves "Speed". A name that does not
            // begin with the parent's is shown in full.
            if (full.compare(0, head.size(), head) == 0 && full.size() > head.size() + 1)
                label = full.substr(head.size() + 1);
        }
        auto* item = above ? new QTreeWidgetItem(above) : new QTreeWidgetItem(m_source);
        item->setText(0, QString::fromStdString(label));
        item->setData(0, Qt::UserRole, handle);
        item->setFlags(item->flags() & ~Qt::ItemIsDropEnabled);
        return items[handle] = item;
    };
    RegistryIdType root[5] = {0, 0, 0, 0, 0};
    int handle = 0, depth = 0;
    // Ends at the first result other than S_OK. Nodes that are not parameters are passed over
    // here, and the branches among them come in through itemOf() when a parameter below them needs
    // them.
    for (HRESULT r = m_variables->GetFirstVarHandle(handle, depth, root, 0, 0, -1); r == S_OK;
         r = m_variables->GetNextVarHandle(handle, depth)) {
        RegistryTypeEnum type{};
        if (m_variables->GetVarHandleNodeType(handle, type) != S_OK || type != kParameter) continue;
        if (nameOf(handle).empty()) continue;
        itemOf(handle);
    }
    // Sorting once after the walk orders the children of every branch as well as the top level.
    m_source->sortItems(0, Qt::AscendingOrder);
}

// Changes the list only. Callers add as many handles as they need and then call Refresh() once, so
// the window is filled a single time.
bool CSelectWatchQdDlg::AddToList(int handle) {
    for (int h : m_selection)
        if (h == handle) return false;
    m_selection.push_back(handle);
    return true;
}

// Does not refresh: the tree and the watch window show the new variable after the next Refresh().
BOOL CSelectWatchQdDlg::AddByHandle(int handle) {
    if (m_busy || handle == 0) return FALSE;
    return AddToList(handle) ? TRUE : FALSE;
}

BOOL CSelectWatchQdDlg::AddDropped(int handle) {
    if (m_busy || !m_variables || handle == 0) return FALSE;
    RegistryTypeEnum type{};
    if (m_variables->GetVarHandleNodeType(handle, type) != S_OK || type != kParameter) return FALSE;
    // Goes past AddToList() and its check for duplicates, which is how the same variable can be
    // listed twice.
    m_selection.push_back(handle);
    Refresh();
    return TRUE;
}

void CSelectWatchQdDlg::RemoveAt(size_t index) {
    // The range check also covers a row that was not found: indexOfTopLevelItem() gives -1, which
    // becomes the largest size_t and is refused.
    if (m_busy || index >= m_selection.size()) return;
    m_selection.erase(m_selection.begin() + static_cast<long>(index));
}

// Rebuilds the tree in every case, but a nested call, or one without a document watch pointer,
// stops before the window part.
void CSelectWatchQdDlg::Refresh() {
    m_watched->clear();
    for (int handle : m_selection) {
        TqlVariant n;
        auto* item = new QTreeWidgetItem(m_watched);
        item->setText(0, QString::fromStdString(m_variables && m_variables->GetVariableName(handle, n) == S_OK
                                                    ? Text(n)
                                                    : std::to_string(handle)));
        item->setData(0, Qt::UserRole, handle);
    }
    if (m_busy || !m_watch) return;
    // Messages to the window can let other handlers run. Those that would change m_selection
    // return while this is set, so the LOAD loop below walks a list that stays the same.
    m_busy = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_selection.empty()) {
        if (*m_watch) {
            // The close is posted, so the window still exists for a while. Clearing the document's
            // pointer at once makes the next choice create a new window instead of filling the one
            // that is closing.
            PostMessage((*m_watch)->Handle(), WM_CLOSE, 0, 0);
            *m_watch = nullptr;
        }
    } else {
        if (*m_watch) {
            (*m_watch)->SetSelectDialog(this);
            // SendMessage returns after the window has handled the message, so the old variables
            // are gone before the first LOAD arrives.
            SendMessage((*m_watch)->Handle(), ZentarMsg::CLEAR(), 0, 0);
        } else {
            *m_watch = new CWatch(m_registry, m_parent, m_document);
            (*m_watch)->SetSelectDialog(this);
        }
        // One message per entry in list order; a variable listed twice is loaded twice.
        for (int handle : m_selection) SendMessage((*m_watch)->Handle(), ZentarMsg::LOAD(), 1, handle);
    }
    QApplication::restoreOverrideCursor();
    m_busy = false;
}

void CSelectWatchQdDlg::OnClearAll() {
    if (m_busy) return;
    m_selection.clear();
    Refresh();
    if (m_watch && *m_watch) {
        PostMessage((*m_watch)->Handle(), WM_CLOSE, 0, 0);
        *m_watch = nullptr;
    }
}

// Adds to the present choice instead of replacing it. A name the device's variables do not have is
// skipped without a message, and one already listed is not added again.
void CSelectWatchQdDlg::AddPredefined(const std::vector<std::string>& names) {
    if (m_busy || !m_variables) return;
    for (const std::string& name : names) {
        int handle = 0;
        if (m_variables->GetVarHandle(name.c_str(), static_cast<int>(name.size()), handle) == S_OK && handle)
            AddToList(handle);
    }
    Refresh();
}

void CSelectWatchQdDlg::OnSelectDefaults() {
    // Without a registry the type stays REG_INVALID, and Defaults() is asked with that value.
    RegTypeEnum type = REG_INVALID;
    if (m_registry) m_registry->GetCurrentRegistryType(type);
    AddPredefined(WatchSelections::Defaults(static_cast<int>(type)));
}

void CSelectWatchQdDlg::OnSelectIO() { AddPredefined(WatchSelections::InputsOutputs()); }
void CSelectWatchQdDlg::OnNotMoving() { AddPredefined(WatchSelections::NotMoving()); }

// Shortens a path only when the file lies directly in the program folder. With "/opt/app/" as the
// folder, "/opt/app/a.wch" becomes "a.wch", while "/opt/app/sub/a.wch" and the folder itself stay
// as they are. The folder must end with a slash: without it the rest would be "/a.wch", which
// contains a slash, and the full path would be kept.
std::string CSelectWatchQdDlg::StoredForm(const std::string& path, const std::string& programFolder) {
    if (!Contains(path, '/') || programFolder.empty() || path.compare(0, programFolder.size(), programFolder) != 0)
        return path;
    const std::string rest = path.substr(programFolder.size());
    return rest.empty() || Contains(rest, '/') ? path : rest;
}

// Turns a stored text back into a path: with the folder "/opt/app/", "a.wch" gives
// "/opt/app/a.wch". Text that still contains a slash after StoredForm() is returned unchanged, and
// empty text stands for the default file.
std::string CSelectWatchQdDlg::FullPath(const std::string& text, const std::string& programFolder) {
    const std::string stored = StoredForm(text.empty() ? std::string(kDefaultFile) : text, programFolder);
    return Contains(stored, '/') ? stored : programFolder + stored;
}

// Puts the same shortened form in the field and in the settings, so the two agree.
void CSelectWatchQdDlg::StoreFile(const std::string& text) {
    const std::string stored = StoredForm(text, m_programFolder);
    m_file->setText(QString::fromStdString(stored));
    const std::string ini = GetINIFileName();
    WritePrivateProfileString("WATCH", "FILE", stored.c_str(), ini.c_str());
}

std::string CSelectWatchQdDlg::TakeFile() {
    std::string text = m_file->text().trimmed().toStdString();
    if (text.empty()) text = kDefaultFile;
    StoreFile(text);
    return FullPath(text, m_programFolder);
}

void CSelectWatchQdDlg::OnSave() {
    if (m_busy) return;
    std::string path = TakeFile();
    // A name without the extension gets it, and is stored a second time so that the field and the
    // settings name the file really written: "list" becomes "list.wch".
    if (path.find(".wch") == std::string::npos) {
        path += ".wch";
        StoreFile(path);
    }
    std::vector<WatchListFile::Entry> entries;
    // The file holds each variable's five-part registry address, not its handle; OnRestore() looks
    // the handles up again from these. A variable whose address cannot be had is left out.
    for (int handle : m_selection) {
        WatchListFile::Entry e{};
        RegistryIdType at[5] = {};
        if (m_variables && m_variables->GetVarHandleRegAddr(handle, at, 5) == S_OK) {
            std::copy(at, at + 5, e.begin());
            entries.push_back(e);
        }
    }
    std::string error;
    if (!WatchListFile::Write(path, entries, error))
        plat::MessageBox("The watch list was not saved.\n\n" + error, {}, MB_OK | MB_ICONWARNING);
}

void CSelectWatchQdDlg::OnRestore() {
    if (m_busy) return;
    // The old choice is dropped and its window closed before the file is read, so after a failed
    // read the choice is empty.
    OnClearAll();
    const std::string path = TakeFile();
    WatchListFile::Contents contents;
    std::string error;
    if (!WatchListFile::Read(path, contents, error)) {
        plat::MessageBox(error, {}, MB_OK | MB_ICONWARNING);
        return;
    }
    // Addresses unknown to the present device are skipped, and an address that occurs twice in the
    // file is added once.
    for (const WatchListFile::Entry& e : contents.entries) {
        int handle = 0;
        if (m_variables && m_variables->GetVarHandle(e.data(), handle) == S_OK && handle) AddToList(handle);
    }
    Refresh();
    // Read() can succeed and still report damage, in which case the entries it did deliver are
    // already in the list and on view when the message appears.
    if (!contents.error.empty())
        plat::MessageBox("The watch list " + path + " is damaged; only the variables before the damage were restored.\n\n" +
                             contents.error,
                         {}, MB_OK | MB_ICONWARNING);
}

// Only records the chosen file name; the list itself is loaded by OnRestore(). Cancelling returns
// an empty name and leaves field and settings alone.
void CSelectWatchQdDlg::OnBrowse() {
    if (m_busy) return;
    plat::EnteringEventLoop("a dialog");
    const QString chosen = QFileDialog::getOpenFileName(
        m_dlg, {}, QString::fromStdString(FullPath(m_file->text().toStdString(), m_programFolder)),
        "Watch Window (*.wch);;All Files (*)");
    if (!chosen.isEmpty()) StoreFile(chosen.toStdString());
}

void CSelectWatchQdDlg::HideEditors() {
    for (QWidget* w : std::initializer_list<QWidget*>{m_edit, m_check, m_combo}) w->hide();
}

// Prepares the value row for one variable. All three editors are hidden first and one is shown at
// the end, so each early return leaves the name on display without an editor.
void CSelectWatchQdDlg::SelectVariable(int handle) {
    if (m_busy || !m_variables || handle == 0) return;
    m_selected = handle;
    TqlVariant name;
    m_name->setText(QString::fromStdString(m_variables->GetVariableName(handle, name) == S_OK ? Text(name) : ""));
    HideEditors();
    m_variables->SetXolAdvSysMode(static_cast<EnumUserLevel>(LevelOf("WatchLevel")),
                                  static_cast<EnumUserLevelGroup>(kGroup));
    const bool writable = m_variables->IsWriteable(handle) == S_OK;
    m_write->setEnabled(writable);
    RegistryIdType at[5] = {};
    TqlVariant value;
    if (m_variables->GetVarHandleRegAddr(handle, at, 5) == S_OK && m_registry)
        m_registry->ReadDirect(at, value, static_cast<OnlineValueStorageEnum>(1), 1);
    // Until the user edits something, "Write" sends back the value just read.
    m_pending = value;
    // The editor shows the device's value.
    TqlVariant shown;
    // The attribute's value is preferred for display, with the value read directly as fallback.
    // Its type goes to m_kind, to which OnWrite() converts typed text.
    if (m_variables->GetVarHandleAttribute(handle, ATTR_korValue, shown) != S_OK) shown = value;
    m_kind = shown.vt;
    TqlVariant type;
    if (m_variables->GetVarHandleAttribute(handle, ATTR_AtomicDataType, type) != S_OK) return;
    QWidget* editor = nullptr;
    // The data type picks the editor: text field, check box or list. A type not named here gets
    // none.
    switch (std::atoi(type.GetText().c_str())) {
        case 1: case 2: case 3: case 4: case 8: case 16: case 17: case 18:
            m_edit->setText(QString::fromStdString(shown.GetText()));
            editor = m_edit;
            break;
        case 5: case 6: case 7:
            m_check->setChecked(std::atoi(shown.GetText().c_str()) != 0);
            editor = m_check;
            break;
        case 10: {
            m_combo->clear();
            tqlEnumerators list(m_variables, handle);
            const unsigned long current = static_cast<unsigned long>(std::atol(shown.GetText().c_str()));
            for (int i = 0; i < list.GetSize(); ++i) {
                m_combo->addItem(QString::fromStdString(list[i]), static_cast<qlonglong>(list.GetValue(i)));
                // Matches by value, not by position: with the values 0, 2 and 5, a current value
                // of 5 selects row 2. If none matches, the box shows its first row while m_pending
                // still holds the value read.
                if (list.GetValue(i) == current) m_combo->setCurrentIndex(i);
            }
            editor = m_combo;
            break;
        }
        default:
            return;
    }
    editor->show();
    editor->setEnabled(writable);
}

void CSelectWatchQdDlg::OnWrite() {
    if (m_busy || !m_variables || !m_registry || m_selected == 0) return;
    // The write keeps delivering window events while it waits for the device; the disabled button
    // keeps a second click from starting another write inside this one.
    m_write->setEnabled(false);
    RegistryIdType at[5] = {};
    m_variables->GetVarHandleRegAddr(m_selected, at, 5);
    // Works on a copy, so m_pending keeps the typed text for the error message below.
    TqlVariant value = m_pending;
    bool valid = true;
    // A typed text becomes a value of the variable's own kind.
    if (value.vt == VT_BSTR && m_kind != VT_BSTR && m_kind != VT_EMPTY) {
        // Text that cannot be converted to the variable's type makes ChangeType() throw; the write
        // is then dropped before anything is sent. Values from the check box and the list are
        // numbers already and skip this step.
        try {
            const TqlVariant text = value;
            value.ChangeType(m_kind, &text);
        } catch (...) {
            valid = false;
        }
    }
    if (!valid) {
        plat::MessageBox("Watch Window Write Failed: \"" + m_pending.GetText() + "\" is not a value of this variable.", {},
                         MB_OK | MB_ICONWARNING);
    } else if (m_registry->WriteDirect(at, value, 1) != S_OK) {
        plat::MessageBox("Watch Window Write Failed", {}, MB_OK | MB_ICONWARNING);
    } else {
        // An accepted write is not yet the final result: the communication errors for the address
        // are asked for as well, and their text is added to the message.
        std::string message;
        if (m_registry->ClearAllCommunicationErrorCodes(at, message) != S_OK)
            plat::MessageBox("Watch Window Write Failed" + message, {}, MB_OK | MB_ICONWARNING);
    }
    m_write->setEnabled(true);
}

void CSelectWatchQdDlg::OnUserLevel(int level) {
    if (m_busy) return;
    // Must be stored before LoadSource(), which reads the level back from the settings. The choice
    // itself is kept, even for variables no longer in the source tree.
    TqlWinRegistry().SetUserLevel("WatchLevel", static_cast<EnumUserLevel>(level));
    LoadSource();
}

// Runs its steps once; m_closing turns away a second call made while the first is still under way
// or the deletion is pending. The document and the watch window are told to forget the dialog
// while it still exists. Without a running handler the object is deleted here, so a caller must
// not use it afterwards.
void CSelectWatchQdDlg::Close() {
    if (m_closing) return;
    m_closing = true;
    if (m_document) m_document->OnCmdMsg(ZentarBaseDoc::ID_UNHOOK_WATCH_DLG, nullptr);
    // The window's link is cleared only if it still points to this dialog, so a link to another
    // one is left alone.
    if (m_watch && *m_watch && (*m_watch)->GetSelectDialog() == this) (*m_watch)->SetSelectDialog(nullptr);
    if (m_dlg) m_dlg->hide();
    if (m_handlers > 0)
        m_deleteWhenIdle = true;
    else
        delete this;
}

void CSelectWatchQdDlg::OnWatchClosed(CWatch* watch) {
    // The comparison matters after Refresh() has let go of a closing window: its late report must
    // not clear the pointer to a newer one.
    if (m_watch && *m_watch == watch) *m_watch = nullptr;
}
