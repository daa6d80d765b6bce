// Helpers shared by every library: where the INI file and the shared home
// folder are, typed INI values, byte swaps, version and time texts.
#pragma once
#include "platform/wintypes.h"

#include <ctime>
#include <functional>
#include <string>

class QWidget;
namespace plat {
class Event;
}

int GetUserHomeDir(std::string& out, const std::string& fallback);
int GetUserHomeDir_DefaultToExe(std::string& out);
int GetExePath(std::string& out);
int GetINIFileName(std::string& out);
// The INI file's path (empty when it cannot be found).
std::string GetINIFileName();
int GetIRevsINIFileName(std::string& out);

BOOL WritePrivateProfileInt(const char* section, const char* key, int value, const char* file);
BOOL WritePrivateProfileLong(const char* section, const char* key, int32_t value, const char* file);
BOOL WritePrivateProfileDouble(const char* section, const char* key, double value, const char* file);
int32_t GetPrivateProfileLong(const char* section, const char* key, int32_t defaultValue, const char* file);
double GetPrivateProfileDouble(const char* section, const char* key, double defaultValue, const char* file);
void GetPrivateProfileCString(const char* section, const char* key, const char* defaultValue, std::string& out,
                              const char* file);
uint16_t GetPrivateProfileUINT16(const char* section, const char* key, uint16_t defaultValue, const char* file);

uint16_t Swap16(uint16_t v);
uint32_t Swap32(uint32_t v);
uint32_t Swap1632(uint32_t v);

// Help file: program folder + name; traced with TRACE_HELP_IDS.
void SetHelpFileToString(const std::string& name);
std::string GetHelpFile();
// Sets the help file to a full path as it stands.
void SetHelpFilePath(const std::string& path);
// 0 without a GUI application; else 1 when a help file is set.
int IsHelpEnabled();
// wnd when given; else the active modal or active top-level window; null when none.
QWidget* GetSafeOwner(QWidget* wnd = nullptr);
// Delivers one waiting message of the calling thread's plat queue, then Qt's pending events and timers.
void ProcessIdle();
// True on the thread of the application's window system (never without an application).
bool IsGuiThread();
// One step of a wait that keeps the window alive: pump (ProcessIdle when
// empty), then up to ms on event, or a sleep of ms without one. True when
// event is set. A wait that may let the window run loops on it with its own
// deadline and end conditions; it holds no lock across it.
bool PumpAndWait(plat::Event* event, DWORD ms, const std::function<void()>& pump = {});

DWORD GetSystemTick();
short SetSerializeRev(short rev);
short GetSerializeRev();
void GetTimeDate(std::string& out);
std::string FormatTimeDate(const std::tm& tm);  // the text GetTimeDate gives for tm
int GetInfo(const char* file, const char* key, std::string& out);
