#!/usr/bin/env python3
"""Builds the constant tables of a user-program parser from a grammar file.

The grammar file names the character classes (each byte maps to one
terminal), the keywords, the stack limit and the rules with their reduction
actions. GNU Bison builds the LALR(1) automaton (read from its XML report,
with every lookahead listed); this script chooses each state's default
reduction, builds the per-state keyword tries and writes one C++ source.

usage: gen_parse_tables.py GRAMMAR OUT.cpp [--bison PATH] [--work DIR]
"""
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET


class GrammarError(Exception):
    pass


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == '\\' and i + 1 < len(text):
            n = text[i + 1]
            out.append({'t': '\t', 'n': '\n', 'r': '\r', '0': '\0', 'f': '\f', 'v': '\v', '\\': '\\', '"': '"',
                        's': ' '}.get(n, n))
            i += 2
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def parse_grammar(text):
    head, sep, body = text.partition('\n%%\n')
    if not sep:
        raise GrammarError('no %% line between the declarations and the rules')
    g = {'name': None, 'stack': None, 'includes': [], 'classes': [], 'keywords': [], 'start': None,
         'value': 'expr', 'display': {}, 'prologue': ''}
    for lineno, line in enumerate(head.splitlines(), 1):
        line = line.strip()
        if not line or line.startswith('#'):
            continue
        m = re.match(r'%(\w+)\s+(\S+)\s*(.*)$', line)
        if not m:
            raise GrammarError('line %d: not a declaration: %s' % (lineno, line))
        kind, name, rest = m.groups()
        if kind == 'name':
            g['name'] = name
        elif kind == 'value':
            if name not in ('expr', 'int'):
                raise GrammarError('line %d: %%value is expr or int' % lineno)
            g['value'] = name
        elif kind == 'stack':
            g['stack'] = int(name)
        elif kind == 'include':
            g['includes'].append(name.strip('"'))
        elif kind == 'start':
            g['start'] = name
        elif kind == 'class':
            rest = rest.strip()
            if rest == '*':
                chars = None
            elif rest.startswith('"') and rest.endswith('"') and len(rest) >= 2:
                chars = unescape(rest[1:-1])
            else:
                chars = unescape(rest)
            g['classes'].append((name, chars))
        elif kind == 'prologue':
            # Code that every action of the grammar begins with.
            text = (name + ' ' + rest).strip()
            g['prologue'] = unescape(text[1:-1]) if text.startswith('"') and text.endswith('"') else text
        elif kind == 'display':
            # The name a rule shows in the messages, where it differs from
            # the rule's identifier (names with blanks).
            rest = rest.strip()
            if not (rest.startswith('"') and rest.endswith('"')):
                raise GrammarError('line %d: display text must be quoted' % lineno)
            g['display'][name] = unescape(rest[1:-1])
        elif kind == 'keyword':
            rest = rest.strip()
            if not (rest.startswith('"') and rest.endswith('"')):
                raise GrammarError('line %d: keyword text must be quoted' % lineno)
            g['keywords'].append((name, unescape(rest[1:-1])))
        else:
            raise GrammarError('line %d: unknown declaration %%%s' % (lineno, kind))
    for name, text in g['keywords']:
        # The one-character-per-call parser buffers at most 22 characters.
        if not text or len(text) > 21:
            raise GrammarError('keyword %s must have 1 to 21 characters' % name)
    for key in ('name', 'stack', 'start'):
        if g[key] is None:
            raise GrammarError('missing %%%s' % key)
    if not g['classes'] or g['classes'][0][0] != 'eof':
        raise GrammarError('the first class must be eof (byte 0)')
    g['rules'] = parse_rules(body)
    return g


def parse_rules(body):
    """lhs : syms [choices] { code } | syms ; -- returns [(lhs, [syms], code or None, [choices])]

    A [list] names the left-hand tokens a semantically determined production
    may reduce to; the first that the uncovered state takes is the default.
    """
    rules, i, n = [], 0, len(body)
    tokens = []
    while i < n:
        c = body[i]
        if c.isspace():
            i += 1
        elif body.startswith('//', i) or c == '#':
            i = body.find('\n', i)
            i = n if i < 0 else i
        elif c == '{':
            depth, j = 0, i
            while j < n:
                if body[j] == '{':
                    depth += 1
                elif body[j] == '}':
                    depth -= 1
                    if depth == 0:
                        break
                elif body[j] == '"':
                    j += 1
                    while j < n and body[j] != '"':
                        j += 2 if body[j] == '\\' else 1
                elif body[j] == "'":
                    j += 1
                    while j < n and body[j] != "'":
                        j += 2 if body[j] == '\\' else 1
                j += 1
            if j >= n:
                raise GrammarError('unclosed action block')
            tokens.append(('code', body[i + 1:j].strip()))
            i = j + 1
        elif c in ':|;':
            tokens.append((c, c))
            i += 1
        elif c == '[':
            j = body.find(']', i)
            if j < 0:
                raise GrammarError('unclosed [ list')
            tokens.append(('choose', body[i + 1:j].split()))
            i = j + 1
        else:
            m = re.match(r'%?[A-Za-z_][A-Za-z0-9_]*', body[i:])
            if not m:
                raise GrammarError('unexpected character %r in the rules' % c)
            tokens.append(('id', m.group(0)))
            i += len(m.group(0))
    k = 0
    while k < len(tokens):
        kind, lhs = tokens[k]
        if kind != 'id' or k + 1 >= len(tokens) or tokens[k + 1][0] != ':':
            raise GrammarError('expected "name :" at %r' % (lhs,))
        k += 2
        syms, code, choices = [], None, []
        while True:
            if k >= len(tokens):
                raise GrammarError('rule %s does not end with ;' % lhs)
            kind, value = tokens[k]
            k += 1
            if kind == 'id':
                if code is not None:
                    raise GrammarError('rule %s: symbols after the action' % lhs)
                if value != '%empty':
                    syms.append(value)
            elif kind == 'code':
                code = value
            elif kind == 'choose':
                choices = value
            elif kind in '|;':
                rules.append((lhs, syms, code, choices))
                syms, code, choices = [], None, []
                if kind == ';':
                    break
    return rules


def build(g, bison, work):
    classes = [name for name, _ in g['classes']]
    keywords = [name for name, _ in g['keywords']]
    terminals = classes + keywords  # token numbers 0.. ; 0 is eof
    nonterminals = []
    for lhs, _, _, _ in g['rules']:
        if lhs not in nonterminals:
            nonterminals.append(lhs)
    clash = set(terminals) & set(nonterminals)
    if clash:
        raise GrammarError('names used as terminal and rule: %s' % ', '.join(sorted(clash)))
    if len(set(terminals)) != len(terminals):
        raise GrammarError('a terminal is declared twice')
    token_of = {name: i for i, name in enumerate(terminals + nonterminals)}
    for lhs, syms, _, choices in g['rules']:
        for s in choices:
            if s not in nonterminals:
                raise GrammarError('rule %s chooses %s, which is no rule' % (lhs, s))
        for s in syms:
            if s not in token_of:
                raise GrammarError('rule %s uses undeclared %s' % (lhs, s))
            if s == 'eof':
                raise GrammarError('eof ends the text by itself; rules do not name it')

    # Character classes: every byte exactly once.
    char_class = [None] * 256
    rest_class = None
    for name, chars in g['classes']:
        if chars is None:
            if rest_class is not None:
                raise GrammarError('two classes take the rest of the bytes')
            rest_class = token_of[name]
            continue
        for ch in chars:
            b = ord(ch)
            if b > 255:
                raise GrammarError('class %s: character beyond one byte' % name)
            if char_class[b] is not None:
                raise GrammarError('byte %d is in two classes' % b)
            char_class[b] = token_of[name]
    if char_class[0] != 0:
        raise GrammarError('byte 0 must be the eof class')
    for b in range(256):
        if char_class[b] is None:
            if rest_class is None:
                raise GrammarError('byte %d is in no class and no class takes the rest' % b)
            char_class[b] = rest_class

    # The grammar for Bison: terminals and rules under neutral names.
    ysym = {name: ('T%d' % i if i else '$end') for i, name in enumerate(terminals)}
    ysym.update({name: 'N_%s' % name for name in nonterminals})
    lines = ['%define lr.default-reduction accepting', '%expect 0']
    lines.append('%token ' + ' '.join(ysym[t] for t in terminals[1:]))
    lines.append('%start ' + ysym[g['start']])
    lines.append('%%')
    for lhs, syms, _, _ in g['rules']:
        lines.append('%s : %s ;' % (ysym[lhs], ' '.join(ysym[s] for s in syms) or '%empty'))
    os.makedirs(work, exist_ok=True)
    ypath = os.path.join(work, g['name'] + '.y')
    xpath = os.path.join(work, g['name'] + '.xml')
    with open(ypath, 'w') as f:
        f.write('\n'.join(lines) + '\n')
    run = subprocess.run([bison, '-Werror=conflicts-sr', '-Werror=conflicts-rr', '--xml=' + xpath,
                          '-o', os.path.join(work, g['name'] + '.tab.c'), ypath],
                         capture_output=True, text=True)
    if run.returncode != 0:
        raise GrammarError('bison refused the grammar:\n' + run.stderr)
    back = {v: k for k, v in ysym.items()}
    root = ET.parse(xpath).getroot()

    # Productions: Bison numbers our rules 1.. in order; 0 is its $accept.
    xrules = root.find('grammar/rules')
    productions = [(0, 0, 0, 0)]
    choice_words = [0]  # zero-terminated lists; index 0 is the empty list
    actions = []
    for rule in xrules.findall('rule'):
        number = int(rule.get('number'))
        if number == 0:
            continue
        lhs, syms, code, choices = g['rules'][number - 1]
        rhs = [back[s.text] for s in rule.findall('rhs/symbol')]
        if back[rule.find('lhs').text] != lhs or rhs != syms:
            raise GrammarError('Bison renumbered rule %d' % number)
        action = 0
        if code:
            actions.append(code)
            action = len(actions)
        first_choice = 0
        if choices:
            first_choice = len(choice_words)
            choice_words += [token_of[c] for c in choices] + [0]
        productions.append((token_of[lhs], len(syms), action, first_choice))

    keyword_text = {token_of[name]: text for name, text in g['keywords']}
    states = []
    for state in root.findall('automaton/state'):
        number = int(state.get('number'))
        terms, gotos, reductions, accepts = {}, {}, {}, False
        for t in state.findall('actions/transitions/transition'):
            sym = back[t.get('symbol')]
            target = int(t.get('state'))
            if t.get('type') == 'shift':
                terms[token_of[sym]] = (('SHIFT_ACCEPT', 0) if sym == 'eof' else ('SHIFT', target))
            else:
                gotos[token_of[sym]] = target
        for r in state.findall('actions/reductions/reduction'):
            if r.get('enabled') != 'true':
                continue
            if r.get('rule') == 'accept':
                accepts = True
                continue
            reductions[token_of[back[r.get('symbol')]]] = int(r.get('rule'))
        acceptable = set(terms) | set(reductions)
        default = ('ERROR', 0)
        if reductions:
            counts = {}
            for prod in reductions.values():
                counts[prod] = counts.get(prod, 0) + 1
            best = max(sorted(counts), key=lambda p: counts[p])
            default = ('REDUCE', best)
            for tok, prod in reductions.items():
                if prod != best:
                    terms[tok] = ('REDUCE', prod)
        elif accepts:
            default = ('SHIFT_ACCEPT', 0)
        states.append({'number': number, 'terms': terms, 'gotos': gotos, 'default': default,
                       # A state that only reduces needs no keywords: it acts
                       # without reading (the line-at-a-time parser ends a
                       # line as soon as its line feed is in).
                       'keywords': frozenset(t for t in acceptable if t in keyword_text and terms),
                       'only': next(iter(acceptable)) if len(acceptable) == 1 else -1})
    states.sort(key=lambda s: s['number'])
    if [s['number'] for s in states] != list(range(len(states))):
        raise GrammarError('state numbers are not dense')

    # Keyword tries, shared between states with the same keyword set.
    trie_nodes = []
    trie_of = {}

    def build_trie(words):
        # words: list of (upper text, token); returns (first, count) of the roots.
        level = {}
        for text, tok in words:
            level.setdefault(text[0], []).append((text[1:], tok))
        first = len(trie_nodes)
        keys = sorted(level)
        for _ in keys:
            trie_nodes.append(None)
        for i, ch in enumerate(keys):
            entries = level[ch]
            ends = [tok for rest, tok in entries if rest == '']
            longer = [(rest, tok) for rest, tok in entries if rest != '']
            tok = ends[0] if ends else 0
            checked = bool(ends) and keyword_text[tok].isalpha()
            if ends and longer:
                kind = 'PRGK_CHECKED_SET' if checked else 'PRGK_SET'
            elif ends:
                kind = 'PRGK_CHECKED_ACCEPT' if checked else 'PRGK_ACCEPT'
            else:
                kind = 'PRGK_JUMP'
            child_first, child_count = build_trie(longer) if longer else (0, 0)
            trie_nodes[first + i] = (ord(ch), kind, tok, child_first, child_count)
        return first, len(keys)

    for s in states:
        if not s['keywords']:
            s['trie'] = (-1, 0)
            continue
        if s['keywords'] not in trie_of:
            words = [(keyword_text[t].upper(), t) for t in sorted(s['keywords'])]
            texts = [w for w, _ in words]
            if len(set(texts)) != len(texts):
                raise GrammarError('two keywords of one state read the same')
            trie_of[s['keywords']] = build_trie(words)
        s['trie'] = trie_of[s['keywords']]

    for name in g['display']:
        if name not in nonterminals:
            raise GrammarError('%%display names %s, which is no rule' % name)
    names = []
    for i, name in enumerate(terminals + nonterminals):
        hidden = name.startswith('_') or i >= len(classes) and i < len(terminals)
        names.append('' if hidden else g['display'].get(name, name))
    return {'names': names, 'char_class': char_class, 'states': states, 'productions': productions,
            'choices': choice_words, 'token_of': token_of,
            'actions': actions, 'trie': trie_nodes, 'classes': len(classes)}


def c_string(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


def translate_action(code, token_of):
    """$$ and $n: the values of the left-hand and the n-th right-hand symbol;
    @name: the token number of a rule (for a semantically chosen reduction)."""
    code = code.replace('$$', 'v[0]')
    code = re.sub(r'\$(\d+)', lambda m: 'v[%d]' % (int(m.group(1)) - 1), code)

    def token(m):
        if m.group(1) not in token_of:
            raise GrammarError('action names @%s, which is no symbol' % m.group(1))
        return str(token_of[m.group(1)])
    return re.sub(r'@([A-Za-z_][A-Za-z0-9_]*)', token, code)


def write(g, t, out_path):
    name = g['name']
    o = ['// Generated by gen_parse_tables.py from the %s grammar; do not edit.' % name,
         '#include "projmodel/prg/PrgExprValue.h"',
         '#include "projmodel/prg/PrgParseContext.h"',
         '#include "projmodel/prg/PrgParseTables.h"']
    o += ['#include "%s"' % inc for inc in g['includes']]
    o += ['', 'namespace {', 'const char* const kNames[] = {']
    o += ['    %s,' % c_string(n) for n in t['names']]
    o += ['};', 'const uint16_t kClass[256] = {']
    for i in range(0, 256, 16):
        o.append('    ' + ', '.join(str(c) for c in t['char_class'][i:i + 16]) + ',')
    o += ['};']
    terms, gotos, infos = [], [], []
    for s in t['states']:
        first_term = len(terms)
        for tok in sorted(s['terms']):
            action, param = s['terms'][tok]
            terms.append('{%d, PRGA_%s, %d}' % (tok, action, param))
        first_goto = len(gotos)
        for tok in sorted(s['gotos']):
            gotos.append('{%d, %d}' % (tok, s['gotos'][tok]))
        d_action, d_param = s['default']
        infos.append('{%d, %d, {0, PRGA_%s, %d}, %d, %d, %d, %d, %d}' % (
            first_term, len(s['terms']), d_action, d_param, first_goto, len(s['gotos']),
            s['trie'][0], s['trie'][1], s['only']))
    o.append('const PrgTermEntry kTerms[] = {%s};' % ', '.join(terms or ['{0, PRGA_ERROR, 0}']))
    o.append('const PrgGotoEntry kGotos[] = {%s};' % ', '.join(gotos or ['{0, 0}']))
    o.append('const PrgStateInfo kStates[] = {')
    o += ['    %s,' % i for i in infos]
    o.append('};')
    o.append('const PrgTrieNode kTrie[] = {%s};' % ', '.join(
        '{%d, %s, %d, %d, %d}' % n for n in t['trie']) if t['trie'] else 'const PrgTrieNode kTrie[] = {{0, PRGK_JUMP, 0, 0, 0}};')
    o.append('const PrgProduction kProductions[] = {%s};' % ', '.join(
        '{%d, %d, %d, %d}' % p for p in t['productions']))
    o.append('const uint16_t kChoices[] = {%s};' % ', '.join(str(c) for c in t['choices']))
    value = 'PrgExprValue' if g['value'] == 'expr' else 'int32_t'
    o += ['', 'void Actions(int action, %s* v, int& tok, PrgParseContext& ctx) {' % value,
          '    (void)v;', '    (void)tok;', '    (void)ctx;', '    switch (action) {']
    for i, code in enumerate(t['actions'], 1):
        o.append('    case %d: {' % i)
        if g['prologue']:
            o.append('        ' + g['prologue'])
        o += ['        ' + line for line in translate_action(code, t['token_of']).splitlines()]
        o.append('        break;')
        o.append('    }')
    o += ['    default: break;', '    }', '}', '}  // namespace', '',
          'const PrgParseTables& Get%sTables() {' % name,
          '    static const PrgParseTables tables{kNames, %d, kClass, 0, kStates, %d, kTerms, kGotos, kTrie,' % (
              len(t['names']), len(t['states'])),
          '                                       kProductions, %d, kChoices, %d, %s};' % (
              len(t['productions']), g['stack'],
              '&Actions, nullptr' if g['value'] == 'expr' else 'nullptr, &Actions'),
          '    return tables;', '}']
    tmp = out_path + '.tmp'
    with open(tmp, 'w') as f:
        f.write('\n'.join(o) + '\n')
    os.replace(tmp, out_path)


def main(argv):
    args = argv[1:]
    bison, work = 'bison', None
    if '--bison' in args:
        i = args.index('--bison')
        bison = args[i + 1]
        del args[i:i + 2]
    if '--work' in args:
        i = args.index('--work')
        work = args[i + 1]
        del args[i:i + 2]
    if len(args) != 2:
        sys.stderr.write(__doc__)
        return 2
    grammar_path, out_path = args
    try:
        with open(grammar_path) as f:
            g = parse_grammar(f.read())
        tables = build(g, bison, work or os.path.dirname(os.path.abspath(out_path)))
        write(g, tables, out_path)
    except GrammarError as e:
        sys.stderr.write('%s: %s\n' % (grammar_path, e))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
