// Prints one node's part of the project report to a PDF and reads it back
// with pdftotext.
#pragma once
#include "projmodel/UAppNodeBase.h"
#include "tests/appframe/PrintedText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

inline std::string PrintedText(UAppNodeBase& node, const std::string& name) {
    const std::string pdf = testing::TempDir() + name + ".pdf";
    {
        PdfPrintJob printed(pdf);
        node.Print(printed.job.get());
        printed.Finish();
    }
    const std::string text = PdfText(pdf);
    std::remove(pdf.c_str());
    return text;
}
