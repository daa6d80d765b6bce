// Prints one node's part of the project report to a PDF and reads it back
// with pdftotext.
#pragma once
#include "appframe/PrintJob.h"
#include "platform/gui/CDC.h"
#include "projmodel/UAppNodeBase.h"
#include "tests/appframe/PdfText.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPrinter>

#include <cstdio>
#include <string>

inline std::string PrintedText(UAppNodeBase& node, const std::string& name) {
    const std::string pdf = testing::TempDir() + name + ".pdf";
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setPageSize(QPageSize(QPageSize::Letter));
        QPainter painter(&printer);
        CDC dc(&painter, &printer);
        PrintJob job(&dc);
        job.PrepareDC(&dc, nullptr);
        node.Print(&job);
        for (int p = 0; p < job.GetNumPages(); ++p) {
            if (p > 0) printer.newPage();
            job.Print(&dc, p);
        }
        painter.end();
    }
    const std::string text = PdfText(pdf);
    std::remove(pdf.c_str());
    return text;
}
