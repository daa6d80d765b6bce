// One node's part of the project report, as the print job holds it.
#pragma once
#include "projmodel/UAppNodeBase.h"
#include "tests/appframe/PrintedText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

inline std::string PrintedText(UAppNodeBase& node, const std::string& name) {
    const std::string pdf = testing::TempDir() + name + ".pdf";
    std::string text;
    {
        PdfPrintJob printed(pdf);
        node.Print(printed.job.get());
        text = JobText(*printed.job);
        printed.Finish();
    }
    std::remove(pdf.c_str());
    return text;
}
