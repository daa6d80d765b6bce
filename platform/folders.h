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
// Folder of the library or program that holds this code, with trailing '/'.
std::string ProgramFolder();
bool FolderExists(const std::string& path);
bool FileExists(const std::string& path);
bool CreateFolders(const std::string& path);
}  // namespace plat
