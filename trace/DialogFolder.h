// Where the program's file dialogs start. The program never changes the
// process's current folder (it may be started from anywhere), so a dialog
// given no folder of its own would open wherever the program was started;
// the dialogs ask here instead, and tell here what the user chose, so that
// Open, Import, Save As and Secure Download all go on where the user was.
#pragma once
#include <string>

// The folder of the file last chosen in a file dialog this run; else the
// folder of the newest entry of the recent-file list; else the shared user
// folder (GetUserHomeDir_DefaultToExe), where the program keeps its files.
// A folder that no longer exists is passed over.
std::string FileDialogFolder();

// The folder of path (a file chosen in a dialog) becomes the start of the
// next dialog. An empty path changes nothing.
void RememberFileDialogChoice(const std::string& path);

// Forgets the remembered choice (a new run starts without one).
void ForgetFileDialogChoice();
