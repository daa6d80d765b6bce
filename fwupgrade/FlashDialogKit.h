// What the two upgrade dialogs share: the mark of a device's state in their
// lists, and the loading of an image file.
#pragma once
#include <QIcon>

#include <string>

class CFwimage;
class QWidget;

// A coloured disc with a sign. state: a dialog's enumFlashState (0 not
// supported, 1 prevented, 2 information, 3 flashable); any other value is
// drawn as not supported.
QIcon FlashStateIcon(int state);

// Loads the image file at path. Why it could not be read, or what it holds,
// goes to the flash trace, each line headed by where (the caller's name).
// True when the image is loaded.
bool LoadFlashImage(CFwimage& image, const std::string& path, const char* where);

// The image file the user picks in the file dialog, which starts at the one
// last remembered; empty when the user cancels. window is disabled meanwhile.
std::string ChooseFlashImageFile(QWidget* window);
// Remembers a chosen image file's folder and name for the next choice.
void RememberFlashImageFile(const std::string& path);
