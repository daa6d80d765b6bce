// The program's INI file as a user may have edited it, read by the pages
// that compute with its values: the cam editor (plot width, points per
// segment, grid column widths, line styles and colours, plot switches) and
// the timed-index chart set up over it, and every clamped read. Whatever the
// file holds, each value stays within its range, the plot and the grid keep
// room, and nothing overflows (the sanitizers check the arithmetic).
#include "FuzzApp.h"
#include "FuzzFiles.h"
#include "platform/profile.h"
#include "trace/Utils.h"
#include "viewkit/editors/CamIni.h"
#include "viewkit/editors/CoSvcCamCtrl.h"
#include "viewkit/editors/CoSvcGraphCamIndexCtrl.h"

#include <QSplitter>
#include <QWidget>

#include <climits>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Folder();  // the home, and with it the INI file, in the private folder
    fuzz::OffscreenApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string ini = GetINIFileName();
    fuzz::WriteFile(ini, data, size);
    for (const char* key : {"PlotWidth", "PointsPerSegment", "PointsPerIndexSegment"}) {
        const int v = camini::Get("Cam", key, 7, -5, 5);
        if (v < -5 || v > 5) std::abort();
    }
    const int colour = camini::Color("CamMF", "PosnColor", 0);
    if (colour < 0 || colour > 0xFFFFFF) std::abort();
    const int any = plat::ProfileIntIn("GENERAL", "TREE_EXPAND_TIME", 1, 0, 3600, ini.c_str());
    if (any < 0 || any > 3600) std::abort();

    QWidget page;
    page.resize(640, 300);
    QWidget* item = new QWidget(&page);
    item->setGeometry(0, 0, 640, 300);
    item->setProperty("ctrlId", 44558);
    {
        CoSvcCamCtrl cam;
        if (cam.GetViewkitInterface()->AttachControl(&page, 44558) != S_OK) std::abort();
        const std::vector<BYTE> header{0x00, 0x03};
        cam.GetCamInterface()->SetCamTableArray(&header);
        auto* splitter = page.findChild<QSplitter*>("camSplitter");
        if (!splitter) std::abort();
        for (int s : splitter->sizes())
            if (s < 0) std::abort();
        if (cam.Table().PointsPerSegment() < CamTable::kMinPointsPerSegment ||
            cam.Table().PointsPerSegment() > CamTable::kMaxPointsPerSegment)
            std::abort();
    }
    QWidget* chartItem = new QWidget(&page);
    chartItem->setProperty("ctrlId", 44811);
    CoSvcGraphCamIndexCtrl chart;
    if (chart.GetViewkitInterface()->AttachControl(&page, 44811) != S_OK) std::abort();
    return 0;
}
