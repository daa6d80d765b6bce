"""The control port: one JSON object per line in, one per line out.

Commands (field "cmd"):
  ping                                  -> {"ok": true}
  set_param  menu, param, value [, slot] [, read_only] [, data_type] [, after_warm_start_ms]
                                         with after_warm_start_ms the drive takes the value
                                         that long after its next warm start
  get_param  menu, param [, slot]       -> {"ok": true, "value": v or null}
  set_identity  registers (list of 14)
  fault      kind, ... (see Device.add_fault)
  clear_faults                          (answers held are dropped)
  held       -> {"ok": true, "held": n}  answers a "hold" fault keeps back
  release    -> {"ok": true, "released": n}  sends the answers held
  set_reply  prefix (hex), answer (hex)  registry answer for messages with that prefix
  set        key, value                  unit, registry_mode, warm_start_polls, last_id,
                                         signals_acknowledged, regmap_unit
  regmap_set   table, address, values     register-mapped drive: table is coils, inputs,
                                         input_registers or holding; values from address on
  regmap_get   table, address [, count]  -> {"ok": true, "values": [...]} (null where missing)
  regmap_remove  table, address          the address leaves the map (requests get exception 2)
  regmap_roles   key, erase, save, guarded (list), busy_reads   pre-configuration registers
  regmap_state   -> {"ok": true, "key_writes": [...], "saved": bool}
  regdev_set     path (list of ids), value (hex) [, counted] [, keep]   registry datagram store
  regdev_history faults, drive_faults, counts, errors, error_counts, trips, status: the drive's
                 diagnostic history (drivesim/diaghist.py)
  regdev_autotune [step_ms]            the drive's auto-tune (drivesim/autotune.py), with a step
                                         that long; a device that has no tune parameter yet (not
                                         made a drive of a kind) gets those of every kind
                 -> {"ok": true, "running": bool}  whether a run is under way
                                         (keep: the program-flash erase leaves the value)
  regdev_get     path                  -> {"ok": true, "value": hex or null}
  regdev_reads   path                  -> {"ok": true, "reads": n}  reads of path answered with a value
  drive_fault    [bits]                the drive takes a drive fault: its motion ends, it is
                                         disabled, the fault bitmap of its kind gets the bits (the
                                         Kor drives' and the register-mapped drive's
                                         Fault.DriveFaultsBitmap, the Vyx-P drive's
                                         Fault.FaultBitmap1, the option module's
                                         Xol4Error.RkDriveErrorsBitmap) and its log an entry;
                 [trip]                the option module's host drive's trip code for bit 0
                                         (default 3, an output over-current)
  travel_limit   side, on              the register-mapped drive's plus or minus travel limit
                                         input (a limit switch on a bench): a motion toward a
                                         limit that is on takes the drive into its travel fault
                                         (drivesim/regfaults.py)
  enable_input   on                    the drive's enable input (wired on a bench): while it is
                                         on and no fault is active the drive is enabled
                                         (MotorAxis.DriveEnableStatus; the option module's drive
                                         also 8.09; the register-mapped drive's is its discrete
                                         input 0); off by default, the drive disabled
  regdev_remove  path
  regdev_error   path, code [, count]  the next count requests for path get that error code
  regdev_dump    -> {"ok": true, "store": {"5001.2001": hex}, "handshakes": [...], "warm_starts": n}
  regdev_set_key key, value            busy_reads (reads until a handshake ends), answer_chunk,
                                         reboot_ms (a warm start takes the drive off the line;
                                         0 also ends a restart under way)
  regdev_script  trigger, target, values [, advance]   a program the device runs (see regdev.py)
  regdev_writes  -> {"ok": true, "writes": [[path, hex, ms], ...]}  atomic writes taken since the last ask
  regdev_programs -> {"ok": true, "running": [path, ...], "faults": [{program, ip, opcode, reason}]}
                 the user programs the drive runs and the runs it ended at an instruction it could not run
  regdev_graph   [fill_reads] [, never_trigger] [, page_bytes]   the Graph items and the data capture
                 (see regdev.py); -> {"ok": true, "graph": {sources, location, armed}} of the last capture
  bus        devices [, alone]           devices at units of their own (see bus.py); with
                                         alone only they answer
  files      -> {"ok": true, "files": {name: hex}}  files the motion module closed
  log        -> {"ok": true, "log": [...], "messages": [...]}
  clear_log
  bootloader, bootloader_set, bootloader_get, bootloader_clear   boot loaders (drivesim/bootloader.py)
  flashloader, flashloader_set, flashloader_get   boot loaders with the upgrade registers (flashloader.py)
  regflash_set, regflash_get   the flash side of registry mode "flash" (regflash.py)
  kor3       the device becomes the Kor-3 drive of --kor3 (registry mode "datagram", its
             identity, its own items and its moving axis: drivesim/axis.py)
  kor4       the same with the Kor-4 module (--kor4)
  vyxp       the Vyx-P drive of --vyxp
  option_module  the device becomes the drive with the motion option module of --option-module
             (no identity block, its drive parameters, the module's registry items, its moving
             axis: drivesim/optmodule.py)
  register_mapped  kind: the register-mapped drive answers at unit 1 as the drive a new project
             of the kind is made for (--register-mapped; drivesim/regmap.py)
  regmap_capture  -> {"ok": true, "armed": n, "state": s, "kinds": [...]}  that drive's data capture:
             captures armed, its state (Graph.TriggerState2, null before the first) and channel kinds
  drop       close every TCP connection now
  quit
"""
import asyncio
import json

from . import autotune, diaghist, flashloader, optmodule


class ControlServer:
    def __init__(self, device, tcp, stop):
        self.device = device
        self.tcp = tcp
        self.stop = stop

    async def start(self):
        server = await asyncio.start_server(self._client, "127.0.0.1", 0, reuse_address=True)
        return server.sockets[0].getsockname()[1]

    async def _client(self, reader, writer):
        try:
            while True:
                line = await reader.readline()
                if not line:
                    break
                try:
                    answer = self.command(json.loads(line))
                except Exception as e:  # a bad command must not stop the device
                    answer = {"ok": False, "error": str(e)}
                writer.write((json.dumps(answer) + "\n").encode())
                await writer.drain()
                if answer.get("quit"):
                    self.stop.set()
        finally:
            writer.close()

    def command(self, c):
        d = self.device
        cmd = c["cmd"]
        with d.lock:
            if cmd.startswith("bootloader"):
                return d.boot.command(c)
            if cmd.startswith("flashloader"):
                return flashloader.command(d.boot, c)
            if cmd.startswith("regflash_"):
                return d.regflash.command(c)
            if cmd == "ping":
                return {"ok": True}
            if cmd == "set_param" and "after_warm_start_ms" in c:
                d.set_after_warm_start(c.get("slot", 0), c["menu"], c["param"], c["value"], c["after_warm_start_ms"])
                return {"ok": True}
            if cmd == "set_param":
                slot = c.get("slot", 0)
                if slot == 0:
                    r = c["menu"] * 100 + c["param"] - 1
                    d.holding[r] = c["value"] & 0xFFFF
                    if c.get("read_only"):
                        d.read_only.add(r)
                    if getattr(d, "option_module", None):  # its firmware words tell its revisions
                        d.publish_identity()
                else:
                    d.slots.setdefault(slot, {})[(c["menu"], c["param"])] = c["value"]
                if "data_type" in c:
                    d.data_types[(slot, c["menu"], c["param"])] = c["data_type"]
                return {"ok": True}
            if cmd == "get_param":
                d.settle()
                return {"ok": True, "value": d._param(c.get("slot", 0), c["menu"], c["param"])}
            if cmd == "set_identity":
                d.identity = list(c["registers"])
                if d.regdev.axis:  # a drive kind: its registry tells the same identity
                    d.publish_identity()
                return {"ok": True}
            if cmd == "fault":
                spec = {k: v for k, v in c.items() if k != "cmd"}
                d.add_fault(spec)
                return {"ok": True}
            if cmd == "clear_faults":
                d.clear_faults()
                return {"ok": True}
            if cmd == "held":
                return {"ok": True, "held": len(d.held)}
            if cmd == "release":
                return {"ok": True, "released": d.release()}
            if cmd == "set_reply":
                d.replies[bytes.fromhex(c["prefix"])] = bytes.fromhex(c["answer"])
                return {"ok": True}
            if cmd == "set" and c["key"] == "regmap_unit":
                d.regmap.unit = c["value"]
                return {"ok": True}
            if cmd == "regmap_set":
                t = d.regmap.table(c["table"])
                for i, v in enumerate(c["values"]):
                    t[c["address"] + i] = v & 0xFFFF
                return {"ok": True}
            if cmd == "regmap_get":
                t = d.regmap.table(c["table"])
                return {"ok": True, "values": [t.get(c["address"] + i) for i in range(c.get("count", 1))]}
            if cmd == "regmap_roles":
                d.regmap.set_roles(c.get("key"), c.get("erase"), c.get("save"), c.get("guarded", []),
                                   c.get("busy_reads", 1))
                return {"ok": True}
            if cmd == "regmap_state":
                return {"ok": True, "key_writes": list(d.regmap.key_writes), "saved": d.regmap.saved is not None}
            if cmd == "regmap_capture":
                # The register-mapped drive's data capture: captures armed, state, channel kinds.
                capture = d.regmap.axis.capture if d.regmap.axis else None
                if capture is None:
                    return {"ok": False, "error": "no register-mapped drive of a kind"}
                return {"ok": True, "armed": capture.armed, "state": capture.state, "kinds": capture.kinds}
            if cmd == "regmap_remove":
                d.regmap.table(c["table"]).pop(c["address"], None)
                return {"ok": True}
            if cmd == "set":
                if c["key"] not in ("unit", "registry_mode", "warm_start_polls", "last_id", "signals_acknowledged"):
                    return {"ok": False, "error": "unknown key"}
                setattr(d, c["key"], c["value"])
                return {"ok": True}
            if cmd == "drive_fault":
                if d.regmap.axis:
                    d.regmap.raise_fault(int(c.get("bits", 1)))
                    return {"ok": True}
                d.regdev.raise_fault(int(c.get("bits", 1)), d.fault_kind(),
                                     int(c.get("trip", diaghist.TRIP_OVER_CURRENT)))
                return {"ok": True}
            if cmd == "travel_limit":
                if not d.regmap.axis:
                    return {"ok": False, "error": "no register-mapped drive of a kind"}
                if c["side"] not in ("plus", "minus"):
                    return {"ok": False, "error": "side is plus or minus"}
                d.regmap.axis.set_travel_limit(c["side"], c["on"])
                return {"ok": True}
            if cmd == "enable_input":
                if d.regmap.axis:
                    d.regmap.set_enable_input(c["on"])
                    return {"ok": True}
                d.set_enable_input(c["on"])
                return {"ok": True}
            if cmd.startswith("regdev_"):
                return self._regdev(d.regdev, cmd, c)
            if cmd in ("kor3", "kor4", "vyxp"):
                # What --kor3, --kor4 or --vyxp makes of a device started without it.
                d.registry_mode = "datagram"
                {"kor3": d.as_new_kor3, "kor4": d.as_new_kor4, "vyxp": d.as_new_vyxp}[cmd]()
                return {"ok": True}
            if cmd == "option_module":
                # What --option-module makes of a device started without it.
                optmodule.as_option_module(d)
                return {"ok": True}
            if cmd == "register_mapped":
                # What --register-mapped makes of a device started without it.
                d.as_register_mapped(c["kind"])
                return {"ok": True}
            if cmd == "bus":
                d.bus.configure(c.get("devices", {}), c.get("alone", False))
                return {"ok": True}
            if cmd == "files":
                return {"ok": True, "files": {k: v.hex() for k, v in getattr(d, "files", {}).items()}}
            if cmd == "log":
                return {"ok": True, "log": d.log, "messages": d.messages}
            if cmd == "clear_log":
                d.log.clear()
                d.messages.clear()
                return {"ok": True}
            if cmd == "drop":
                self.tcp.drop_all()
                return {"ok": True}
            if cmd == "quit":
                return {"ok": True, "quit": True}
        return {"ok": False, "error": "unknown command"}

    @staticmethod
    def _regdev(r, cmd, c):
        if cmd == "regdev_set":
            r.set_value(c["path"], bytes.fromhex(c["value"]), c.get("counted", False), c.get("keep", False))
            return {"ok": True}
        if cmd == "regdev_get":
            v = r.get_value(c["path"])
            return {"ok": True, "value": None if v is None else v.hex()}
        if cmd == "regdev_reads":
            with r.lock:
                return {"ok": True, "reads": r.reads.get(tuple(c["path"]), 0)}
        if cmd == "regdev_remove":
            r.remove(c["path"])
            return {"ok": True}
        if cmd == "regdev_error":
            r.set_error(c["path"], c["code"], c.get("count", 1))
            return {"ok": True}
        if cmd == "regdev_dump":
            return {"ok": True, "store": r.dump(), "handshakes": list(r.handshakes_done),
                    "warm_starts": r.warm_starts}
        if cmd == "regdev_script":
            r.set_script(c["trigger"], c["target"], c["values"], c.get("advance"))
            return {"ok": True}
        if cmd == "regdev_history":
            r.fill_history(**{k: c[k] for k in ("faults", "drive_faults", "errors", "trips", "status") if k in c},
                           **{k: {int(code): n for code, n in c[k].items()} for k in ("counts", "error_counts")
                              if k in c})
            return {"ok": True}
        if cmd == "regdev_autotune":
            with r.lock:
                held = any(p in r.store for p in autotune.TUNES)
            r.install_autotune(step_ms=c.get("step_ms"), paths=[] if held else None)
            with r.lock:
                return {"ok": True, "running": r.autotune.running()}
        if cmd == "regdev_writes":
            return {"ok": True, "writes": r.take_writes()}
        if cmd == "regdev_programs":
            with r.lock:
                return dict({"ok": True}, **(r.runner.state() if r.runner else {"running": [], "faults": []}))
        if cmd == "regdev_graph":
            if "fill_reads" in c or r.graph is None:
                r.install_graph(int(c.get("fill_reads", 2)), bool(c.get("never_trigger", False)),
                                int(c.get("page_bytes", 128)))
            return {"ok": True, "graph": r.graph_state()}
        if cmd == "regdev_set_key" and c["key"] in ("busy_reads", "answer_chunk", "reboot_ms"):
            setattr(r, c["key"], int(c["value"]))
            if c["key"] == "reboot_ms" and int(c["value"]) == 0:
                r.rebooting_until = 0.0  # a restart under way ends now
            return {"ok": True}
        return {"ok": False, "error": "unknown command"}
