"""A simulated drive for end-to-end tests: the device side of Modbus TCP and
Modbus RTU with the vendor functions (CMP channel 0x40, registry stream 0x5A).

Modules:
  device.py   the device model: registers, identity, CMP, registry stream, faults
  framing.py  RTU frame lengths and CRC, MBAP header
  servers.py  the TCP server and the serial (pseudo-terminal) server
  options.py  option modules: the Ethernet priority switch, motion-module files and signals
  control.py  the JSON-lines control port used by tests
"""
