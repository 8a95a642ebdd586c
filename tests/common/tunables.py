"""What the program was built with, as its own build wrote it (tests/common/tunables.cpp):
the drift's speed range and tick, a FLONKIE_TEST_SEED for each speed, the menu's entries
in order and the mascot picture's size. The tests find the file through FLONKIE_TUNABLES."""
import os


class Tunables:
    def __init__(self, path=None):
        path = path or os.environ.get("FLONKIE_TUNABLES")
        if not path:
            raise SystemExit("FLONKIE_TUNABLES is not set: the build's tunables test writes it")
        self.seeds = {}
        self.menu = []  # (name, caption as shown), '-' a rule
        with open(path) as f:
            for line in f:
                key, _, rest = line.rstrip("\n").partition(" ")
                if key == "speed":
                    low, high = map(int, rest.split())
                    self.speeds = range(low, high + 1)
                elif key == "tick":
                    self.tick_ms = int(rest)
                elif key == "seed":
                    speed, seed = map(int, rest.split())
                    self.seeds[speed] = seed
                elif key == "picture":
                    self.picture = tuple(map(int, rest.split()))  # width, height
                elif key == "item":
                    name, _, caption = rest.partition(" ")
                    self.menu.append((name, caption))
        whole = all(hasattr(self, name) for name in ("speeds", "tick_ms", "picture"))
        if not (self.menu and self.seeds and whole):
            raise SystemExit(f"{path} is not a whole tunables file")

    def speed_text(self):
        """The range as a check's name says it: "2 or 3", "1 to 4"."""
        low, high = self.speeds[0], self.speeds[-1]
        return f"{low} or {high}" if high == low + 1 else f"{low} to {high}"

    def caption(self, name):
        return next(c for n, c in self.menu if n == name)

    @property
    def title(self):
        return self.caption("M_TITLE")

    def keys(self, caption):
        """The keys that choose the entry in the open menu: its access key (the letter after
        '&') where it has one, else Down to it, then Return."""
        self.downs(caption)  # that it is there
        key = caption.partition("&")[2][:1]
        return [key.lower()] if key else ["Down"] * self.downs(caption) + ["Return"]

    def downs(self, caption):
        """How many Down keys, from no selection, select the entry: rules are passed over."""
        entries = [c for _, c in self.menu if c != "-"]
        if caption not in entries:
            raise KeyError(f"no menu entry {caption!r} in {entries}")
        return entries.index(caption) + 1
