// Where things live on this machine. The shared documents folder and the
// user folders map under $HOME (XDG), so a test isolates itself by setting HOME.
#pragma once
#include <string>

namespace plat {
// $XDG_DOCUMENTS_DIR, else $HOME/Documents; created if missing. Empty when there is no HOME.
std::string CommonDocumentsFolder(bool create = true);
// $XDG_CONFIG_HOME, else $HOME/.config.
std::string ConfigFolder();
// Full path of the running program ("/proc/self/exe"); empty on failure.
std::string ModuleFileName();
// The file of the shared library or program that holds address: the
// library's path as it was loaded, the program's as ModuleFileName() (never
// the name it was started by); empty when no module holds it.
std::string ModuleFileOf(const void* address);
// Folder of the library or program that holds this code, with trailing '/'.
std::string ProgramFolder();
bool FolderExists(const std::string& path);
bool FileExists(const std::string& path);
bool CreateFolders(const std::string& path);
// Makes the folder (its parent must exist) or takes the one there: true when
// it is a real folder (no link) of this user that nobody else can enter; a
// folder of ours that others could enter is closed to them.
bool CreatePrivateFolder(const std::string& path);
// The user's own log folder with a trailing '/' ($XDG_DATA_HOME, else
// $HOME/.local/share, then "caldris/logs", both private); empty when there is
// no home or the folder is not private.
std::string PrivateLogFolder();
// A file that other users can change: the file or its folder is writable
// by the group or others, or belongs to another user than this one or root.
// What such a file holds is not trusted.
bool OthersCanWrite(const std::string& path);
// Opens a log file for writing, created 0600 if missing, never through a
// symbolic link; appended to or emptied. -1 on failure.
int OpenPrivateLog(const std::string& path, bool append);
}  // namespace plat
