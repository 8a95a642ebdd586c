#!/usr/bin/env python3
"""Instructions per tick from callgrind's per-tick dumps.

  callgrind_ticks.py OUT SYMBOLS EXECUTABLE
    OUT         the --callgrind-out-file name; its parts OUT.1, OUT.2, ... are read in order
    SYMBOLS     a file of the program's own function names (nm -C output, one a line)
    EXECUTABLE  the profiled executable (its object name in the dumps)

Prints one line per part: "PART TOTAL OWN", where TOTAL is every instruction the
process ran in that part and OWN the self cost of the program's own functions."""
import re
import sys
from pathlib import Path

NAMED = re.compile(r"^\((\d+)\)(?: (.*))?$")


def name_of(table, value):
    m = NAMED.match(value)
    if not m:
        return value
    ident, name = m.groups()
    if name is not None:
        table[ident] = name
    return table.get(ident, "?")


def part_costs(path, own_names, executable):
    total = own = 0
    obs, fns = {}, {}
    ob = fn = ""
    skip_next = False  # the cost line after calls= is the call's inclusive cost
    for line in path.read_text(errors="replace").splitlines():
        if not line:
            continue
        if line.startswith("summary:"):
            total = int(line.split()[1])
        elif line.startswith("ob="):
            ob = name_of(obs, line[3:])
        elif line.startswith("cob="):
            name_of(obs, line[4:])
        elif line.startswith("fn="):
            fn = name_of(fns, line[3:])
        elif line.startswith("cfn="):
            name_of(fns, line[4:])
        elif line.startswith("calls="):
            skip_next = True
        elif line[0].isdigit() or line[0] in "+-*":
            if skip_next:
                skip_next = False
                continue
            fields = line.split()
            if len(fields) > 1 and ob == executable and fn in own_names:
                own += int(fields[1])
    return total, own


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    out, symbols, executable = sys.argv[1:]
    own_names = set(Path(symbols).read_text().splitlines())
    parts = sorted(Path(out).parent.glob(Path(out).name + ".*"),
                   key=lambda p: int(p.suffix[1:]) if p.suffix[1:].isdigit() else -1)
    for path in parts:
        if not path.suffix[1:].isdigit():
            continue
        total, own = part_costs(path, own_names, executable)
        print(path.suffix[1:], total, own)


if __name__ == "__main__":
    main()
