#!/usr/bin/env python3
"""A big set opening in the viewer against `zorvel-cli info` reading it,
measured in the same run, for generated sets of 5,000 and 40,000 models.

  bench/open_set/compare.py [--cli PATH] [--open PATH] [--repeat R] [--models N ...]

Each set is written once into a temporary folder: untied models of three
emitting states with two components over 39 dimensions, triphone names of
which a few repeat (so that "aa #2" entries are in the selector). For each
set the script times `zorvel-cli info FILE` and `bench_open_set FILE` (the
viewer opening the file as `zorvel --load FILE` does, ended after its first
page is painted; offscreen platform, settings in a temporary folder) and
prints the ratio first page / info (target: at most 2). Runs alternate and
the best wall time of R rounds counts, so that other load on the machine
counts least; the load average is printed before and after.
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
VEC_SIZE = 39


def find(*parts):
    for build in ("release", "ci", "dev"):
        path = os.path.join(ROOT, "build", build, *parts)
        if os.access(path, os.X_OK):
            return path
    return None


def number_lines(rng, count, low, high):
    """count lines of VEC_SIZE numbers in HTK's %e layout."""
    return [" " + " ".join("%e" % rng.uniform(low, high) for _ in range(VEC_SIZE)) + "\n"
            for _ in range(count)]


def write_set(path, models, seed=1):
    """An untied set of models models; lines of numbers drawn from a pool."""
    rng = random.Random(seed)
    means = number_lines(rng, 64, -20.0, 20.0)
    variances = number_lines(rng, 64, 0.05, 30.0)
    phones = ("aa ae ah ao aw ay b ch d dh eh er ey f g hh ih iy jh k l m n ng ow oy p r s sh t "
              "th uh uw v w y z zh").split()
    with open(path, "w") as out:
        out.write("~o\n<STREAMINFO> 1 %d\n<VECSIZE> %d<NULLD><MFCC_D_A_0><DIAGC>\n"
                  % (VEC_SIZE, VEC_SIZE))
        for m in range(models):
            n = len(phones)
            name = "%s-%s+%s" % (phones[m % n], phones[(m // n) % n], phones[(m // (n * n)) % n])
            if m % 997 == 5:
                name = "aa-b+c"  # repeated names: "aa-b+c #2", ...
            out.write('~h "%s"\n<BEGINHMM>\n<NUMSTATES> 5\n' % name)
            for s in range(2, 5):
                out.write("<STATE> %d\n<NUMMIXES> 2\n" % s)
                for k in (1, 2):
                    out.write("<MIXTURE> %d 5.000000e-01\n<MEAN> %d\n" % (k, VEC_SIZE))
                    out.write(rng.choice(means))
                    out.write("<VARIANCE> %d\n" % VEC_SIZE)
                    out.write(rng.choice(variances))
                    out.write("<GCONST> 9.000000e+01\n")
            out.write("<TRANSP> 5\n")
            out.write(" 0.0 1.0 0.0 0.0 0.0\n 0.0 0.6 0.4 0.0 0.0\n 0.0 0.0 0.6 0.4 0.0\n"
                      " 0.0 0.0 0.0 0.7 0.3\n 0.0 0.0 0.0 0.0 0.0\n<ENDHMM>\n")


def run(args, env):
    """Wall seconds of one run and its output; fails on a non-zero exit."""
    start = time.perf_counter()
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit("compare.py: %s failed (%d): %s" % (" ".join(args), done.returncode,
                                                     done.stderr.decode(errors="replace")))
    return seconds, done.stdout.decode(errors="replace")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", default=find("tools", "zorvel-cli"))
    parser.add_argument("--open", default=find("bench", "open_set", "bench_open_set"))
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--models", type=int, nargs="+", default=[5000, 40000])
    args = parser.parse_args()
    if not args.cli or not args.open:
        sys.exit("compare.py: build zorvel-cli and bench_open_set first (release preset)")
    with tempfile.TemporaryDirectory(prefix="zorvel-open-") as folder:
        env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        env["QT_QPA_PLATFORM"] = "offscreen"
        env["XDG_CONFIG_HOME"] = os.path.join(folder, "config")
        print("load average before: %s" % " ".join(open("/proc/loadavg").read().split()[:3]))
        for models in args.models:
            path = os.path.join(folder, "hmmdefs_%d" % models)
            write_set(path, models)
            size = os.path.getsize(path) / 1e6
            info = []
            first = []
            for _ in range(args.repeat):
                info.append(run([args.cli, "info", path], env)[0])
                first.append(run([args.open, path], env)[0])
            print("%6d models (%.0f MB): info %.3f s, first page %.3f s, ratio %.2f"
                  % (models, size, min(info), min(first), min(first) / min(info)))
            os.remove(path)
        print("load average after: %s" % " ".join(open("/proc/loadavg").read().split()[:3]))


if __name__ == "__main__":
    main()
