#!/usr/bin/env python3
"""The black-box scripts' shared helpers: what they report, how they wait, and how they end
what they started. A fault here would pass or hang every script that uses them.

usage: blackbox_lib_test.py FLONKREGION_RGN
"""
import contextlib
import io
import os
import signal
import struct
import subprocess
import sys
import tempfile
import unittest
import unittest.mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from blackbox_lib import (Checks, Inspector, display_numbers, key_values,  # noqa: E402
                          kill_tree, region_block, running, stop, usual_step, wait_until,
                          zombie)
from tunables import Tunables  # noqa: E402

region_file = sys.argv.pop(1) if len(sys.argv) > 1 else None


def printed(action):
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        result = action()
    return result, out.getvalue()


class UsualStepTest(unittest.TestCase):
    def test_judged_across_a_stall(self):
        cases = [
            ("steady", [2, 2, 2, 2], 2),
            ("one stall of six ticks", [2, 2, 2, 2, 12, 2, 2], 2),
            ("two ticks seen as one, now and then", [3, 6, 3, 3, 6], 3),
            ("nothing seen", [], None),
            ("two speeds", [2, 3, 2, 3, 2], None),
            ("a step that is no multiple", [2, 2, 2, 5], None),
            ("mostly stalls", [4, 4, 4, 2, 2], None),
            ("the usual step is twice the real one", [4, 4, 4, 2, 4], None),
        ]
        for what, steps, expected in cases:
            with self.subTest(what):
                self.assertEqual(usual_step(steps), expected)


class ChecksTest(unittest.TestCase):
    def test_exit_status(self):
        cases = [
            ("no check at all", [], 1),
            ("every check passed", [(True, True)], 0),
            ("one failed", [(True, True), (False, True)], 1),
            ("a failure that is not counted", [(True, True), (False, False)], 0),
            ("only uncounted checks", [(True, False)], 1),
        ]
        for what, made, status in cases:
            with self.subTest(what):
                checks = Checks(uncounted="wine")
                _, out = printed(lambda: [checks.check(f"c{i}", ok, "why", counted=counted)
                                          for i, (ok, counted) in enumerate(made)])
                got, summary = printed(checks.summary)
                self.assertEqual(got, status)
                passed = sum(ok for ok, counted in made if counted)
                failed = sum(not ok for ok, counted in made if counted)
                self.assertEqual(summary, f"{passed} passed, {failed} failed\n")

    def test_lines(self):
        checks = Checks(uncounted="wine")
        _, out = printed(lambda: (checks.check("fine", True, "unseen"),
                                  checks.check("broken", False, "the reason"),
                                  checks.check("wobbly", False, "not ours", counted=False)))
        self.assertEqual(out.splitlines(),
                         ["ok   fine", "FAIL broken: the reason", "wine wobbly: not ours"])

    def test_check_gives_its_verdict(self):
        checks = Checks()
        value, _ = printed(lambda: checks.check("found", ["window"]))
        self.assertEqual(value, ["window"])


class WaitTest(unittest.TestCase):
    def test_the_first_true_answer(self):
        answers = iter([None, 0, [], "there", "later"])
        value, out = printed(lambda: wait_until(lambda: next(answers), 60, "x", interval=0))
        self.assertEqual(value, "there")
        self.assertEqual(out, "")

    def test_past_the_limit_it_says_what_it_waited_for(self):
        value, out = printed(lambda: wait_until(lambda: [], 0, "the mascot window"))
        self.assertEqual(value, [])
        self.assertIn("waiting for the mascot window", out)

    def test_a_hopeless_wait_ends_early(self):
        def ended():
            """the program ended"""
            return True

        # Without give_up this would wait the whole hour.
        value, out = printed(lambda: wait_until(lambda: None, 3600, "the window", give_up=ended))
        self.assertIsNone(value)
        self.assertIn("stopped waiting for the window: the program ended", out)

    def test_a_last_look_once_hopeless(self):
        answers = iter([None, "came"])
        value, out = printed(lambda: wait_until(lambda: next(answers), 3600, "it",
                                                give_up=lambda: True))
        self.assertEqual(value, "came")
        self.assertEqual(out, "")


def child(code):
    """A Python process that says "ready" once it runs `code`, then waits for its input."""
    return subprocess.Popen([sys.executable, "-c", f"{code}\nprint('ready', flush=True)\n"
                             "import sys; sys.stdin.read()"],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)


class StopTest(unittest.TestCase):
    def test_endings(self):
        cases = [
            ("killed by default", "", signal.SIGKILL, -signal.SIGKILL),
            ("ended by its signal", "", signal.SIGTERM, -signal.SIGTERM),
            ("killed when it ignores the signal",
             "import signal; signal.signal(signal.SIGTERM, signal.SIG_IGN)", signal.SIGTERM,
             -signal.SIGKILL),
        ]
        for what, code, ending, status in cases:
            with self.subTest(what):
                proc = child(code)
                self.assertEqual(proc.stdout.readline().strip(), "ready")
                self.assertEqual(stop(proc, ending, timeout=0.5), status)
                self.assertIsNotNone(proc.poll())
                proc.stdin.close()
                proc.stdout.close()

    def test_an_ended_process_keeps_its_code(self):
        proc = subprocess.Popen([sys.executable, "-c", "raise SystemExit(3)"])
        proc.wait()
        self.assertEqual(stop(proc), 3)

    def test_running_ends_it_when_the_block_fails(self):
        proc = child("")
        with self.assertRaises(RuntimeError):
            with running(proc):
                proc.stdout.readline()
                raise RuntimeError("a check blew up")
        self.assertEqual(proc.poll(), -signal.SIGKILL)
        proc.stdin.close()
        proc.stdout.close()

    def test_kill_tree_reaches_those_that_left_the_group(self):
        # A grandchild in a session of its own, as xscreensaver's helpers are: a signal to
        # the starter's group misses it.
        # It says its number once it is in its own session.
        proc = subprocess.Popen(["sh", "-c", "setsid sh -c 'echo $$; exec sleep 300' & wait"],
                                stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True,
                                start_new_session=True)
        grandchild = int(proc.stdout.readline())
        try:
            self.assertEqual(os.getsid(grandchild), grandchild)
            kill_tree(proc.pid)
            self.assertEqual(proc.wait(timeout=10), -signal.SIGKILL)
            self.assertFalse(os.path.exists(f"/proc/{grandchild}") and
                             not zombie(grandchild), "the grandchild runs on")
        finally:
            with contextlib.suppress(ProcessLookupError):
                os.kill(grandchild, signal.SIGKILL)
            proc.kill()
            proc.wait()
            proc.stdout.close()


def block(rects, bounds=(0, 0, 10, 10), size=32, kind=1, extra=0):
    body = struct.pack("<IIII4i", size, kind, len(rects), 16 * len(rects), *bounds)
    body += b"".join(struct.pack("<4i", *r) for r in rects)
    return struct.pack("<I", len(body) + extra) + body


class RegionBlockTest(unittest.TestCase):
    def read(self, data):
        with tempfile.NamedTemporaryFile(suffix=".rgn") as f:
            f.write(data)
            f.flush()
            return region_block(f.name)

    def test_rectangles_and_bounds(self):
        rects = [(1, 2, 5, 3), (0, 3, 10, 9)]
        self.assertEqual(self.read(block(rects)), ((0, 0, 10, 10), rects))

    def test_not_a_region_block(self):
        rects = [(1, 2, 5, 3)]
        cases = [
            ("another header size", block(rects, size=40)),
            ("another kind", block(rects, kind=2)),
            ("a length past the end", block(rects, extra=4)),
            ("rectangles cut off", block(rects)[:-4]),
        ]
        for what, data in cases:
            with self.subTest(what), self.assertRaises(ValueError):
                self.read(data)

    @unittest.skipUnless(region_file, "no region resource named")
    def test_the_program_resource(self):
        (left, top, right, bottom), rects = region_block(region_file)
        self.assertTrue(rects)
        for r in rects:
            self.assertTrue(left <= r[0] < r[2] <= right and top <= r[1] < r[3] <= bottom, r)


class InspectorTest(unittest.TestCase):
    """Runs a stand-in for wine-run.sh that fails to start the first `fails` times."""

    def inspector(self, scratch, fails):
        runner = os.path.join(scratch, "wine-run")
        with open(runner, "w") as f:
            f.write(f"""#!{sys.executable}
import os, sys
count = os.path.join({scratch!r}, "count")
n = int(open(count).read()) if os.path.exists(count) else 0
open(count, "w").write(str(n + 1))
if n < {fails}:
    sys.exit(1)
print("started", *sys.argv[3:], file=sys.stderr)
print("hwnd=12")
print("child=34 text=a=b")
print("no pair here")
""")
        os.chmod(runner, 0o755)
        return Inspector(runner, "state", "inspect.exe")

    def test_a_failed_start_is_tried_again(self):
        with tempfile.TemporaryDirectory() as scratch:
            (code, pairs), out = printed(lambda: self.inspector(scratch, 2)("find", 1))
            self.assertEqual(code, 0)
            self.assertEqual(pairs, [("hwnd", "12"), ("child", "34 text=a=b")])
            self.assertEqual(out.count("did not start for find"), 2)

    def test_three_failed_starts_are_an_error(self):
        with tempfile.TemporaryDirectory() as scratch:
            with self.assertRaises(RuntimeError):
                printed(lambda: self.inspector(scratch, 3)("find"))


class KeyValuesTest(unittest.TestCase):
    def test_pairs(self):
        self.assertEqual(key_values("A=1\n  B=x=y \nnothing\n=empty key\n"),
                         [("A", "1"), ("B", "x=y"), ("", "empty key")])


class DisplayNumbersTest(unittest.TestCase):
    def test_from_the_environment(self):
        cases = [(None, range(5, 9)), ("", range(5, 9)), ("200-202", range(200, 203)),
                 ("7-7", range(7, 8))]
        for spelled, numbers in cases:
            with self.subTest(spelled), unittest.mock.patch.dict(os.environ, clear=False):
                os.environ.pop("FLONKIE_TEST_DISPLAYS", None)
                if spelled is not None:
                    os.environ["FLONKIE_TEST_DISPLAYS"] = spelled
                self.assertEqual(list(display_numbers(range(5, 9))), list(numbers))
        for spelled in ("9-7", "200", "a-b", "-3", "1-2-3"):
            with self.subTest(spelled), unittest.mock.patch.dict(
                    os.environ, {"FLONKIE_TEST_DISPLAYS": spelled}):
                self.assertRaises(SystemExit, display_numbers, range(5, 9))


class TunablesTest(unittest.TestCase):
    WHOLE = ("speed 1 4\ntick 250\npicture 300 120\nseed 1 9\nseed 4 2\n"
             "item M_TITLE Flonkie v1.05\nitem M_N2 -\nitem m_lww Load with Windows\n"
             "item M_New Say hello\nitem M_N1 -\nitem M_Exit E&xit\n")

    def read(self, text):
        with tempfile.NamedTemporaryFile("w", suffix=".txt") as f:
            f.write(text)
            f.flush()
            return Tunables(f.name)

    def test_reads_what_the_build_wrote(self):
        t = self.read(self.WHOLE)
        self.assertEqual(list(t.speeds), [1, 2, 3, 4])
        self.assertEqual(t.speed_text(), "1 to 4")
        self.assertEqual((t.tick_ms, t.seeds, t.title), (250, {1: 9, 4: 2}, "Flonkie v1.05"))
        self.assertEqual(t.picture, (300, 120))

    def test_keys_pass_over_the_rules(self):
        t = self.read(self.WHOLE)
        cases = [("Flonkie v1.05", 1), ("Load with Windows", 2), ("Say hello", 3)]
        for caption, downs in cases:
            with self.subTest(caption):
                self.assertEqual(t.keys(caption), ["Down"] * downs + ["Return"])
        self.assertEqual(t.keys("E&xit"), ["x"], "by its access key")
        self.assertRaises(KeyError, t.keys, "Exit")

    def test_a_cut_file_is_refused(self):
        cuts = (self.WHOLE.split("item")[0], self.WHOLE.replace("tick 250\n", ""),
                self.WHOLE.replace("picture 300 120\n", ""), "")
        for cut in cuts:
            with self.subTest(cut):
                self.assertRaises(SystemExit, self.read, cut)


if __name__ == "__main__":
    unittest.main()
