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
#include <memory>
#include <string>
#include <unistd.h>

// A print job on a PDF file (Letter-sized unless letter is false): what
// the job is given is printed by Finish, which ends the file.
struct PdfPrintJob {
    explicit PdfPrintJob(const std::string& pdf, bool letter = true) : printer(QPrinter::HighResolution) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        if (letter) printer.setPageSize(QPageSize(QPageSize::Letter));
        painter.begin(&printer);
        dc = std::make_unique<CDC>(&painter, &printer);
        job = std::make_unique<PrintJob>(dc.get());
        job->PrepareDC(dc.get(), nullptr);
    }
    // Prints every page of the job and ends the file.
    void Finish() {
        for (int page = 0; page < job->GetNumPages(); ++page) {
            if (page > 0) printer.newPage();
            job->Print(dc.get(), page);
        }
        painter.end();
    }

    QPrinter printer;
    QPainter painter;
    std::unique_ptr<CDC> dc;
    std::unique_ptr<PrintJob> job;
};

inline std::string PrintedText(const std::function<void(PrintJob&)>& print, const std::string& name = "print") {
    const std::string pdf =
        std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()) + ".pdf");
    {
        PdfPrintJob printed(pdf, false);
        print(*printed.job);
        printed.Finish();
    }
    std::string out = PdfText(pdf);
    std::filesystem::remove(pdf);
    return out;
}
