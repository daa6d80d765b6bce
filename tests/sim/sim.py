#!/usr/bin/python3
"""Starts the simulated device.

  /usr/bin/python3 sim.py [--dir FOLDER] [--no-rtu] [--host ADDRESS] [--registry-mode MODE]

Listens for Modbus TCP on a free port of ADDRESS (default 127.0.0.1) and
for control commands on a free port of 127.0.0.1, and, unless --no-rtu, on a
pseudo-terminal whose end for the master under test is linked as "host" in
FOLDER, which must exist (default: a fresh temporary folder).
When ready it prints one line:
  READY {"tcp": port, "control": port, "rtu": path-or-null}
It ends on the control command "quit", on SIGTERM, or when its standard
input is closed (so it never outlives the test that started it).
  /usr/bin/python3 sim.py --zygote FD

waits instead on the Unix socket FD (a SOCK_SEQPACKET end) for requests to
start a device. A request is a JSON list of the arguments above, with the
device's standard input and output as two file descriptors (SCM_RIGHTS); it
forks a device with those arguments and answers with its process id. The
devices of one test program so start without loading Python and the
simulator again each time. It ends when the other end of FD closes; each
device ends as above, on its own standard input.
--registry-mode sets how registry requests are answered from the start
("echo", "empty" or "datagram": the device keeps the parameters a project
download sends and gives them back to an upload). --kor3 makes it the Kor-3
drive that a new Kor-3 project is made for (its identity and revisions), with
nothing moving and no program running, so that such a project downloads;
--kor4 likewise for a new Kor-4 project, --vyxp for a new Vyx-P project.
--option-module makes it the drive of the register-mapped range that carries
the motion option module a new option-module project is made for
(drivesim/optmodule.py). --register-mapped KIND makes the register-mapped
drive (drivesim/regmap.py) answer at unit 1 as the drive a new project of
that kind is made for (vyxb, vyxi, vyxidn, wyb, wyi, wyidn, kor2, ovm).
"""
import argparse
import asyncio
import json
import os
import shutil
import signal
import socket
import sys
import tempfile
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from drivesim.control import ControlServer  # noqa: E402
from drivesim.device import Device  # noqa: E402
from drivesim.optmodule import as_option_module  # noqa: E402
from drivesim.regdesc import database  # noqa: E402
from drivesim.regmap import KINDS  # noqa: E402
from drivesim.servers import RtuServer, TcpServer  # noqa: E402


async def main(args):
    loop = asyncio.get_running_loop()
    stop = asyncio.Event()
    database()  # the description of the registry, before the device answers
    device = Device()
    device.registry_mode = args.registry_mode
    if args.kor3:
        device.as_new_kor3()
    elif args.kor4:
        device.as_new_kor4()
    elif args.vyxp:
        device.as_new_vyxp()
    elif args.option_module:
        as_option_module(device)
    elif args.register_mapped:
        device.as_register_mapped(args.register_mapped)
    tcp = TcpServer(device)
    tcp_port = await tcp.start(host=args.host)
    control_port = await ControlServer(device, tcp, stop).start()
    host, made = None, None
    if not args.no_rtu:
        folder = args.dir or tempfile.mkdtemp(prefix="drivesim-")
        made = None if args.dir else folder
        # A given folder is not made again: one its owner has removed
        # belongs to a device that is no longer wanted, which then ends here.
        rtu = RtuServer(device)
        host = os.path.join(folder, "host")
        os.symlink(rtu.host, host)
        rtu.start(loop)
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
        if made:
            shutil.rmtree(made, ignore_errors=True)


def parser():
    p = argparse.ArgumentParser()
    p.add_argument("--dir")
    p.add_argument("--no-rtu", action="store_true")
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--registry-mode", default="echo", choices=["echo", "empty", "datagram"])
    p.add_argument("--kor3", action="store_true",
                   help="identify as the Kor-3 drive a new Kor-3 project is made for, at rest")
    p.add_argument("--kor4", action="store_true",
                   help="identify as the Kor-4 drive a new Kor-4 project is made for, at rest")
    p.add_argument("--vyxp", action="store_true",
                   help="identify as the Vyx-P drive a new Vyx-P project is made for, at rest")
    p.add_argument("--option-module", action="store_true",
                   help="be the drive carrying the motion option module that a new option-module project is made "
                        "for, at rest")
    p.add_argument("--register-mapped", choices=sorted(KINDS), metavar="KIND",
                   help="be, at unit 1, the register-mapped drive a new project of the kind is made for "
                        "(" + ", ".join(sorted(KINDS)) + "), at rest")
    p.add_argument("--zygote", type=int, metavar="FD",
                   help="fork devices on request from the Unix socket FD")
    return p


def zygote(fd, p):
    """Forks a device for each request on the socket fd (see the top)."""
    sock = socket.socket(fileno=fd)
    signal.signal(signal.SIGCHLD, signal.SIG_IGN)  # ended devices are reaped by the system
    database()  # loaded once: every device forked holds it
    while True:
        try:
            msg, fds, _, _ = socket.recv_fds(sock, 65536, 2)
        except OSError:
            break
        if not msg:
            break  # the test program has ended
        pid = -1
        try:
            args = p.parse_args(json.loads(msg)) if len(fds) == 2 else None
        except (ValueError, SystemExit):
            args = None
        if args is not None and args.zygote is None:
            pid = os.fork()
            if pid == 0:
                code = 1
                try:
                    sock.close()
                    signal.signal(signal.SIGCHLD, signal.SIG_DFL)
                    os.dup2(fds[0], 0)
                    os.dup2(fds[1], 1)
                    for f in fds:
                        os.close(f)
                    asyncio.run(main(args))
                    code = 0
                except BaseException:
                    traceback.print_exc()
                finally:
                    try:
                        sys.stdout.flush()
                    except BaseException:
                        pass
                    os._exit(code)
        for f in fds:
            os.close(f)
        try:
            sock.send(str(pid).encode())
        except OSError:
            break


if __name__ == "__main__":
    p = parser()
    a = p.parse_args()
    if a.zygote is not None:
        zygote(a.zygote, p)
    else:
        asyncio.run(main(a))
