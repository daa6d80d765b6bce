#!/usr/bin/python3
"""The table generator: packs a small data set byte for byte as the readers
expect it, and stops with the file and line of a malformed source line."""
import shutil
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

GEN = Path(sys.argv[1])
failures = []


def write(d, name, text):
    (d / name).write_text(text, encoding="utf-8")


def base(d):
    write(d, "attribute_types.txt", "0x0000\tNULL\t14\n0x300E\tTitle\t8\n0x3000\tAtomicDataType\t1\n"
                                    "0x3003\tFnCreate\t7\n0x3004\tFnRead\t7\n0x3006\tMax\t2\n0x301E\tEncodeGroup\t3\n")
    write(d, "registry_ids.txt", "0x0000\tNULL\t-\tstated\n0x2003\tAcceleration\tAccel\tstated\n"
                                 "0x5006\tAxis\tMotorAxis\tstated\n0x5050\tCam\tCamTable\tstated\n"
                                 "0xFFFF\tRoot\t-\tstated\n")
    # What travels: this small set keeps its one object out, so the packing checks below see
    # only the attributes the variants state.
    write(d, "transfer_rule.txt", "budget\t4000\tone group\ncam\tCamTable\t25\tthe cam object\n"
                                  "out\tMotorAxis\tkept out here\n")
    for db in ("main", "second"):
        write(d, f"{db}_variants.txt", "# comment\n2\t0x5006\t0x2003\t7\t0\t32000\t0x1FFF\tplaced\tMotorAxis.Accel\n"
                                       "1\t0xFFFF\t0x5006\t1\t2\t9\t0x10001\tstated\tRoot.MotorAxis\n")
        write(d, f"{db}_attributes.txt", "2\tTitle\t\"Accel \\\"x\\\"\"\tchosen\n2\tAtomicDataType\t-3\tchosen\n")


def run(d):
    out = d / "out.cpp"
    p = subprocess.run([sys.executable, str(GEN), str(d), str(out)], capture_output=True, text=True)
    return p.returncode, p.stderr, out


def check(cond, what):
    if not cond:
        failures.append(what)


def table(src, name):
    start = src.index(f"k_{name}[")
    body = src[src.index("{", start) + 1:src.index("};", start)]
    return bytes(int(x) for x in body.replace("\n", "").split(",") if x.strip())


with tempfile.TemporaryDirectory() as tmp:
    d = Path(tmp)
    base(d)
    rc, err, out = run(d)
    check(rc == 0, f"good data refused: {err}")
    src = out.read_text()
    nodes = table(src, "main_nodes")
    check(struct.unpack("<6I", nodes) == (2, 0x5006, 0x2003, 1, 0xFFFF, 0x5006), "node order or layout")
    valid = table(src, "main_validity")
    check(struct.unpack("<HHiiI", valid[:16]) == (1, 1, 2, 9, 0x10001), "validity layout")
    attrs = table(src, "main_attributes")
    a0 = struct.unpack("<HHIII", attrs[:16])
    a1 = struct.unpack("<HHIII", attrs[16:32])
    check(a0[:4] == (2, 0, 0x3000, 0xFFFFFFFD) and a0[4] == 0, "attributes sorted by id, number stored")
    check(a1[2] == 0x300E and a1[4] != 0, "text attribute has a reference")
    names = table(src, "names")
    check(len(names) == 24, "three names")
    rid = table(src, "rid_texts")
    check(struct.unpack("<i", rid[:4])[0] == 0 and struct.unpack("<i", rid[-12:-8])[0] == 0xFFFF, "rid texts sorted")

    bad_cases = [
        ("main_attributes.txt", "2\tNoSuchAttr\t1\tchosen\n", "main_attributes.txt:1"),
        ("main_attributes.txt", "2\tTitle\tunquoted\tchosen\n", "main_attributes.txt:1"),
        ("second_attributes.txt", "2\tAtomicDataType\tx1\tchosen\n", "second_attributes.txt:1"),
        ("main_variants.txt", "1\t0xFFFF\t0x5006\t1\t0\t32000\n", "main_variants.txt:1"),
        ("main_variants.txt", "1\t0xFFFF\t0x5006\t1\t0\t32000\t0x1\tguessed\tx\n", "main_variants.txt:1"),
        ("registry_ids.txt", "0x2003\tA\tB\tmaybe\n", "registry_ids.txt:1"),
    ]
    for name, text, where in bad_cases:
        shutil.rmtree(d)
        d.mkdir()
        base(d)
        write(d, name, text)
        rc, err, out = run(d)
        check(rc == 1 and where in err, f"{name} {text!r}: rc={rc} err={err!r}")
        check(not out.exists(), f"{name}: output written despite the error")

# A text held as a plain byte array travels when the rule names it and it is
# the last parameter its object creates; named but not last, it stops the build.
with tempfile.TemporaryDirectory() as tmp:
    d = Path(tmp)
    for order, named, outcome in ((8, True, "created"), (5, True, "refused"), (8, False, "left")):
        base(d)
        with open(d / "registry_ids.txt", "a", encoding="utf-8") as f:
            f.write("0x2004\tMessage\tMessage\tstated\n")
        write(d, "transfer_rule.txt", "budget\t4000\tone group\ncam\tCamTable\t25\tthe cam object\n" +
              ("text\tMotorAxis.Message\ta text\n" if named else ""))
        write(d, "main_variants.txt", "1\t0xFFFF\t0x5006\t1\t0\t32000\t0x1FFF\tstated\tRoot.MotorAxis\n"
                                      "2\t0x5006\t0x2003\t7\t0\t32000\t0x1FFF\tplaced\tMotorAxis.Accel\n"
                                      f"3\t0x5006\t0x2004\t{order}\t0\t32000\t0x1FFF\tplaced\tMotorAxis.Message\n")
        write(d, "main_attributes.txt", "2\tAtomicDataType\t2\tchosen\n3\tAtomicDataType\t9\tchosen\n")
        rc, err, out = run(d)
        if outcome == "refused":
            check(rc == 1 and "0x5006.0x2004 is not the last" in err, f"a text not last: rc={rc} err={err!r}")
            continue
        check(rc == 0, f"text rule ({order}, {named}) refused: {err}")
        if rc != 0:
            continue
        attrs = table(out.read_text(), "main_attributes")
        marks = {struct.unpack("<HHIII", attrs[i:i + 16])[0] for i in range(0, len(attrs), 16)
                 if struct.unpack("<HHIII", attrs[i:i + 16])[2] == 0x3003}
        check((3 in marks) == (outcome == "created") and 2 in marks, f"text rule ({order}, {named}): marks {marks}")

# The derived groups: the travelling objects fill the free program numbers
# from the lowest up in registry-id order, as many to a group as its budget
# holds (an object beyond it alone); no derived group takes a fixed number,
# and an object whose variant states its group keeps it.
with tempfile.TemporaryDirectory() as tmp:
    d = Path(tmp)
    base(d)
    # Each object's estimate: a datagram head (8) and, per parameter, a head
    # and its value (2 bytes here): one parameter 18, five 58.
    objects = [(0x5101, "A", 1), (0x5102, "B", 1), (0x5103, "C", 1), (0x5104, "D", 1), (0x5105, "E", 1),
               (0x5106, "F", 1), (0x5107, "Stated", 1), (0x5108, "Big", 5), (0x5109, "I", 1)]
    ids = "".join(f"{0x2003 + k:#06x}\tP{k}\tP{k}\tstated\n" for k in range(1, 5))
    ids += "".join(f"{rid:#06x}\t{name}\t{name}\tstated\n" for rid, name, _ in objects)
    with open(d / "registry_ids.txt", "a", encoding="utf-8") as f:
        f.write(ids)
    write(d, "transfer_rule.txt", "fixed\t0,1,2,4\tfixed meanings\nbudget\t40\ttwo small objects\n"
                                  "cam\tCamTable\t25\tthe cam object\nout\tMotorAxis\tkept out here\n")
    variants, attributes, index = [], [], 10
    for order, (rid, name, params) in enumerate(objects, 2):
        variants.append(f"{index}\t0xFFFF\t{rid:#06x}\t{order}\t0\t32000\t0x1FFF\tstated\tRoot.{name}\n")
        if name == "Stated":
            attributes.append(f"{index}\tEncodeGroup\t11\tstated\n")
        index += 1
        for k in range(params):
            variants.append(f"{index}\t{rid:#06x}\t{0x2003 + k:#06x}\t{k + 1}\t0\t32000\t0x1FFF\tplaced\t{name}.P{k}\n")
            attributes.append(f"{index}\tAtomicDataType\t3\tchosen\n")
            index += 1
    with open(d / "main_variants.txt", "a", encoding="utf-8") as f:
        f.write("".join(variants))
    with open(d / "main_attributes.txt", "a", encoding="utf-8") as f:
        f.write("".join(attributes))
    p = subprocess.run([sys.executable, str(GEN), str(d), str(d / "out.cpp"), "--groups"], capture_output=True,
                       text=True)
    check(p.returncode == 0, f"groups refused: {p.stderr}")
    groups = {int(line.split()[0]): line.split()[2:] for line in p.stdout.splitlines() if line.strip()}
    check(groups == {3: ["A", "B"], 5: ["C", "D"], 6: ["E", "F"], 7: ["Big"], 8: ["I"]}, f"derived groups {groups}")

# Commands and live readings by class: a parameter whose name falls in a
# class is not created with its object, whichever object it is in, unless a
# setting line excepts it; a read-only parameter is not created either; an
# exception without a reason, or one that excepts nothing, stops the build.
# A present state (an output's on or off) is kept out likewise and listed as
# one that older create data hold in its place; a state of no fixed width
# (a byte array) stops the build. A parameter named created since is listed as
# one older create data lack, with the generation of create data that first
# held it (1 unless its line names another); one its object does not create,
# one named for every object, one without a reason or with a generation that
# is no number from 1 stops the build.
with tempfile.TemporaryDirectory() as tmp:
    d = Path(tmp)
    head = "budget\t4000\tone group\ncam\tCamTable\t25\tthe cam object\n"
    classes = "command\t*Activate\tstarts motion\nreading\tAtVel\ta status flag\nreadonly\t1\tread-only\n"
    cases = [
        ("classes", head + classes, {2: True, 3: False, 4: False, 5: False, 6: True}, None),
        ("an exception", head + classes + "setting\tMotorAxis.PlusActivate\tset on a page\n",
         {2: True, 3: True, 4: False, 5: False, 6: True}, None),
        ("a state", head + classes + "state\tBitOut\tan output's present state\n",
         {2: True, 3: False, 4: False, 5: False, 6: False}, None),
        ("a byte array state", head + classes + "state\tMessage\ta state of no fixed width\n", None,
         "0x5006.0x2008 is a byte array"),
        ("an exception without a reason", head + classes + "setting\tMotorAxis.PlusActivate\t\n", None,
         "needs its reason"),
        ("an exception of nothing", head + classes + "setting\tMotorAxis.Accel\tnot a command\n", None,
         "names no command or reading"),
        ("a class without a reason", head + "command\t*Activate\t\n", None, "needs its reason"),
        ("created since", head + classes + "since\tMotorAxis.Message\ttravels since it is counted\n",
         {2: True, 3: False, 4: False, 5: False, 6: True, 7: True}, None),
        ("created since in a later generation",
         head + classes + "since\tMotorAxis.Message\ttravels since it is counted\t3\n",
         {2: True, 3: False, 4: False, 5: False, 6: True, 7: True}, None),
        ("created since in generation 0", head + classes + "since\tMotorAxis.Message\tcounted\t0\n", None,
         "a generation is a number from 1"),
        ("created since in no generation", head + classes + "since\tMotorAxis.Message\tcounted\tlater\n", None,
         "not a number"),
        ("created since but not created", head + classes + "since\tMotorAxis.AtVel\ta reading\n", None,
         "does not create it"),
        ("created since for every object", head + classes + "since\t*.Accel\tevery object\n", None,
         "named with its object"),
        ("created since without a reason", head + classes + "since\tMotorAxis.Accel\t\n", None, "needs its reason"),
    ]
    for what, rule, created, refusal in cases:
        shutil.rmtree(d)
        d.mkdir()
        base(d)
        with open(d / "registry_ids.txt", "a", encoding="utf-8") as f:
            f.write("0x2004\tPlusActivate\tPlusActivate\tstated\n0x2005\tAtVel\tAtVel\tstated\n"
                    "0x2006\tReadOnly\tReadOnly\tstated\n0x2007\tBitOut\tBitOut\tstated\n"
                    "0x2008\tMessage\tMessage\tstated\n")
        with open(d / "attribute_types.txt", "a", encoding="utf-8") as f:
            f.write("0x300A\tDataAccess\t1\n")
        write(d, "transfer_rule.txt", rule)
        write(d, "main_variants.txt", "1\t0xFFFF\t0x5006\t1\t0\t32000\t0x1FFF\tstated\tRoot.MotorAxis\n"
                                      "2\t0x5006\t0x2003\t7\t0\t32000\t0x1FFF\tplaced\tMotorAxis.Accel\n"
                                      "3\t0x5006\t0x2004\t8\t0\t32000\t0x1FFF\tplaced\tMotorAxis.PlusActivate\n"
                                      "4\t0x5006\t0x2005\t9\t0\t32000\t0x1FFF\tplaced\tMotorAxis.AtVel\n"
                                      "5\t0x5006\t0x2006\t10\t0\t32000\t0x1FFF\tplaced\tMotorAxis.ReadOnly\n"
                                      "6\t0x5006\t0x2007\t11\t0\t32000\t0x1FFF\tplaced\tMotorAxis.BitOut\n"
                                      "7\t0x5006\t0x2008\t12\t0\t32000\t0x1FFF\tplaced\tMotorAxis.Message\n")
        write(d, "main_attributes.txt", "2\tAtomicDataType\t2\tchosen\n3\tAtomicDataType\t7\tchosen\n"
                                        "4\tAtomicDataType\t7\tchosen\n5\tAtomicDataType\t2\tchosen\n"
                                        "5\tDataAccess\t1\tchosen\n6\tAtomicDataType\t7\tchosen\n"
                                        "7\tAtomicDataType\t" + ("19" if what.startswith("created since") else "9") +
                                        "\tchosen\n")
        rc, err, out = run(d)
        if refusal:
            check(rc == 1 and refusal in err, f"{what}: rc={rc} err={err!r}")
            continue
        check(rc == 0, f"{what} refused: {err}")
        if rc != 0:
            continue
        attrs = table(out.read_text(), "main_attributes")
        marks = {struct.unpack("<HHIII", attrs[i:i + 16])[0] for i in range(0, len(attrs), 16)
                 if struct.unpack("<HHIII", attrs[i:i + 16])[2] == 0x3003}
        check({i: i in marks for i in created} == created, f"{what}: created {sorted(marks)}")
        src = out.read_text()
        count = int(src.split("k_created_before_count = ")[1].split(";")[0])
        before = table(src, "created_before")
        pairs = {struct.unpack("<HH", before[4 * i:4 * i + 4]) for i in range(count)}
        check(pairs == ({(0x5006, 0x2007)} if what == "a state" else set()), f"{what}: created before {pairs}")
        count = int(src.split("k_created_since_count = ")[1].split(";")[0])
        since = table(src, "created_since")
        records = {struct.unpack("<HHH", since[6 * i:6 * i + 6]) for i in range(count)}
        expected = {"created since": {(0x5006, 0x2008, 1)}, "created since in a later generation": {(0x5006, 0x2008, 3)}}
        check(records == expected.get(what, set()), f"{what}: created since {records}")

    # The register map derived for the second database: holding registers from 41001 in
    # (parent, id) order, 32-bit values two registers, a text half its Max characters; an
    # instance kind's parameters in blocks after the others, with the block's length as their
    # increment; a cvx item none and the mark of no drive parameter; a kept parameter with a
    # register the marks of one a transfer moves.
    shutil.rmtree(d)
    d.mkdir()
    base(d)
    with open(d / "attribute_types.txt", "a", encoding="utf-8") as f:
        f.write("0x3007\tDefaultNum\t2\n0x302A\tKorParameter\t7\n0x304A\tModbusAddrStart\t3\n"
                "0x304C\tModbusAddrIncrement\t1\n0x304E\tcvxUserApplication\t7\n0x304F\tcvxEncodePriority\t1\n")
    with open(d / "registry_ids.txt", "a", encoding="utf-8") as f:
        f.write("0x2004\tSpeed\tSpeed\tstated\n0x2005\tName\tName\tstated\n0x2006\tcvxShown\tcvxShown\tstated\n"
                "0x80FF\tIndexInstance\tIndexInstance\tstated\n")
    write(d, "second_variants.txt", "1\t0xFFFF\t0x5006\t1\t0\t32000\t0x1FFF\tstated\tRoot.MotorAxis\n"
                                    "2\t0x5006\t0x2005\t1\t0\t32000\t0x1FFF\tplaced\tMotorAxis.Name\n"
                                    "3\t0x5006\t0x2003\t2\t0\t32000\t0x1FFF\tplaced\tMotorAxis.Accel\n"
                                    "4\t0x5006\t0x2006\t3\t0\t32000\t0x1FFF\tplaced\tMotorAxis.cvxShown\n"
                                    "5\t0x5006\t0x80FF\t4\t0\t32000\t0x1FFF\tplaced\tMotorAxis.IndexInstance\n"
                                    "6\t0x80FF\t0x2004\t1\t0\t32000\t0x1FFF\tplaced\tIndexInstance.Speed\n"
                                    "7\t0x80FF\t0x2003\t2\t0\t32000\t0x1FFF\tplaced\tIndexInstance.Accel\n")
    write(d, "second_attributes.txt", "2\tAtomicDataType\t8\tchosen\n2\tMax\t5\tchosen\n"
                                      "3\tAtomicDataType\t2\tchosen\n3\tcvxEncodePriority\t2\tchosen\n"
                                      "4\tAtomicDataType\t2\tchosen\n4\tcvxEncodePriority\t1\tchosen\n"
                                      "6\tAtomicDataType\t2\tchosen\n7\tAtomicDataType\t3\tchosen\n")
    rc, err, out = run(d)
    check(rc == 0, f"register map refused: {err}")
    if rc == 0:
        attrs = table(out.read_text(), "second_attributes")
        got = {}
        for i in range(0, len(attrs), 16):
            index, _, aid, value, _ = struct.unpack("<HHIII", attrs[i:i + 16])
            if aid in (0x302A, 0x304A, 0x304C, 0x304E):
                got.setdefault(index, {})[aid] = value
        check(got == {3: {0x304A: 41001, 0x302A: 1, 0x304E: 1}, 2: {0x304A: 41003},
                      4: {0x302A: 0}, 6: {0x304A: 41007, 0x304C: 3}, 7: {0x304A: 41006, 0x304C: 3}},
              f"derived register map {got}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("ok")
