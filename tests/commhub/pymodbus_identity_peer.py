"""A pymodbus serial RTU device at one unit that carries an identity record
(13 input registers from 9980), so that the server's search finds it.

    pymodbus_identity_peer.py <device> <unit>

Prints READY once the server is about to start.
"""
import logging
import sys

from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                ModbusSlaveContext)
from pymodbus.framer.rtu_framer import ModbusRtuFramer
from pymodbus.server import StartSerialServer

logging.basicConfig(level=logging.CRITICAL)


def main():
    identity = [0x0B15, 1, 2, 7, 0, 0, 0, 0, 0x0100, 0, 0, 1, 0]
    ir = [0] * 10000
    ir[9980:9980 + len(identity)] = identity
    slave = ModbusSlaveContext(
        di=ModbusSequentialDataBlock(0, [0] * 100),
        co=ModbusSequentialDataBlock(0, [0] * 100),
        hr=ModbusSequentialDataBlock(0, list(range(1000))),
        ir=ModbusSequentialDataBlock(0, ir),
        zero_mode=True,
    )
    context = ModbusServerContext(slaves={int(sys.argv[2]): slave}, single=False)
    print("READY", flush=True)
    StartSerialServer(context=context, framer=ModbusRtuFramer, port=sys.argv[1], baudrate=19200, timeout=0.05)


if __name__ == "__main__":
    main()
