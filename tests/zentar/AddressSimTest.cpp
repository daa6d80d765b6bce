// A new Modbus address and baud rate for the connected device, end to end
// against the simulated device, with the dialogs driven as a user does and
// drawn to pictures.
#include "DocSimFixture.h"
#include "zentar/ZentarAddressDlg.h"
#include "zentar/ZentarBaudRateDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

// Runs action on the modal dialog once it shows (the dialog reads the device
// first, however long that takes), drawing it to name.png. Gives up after a
// minute, so that a dialog that never comes leaves no watch behind.
void OnModal(const std::string& name, std::function<void(QDialog*)> action) {
    auto* watch = new QTimer;
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QObject::connect(watch, &QTimer::timeout, [watch, since, name, action] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible()) {
            if (since->elapsed() > 60000) watch->deleteLater();
            return;
        }
        watch->stop();
        watch->deleteLater();
        const char* bin = std::getenv("CALDX_BIN_DIR");
        dlg->grab().save(QString::fromStdString((bin ? std::string(bin) : std::filesystem::temp_directory_path().string()) +
                                                "/" + name + ".png"));
        action(dlg);
    });
    watch->start(20);
}

void PressOk(QDialog* dlg) { dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click(); }

class AddressSim : public DocSimTest {
public:
    SimFamilyDoc& Online() {
        SimFamilyDoc& doc = NewDoc();
        DeviceValue(doc, 0x500D, 0x202C, 6);  // Modbus.BaudRate: 9600
        Ini("Modbus", "MinNode", "1");
        Ini("Modbus", "MaxNode", "247");
        CDWordArray one{1};
        doc.SetPathState("test", "none", one, 0);
        EXPECT_TRUE(doc.ConnectToDevice(one));
        EXPECT_TRUE(doc.GetStream()->WaitForEvent(cBaseStream::WM_STREAM_PURGE, 60000));
        EXPECT_EQ(doc.GetRegistry()->SetOnlineStatus(1), S_OK);
        return doc;
    }
    DWORD ProjectAddress(SimFamilyDoc& doc) {
        CDWordArray a;
        doc._GetAddresses(a);
        return a.empty() ? 0 : a.front();
    }
};

TEST_P(AddressSim, TheDeviceMovesToItsNewAddressAndTheDocumentFollows) {
    SimFamilyDoc& doc = Online();
    const int suspended = doc.GetCoRegistry().GetSuspendCount();
    OnModal("address_dialog", [](QDialog* dlg) {
        dlg->findChild<QLineEdit*>()->setText("5");
        PressOk(dlg);
    });
    doc.OnCmdMsg(ZentarBaseDoc::ID_DEVICE_CHANGEADDRESS, nullptr);
    EXPECT_EQ(boxes.size(), 0u) << AllBoxes();
    EXPECT_EQ(ProjectAddress(doc), 5u);
    EXPECT_TRUE(doc.IsConnected());
    EXPECT_EQ(doc.GetRegistry()->IsOnline(), S_OK);
    DevInfo info;
    EXPECT_TRUE(doc.GetDeviceInfo(5, info));  // the device answers at 5 now
    // The reconnect gave the polling back as it found it.
    EXPECT_EQ(doc.GetCoRegistry().GetSuspendCount(), suspended);
}

// The reconnect after a new address with a project whose address cannot be
// read: nothing is opened, the failure names no address of its own, and the
// document stays offline.
TEST_P(AddressSim, TheReconnectWithoutAProjectAddressFailsAndStaysOffline) {
    SimFamilyDoc& doc = Online();
    doc.DisconnectFromDevice(FALSE);
    doc.noAddress = true;
    boxes.clear();
    EXPECT_FALSE(doc._ReopenAtProjectAddress("test"));
    EXPECT_TRUE(Shown("Unable to communicate with drive")) << AllBoxes();
    EXPECT_FALSE(doc.IsConnected());
    EXPECT_NE(doc.GetRegistry()->IsOnline(), S_OK);
}

// The device does not take the new address: refused, its reply lost, or
// the line gone. The project keeps its address, the device answers at the
// old one, and the polling is given back.
TEST_P(AddressSim, ARefusedAddressKeepsTheProjectsAddress) {
    struct Case {
        const char* what;
        const char* inject;
    };
    const Case cases[] = {
        {"the device refuses it", R"({"cmd":"regdev_error","path":[20493,8415],"code":28928})"},
        {"the reply of the write is lost", R"({"cmd":"fault","kind":"timeout","fn":90,"count":-1})"},
        {"the line drops at the write", R"({"cmd":"fault","kind":"drop","fn":90,"count":-1})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimFamilyDoc& doc = Online();
        const int suspended = doc.GetCoRegistry().GetSuspendCount();
        boxes.clear();
        OnModal("address_refused", [&](QDialog* dlg) {
            // The dialog has read the device's address: the fault hits the write.
            if (std::string(c.inject).find(R"("cmd":"fault")") != std::string::npos) ShortTimeouts();
            ASSERT_TRUE(sim.Cmd(c.inject));
            dlg->findChild<QLineEdit*>()->setText("9");
            PressOk(dlg);
        });
        doc.OnDeviceChangeaddress();
        EXPECT_TRUE(Shown("Failed to change the device address")) << AllBoxes();
        EXPECT_EQ(ProjectAddress(doc), 1u);
        EXPECT_FALSE(doc.IsConnected());
        EXPECT_EQ(doc.GetCoRegistry().GetSuspendCount(), suspended);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_faults"})"));
        // The device keeps its address.
        EXPECT_NE(sim.Command(R"({"cmd":"regdev_get","path":[20493,8415]})").find("\"0001\""), std::string::npos);
        docs.clear();
    }
}

TEST_P(AddressSim, TheBaudRateChangesOnlyAfterTheDeviceTookIt) {
    SimFamilyDoc& doc = Online();
    ZentarBaudRateDlg probe(&doc, nullptr);
    ASSERT_FALSE(probe.Values().empty());
    EXPECT_EQ(probe.List()->currentIndex(), 0);  // the device's 9600
    const int last = static_cast<int>(probe.Values().size()) - 1;
    const int chosen = probe.Values()[static_cast<size_t>(last)];

    // Refused by the device: the program's serial setting stays.
    // The dialog reads the rate, then the write is refused.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_error","path":[20493,8236],"code":28928,"count":2})"));
    Ini("Serial", "Baud Rate", "38400");
    OnModal("baud_dialog", [last](QDialog* dlg) {
        dlg->findChild<QComboBox*>()->setCurrentIndex(last);
        PressOk(dlg);
    });
    doc.OnDeviceChangebaudrate();
    EXPECT_EQ(GetPrivateProfileLong("Serial", "Baud Rate", 0, m_ini.c_str()), 38400);
    EXPECT_TRUE(doc.IsConnected());

    // Taken: the setting follows and the document reconnects and downloads.
    OnModal("baud_dialog_taken", [last](QDialog* dlg) {
        dlg->findChild<QComboBox*>()->setCurrentIndex(last);
        PressOk(dlg);
    });
    doc.OnDeviceChangebaudrate();
    EXPECT_EQ(GetPrivateProfileLong("Serial", "Baud Rate", 0, m_ini.c_str()), ZentarBaudRateDlg::BaudOf(chosen));
    EXPECT_TRUE(doc.IsConnected()) << AllBoxes();
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Links, AddressSim, testing::Values(DocLink::Tcp, DocLink::Rtu), DocLinkName);
