// Resource modules: the dialog templates, string tables and version blocks
// of a library, compiled from resources/<Module>/<Module>.rc into the
// standard .res format and installed as <Module>.res beside the program.
//
// A module is loaded by name; resources are found by type and id. Texts are
// UTF-16 in the file and Windows-1252 std::string here.
#pragma once
#include "platform/wintypes.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plat {

constexpr WORD RT_MENU = 4;
constexpr WORD RT_DIALOG = 5;
constexpr WORD RT_STRING = 6;
constexpr WORD RT_VERSION = 16;

// One item of a dialog template.
struct DialogItem {
    DWORD helpId = 0;
    DWORD exStyle = 0;
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    WORD classAtom = 0;     // 0x80 button … 0x85 combo box (also when named so); 0 for other classes
    std::string className;  // the class name when the template names it
    std::string text;       // the item's text (empty when it is an ordinal)
    WORD textOrdinal = 0;   // a resource ordinal in place of the text (icons, bitmaps), else 0
    std::vector<BYTE> extra;
};

// A dialog template, classic (DLGTEMPLATE) or extended (DLGTEMPLATEEX).
struct DialogTemplate {
    bool extended = false;
    DWORD helpId = 0;
    DWORD exStyle = 0;
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string menu;
    WORD menuOrdinal = 0;
    std::string className;
    WORD classOrdinal = 0;
    std::string caption;
    bool hasFont = false;
    WORD pointSize = 0;
    WORD weight = 0;
    BYTE italic = 0;
    BYTE charset = 0;
    std::string typeface;
    std::vector<DialogItem> items;
};

// Decodes a template; std::nullopt when the bytes are truncated or malformed.
std::optional<DialogTemplate> DecodeDialogTemplate(const BYTE* data, size_t size);

// One entry of a menu template: a command, a separator (id 0, no text) or a
// pop-up with entries of its own.
struct MenuItem {
    WORD flags = 0;  // the template's MF_* flags (0x01 grayed, 0x08 checked, 0x10 pop-up)
    UINT id = 0;
    std::string text;  // as the template gives it: "&New\tCtrl+N"
    std::vector<MenuItem> items;
    bool IsPopup() const { return (flags & 0x10) != 0; }
    bool IsSeparator() const { return !IsPopup() && id == 0 && text.empty(); }
};

// A classic menu template (MENU, header version 0).
struct MenuTemplate {
    std::vector<MenuItem> items;
};

// Pop-ups nest at most this deep in a template we accept.
// A tool bar (resource type 241): 16-bit words of version, button width,
// button height and count, then the count command ids (0 for a separator).
inline constexpr WORD RT_TOOLBAR = 241;
// The command ids of a tool bar; std::nullopt when the bytes are truncated.
std::optional<std::vector<UINT>> DecodeToolbarTemplate(const std::vector<BYTE>& data);

constexpr int kMaxMenuDepth = 16;
// Decodes a menu; std::nullopt when the bytes are truncated, malformed,
// of another header version or nested deeper than kMaxMenuDepth.
std::optional<MenuTemplate> DecodeMenuTemplate(const BYTE* data, size_t size);

class ResModule {
public:
    // Parses a .res image; std::nullopt when it is malformed.
    static std::shared_ptr<ResModule> FromBytes(std::vector<BYTE> bytes, std::string name = {});
    static std::shared_ptr<ResModule> FromFile(const std::string& path);
    // Loads (once per process) "<name>.res" from the folder of the running
    // program, else the folder of the platform library, else $CALDX_BIN_DIR.
    // A name may end in ".res" or ".dll"; null when no file is found.
    static std::shared_ptr<ResModule> Load(const std::string& name);
    // Where Load looks for a module file; empty when none exists.
    static std::string Locate(const std::string& name);

    const std::string& Name() const { return m_name; }
    // The data of a resource with an ordinal type and id (any language,
    // the first one stored), or null.
    const std::vector<BYTE>* Find(WORD type, WORD id) const;
    // Like Win32 LoadString: true when the id has a non-empty string.
    bool LoadString(UINT id, std::string& out) const;
    std::optional<DialogTemplate> LoadDialog(WORD id) const;
    std::optional<MenuTemplate> LoadMenu(WORD id) const;
    // A value of the version block's StringFileInfo (first translation);
    // std::nullopt when the module has no version block or no such value.
    std::optional<std::string> VersionValue(const std::string& key) const;

private:
    std::string m_name;
    std::map<std::pair<WORD, WORD>, std::vector<BYTE>> m_res;
};

// Win32 LoadString semantics on a module: copies at most size - 1
// characters and a terminating zero; returns the count copied, 0 when the
// id has no string (out then holds an empty string).
int LoadString(const ResModule* module, UINT id, char* out, int size);

// The resource chain: modules searched in order when a string or dialog is
// loaded by number alone (as every library does with the shared message
// table). Adding a module twice keeps its first place.
bool AddModuleToChain(const std::string& name);
std::string LoadChainString(UINT id);
std::optional<DialogTemplate> LoadChainDialog(WORD id);
std::optional<MenuTemplate> LoadChainMenu(WORD id);
// The first module of the chain that holds a resource of that type and id
// gives its data (modules stay loaded for the process); null when none does.
const std::vector<BYTE>* FindChainResource(WORD type, WORD id);

}  // namespace plat
