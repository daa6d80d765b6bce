"""A Modbus server on pymodbus for the master tests.

    pymodbus_peer.py tcp <port>
    pymodbus_peer.py serial <device> <ascii|rtu> <baud>

Holding register i holds i, input register i holds 1000 + i, coil i is on
when i % 3 == 0, discrete input i is on when i is odd; every unit id answers.
"""
import logging
import sys

from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                ModbusSlaveContext)
from pymodbus.framer.ascii_framer import ModbusAsciiFramer
from pymodbus.framer.rtu_framer import ModbusRtuFramer
from pymodbus.server import StartSerialServer, StartTcpServer

logging.basicConfig(level=logging.CRITICAL)


def context():
    slave = ModbusSlaveContext(
        di=ModbusSequentialDataBlock(0, [i % 2 == 1 for i in range(2000)]),
        co=ModbusSequentialDataBlock(0, [i % 3 == 0 for i in range(2000)]),
        hr=ModbusSequentialDataBlock(0, list(range(1000))),
        ir=ModbusSequentialDataBlock(0, [1000 + i for i in range(1000)]),
        zero_mode=True,
    )
    return ModbusServerContext(slaves=slave, single=True)


def main():
    if sys.argv[1] == "tcp":
        StartTcpServer(context=context(), address=("127.0.0.1", int(sys.argv[2])),
                       allow_reuse_address=True)
    else:
        framer = ModbusAsciiFramer if sys.argv[3] == "ascii" else ModbusRtuFramer
        StartSerialServer(context=context(), framer=framer, port=sys.argv[2],
                          baudrate=int(sys.argv[4]), timeout=0.05)


if __name__ == "__main__":
    main()
