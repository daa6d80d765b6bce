// The serial ports of this machine as COM numbers: every "COMn" mapped by
// the environment (CALDX_COMn) and every /dev/ttySn that has a device behind
// it in sysfs (as COM n+1). Sorted, without repeats.
#pragma once
#include <string>
#include <vector>

namespace plat {
std::vector<int> ListComPorts(const std::string& sysClassTty = "/sys/class/tty");
}
