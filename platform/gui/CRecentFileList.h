// The recent-file list of File menus: the last files opened or saved, the
// newest first, kept in the application's profile (section "Recent File
// List", entries "File1" …) and shown in place of the menu's "Recent File"
// entry, one command per file from ID_FILE_MRU_FILE1 on.
#pragma once
#include "platform/wintypes.h"

#include <functional>
#include <string>
#include <vector>

class QMenu;

class CRecentFileList {
public:
    static constexpr UINT ID_FILE_MRU_FILE1 = 0xE110;

    CRecentFileList(UINT firstId, std::string section, std::string entryFormat, int size, int maxDisplayLength = 260);

    void ReadList();
    void WriteList() const;
    // Puts path first (a path already listed moves up); the oldest falls out.
    void Add(const std::string& path);
    void Remove(int index);
    int GetSize() const { return m_size; }
    const std::vector<std::string>& Files() const { return m_files; }
    void SetMaxDisplayLength(int length) { m_maxDisplay = length; }
    // "&1 name" for the menu; a long path keeps its start and its file name.
    std::string GetDisplayName(int index) const;
    // Replaces the menu's entries from firstId on (the first time, the
    // placeholder entry of firstId) by one per file, each sending its
    // command to onCommand; the placeholder, greyed, while the list is empty.
    void UpdateMenu(QMenu* menu, const std::function<void(UINT)>& onCommand) const;

private:
    UINT m_firstId;
    std::string m_section, m_entryFormat;
    int m_size;
    int m_maxDisplay;
    std::vector<std::string> m_files;
};
