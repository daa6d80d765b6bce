/*
 * Keeps recently used file paths, newest first, in m_files, stores them in numbered profile
 * entries and shows them as menu commands. ReadList fills the list, Add and Remove change it and
 * WriteList saves it. None of these touches the menu, so UpdateMenu must follow a change for it to
 * show. The file at index i has the command id m_firstId + i and the number i + 1 in the menu and
 * the settings.
 */
#include "platform/gui/CRecentFileList.h"

#include "platform/settings.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <cstdio>

CRecentFileList::CRecentFileList(UINT firstId, std::string section, std::string entryFormat, int size,
                                 int maxDisplayLength)
    : m_firstId(firstId), m_section(std::move(section)), m_entryFormat(std::move(entryFormat)),
      m_size(std::max(1, size)), m_maxDisplay(maxDisplayLength) {}

namespace {
std::string Entry(const std::string& format, int n) {
    char key[64];
    // The format must take one int: File%d with 3 gives File3.
    std::snprintf(key, sizeof key, format.c_str(), n);
    return key;
}
}  // namespace

void CRecentFileList::ReadList() {
    m_files.clear();
    for (int i = 0; i < m_size; ++i) {
        const std::string f = plat::GetProfileString(m_section.c_str(), Entry(m_entryFormat, i + 1).c_str(), "");
        // Empty slots close up: with entries 1 and 3 set, the files get indexes 0 and 1.
        if (!f.empty()) m_files.push_back(f);
    }
}

void CRecentFileList::WriteList() const {
    // The whole list in one write: it is written as the program ends.
    std::vector<std::pair<std::string, std::optional<std::string>>> entries;
    // Goes over every slot up to m_size; those past the end of the list are passed without a
    // value.
    for (int i = 0; i < m_size; ++i) {
        std::optional<std::string> file;
        if (i < static_cast<int>(m_files.size())) file = m_files[static_cast<size_t>(i)];
        entries.emplace_back(Entry(m_entryFormat, i + 1), std::move(file));
    }
    plat::WriteProfileStrings(m_section.c_str(), entries);
}

void CRecentFileList::Add(const std::string& given) {
    if (given.empty()) return;
    // One entry per file, however its path was written.
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(given, ec);
    // Works on the text alone: /d/a/../b.cfg becomes /d/b.cfg, but a link and its target stay two
    // entries. If no absolute path can be made, the path is kept as given.
    const std::string path = ec ? given : full.lexically_normal().string();
    // The older mention goes before the insert, so a file added again moves to the front.
    m_files.erase(std::remove(m_files.begin(), m_files.end(), path), m_files.end());
    m_files.insert(m_files.begin(), path);
    if (static_cast<int>(m_files.size()) > m_size) m_files.resize(static_cast<size_t>(m_size));
}

void CRecentFileList::Remove(int index) {
    if (index >= 0 && index < static_cast<int>(m_files.size())) m_files.erase(m_files.begin() + index);
}

std::string CRecentFileList::GetDisplayName(int index) const {
    if (index < 0 || index >= static_cast<int>(m_files.size())) return {};
    std::string name = m_files[static_cast<size_t>(index)];
    // The limit counts bytes, before the number and the doubled ampersands are added, and is at
    // least 8.
    const size_t limit = static_cast<size_t>(std::max(m_maxDisplay, 8));
    if (name.size() > limit) {
        const size_t slash = name.find_last_of('/');
        const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
        if (file.size() + 4 >= limit) name = "..." + file.substr(file.size() - (limit - 3));
        else {
            // The start, cut after a whole folder name.
            std::string start = name.substr(0, limit - file.size() - 5);
            // With a limit of 30, /data/projects/plant/line/settings.cfg leaves 30 - 12 - 5 = 13
            // bytes for the start, /data/project, which is cut to /data and gives
            // /data/.../settings.cfg.
            if (const size_t cut = start.rfind('/'); cut != std::string::npos && cut > 0) start.resize(cut);
            name = start + "/.../" + file;
        }
    }
    // An ampersand in a name is shown, not taken for a mnemonic.
    std::string shown;
    for (char c : name) {
        if (c == '&') shown += '&';
        shown += c;
    }
    return "&" + std::to_string(index + 1) + " " + shown;
}

void CRecentFileList::UpdateMenu(QMenu* menu, const std::function<void(UINT)>& onCommand) const {
    if (!menu) return;
    // The entries from firstId on (the placeholder the first time) make room.
    std::vector<QAction*> old;
    for (QAction* a : menu->actions()) {
        const QVariant id = a->property("cmdId");
        if (id.isValid() && id.toUInt() >= m_firstId && id.toUInt() < m_firstId + static_cast<UINT>(m_size)) old.push_back(a);
    }
    if (old.empty()) return;
    // The menu's own text of the entry shown while the list is empty.
    const QVariant kept = old.front()->property("placeholderText");
    // New entries carry this text along as a property, because the first rebuild removes the
    // action that held it.
    const QString placeholder = kept.isValid() ? kept.toString() : old.front()->text();
    const QList<QAction*> all = menu->actions();
    const qsizetype last = all.indexOf(old.back());
    // Null when the old entries end the menu; insertAction then appends.
    QAction* before = last + 1 < all.size() ? all[last + 1] : nullptr;
    for (QAction* a : old) {
        menu->removeAction(a);
        // Deleted later, as the update may run from this action's own triggered signal.
        a->deleteLater();
    }
    if (m_files.empty()) {
        auto* a = new QAction(placeholder, menu);
        // An id in the searched range lets the next update find this place again.
        a->setProperty("cmdId", m_firstId);
        a->setProperty("placeholderText", placeholder);
        a->setEnabled(false);
        menu->insertAction(before, a);
        return;
    }
    for (size_t i = 0; i < m_files.size(); ++i) {
        const UINT id = m_firstId + static_cast<UINT>(i);
        auto* a = new QAction(QString::fromLocal8Bit(GetDisplayName(static_cast<int>(i)).c_str()), menu);
        a->setProperty("cmdId", id);
        a->setProperty("placeholderText", placeholder);
        // Captures a copy of the callback, as the menu entry outlives this call.
        QObject::connect(a, &QAction::triggered, menu, [onCommand, id] {
            if (onCommand) onCommand(id);
        });
        menu->insertAction(before, a);
    }
}
