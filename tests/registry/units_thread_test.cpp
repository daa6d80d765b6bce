// A validation box that a registry-thread change asks for is shown on the
// GUI thread, and the changing thread does not wait for it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <atomic>
#include <mutex>
#include <thread>

#include "platform/gui/msgbox.h"
#include "tests/registry/UnitsFixture.h"

namespace {

TEST(UnitsValidationBox, RegistryThreadChangeShowsTheBoxOnTheGuiThread) {
    int argc = 1;
    char name[] = "units_thread_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    std::mutex lock;
    std::vector<std::pair<std::thread::id, std::string>> shown;
    std::atomic<bool> answered{false};
    plat::MessageBoxAnswerer previous = plat::SetMessageBoxAnswerer([&](const plat::MessageBoxRequest& r) {
        // Other boxes (a missing documents folder) are not the subject here.
        if (r.text.find("line voltage") == std::string::npos) return IDOK;
        std::lock_guard<std::mutex> guard(lock);
        shown.emplace_back(std::this_thread::get_id(), r.text);
        answered = true;
        return IDOK;
    });

    auto reg = MakeUnitsRegistry(REG_KOR3, 28);
    ASSERT_EQ(SetByName(*reg, "MotorAxis.DriveType", TqlVariant(static_cast<unsigned short>(12))), S_OK);
    ASSERT_EQ(IntByName(*reg, "MotorAxis.LineVoltage"), 480);

    // The registry thread applies a drive type that rejects 480. It finishes
    // although the GUI thread handles no event meanwhile.
    std::thread registryThread([&] {
        TqlVariant driveType(static_cast<unsigned short>(1));
        reg->SetAttribute("MotorAxis.DriveType", ATTR_cvxValue, driveType);
    });
    registryThread.join();
    EXPECT_EQ(IntByName(*reg, "MotorAxis.LineVoltage"), 230);
    EXPECT_FALSE(answered);

    QDeadlineTimer deadline(10000);
    while (!answered && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    plat::SetMessageBoxAnswerer(std::move(previous));
    std::lock_guard<std::mutex> guard(lock);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, std::this_thread::get_id());
    EXPECT_EQ(shown[0].second.rfind("The selected line voltage is not supported", 0), 0u);
}

}  // namespace
