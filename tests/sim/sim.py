#!/usr/bin/python3
"""Starts the simulated device.

  /usr/bin/python3 sim.py [--dir FOLDER] [--no-rtu] [--host ADDRESS] [--registry-mode MODE]

Listens for Modbus TCP on a free port of ADDRESS (default 127.0.0.1) and
for control commands on a free port of 127.0.0.1, and, unless --no-rtu, makes a socat pseudo-terminal pair in FOLDER (default:
a fresh temporary folder) whose "host" end is for the master under test.
When ready it prints one line:
  READY {"tcp": port, "control": port, "rtu": path-or-null}
It ends on the control command "quit", on SIGTERM, or when its standard
input is closed (so it never outlives the test that started it).
--registry-mode sets how registry requests are answered from the start
("echo", "empty" or "datagram": the device keeps the parameters a project
download sends and gives them back to an upload). --kor3 makes it the Kor-3
drive that a new Kor-3 project is made for (its identity and revisions), with
nothing moving and no program running, so that such a project downloads.
"""
import argparse
import asyncio
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from drivesim.control import ControlServer  # noqa: E402
from drivesim.device import Device  # noqa: E402
from drivesim.servers import RtuServer, TcpServer  # noqa: E402


def _die_with_parent():
    # socat ends with the simulator even when the simulator is killed.
    try:
        import ctypes
        ctypes.CDLL("libc.so.6").prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except OSError:
        pass


def start_socat(folder):
    host, dev = os.path.join(folder, "host"), os.path.join(folder, "device")
    proc = subprocess.Popen(
        ["socat", "pty,raw,echo=0,link=" + host, "pty,raw,echo=0,link=" + dev],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        preexec_fn=_die_with_parent)
    # socat is slow to start on a loaded machine: it gets half a minute.
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        if os.path.exists(host) and os.path.exists(dev):
            return proc, host, dev
        if proc.poll() is not None:
            break
        time.sleep(0.01)
    proc.kill()
    raise RuntimeError("socat made no pseudo-terminals")


async def main(args):
    loop = asyncio.get_running_loop()
    stop = asyncio.Event()
    device = Device()
    device.registry_mode = args.registry_mode
    if args.kor3:
        device.as_new_kor3()
    tcp = TcpServer(device)
    tcp_port = await tcp.start(host=args.host)
    control_port = await ControlServer(device, tcp, stop).start()
    socat, host, made = None, None, None
    if not args.no_rtu:
        folder = args.dir or tempfile.mkdtemp(prefix="drivesim-")
        made = None if args.dir else folder
        os.makedirs(folder, exist_ok=True)
        socat, host, dev = start_socat(folder)
        RtuServer(device, dev).start(loop)
    try:
        loop.add_signal_handler(signal.SIGTERM, stop.set)
        try:
            loop.add_reader(sys.stdin.fileno(),
                            lambda: stop.set() if not os.read(sys.stdin.fileno(), 1024) else None)
        except (OSError, ValueError):
            pass  # standard input that cannot be watched (a file): run until told to quit
        print("READY " + json.dumps({"tcp": tcp_port, "control": control_port, "rtu": host}), flush=True)
        await stop.wait()
    finally:
        if socat:
            socat.terminate()
            try:
                socat.wait(2)
            except subprocess.TimeoutExpired:
                socat.kill()
        if made:
            shutil.rmtree(made, ignore_errors=True)


if __name__ == "__main__":
    p = argparse.ArgumentParser()
    p.add_argument("--dir")
    p.add_argument("--no-rtu", action="store_true")
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--registry-mode", default="echo", choices=["echo", "empty", "datagram"])
    p.add_argument("--kor3", action="store_true",
                   help="identify as the Kor-3 drive a new Kor-3 project is made for, at rest")
    asyncio.run(main(p.parse_args()))
