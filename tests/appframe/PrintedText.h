// What a print routine puts into a job, read from the job's printed objects
// (the job is also printed to a PDF, which is then removed). The text does
// not depend on the fonts the machine has: no test reads a report's layout.
#pragma once
#include "appframe/NewPage.h"
#include "appframe/PrintJob.h"
#include "appframe/Text.h"
#include "appframe/TextBox.h"
#include "platform/gui/CDC.h"
#include "tests/appframe/PdfText.h"

#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>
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

// The texts a job holds in reading order: page by page (a form feed between
// pages), top to bottom, the texts of one line left to right joined by a
// space, with runs of spaces folded.
inline std::string JobText(const PrintJob& job) {
    struct Piece {
        int page, y, x;
        std::string text;
    };
    std::vector<Piece> pieces;
    int page = 0;
    for (const auto& object : job.Objects()) {
        if (dynamic_cast<const NewPage*>(object.get())) ++page;
        else if (const auto* text = dynamic_cast<const Text*>(object.get()))
            pieces.push_back({page, text->GetY(), text->GetX(), text->GetText()});
        else if (const auto* box = dynamic_cast<const TextBox*>(object.get()))
            pieces.push_back({page, box->GetY(), box->GetX(), box->GetText()});
    }
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
        return a.page != b.page ? a.page < b.page : a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) out += pieces[i].page != pieces[i - 1].page ? "\f" : pieces[i].y != pieces[i - 1].y ? "\n" : " ";
        out += pieces[i].text;
    }
    return FoldSpaces(out);
}

inline std::string PrintedText(const std::function<void(PrintJob&)>& print, const std::string& name = "print") {
    const std::string pdf =
        std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()) + ".pdf");
    std::string out;
    {
        PdfPrintJob printed(pdf, false);
        print(*printed.job);
        out = JobText(*printed.job);
        printed.Finish();
    }
    std::filesystem::remove(pdf);
    return out;
}
