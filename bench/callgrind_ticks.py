#!/usr/bin/env python3
"""Instructions per tick from callgrind's per-tick dumps.

  callgrind_ticks.py OUT SYMBOLS EXECUTABLE
    OUT         the --callgrind-out-file name; its parts OUT.1, OUT.2, ... are read in order
    SYMBOLS     a file of the program's own function names (nm -C output, one a line)
    EXECUTABLE  the profiled executable (its object name in the dumps)

Prints one line per part: "PART TOTAL OWN LINES PAGES", where TOTAL is every instruction
the process ran in that part, OWN the self cost of the program's own functions, and LINES
and PAGES the distinct 64-byte lines and 4 KiB pages of code it ran (from dumps made with
--dump-instr=yes; 0 without). After 100 ms asleep that code is no longer in the caches,
and each line and page fetched afresh costs far more than the instructions on it."""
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


def next_address(field, last):
    """An instruction position: absolute, relative to the last (+N, -N) or the same (*)."""
    if field == "*":
        return last
    if field[0] in "+-":
        return last + int(field, 0)
    return int(field, 0)


def part_costs(path, own_names, executable):
    total = own = 0
    obs, fns = {}, {}
    ob = fn = ""
    skip_next = False  # the cost line after calls= is the call's inclusive cost
    columns, by_instr = 1, False  # what the position columns before the costs are
    address = 0
    lines = set()
    for line in path.read_text(errors="replace").splitlines():
        if not line:
            continue
        if line.startswith("positions:"):
            names = line.split()[1:]
            columns, by_instr = len(names), names[0] == "instr"
        elif line.startswith("summary:"):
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
            fields = line.split()
            if by_instr:
                address = next_address(fields[0], address)
                lines.add((ob, address >> 6))
            if skip_next:
                skip_next = False
                continue
            if len(fields) > columns and ob == executable and fn in own_names:
                own += int(fields[columns])
    pages = {(o, a >> 6) for o, a in lines}
    return total, own, len(lines), len(pages)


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
        print(path.suffix[1:], *part_costs(path, own_names, executable))


if __name__ == "__main__":
    main()
