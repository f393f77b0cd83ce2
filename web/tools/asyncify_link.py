#!/usr/bin/env python3
"""Links the browser edition with only the functions instrumented that can be on the stack when
the program waits (ASYNCIFY puts the stack aside at a wait; instrumenting everything doubles the
program's size).

Used as the link launcher of zarnip_web (web/web.cmake): given the em++ link command, it first
links a probe of the same program (nothing instrumented, names kept, the linker's bitcode
saved), works out from it the functions from which a wait can be reached, and then runs the real
link with -sASYNCIFY_ONLY naming exactly those. The list is made anew at every link, so it follows
the code; it is left beside the output (zarnip.asyncify-only.txt).

A function can reach a wait when it calls an import that waits (those the toolchain hands to its
asyncify pass: the EM_ASYNC_JS functions and the file flush) or a function that can. The calls
come from the probe's code: a direct call; a call through the toolchain's exception trampoline
(invoke_*: the callee is its first operand, the table index of a direct call that may throw);
an indirect call, whose callee is traced back through locals and arguments to a table index, to
a slot of a table of virtual methods (a load at that offset: the methods found at that offset in
the bitcode's virtual tables) or, where the trace ends elsewhere, to any function of the right
signature whose address the bitcode takes; of those, only the ones whose types in the bitcode
fit an indirect call there (IrTypes).

  asyncify_link.py em++ ... -o zarnip.js ...
"""
import fnmatch
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

FUNC = re.compile(r'^ \(func \$(\S+)(.*)$')
FUNC_NAME = re.compile(r'^ \(func \$(\S+)', re.M)
IMPORT = re.compile(r'^ \(import "[^"]*" "([^"]*)" \(func \$(\S+)(.*)\)\)$')
EXPORT = re.compile(r'^ \(export "[^"]*" \(func \$(\S+)\)\)$')
TYPE = re.compile(r'^ \(type \$(\S+) \(func(.*)\)\)$')
CALL = re.compile(r'^\s*\(call \$(\S+?)\)?$')
CALL_INDIRECT = re.compile(r'^\s*\(call_indirect (?:\$\S+ )?\(type \$(\S+)\)')
CONSTANT = re.compile(r'^\s*\(i32\.const (\d+)\)$')
LOAD = re.compile(r'^\s*\(i32\.load(?: offset=(\d+))?(?: align=\d+)?$')
LOCAL_GET = re.compile(r'^\s*\(local\.get \$(\d+)\)$')
LOCAL_SET = re.compile(r'^\s*\(local\.(?:set|tee) \$(\d+)$')
ESCAPE = re.compile(r'\\([0-9a-fA-F]{2})')


def unescape(name):
    """A name as the text format writes it (\\28 for '(') back to its bytes."""
    raw = ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), name)
    return raw.encode('latin-1').decode('utf-8', 'replace')


def signature(header):
    """'(param $0 i32) (param $1 f64) (result i32)' -> 'i32,f64->i32'."""
    params = re.findall(r'\(param (?:\$\S+ )?([^()]*)\)', header)
    results = re.findall(r'\(result ([^()]*)\)', header)
    return ','.join(' '.join(params).split()) + '->' + ','.join(' '.join(results).split())


LETTERS = {'v': '', 'i': 'i32', 'j': 'i64', 'f': 'f32', 'd': 'f64'}


def letters_signature(letters):
    """The toolchain's letter form ('vii': void (int, int)) as signature() writes it."""
    params = [LETTERS[c] for c in letters[1:]]
    return ','.join(params) + '->' + LETTERS[letters[0]]


def trampoline_letters(name):
    return name.removeprefix('legalimport$').removeprefix('invoke_')


def is_trampoline(name):
    return name.removeprefix('legalimport$').startswith('invoke_')


def indent(line):
    return len(line) - len(line.lstrip(' '))


def operands(lines, i):
    """The first lines of the operands of the expression that starts at lines[i] (the text
    format puts each operand of a nested expression on lines of its own, one step in)."""
    if lines[i].count('(') <= lines[i].count(')'):
        return []
    depth = indent(lines[i])
    out = []
    for j in range(i + 1, len(lines)):
        d = indent(lines[j])
        if d <= depth:
            break
        if d == depth + 1 and lines[j].lstrip().startswith('('):
            out.append(j)
    return out


IR_FUNCTION = re.compile(r'^(?:define|declare) [^@]*@([-\w.$]+|"[^"]+")\(')
IR_NAME = re.compile(r'@([-\w.$]+|"[^"]+")(\()?')
IR_ALIAS = re.compile(r'^@([-\w.$]+|"[^"]+") = .*\balias\b')
IR_ARRAY = re.compile(r'\[\d+ x i8\*\] \[')


def ir_entries(line, start):
    """The entries of the constant array whose '[' is at line[start - 1]."""
    entries, depth, begin = [], 0, start
    for i in range(start, len(line)):
        c = line[i]
        if c in '([{<':
            depth += 1
        elif c in ')]}>' and depth > 0:
            depth -= 1
        elif c == ']' and depth == 0:
            entries.append(line[begin:i])
            return entries
        elif c == ',' and depth == 0:
            entries.append(line[begin:i])
            begin = i + 1
    return entries


IR_LOCAL_CALL = re.compile(r'\b(?:call|invoke) ([^@%]*?)%([-\w.$]+|"[^"]+")\(')
IR_RETURN = re.compile(r'(%"[^"]+"\**|%[-\w.$]+\**|i\d+\**|void|half\**|float\**|double\**)\s*$')
IR_CAST = re.compile(r'bitcast \(([^@]*) @([-\w.$]+|"[^"]+") to ')
IR_SUFFIX = re.compile(r'\.\d+(?=["*),\s]|$)')


def ir_bracketed(text, i):
    """The end of the bracketed part that starts at text[i]."""
    depth = 0
    for j in range(i, len(text)):
        if text[j] in '([{<':
            depth += 1
        elif text[j] in ')]}>':
            depth -= 1
            if depth == 0:
                return j + 1
    return len(text)


def ir_lead_type(text):
    """The type at the start of an argument ('%class.A* noundef %0' -> '%class.A*')."""
    text = text.strip()
    if text.startswith('%"'):
        end = text.index('"', 2) + 1
    elif text[:1] in '{[<':
        end = ir_bracketed(text, 0)
    else:
        m = re.match(r'[-%\w.$]+', text)
        end = m.end() if m else 0
    rest = text[end:].lstrip()
    if rest.startswith('('):  # a function type: its parameters, then its pointers
        end = len(text) - len(rest) + ir_bracketed(rest, 0)
    while end < len(text) and text[end] == '*':
        end += 1
    # The linker tells apart same-named types of different files by a suffix: one type here.
    return IR_SUFFIX.sub('', text[:end])


def ir_arguments(text, start):
    """The types of the arguments in the parentheses at text[start]."""
    end = ir_bracketed(text, start)
    inner, parts, depth, begin = text[start + 1:end - 1], [], 0, 0
    for i, c in enumerate(inner):
        if c in '([{<':
            depth += 1
        elif c in ')]}>':
            depth -= 1
        elif c == ',' and depth == 0:
            parts.append(inner[begin:i])
            begin = i + 1
    if inner.strip():
        parts.append(inner[begin:])
    return tuple(ir_lead_type(p) for p in parts if p.strip() != '...')


def erased(types):
    """Types with every pointer the same: what a cast between pointer types cannot change."""
    return tuple('ptr' if t.endswith('*') else t for t in types)


class IrTypes:
    """The bitcode's function types and the types of the indirect calls in each function: an
    indirect call can reach a function only if the call's type fits it (a method as its table
    of virtual methods holds it: the same types after the object; a function whose address is
    taken without a cast: its own type; with a cast: the same types, pointers aside). The
    optimizer may move a call into a caller, so a function's calls count for its callers too."""

    def __init__(self, lines, functions):
        self.types, self.sites, self.callees, self.cast = {}, {}, {}, set()
        current = None
        for line in lines:
            if line.startswith('define '):
                m = IR_FUNCTION.match(line)
                name = m.group(1).strip('"')
                ret = IR_RETURN.search(line[:line.index('@')])
                if ret:
                    self.types[name] = (ir_lead_type(ret.group(1)),) + ir_arguments(
                        line, m.end() - 1)
                current = name
                self.sites[name], self.callees[name] = set(), set()
                continue
            if line.startswith('}'):
                current = None
                continue
            for m in IR_CAST.finditer(line):
                # A cast between what the linker only named apart is no cast.
                to = line[m.end():ir_bracketed(line, m.start() + len('bitcast ')) - 1]
                if IR_SUFFIX.sub('', m.group(1)) != IR_SUFFIX.sub('', to):
                    self.cast.add(m.group(2).strip('"'))
            if current is None:
                continue
            # Every function the body names, called or not: the optimizer inlines only what
            # is called, so more here only widens the calls counted.
            for name, _ in IR_NAME.findall(line):
                if name.strip('"') in functions:
                    self.callees[current].add(name.strip('"'))
            m = IR_LOCAL_CALL.search(line)
            if m:
                ret = IR_RETURN.search(m.group(1))
                # A call whose type the line spells out in full (varargs) fits anything.
                self.sites[current].add(
                    (ir_lead_type(ret.group(1)),) + ir_arguments(line, m.end() - 1)
                    if ret and '(' not in m.group(1) else None)
        self.closures = {}

    def calls_in(self, name):
        """The types of the indirect calls of name and of everything it calls directly."""
        if name not in self.closures:
            seen, todo, out = {name}, [name], set()
            while todo:
                f = todo.pop()
                out |= self.sites.get(f, set())
                for c in self.callees.get(f, ()):
                    if c not in seen:
                        seen.add(c)
                        todo.append(c)
            self.closures[name] = out
        return self.closures[name]

    def fits(self, caller, callee, method, taken):
        """Whether an indirect call in caller can reach callee, a method of a virtual table
        and/or a function whose address is taken elsewhere."""
        if caller not in self.sites or callee not in self.types:
            return True
        sites = self.calls_in(caller)
        if None in sites:
            return True
        t = self.types[callee]
        for s in sites:
            if len(s) != len(t):
                continue
            if method and erased(s[:1]) == erased(t[:1]) and s[2:] == t[2:]:
                return True
            if taken and (erased(s) == erased(t) if callee in self.cast else s == t):
                return True
        return False


def ir_facts(ir):
    """From the program's bitcode before the optimizer: the functions whose address is taken
    other than in a table of virtual methods, and, for each offset from a table's address
    point, the methods found there. Names as the linker writes them (mangled)."""
    lines = ir.splitlines()
    functions = set()
    for line in lines:
        m = IR_FUNCTION.match(line)
        if m:
            functions.add(m.group(1).strip('"'))
    taken, slots, aliases = set(), {}, {}
    for line in lines:
        m = IR_ALIAS.match(line)
        if m:
            # Another name for a function (a complete-object constructor for the base one):
            # taking one's address takes the other's.
            target = IR_NAME.findall(line.split(',')[-1])
            if target and target[-1][0].strip('"') in functions:
                aliases[m.group(1).strip('"')] = target[-1][0].strip('"')
                functions.add(m.group(1).strip('"'))
    for line in lines:
        if line.startswith(('define ', 'declare ', '!', 'attributes ')) or IR_ALIAS.match(line):
            continue
        if line.startswith(('@_ZTV', '@"_ZTV')):
            # A table in a form not read here (a newer compiler's `ptr`) would leave its methods
            # out of the list without a word, and the page would fail only when it runs.
            if ' external ' not in line and IR_ARRAY.search(line) is None:
                sys.exit('asyncify_link: a table of virtual methods in an unknown form: ' +
                         line[:120])
            for m in IR_ARRAY.finditer(line):
                entries = ir_entries(line, m.end())
                names = [[n.strip('"') for n, _ in IR_NAME.findall(e)] for e in entries]
                rtti = [i for i, e in enumerate(names) if any(n.startswith('_ZTI') for n in e)]
                for i, e in enumerate(names):
                    for n in e:
                        if n not in functions:
                            continue
                        if rtti and i > rtti[0]:
                            slots.setdefault(4 * (i - rtti[0] - 1), set()).add(n)
                        else:
                            taken.add(n)
            continue
        for name, paren in IR_NAME.findall(line):
            name = name.strip('"')
            if name in functions and not paren:
                taken.add(name)
    taken |= {aliases[n] for n in taken if n in aliases}
    for v in slots.values():
        v |= {aliases[n] for n in v if n in aliases}
    return functions, taken, slots, IrTypes(lines, functions)


def plain(name):
    """A function's name without the suffix the optimizer adds to tell namesakes apart."""
    return re.sub(r'(\.\d+)+$', '', unescape(name))


class Module:
    """The parts of a module's text that say who can call whom."""

    def __init__(self, wat, facts):
        self.types, self.imports, self.functions, self.table = {}, {}, {}, {}
        self.exports = set()
        self.call_sites = {}  # callee -> [(caller, line)]
        current = None
        for line in wat.splitlines():
            if line.startswith(' (func '):
                m = FUNC.match(line)
                current = {'name': m.group(1), 'sig': signature(m.group(2)),
                           'params': m.group(2).count('(param '), 'lines': []}
                self.functions[m.group(1)] = current
            elif line.startswith(' ('):
                current = None
                self.read_declaration(line)
            elif current is not None:
                current['lines'].append(line)
        self.by_sig = {}
        for name in self.table.values():
            if name in self.functions:
                self.by_sig.setdefault(self.functions[name]['sig'], set()).add(name)
        for f in self.functions.values():
            for i, line in enumerate(f['lines']):
                m = CALL.match(line)
                if m:
                    self.call_sites.setdefault(m.group(1), []).append((f, i))
        known, taken, slots, self.ir = facts
        # A function the bitcode does not know (made at link time) counts as address-taken.
        entries = set(self.table.values())
        self.taken = {n for n in entries if plain(n) in taken or plain(n) not in known}
        self.slots = {k: {n for n in entries if plain(n) in v} for k, v in slots.items()}
        self.methods = set().union(*self.slots.values()) if self.slots else set()

    def read_declaration(self, line):
        if line.startswith(' (type '):
            m = TYPE.match(line)
            if m:
                self.types[m.group(1)] = signature(m.group(2))
        elif line.startswith(' (import '):
            m = IMPORT.match(line)
            if m:
                self.imports[m.group(2)] = {'field': m.group(1)}
        elif line.startswith(' (export '):
            m = EXPORT.match(line)
            if m:
                self.exports.add(m.group(1))
        elif line.startswith(' (elem '):
            offset = int(re.search(r'\(i32\.const (\d+)\)', line).group(1))
            names = re.findall(r'\$(\S+?)(?=[ )])', line.split(')', 1)[1])
            self.table.update((offset + i, n) for i, n in enumerate(names))

    def fitting(self, site, names):
        """Those of names that the indirect calls of the function site can reach by type."""
        caller = plain(site)
        return {n for n in names
                if self.ir.fits(caller, plain(n), n in self.methods, n in self.taken)}

    def callee_set(self, f, i, sig, seen=frozenset(), site=None):
        """The functions the expression at line i of f can name as a callee of type sig, for
        an indirect call in the function site (f itself unless traced into a caller)."""
        site = site or f['name']
        lines = f['lines']
        line = lines[i]
        m = CONSTANT.match(line)
        if m:
            name = self.table.get(int(m.group(1)))
            return {name} if name else set()
        m = LOAD.match(line)
        if m:
            # A virtual call, or a function pointer kept in memory.
            slot = self.slots.get(int(m.group(1) or 0), set())
            return self.fitting(site, (slot | self.taken) & self.by_sig.get(sig, set()))
        m = LOCAL_GET.match(line)
        if m and (f['name'], m.group(1)) not in seen:
            local = int(m.group(1))
            seen = seen | {(f['name'], m.group(1))}
            out = set()
            if local < f['params']:
                out |= self.param_callees(f, local, sig, seen, site)
            for j, other in enumerate(lines):
                s = LOCAL_SET.match(other)
                if s and int(s.group(1)) == local:
                    ops = operands(lines, j)
                    out |= self.callee_set(f, ops[0], sig, seen, site) if ops \
                        else self.any(sig, site)
            return out
        return self.any(sig, site)

    def param_callees(self, f, param, sig, seen, site):
        """A callee passed in as an argument: what the direct callers pass."""
        if f['name'] in self.exports or f['name'] in self.table.values():
            return self.any(sig, site)
        out = set()
        for caller, i in self.call_sites.get(f['name'], ()):
            ops = operands(caller['lines'], i)
            out |= self.callee_set(caller, ops[param], sig, seen, site) if param < len(ops) \
                else self.any(sig, site)
        return out

    def any(self, sig, site):
        return self.fitting(site, (self.methods | self.taken) & self.by_sig.get(sig, set()))

    def callees(self, f):
        """Whom f can call: its direct calls, and the possible callees of its indirect calls
        and its calls through an exception trampoline (invoke_*, whose first operand is the
        callee, as the table index of a direct call that may throw)."""
        direct, through = set(), set()
        lines = f['lines']
        for i, line in enumerate(lines):
            m = CALL.match(line)
            if m and is_trampoline(m.group(1)):
                letters = trampoline_letters(m.group(1))
                ops = operands(lines, i)
                targets = self.callee_set(f, ops[0], letters_signature(letters)) if ops \
                    else set()
                through.add((letters, frozenset(targets)))
                direct |= targets
            elif m:
                direct.add(m.group(1))
            m = CALL_INDIRECT.match(line)
            if m:
                ops = operands(lines, i)
                sig = self.types.get(m.group(1), m.group(1))
                direct |= self.callee_set(f, ops[-1], sig) if ops else self.any(sig, f['name'])
        return direct, through


def import_names(name, imp, js_names):
    """The names an import goes by: its own, and the JavaScript function the page hands it as
    (the toolchain's library functions with their leading '_' or without)."""
    names = {name, name.removeprefix('legalimport$')}
    js = js_names.get(imp['field'])
    if js:
        names |= {js, js.removeprefix('_')}
    return names


def reaching_wait(wat, facts, wait_imports, js_names):
    """The names of the functions from which a wait can be reached."""
    module = Module(wat, facts)
    waits = {name for name, imp in module.imports.items()
             if any(fnmatch.fnmatchcase(n, pattern) for n in import_names(name, imp, js_names)
                    for pattern in wait_imports if not pattern.startswith('invoke_'))}
    if not waits:
        sys.exit('asyncify_link: the probe imports nothing that waits')
    callers, trampolines = {}, {}
    for name, f in module.functions.items():
        direct, through = module.callees(f)
        trampolines[name] = through
        for callee in direct:
            callers.setdefault(callee, set()).add(name)
    reached = set()
    todo = [c for w in waits for c in callers.get(w, ())]
    while todo:
        name = todo.pop()
        if name not in reached:
            reached.add(name)
            todo += [c for c in callers.get(name, ()) if c not in reached]
    # A trampoline runs its callee through the dynCall_* export of its signature.
    for name in list(reached):
        for letters, targets in trampolines[name]:
            if targets & reached:
                reached |= {f for f in ('dynCall_' + letters, 'legalstub$dynCall_' + letters)
                            if f in module.functions}
    return reached


def list_line(name, names):
    """A name as -sASYNCIFY_ONLY=@file takes it. The toolchain reads '.' as a space: a name
    with a dot (namesakes told apart by the optimizer) becomes a pattern, whose part before the
    wildcard must not itself be a function's name (the pass stops on such a pattern). A pattern
    may match a namesake too, which only instruments one function more."""
    name = unescape(name)
    if '.' not in name:
        return name
    head, tail = name.split('.', 1)[0], name.rsplit('.', 1)[1]
    while len(head) > 1 and head in names:
        head = head[:-1]
    return head + '*' + tail


def wait_imports_from(log):
    m = re.search(r'--pass-arg=asyncify-imports@(\S+)', log)
    if not m:
        sys.exit('asyncify_link: the probe link named no asyncify imports')
    return [i.split('.', 1)[1] if '.' in i else i for i in m.group(1).split(',')]


def js_import_names(js):
    """The imports' fields and the JavaScript functions the page's script hands in for them."""
    m = re.search(r'var asmLibraryArg=\{([^}]*)\}', js)
    if not m:
        sys.exit('asyncify_link: the probe script hands the program no imports')
    return dict(re.findall(r'"([^"]+)":([\w$]+)', m.group(1)))


def llvm_dis():
    """The bitcode reader of the toolchain's own LLVM (beside its clang)."""
    clang = shutil.which('clang') or shutil.which('clang-14') or ''
    for tool in (shutil.which('llvm-dis'),
                 os.path.join(os.path.dirname(os.path.realpath(clang)), 'llvm-dis')):
        if tool and os.path.exists(tool):
            return tool
    sys.exit('asyncify_link: needs llvm-dis (Debian package llvm-14, which emscripten brings)')


def run(command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def probe_list(tmp, wait_imports):
    """The list for the probe linked into tmp."""
    wasm = os.path.join(tmp, 'probe.wasm')
    with open(os.path.join(tmp, 'probe.js'), encoding='utf-8') as f:
        js_names = js_import_names(f.read())
    bitcode = glob.glob(wasm + '.*.internalize.bc') or glob.glob(wasm + '.*.preopt.bc')
    if not bitcode:
        sys.exit('asyncify_link: the linker saved no bitcode')
    facts = ir_facts(run([llvm_dis(), bitcode[0], '-o', '-']))
    # One assignment per local, so that a local reused for unrelated values does not mix them.
    run(['wasm-opt', '-g', '-all', '--ssa-nomerge', wasm, '-o', wasm])
    wat = run(['wasm-dis', wasm])
    names = {unescape(n) for n in FUNC_NAME.findall(wat)}
    return sorted(list_line(n, names) for n in reaching_wait(wat, facts, wait_imports, js_names))


def link(command):
    out = command[command.index('-o') + 1]
    list_file = os.path.splitext(out)[0] + '.asyncify-only.txt'
    # Mangled names: no spaces, commas or brackets for the list to trip on.
    command = command + ['-Wl,--no-demangle']
    with tempfile.TemporaryDirectory() as tmp:
        nothing = os.path.join(tmp, 'nothing.txt')
        with open(nothing, 'w', encoding='utf-8') as f:
            f.write('no_function\n')
        probe = command[:]
        probe[probe.index('-o') + 1] = os.path.join(tmp, 'probe.js')
        # The probe's script stays readable: it names the imports' JavaScript functions.
        while '--closure' in probe:
            del probe[probe.index('--closure'):probe.index('--closure') + 2]
        probe += ['--profiling-funcs', '-v', '-Wl,--save-temps', '-sASYNCIFY_ONLY=@' + nothing]
        done = subprocess.run(probe, capture_output=True, text=True)
        if done.returncode != 0:
            sys.stderr.write(done.stderr)
            return done.returncode
        names = probe_list(tmp, wait_imports_from(done.stderr))
    with open(list_file, 'w', encoding='utf-8') as f:
        f.write(''.join(n + '\n' for n in names))
    done = subprocess.run(command + ['-sASYNCIFY_ONLY=@' + list_file], capture_output=True,
                          text=True)
    sys.stdout.write(done.stdout)
    sys.stderr.write(done.stderr)
    # A listed name the real link does not have would leave a function on a wait's path
    # uninstrumented: fail rather than ship a program that stops at its first wait.
    if done.returncode == 0 and 'non-existing function name' in done.stderr + done.stdout:
        os.remove(out)
        sys.exit('asyncify_link: the list names functions the real link does not have')
    return done.returncode


def main(argv):
    for tool in ('wasm-dis', 'wasm-opt'):
        if not shutil.which(tool):
            sys.exit(f'asyncify_link: needs {tool} (Debian package binaryen)')
    return link(argv)


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
