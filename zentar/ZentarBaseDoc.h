// The base document of every device family: the project's registry, user
// application and stream, project files, and the family switches.
#pragma once
#include "appframe/QdDoc.h"
#include "platform/wintypes.h"

#include <string>

class ZentarBaseDoc : public QdDoc {
public:
    // Project files.
    // TRUE when the file at path is a project of the kind with this module
    // id and registry type. Never shows a box and never throws: a missing,
    // short or broken file is simply not of the kind, so that File > Open
    // can ask every template in turn and report once when none claims it.
    static BOOL TestFile(const char* path, WORD moduleId, WORD regType);
    // The registry type an XML project names in its root's "RegType"; 0
    // when the file does not load, declares entities or names none.
    static WORD _GetXMLFileRegType(const char* path);
    // TRUE when the path names an XML project (".ex" or ".vyx", any case).
    static BOOL _IsXmlPath(const char* path);
    static std::string GetStringRegTypeEnum(int regType);

    // Family switches: [General] key of the INI file; non-zero hides a kind.
    static int _Hide_Key(const char* key, int defaultValue);
    static int Hide_Wyb();
    static int Hide_Wyi();
    static int Hide_Wyidn();
    static int Hide_Vyxb();
    static int Hide_Vyxi();
    static int Hide_Vyxidn();
    static int Hide_Vyxp();
    static int Hide_Vyxpdn();
    static int Hide_Vyxppb();
    static int Hide_Kor3();
    static int Hide_Kor3dn();
    static int Hide_Kor3pb();
    static int Hide_Kor3e();
    static int Hide_Kor4();
    static int Hide_Kor4dn();
    static int Hide_Kor4pb();
    static int Hide_Kor4e();
    static int Hide_Xol4();
    static int Hide_Kor2();
    static int Hide_Ovm();
    static int Hide_PELLOR_B();
    static int Hide_PELLOR_VRZ();
};
