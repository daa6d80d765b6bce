#!/usr/bin/python3
"""Modbus TCP devices for the scanner and gateway tests.

usage: sim_device.py HOST PORT, or sim_device.py serial DEVICE (Modbus RTU)
Unit 1 answers like a device of the architecture family (identity block at
input register 9980), unit 2 like a drive of the register-mapped range
(holding registers only). Other units get no answer. Prints READY when
listening.
"""
import logging
import sys
import threading

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.server import StartSerialServer, StartTcpServer
from pymodbus.transaction import ModbusRtuFramer

logging.disable(logging.CRITICAL)


def block(size, values):
    data = [0] * size
    for addr, value in values.items():
        data[addr] = value
    return ModbusSequentialDataBlock(0, data)


def words(text, count):
    raw = text.encode().ljust(count * 2, b"\0")
    return [raw[i] << 8 | raw[i + 1] for i in range(0, count * 2, 2)]


def main():
    ident = [0, 1, 3, 11, 5, 3, 1, 0x4131, 0x3230, 0x4132, 0x3130, 7, 8, 0, 0]
    arch_ir = {9980 + i: v for i, v in enumerate(ident)}
    arch_hr = {9956 + i: v for i, v in enumerate(words("  SN12345678", 6))}
    arch_hr.update({9902 + i: v for i, v in enumerate(words("DRV0000042", 8))})
    arch_hr.update({40: 1234, 41: 5678})
    arch = ModbusSlaveContext(ir=block(10000, arch_ir), hr=block(10000, arch_hr),
                              di=block(10, {}), co=block(10, {}), zero_mode=True)
    rk_hr = {1131: 40, 1132: 400, 9914: 0x0018, 1500: 0, 1600: 0, 1700: 303,
             1122: 2, 1128: 106, 1701: 105}
    rk = ModbusSlaveContext(ir=block(10, {}), hr=block(10000, rk_hr),
                            di=block(10, {}), co=block(10, {}), zero_mode=True)
    context = ModbusServerContext(slaves={1: arch, 2: rk}, single=False)
    threading.Timer(0.5, lambda: print("READY", flush=True)).start()
    if sys.argv[1] == "serial":
        StartSerialServer(context=context, framer=ModbusRtuFramer, port=sys.argv[2], baudrate=19200,
                          stopbits=2, timeout=0.05)
    else:
        StartTcpServer(context=context, address=(sys.argv[1], int(sys.argv[2])), allow_reuse_address=True)


if __name__ == "__main__":
    main()
