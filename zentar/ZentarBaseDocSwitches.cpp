// ZentarBaseDoc: the INI switches that hide device kinds.
#include "platform/profile.h"
#include "trace/Utils.h"
#include "zentar/ZentarBaseDoc.h"

// Reads one integer per device kind from the General section of the program's INI file and returns
// it as it stands. Every Hide_ method passes its own key and default to _Hide_Key, which looks up
// the file name and the value at each call and keeps nothing between calls. With no key in the
// file, M1, M2 and M3 give 1 and the others give 0. The keys do not name their kind, so the
// pairing is recorded in these methods: changing a key silently drops the user's setting.
int ZentarBaseDoc::_Hide_Key(const char* key, int defaultValue) {
    std::string ini;
    GetINIFileName(ini);
    return static_cast<int>(GetPrivateProfileInt("General", key, defaultValue, ini.c_str()));
}

int ZentarBaseDoc::Hide_Wyb() { return _Hide_Key("M1", 1); }
int ZentarBaseDoc::Hide_Wyi() { return _Hide_Key("M2", 1); }
int ZentarBaseDoc::Hide_Wyidn() { return _Hide_Key("M3", 1); }
int ZentarBaseDoc::Hide_Vyxb() { return _Hide_Key("M5", 0); }
int ZentarBaseDoc::Hide_Vyxi() { return _Hide_Key("M7", 0); }
int ZentarBaseDoc::Hide_Vyxidn() { return _Hide_Key("M11", 0); }
int ZentarBaseDoc::Hide_Vyxp() { return _Hide_Key("M13", 0); }
int ZentarBaseDoc::Hide_Vyxpdn() { return _Hide_Key("M17", 0); }
int ZentarBaseDoc::Hide_Vyxppb() { return _Hide_Key("M18", 0); }
int ZentarBaseDoc::Hide_Kor3() { return _Hide_Key("M19", 0); }
int ZentarBaseDoc::Hide_Kor3dn() { return _Hide_Key("M23", 0); }
int ZentarBaseDoc::Hide_Kor3pb() { return _Hide_Key("M29", 0); }
int ZentarBaseDoc::Hide_Kor3e() { return _Hide_Key("M31", 0); }
int ZentarBaseDoc::Hide_Kor4() { return _Hide_Key("M37", 0); }
int ZentarBaseDoc::Hide_Kor4dn() { return _Hide_Key("M41", 0); }
int ZentarBaseDoc::Hide_Kor4pb() { return _Hide_Key("M43", 0); }
int ZentarBaseDoc::Hide_Kor4e() { return _Hide_Key("M47", 0); }
int ZentarBaseDoc::Hide_Xol4() { return _Hide_Key("M53", 0); }
int ZentarBaseDoc::Hide_Kor2() { return _Hide_Key("M59", 0); }
int ZentarBaseDoc::Hide_Ovm() { return _Hide_Key("M61", 0); }
int ZentarBaseDoc::Hide_PELLOR_B() { return _Hide_Key("M67", 0); }
int ZentarBaseDoc::Hide_PELLOR_VRZ() { return _Hide_Key("M71", 0); }
