// Python's csv module as the outside reader and writer of the Modbus CSV
// file: runs a script with one argument and gives back what it printed
// ("(failed)" appended when it did not end well).
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

inline std::string RunPython(const std::string& code, const std::string& argument) {
    // Named for this process: tests of other processes run scripts of their own meanwhile.
    const std::string script = testing::TempDir() + "modbus_csv-" + std::to_string(::getpid()) + ".py";
    std::ofstream(script) << code;
    // Isolated (-I): the folder of the script, which other programs share,
    // is not searched for the modules the script imports.
    const std::string command = "/usr/bin/python3 -I " + script + " '" + argument + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    if (!pipe) return "popen failed";
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    if (pclose(pipe) != 0) output += "(failed)";
    std::remove(script.c_str());
    return output;
}
