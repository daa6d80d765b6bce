// Another holder's polling suspension across a document's transfers: the
// document online to the simulated device, a hold taken (as the Faults
// page takes one while it rebuilds its log), then each transfer; the hold
// must still be there afterwards, and polling must run again once its
// holder lets go.
#pragma once
#include "corelib/IRegistry.h"
#include "platform/gui/StatusWnd.h"
#include "registry/CoRegistry.h"
#include "zentar/ZentarBaseDoc.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace pollinghold {

struct Transfer {
    const char* name;
    std::function<void(ZentarBaseDoc&)> run;
};

// The transfers every document offers; addresses: the device's. Before
// the reconnection the document goes offline; the device holds the stamp of
// the application the document holds, which the download gave it. Upload All reads
// the device into its document without restoring the views; the reboot is
// the device's restart with the upload after it, as the reboot command and
// the firmware upgrade's end run it.
inline std::vector<Transfer> Transfers(const CDWordArray& addresses) {
    return {
        {"Download", [](ZentarBaseDoc& d) { d.OnDownload(); }},
        {"Upload",
         [addresses](ZentarBaseDoc& d) {
             StatusWnd window("Upload", nullptr, 0);
             EXPECT_TRUE(d.Upload(window, addresses, TRUE));
         }},
        {"Upload All",
         [addresses](ZentarBaseDoc& d) {
             StatusWnd window("Upload All", nullptr, 0);
             EXPECT_TRUE(d.Upload(window, addresses, FALSE));
         }},
        {"Reboot", [](ZentarBaseDoc& d) { d.OnDeviceReboot(); }},
        {"Reconnect",
         [](ZentarBaseDoc& d) {
             d.DisconnectFromDevice(FALSE);
             d.ReconnectAction();
         }},
    };
}

// Runs each transfer with a hold of the test's own taken first; shown()
// gives the boxes shown since the last call, which must be none.
inline void EachKeepsTheHold(ZentarBaseDoc& doc, const std::vector<Transfer>& transfers,
                             const std::function<std::string()>& shown) {
    IRegistry* reg = doc.GetRegistry();
    ASSERT_NE(reg, nullptr);
    for (const Transfer& t : transfers) {
        SCOPED_TRACE(t.name);
        ASSERT_TRUE(doc.IsConnected());
        ASSERT_EQ(doc.GetCoRegistry().GetSuspendCount(), 0) << "polling runs before the hold";
        reg->SuspendPolling(1, "Faults page");
        t.run(doc);
        EXPECT_EQ(shown(), "");
        EXPECT_TRUE(doc.IsConnected());
        EXPECT_EQ(doc.GetCoRegistry().GetSuspendCount(), 1) << "the holder's suspension after " << t.name;
        EXPECT_FALSE(doc.GetCoRegistry().IsPoll());
        reg->SuspendPolling(0, "Faults page");
        EXPECT_EQ(doc.GetCoRegistry().GetSuspendCount(), 0);
        EXPECT_TRUE(doc.GetCoRegistry().IsPoll()) << "polling resumes once the holder lets go";
    }
}

}  // namespace pollinghold
