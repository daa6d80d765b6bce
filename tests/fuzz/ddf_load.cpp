// Motor-definition files (".ddf") of both kinds, servo files and the option
// module's servo-and-vector files: every input is loaded as a standard file,
// which must stay untouched, then as the user file, where sections with
// unknown keys are marked invalid; a second load must find nothing more to
// mark, and the structure check of the result must not fail either way.
#include "FuzzFiles.h"
#include "FuzzSetup.h"
#include "drivelink/MotorFile.h"
#include "drivelink/MotorFileXol4.h"

#include <cstdlib>

namespace {

template <class Load>
void LoadBothWays(const std::string& path, const std::vector<uint8_t>& input, Load load) {
    fuzz::WriteFile(path, input.data(), input.size());
    load(1);
    if (fuzz::ReadFile(path) != input) std::abort();  // a standard file is never written
    load(0);
    const std::vector<uint8_t> marked = fuzz::ReadFile(path);
    load(0);
    if (fuzz::ReadFile(path) != marked) std::abort();  // marking is done once
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::AnswerEveryBox();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> input(data, data + size);
    static const std::string servoPath = fuzz::Path("motor.ddf");
    static const std::string modulePath = fuzz::Path("rkmotor.ddf");

    LoadBothWays(servoPath, input, [&](int standard) {
        MotorFile file;
        MotorDescList list;
        file.LoadFromFile(servoPath, list, 100, standard);
        for (const auto& m : list) {
            int number = -1;
            file.FindDDFMotorNumber(servoPath, *m, number);
        }
        file.IsValidFormat(servoPath);
    });
    LoadBothWays(modulePath, input, [&](int standard) {
        MotorFileXol4 file;
        MotorDescXol4List servos;
        MotorDescXol4VectorList vectors;
        file.LoadFromFile(modulePath, servos, vectors, 40, standard);
        for (const auto& m : servos) {
            int number = -1;
            file.FindDDFMotorNumber(modulePath, m->m_name, number);
            file.HasExistingName(m->m_name, servos, vectors);
        }
        file.IsValidFormat(modulePath);
    });
    return 0;
}
