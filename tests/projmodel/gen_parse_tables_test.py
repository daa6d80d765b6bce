#!/usr/bin/env python3
"""The parser-table generator on small grammars, good and malformed."""
import os
import subprocess
import sys
import tempfile

GEN = sys.argv[1]

HEAD = '''%name T
%stack 10
%class eof \\0
%class _letter abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ
%class blank " "
%class _other *
%keyword IF "If"
%keyword IFNOT "If Not"
%start s
%%
'''


def run(text):
    with tempfile.TemporaryDirectory() as d:
        g = os.path.join(d, 't.grammar')
        out = os.path.join(d, 't.cpp')
        with open(g, 'w') as f:
            f.write(text)
        p = subprocess.run([sys.executable, GEN, g, out, '--work', d], capture_output=True, text=True)
        body = open(out).read() if p.returncode == 0 else ''
        return p.returncode, p.stderr, body


failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


rc, err, body = run(HEAD + 's : IF blank _letter | IFNOT blank _letter | _letter ;\n')
check(rc == 0, 'a sound grammar builds: ' + err)
# "If" is letters only (checked) and "If Not" continues it: a checked set
# node; "If Not" ends with an unchecked accept.
check('PRGK_CHECKED_SET' in body, 'letters-only keyword with a longer one is a checked set node')
check('PRGK_ACCEPT' in body and 'PRGK_CHECKED_ACCEPT' not in body, '"If Not" holds a blank: no follower check')
check('"", ""' in body or '\n    "",\n' in body, 'keywords and _names are unnamed')
check('"eof"' in body, 'eof is named')

cases = [
    (HEAD + 's : a | b ;\na : _letter ;\nb : _letter ;\n', 'bison refused'),  # reduce/reduce conflict
    (HEAD + 's : s _letter | _letter | %empty s ;\n', 'bison refused'),
    (HEAD + 's : undeclared ;\n', 'undeclared'),
    (HEAD.replace('%class blank " "', '%class blank " a"') + 's : _letter ;\n', 'two classes'),
    (HEAD.replace('%class blank " "', '%class blank *') + 's : _letter ;\n', 'two classes take the rest'),
    (HEAD.replace('%class _other *\n', '') + 's : _letter ;\n', 'in no class'),
    (HEAD.replace('%stack 10\n', '') + 's : _letter ;\n', 'missing %stack'),
    (HEAD + 's : _letter { unclosed ;\n', 'unclosed'),
    (HEAD + 's : eof ;\n', 'eof ends the text'),
    (HEAD + 's : _letter [t] ;\n', 'which is no rule'),
    (HEAD.replace('%start s', '%keyword LONG "abcdefghijklmnopqrstuv"\n%start s') + 's : _letter ;\n', '1 to 21'),
    (HEAD.replace('%start s', '%value double\n%start s') + 's : _letter ;\n', '%value is expr or int'),
    (HEAD + 's : _letter { x = @nothing; } ;\n', 'no symbol'),
]
for text, message in cases:
    rc, err, _ = run(text)
    check(rc != 0 and message in err, 'refused with "%s": got rc %d, %s' % (message, rc, err.strip()))

for f in failures:
    print('FAIL:', f)
sys.exit(1 if failures else 0)
