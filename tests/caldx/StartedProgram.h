// The program a test of a user's road starts, as a user starts it: under an
// instance name of the test's own, its window at a size, and, for a test that
// saves its project, the save dialog and File > Open answering with the
// project's file in the home folder. It closes its projects, ends and takes
// the file away when the test is over, however the test ended.
#pragma once
#include "appframe/MainFrame.h"
#include "caldx/AServerApp.h"
#include "tests/caldx/NewDialog.h"

#include <QSize>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class StartedProgram {
public:
    StartedProgram() = default;
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;
    ~StartedProgram() {
        if (app) {
            app->CloseAllDocuments(TRUE);
            app->ExitInstance();
            delete frame;
            app.reset();
        }
        saving.reset();
        if (!path.empty()) std::filesystem::remove(path);
    }

    // Starts the program; with a file (a full path, none there yet) the
    // save dialog and File > Open answer with it. False (and a test failure)
    // when the program did not start.
    bool Start(const std::string& instance, QSize size, const std::string& file = {}) {
        path = file;
        if (!path.empty()) {
            std::filesystem::remove(path);
            saving.emplace(path);
        }
        app = std::make_unique<AServerApp>(path.empty() ? InstanceNamed(instance)
                                                        : OpeningChosen(instance.c_str(), path));
        frame = Started(*app, size);
        EXPECT_NE(frame, nullptr) << "the program did not start";
        return frame != nullptr;
    }

    std::string path;  // what the save dialog and File > Open answer
    std::unique_ptr<AServerApp> app;
    MainFrame* frame = nullptr;

private:
    std::optional<SaveDialogAnswers> saving;
};
