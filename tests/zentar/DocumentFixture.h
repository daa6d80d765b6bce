// The fixture of the document tests: a private home with the motor files a
// new registry reads, message boxes that fail the case unless the case
// expects them, and the project files a case makes removed at its end.
#pragma once
#include "../platform/qt_app.h"
#include "tests/registry/PrivateHome.h"
#include "TestFamilyDoc.h"
#include "platform/gui/msgbox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

inline PrivateHome g_home("zentar_doc");

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// What an XML project says: its root's attributes and every parameter with
// its value, in order (layout and the time of saving aside).
inline std::string XmlContent(const std::string& text) {
    std::string out;
    const std::regex item("<CaldrisPro[^>]*>|<Parm[^>]*>[^<]*</Parm>");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), item); it != std::sregex_iterator(); ++it)
        out += it->str() + "\n";
    return out;
}

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        // The motor files a new registry reads, empty.
        for (const char* f : {"stdmotor.ddf", "rkstdmotor.ddf", "motor.ddf", "rkmotor.ddf"})
            std::ofstream(g_home.shared + f) << "[Definition]\nrevision=0x4132\nserial=1000\nnameCount=0\n";
        // A box no case expects fails the case instead of waiting for a user.
        // The registry's complaints about the motor and script files of
        // an installation, which these tests do not carry, are let through.
        m_previous = plat::SetMessageBoxAnswerer([](const plat::MessageBoxRequest& r) {
            for (const char* installation : {"Motor Definition file", "motor ddf files", "RkInitialize.ini"})
                if (r.text.find(installation) != std::string::npos) return IDOK;
            ADD_FAILURE() << "unexpected box: " << r.text;
            return IDOK;
        });
    }
    void TearDown() override {
        plat::SetMessageBoxAnswerer(m_previous);
        for (auto& p : m_files) {
            std::remove(p.c_str());
            std::remove((p + "s").c_str());
            std::remove((p + ".log").c_str());
        }
    }
    std::string File(const std::string& name) {
        m_files.push_back(g_home.dir + "/" + name);
        return m_files.back();
    }
    std::vector<std::string> m_files;
    plat::MessageBoxAnswerer m_previous;
};
