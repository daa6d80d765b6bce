/*
 * Puts the motor data in the tree and in the report. The page is attached whatever the drive type,
 * and Print lists eighteen parameters, all of object 20606. The section depends on bit 0x01 of the
 * print options, not on the 0x08 used by the jog and index nodes.
 */
#include "altmodel/nodes/UAppQdMotor.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"

#include <cstdio>

UAppQdMotor::UAppQdMotor(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idKorMotor);
    SetViewManager(qd::PageFactory::Create("vmQdMotor", 4425, this, view, resources));
    _Initialize();
}

UAppQdMotor::~UAppQdMotor() = default;

int UAppQdMotor::_Initialize() {
    qd::SetRow(*this, LoadStringA(kCaption), 3, static_cast<int>(kHelpIdBase + 4425));
    return 1;
}

void UAppQdMotor::Print(PrintJob* job) {
    if (job && (qd::PrintOptions(*this) & 0x01)) {
        qd::Section(*this, job, GetCaption(), {50, 75, 300});
        // The entries are not in numeric order, so do not sort them when adding one; the column
        // indexes 1 and 2 stand for 75 and 300.
        qd::PrintItems(*this, job, {{1, 2, 20606, 8871}, {1, 2, 20606, 8499}, {1, 2, 20606, 8512}, {1, 2, 20606, 8508}, {1, 2, 20606, 8498}, {1, 2, 20606, 8507}, {1, 2, 20606, 8511}, {1, 2, 20606, 8506}, {1, 2, 20606, 8510}, {1, 2, 20606, 8509}, {1, 2, 20606, 8505}, {1, 2, 20606, 8500}, {1, 2, 20606, 8501}, {1, 2, 20606, 8502}, {1, 2, 20606, 8504}, {1, 2, 20606, 8503}, {1, 2, 20606, 8655}, {1, 2, 20606, 8656}});
    }
    UAppNodeBase::Print(job);
}
