// What a print routine puts into a job, printed to a PDF and read back as
// text with pdftotext.
#pragma once
#include "appframe/PrintJob.h"
#include "platform/gui/CDC.h"
#include "tests/appframe/PdfText.h"

#include <QPainter>
#include <QPrinter>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

inline std::string PrintedText(const std::function<void(PrintJob&)>& print, const std::string& name = "print") {
    const std::string pdf =
        std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()) + ".pdf");
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        QPainter painter(&printer);
        CDC dc(&painter, &printer);
        PrintJob job(&dc);
        job.PrepareDC(&dc, nullptr);
        print(job);
        for (int page = 0; page < job.GetNumPages(); ++page) {
            if (page > 0) printer.newPage();
            job.Print(&dc, page);
        }
    }
    std::string out = PdfText(pdf);
    std::filesystem::remove(pdf);
    return out;
}
