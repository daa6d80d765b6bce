// A Modbus RTU line for the bus-scan tests: the simulated device's serial
// side with only the devices of a JSON configuration answering on it. The
// line is up when the constructor returns (the device reports ready).
#pragma once
#include "Env.h"
#include "tests/sim/SimDevice.h"

#include <string>
#include <vector>

namespace dltest {

class Bus {
public:
    explicit Bus(const HomeEnv&) : host(m_sim.RtuPath()) { SetConfig(R"({"devices": {}})"); }
    bool Ok() const { return m_sim.Ok() && !host.empty(); }
    // `json` is {"devices": {"<unit>": {...}}} as tests/sim/drivesim/bus.py describes.
    bool SetConfig(const std::string& json) {
        const std::string body = json.substr(json.find('{') + 1);
        return m_sim.Cmd(R"({"cmd": "bus", "alone": true, )" + body);
    }
    // Every request the line carried, as hex without the checksum.
    std::vector<std::string> Requests() {
        std::vector<std::string> out;
        const std::string log = m_sim.Command(R"({"cmd":"log"})");
        const std::string key = "\"frame\": \"";
        for (size_t p = log.find(key); p != std::string::npos; p = log.find(key, p + 1)) {
            const size_t from = p + key.size();
            out.push_back(log.substr(from, log.find('"', from) - from));
        }
        return out;
    }

private:
    SimDevice m_sim;

public:
    const std::string host;
};

}  // namespace dltest
