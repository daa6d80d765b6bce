// "Select Parameters": the modeless dialog in which the user picks the
// device variables the floating watch window shows. All variables of the
// document's registry (at the watch user level) are on the left ("Drag
// Source"), the chosen ones on the right; dragging or double-clicking moves
// a variable across. Every change of the choice creates, refills or closes
// the document's watch window at once. The dialog also writes one chosen
// variable's value to the device, adds three predefined choices, and saves
// and restores the choice as a watch-list file (".wch").
//
// Threads: GUI thread only; the device is reached through the registry.
// Closing the dialog leaves the watch window open; a reopened dialog starts
// from the variables the open window shows.
#pragma once
#include "corelib/TqlVariant.h"
#include "platform/wintypes.h"

#include <QPointer>
#include <string>
#include <vector>

class CWatch;
class IKor3Variables;
class IRegistry;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class ZentarBaseDoc;

class CSelectWatchQdDlg {
public:
    enum : int {
        kTemplate = 3317,
        IDC_USER_LEVEL = 39059,
        IDC_SOURCE = 39083,
        IDC_CLEAR_ALL = 39085,
        IDC_SAVE = 39086,
        IDC_RESTORE = 39087,
        IDC_DEFAULTS = 39089,
        IDC_IO = 39090,
        IDC_CLOSE = 39091,
        IDC_WATCHED = 39092,
        IDC_WRITE = 39093,
        IDC_EDIT = 39094,
        IDC_NAME = 39095,
        IDC_CHECK = 39096,
        IDC_COMBO = 39097,
        IDC_NOT_MOVING = 39098,
        IDC_BROWSE = 39099,
        IDC_FILE = 39100,
    };
    static constexpr const char* kDefaultFile = "kor3watch.wch";

    // Shows the dialog. documentWatch is the document's watch-window member,
    // which the dialog sets and clears; document (may be null) is told when
    // the dialog closes.
    CSelectWatchQdDlg(IRegistry* registry, CWatch** documentWatch, QWidget* parent, ZentarBaseDoc* document);
    CSelectWatchQdDlg(const CSelectWatchQdDlg&) = delete;
    CSelectWatchQdDlg& operator=(const CSelectWatchQdDlg&) = delete;

    // The chosen variables, in list order.
    const std::vector<int>& Selection() const { return m_selection; }
    // Adds a variable unless it is listed already (predefined choices, a
    // watch-list file, the open window); FALSE when it was not added.
    BOOL AddByHandle(int handle);
    // Adds a variable dragged or double-clicked across: only a parameter,
    // and the same one may be listed twice. FALSE when refused.
    BOOL AddDropped(int handle);
    void RemoveAt(size_t index);
    // The watched list and the watch window follow the choice.
    void Refresh();

    // The buttons and the level list.
    void OnClearAll();
    void OnSelectDefaults();
    void OnSelectIO();
    void OnNotMoving();
    void OnSave();
    void OnRestore();
    void OnBrowse();
    void OnWrite();
    void OnUserLevel(int level);
    // A chosen variable clicked: its name, its editor and "&Write".
    void SelectVariable(int handle);
    // Closes as "&Close" and the close box do; the object is deleted, once no
    // handler of the window is running any more (reading or writing a value
    // keeps delivering the window's events while it waits for the device).
    void Close();
    // The watch window says it has closed: the document's member forgets it.
    void OnWatchClosed(CWatch* watch);

    // The selection file as it is stored: a file in the program folder by
    // its bare name, any other path in full.
    static std::string StoredForm(const std::string& path, const std::string& programFolder);
    // The file a stored text names: a bare name is in the program folder.
    static std::string FullPath(const std::string& text, const std::string& programFolder);

    QDialog* Window() const { return m_dlg; }
    QTreeWidget* SourceTree() const { return m_source; }
    QTreeWidget* WatchedTree() const { return m_watched; }

private:
    ~CSelectWatchQdDlg();
    // Runs a handler of the window's own signals; a Close() meanwhile deletes
    // the object only once the outermost handler has returned.
    template <class F>
    void Handle(F&& handler) {
        ++m_handlers;
        handler();
        if (--m_handlers == 0 && m_deleteWhenIdle) delete this;
    }
    void Build(QWidget* parent);
    void LoadSource();
    void AddPredefined(const std::vector<std::string>& names);
    void HideEditors();
    // Reads the file text, stores it (settings and field) and gives the full path.
    std::string TakeFile();
    void StoreFile(const std::string& text);
    bool AddToList(int handle);

    IRegistry* m_registry;
    CWatch** m_watch;
    QWidget* m_parent;
    ZentarBaseDoc* m_document;
    IKor3Variables* m_variables = nullptr;
    std::vector<int> m_selection;
    bool m_busy = false;
    bool m_closing = false;
    int m_handlers = 0;
    bool m_deleteWhenIdle = false;
    int m_selected = 0;
    TqlVariant m_pending;
    VARTYPE m_kind = 0;  // of the selected variable's value
    std::string m_programFolder;
    QPointer<QDialog> m_dlg;
    QTreeWidget* m_source = nullptr;
    QTreeWidget* m_watched = nullptr;
    QComboBox* m_level = nullptr;
    QLineEdit* m_file = nullptr;
    QLabel* m_name = nullptr;
    QLineEdit* m_edit = nullptr;
    QCheckBox* m_check = nullptr;
    QComboBox* m_combo = nullptr;
    QPushButton* m_write = nullptr;
};
