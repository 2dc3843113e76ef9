#!/usr/bin/env python3
"""Page export timings of zorvel-cli, each pair measured in the same run.

  bench/page_export/compare.py [--cli PATH] [--jobs N] [--repeat R]

1. `page --all` of the example as PNG and as BMP with the same --jobs: the
   ratio PNG / BMP (target: at most 2).
2. `page --all` of the example as PNG with --jobs 1 and --jobs 2: the
   speed-up (target: at least 1.7 on two free cores).
3. Peak resident memory of one PNG page at the largest grid
   (--grid 65536 --size 1249x32767) against the BMP export of the same page
   (target: at most 1.2).

Runs alternate; each figure is the best wall time of R rounds, so that other
load on the machine counts least, and each ratio is also given as the median
of its R rounds' own ratios (the two runs of a round are close in time, so
that a drift of the machine's speed cancels). The load average before and
after is printed to show how quiet the machine was. The pages of --jobs 1 and --jobs 2 are also
compared byte for byte.
"""
import argparse
import filecmp
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
EXAMPLE = os.path.join(ROOT, "examples", "hmmdefs")


def default_cli():
    for build in ("release", "ci", "dev"):
        path = os.path.join(ROOT, "build", build, "tools", "zorvel-cli")
        if os.access(path, os.X_OK):
            return path
    return None


def run(args):
    """Wall seconds and peak resident KiB of one run; fails on a non-zero exit."""
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    env["QT_QPA_PLATFORM"] = "offscreen"
    start = time.perf_counter()
    child = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    err = child.stderr.read()
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit("compare.py: %s failed (%d): %s" % (" ".join(args), child.returncode,
                                                     err.decode(errors="replace")))
    return seconds, usage.ru_maxrss


def same_files(a, b):
    names = sorted(os.listdir(a))
    if names != sorted(os.listdir(b)):
        return False
    _, mismatch, errors = filecmp.cmpfiles(a, b, names, shallow=False)
    return not mismatch and not errors


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--cli", default=default_cli())
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--repeat", type=int, default=5)
    opts = parser.parse_args()
    if not opts.cli or not os.access(opts.cli, os.X_OK):
        sys.exit("compare.py: no zorvel-cli built (give --cli PATH)")

    work = tempfile.mkdtemp(prefix="zorvel-page-bench-")
    try:
        def page_all(name, *extra):
            out = os.path.join(work, name)
            shutil.rmtree(out, ignore_errors=True)
            return run([opts.cli, "page", EXAMPLE, "--all", "-o", out] + list(extra))[0]

        load_before = os.getloadavg()
        best = {}
        rounds = []
        jobs = str(opts.jobs)
        for _ in range(opts.repeat):
            this = {}
            for key, name, extra in (("png", "png", ["--jobs", jobs]),
                                     ("bmp", "bmp", ["--jobs", jobs, "--format", "bmp"]),
                                     ("j1", "j1", ["--jobs", "1"]),
                                     ("j2", "j2", ["--jobs", "2"])):
                seconds = page_all(name, *extra)
                this[key] = seconds
                best[key] = min(best.get(key, seconds), seconds)
            rounds.append(this)
        identical = same_files(os.path.join(work, "j1"), os.path.join(work, "j2"))
        shutil.rmtree(os.path.join(work, "bmp"), ignore_errors=True)

        big = ["--grid", "65536", "--size", "1249x32767"]
        _, rss_png = run([opts.cli, "page", EXAMPLE] + big + ["-o", os.path.join(work, "big.png")])
        _, rss_bmp = run([opts.cli, "page", EXAMPLE] + big + ["-o", os.path.join(work, "big.bmp")])
        load_after = os.getloadavg()
    finally:
        shutil.rmtree(work, ignore_errors=True)

    pages = "page --all of the example"
    print("cores: %d, load average before %.2f, after %.2f; best of %d rounds"
          % (os.cpu_count() or 0, load_before[0], load_after[0], opts.repeat))
    def median_ratio(a, b):
        return statistics.median(r[a] / r[b] for r in rounds)

    print("%s, --jobs %s: PNG %.3f s, BMP %.3f s, ratio PNG / BMP %.2f, median of rounds %.2f"
          " (target <= 2)" % (pages, jobs, best["png"], best["bmp"], best["png"] / best["bmp"],
                              median_ratio("png", "bmp")))
    print("%s, PNG: --jobs 1 %.3f s, --jobs 2 %.3f s, speed-up %.2f, median of rounds %.2f"
          " (target >= 1.7)" % (pages, best["j1"], best["j2"], best["j1"] / best["j2"],
                                median_ratio("j1", "j2")))
    print("pages of --jobs 1 and --jobs 2: %s" % ("identical" if identical else "DIFFERENT"))
    print("one page at --grid 65536 --size 1249x32767: peak RSS PNG %.1f MiB, BMP %.1f MiB,"
          " ratio %.2f (target <= 1.2)" % (rss_png / 1024, rss_bmp / 1024, rss_png / rss_bmp))
    return 0 if identical else 1


if __name__ == "__main__":
    sys.exit(main())
