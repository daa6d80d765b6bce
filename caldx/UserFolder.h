// The files a user's own folder must hold before the first project: the
// standard motor files and the drive-initialise program of new option-module
// projects. They ship beside the program and are put into the user's folder
// at start-up when missing; a file the user already has is never replaced.
#pragma once
#include <string>
#include <vector>

namespace caldx {

// The names of the files shipped for the user's folder.
const std::vector<std::string>& UserFolderFiles();

// Copies each of them that the user's folder lacks from the program's folder
// (both with a trailing '/'); the copy is the user's own (0600). Returns the
// names copied.
std::vector<std::string> FillUserFolder(const std::string& programFolder, const std::string& userFolder);

}  // namespace caldx
