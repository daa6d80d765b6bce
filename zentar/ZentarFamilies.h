// Where the family documents, which live in libraries built on this one,
// make their supported-device list functions known, so that start-up can
// fill the supported-device list without linking them. Families register
// once, from a static initialiser of their own library.
#pragma once
#include <memory>
#include <string>
#include <vector>

class DevInfo;

using DevInfoList = std::vector<std::unique_ptr<DevInfo>>;

class ZentarFamilies {
public:
    using SupportedDevsFn = void (*)(DevInfoList* list);

    // name: the function's qualified name ("Kor3Doc::GetSupportedDevs").
    static void RegisterSupportedDevs(const std::string& name, SupportedDevsFn fn);
    // null when no family library registered it.
    static SupportedDevsFn FindSupportedDevs(const std::string& name);
    static void Unregister(const std::string& name);
};
