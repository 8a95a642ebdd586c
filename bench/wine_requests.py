#!/usr/bin/env python3
"""Wineserver requests per tick, from a wineserver's trace (wineserver -d1).

  wine_requests.py TRACE [SKIP]
The ticking thread is the one that moves a window most often; each of its window moves
is a tick. Counts its requests between the SKIP-th move (default 20) and the last, and
prints "TICKS REQUESTS_PER_TICK" and then the commonest requests per tick."""
import collections
import re
import sys

REQUEST = re.compile(r"^([0-9a-f]{4}): (\w+)\(")


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    skip = int(sys.argv[2]) if len(sys.argv) == 3 else 20
    requests = []
    with open(sys.argv[1], errors="replace") as trace:
        for line in trace:
            m = REQUEST.match(line)
            if m and ") =" not in line:  # the reply lines repeat the name
                requests.append(m.groups())
    moves = collections.Counter(t for t, r in requests if r == "set_window_pos")
    if not moves:
        sys.exit("wine_requests.py: no window moved in " + sys.argv[1])
    thread = moves.most_common(1)[0][0]
    mine = [r for t, r in requests if t == thread]
    ticks = [i for i, r in enumerate(mine) if r == "set_window_pos"]
    if len(ticks) <= skip + 1:
        sys.exit(f"wine_requests.py: only {len(ticks)} ticks in the trace")
    span = mine[ticks[skip]:ticks[-1]]
    n = len(ticks) - 1 - skip
    print(n, f"{len(span) / n:.2f}")
    for name, count in collections.Counter(span).most_common(8):
        print(f"    {name:<24} {count / n:6.2f}")


if __name__ == "__main__":
    main()
