#!/usr/bin/env python3
"""Writes examples/hmmdefs: an HTK-layout monophone HMM set made up for Zorvel.

40 phones and a silence model, each with 3 emitting states of 4 to 8
diagonal-covariance Gaussian components over 39-dimensional MFCC_D_A_0-like
vectors (12 cepstra and c0, their deltas and accelerations), plus a short
pause model. A few states are shared "~s" macros that the models refer to.
The layout follows what HTK's HHEd/HERest write. Standard library only; the
random seed is fixed, so the output is the same on every run.

With --layouts, it writes instead the small sets in other layouts that real
model sets come in, into the folder layouts/ beside this script (or FOLDER):
  tied/hmmdefs        tied-state triphones: shared states ("~s") and shared
                      transition matrices ("~t") referred to inside models
  mfcc25/hmmdefs      25 dimensions, MFCC_E_D_N_Z (12 cepstra and deltas of
                      13 with delta energy, absolute energy suppressed)
  mixedcase/hmmdefs   keywords in mixed case as some aligners write them
                      (<BeginHMM>, <Mean>, <VecSize>, <GConst>), beside
  mixedcase/capitals  the same set in HTK's own capitals
  oneline/hmmdefs     the global options on the "~o" line itself:
                      "~o <VecSize> 25 <MFCC_0_D_N_Z>"
  split/macros        the set split as HTK's training leaves it: the global
  split/hmmdefs       options and the variance floor in macros, the models
                      in hmmdefs
  binary/hmmdefs      the first bytes of a set saved in HTK's binary form
  floored/hmmdefs     a variance floor (~v "varFloor1") in the file itself
                      and many variances held at it, as training leaves
                      them where the data were scarce

Usage: make_example.py [OUTPUT]   (default: hmmdefs beside this script)
       make_example.py --layouts [FOLDER]
"""
import math
import os
import random
import re
import struct
import sys

SEED = 20240617
VEC_SIZE = 39
PHONES = ("aa ae ah ao aw ay b ch d dh eh er ey f g hh ih iy jh k "
          "l m n ng ow oy p r s sh t th uh uw v w y z zh ax").split()
STOPS = ("b", "d", "g", "p", "t", "k")


def group_of(dim):
    """0 for statics, 1 for deltas, 2 for accelerations."""
    return dim // 13


def mean_spread(dim):
    """Standard deviation of component means in this dimension."""
    group, k = group_of(dim), dim % 13
    if k == 12:  # c0, the energy-like coefficient
        return (12.0, 1.5, 0.4)[group]
    return (9.0 / (1.0 + 0.25 * k), 0.9 / (1.0 + 0.2 * k), 0.25 / (1.0 + 0.2 * k))[group]


def variance_base(dim):
    """Typical variance in this dimension."""
    group, k = group_of(dim), dim % 13
    if k == 12:
        return (40.0, 4.0, 0.9)[group]
    return (30.0 / (1.0 + 0.3 * k), 2.5 / (1.0 + 0.2 * k), 0.5 / (1.0 + 0.2 * k))[group]


def vec(values):
    return "".join(" %e" % v for v in values) + "\n"


class Writer:
    def __init__(self, rng, vec_size=VEC_SIZE, dims=None):
        self.rng = rng
        self.parts = []
        self.vec_size = vec_size
        # The dimension of the 39-dimensional layout each dimension is like.
        self.dims = dims if dims is not None else list(range(vec_size))

    def out(self, text):
        self.parts.append(text)

    def centre(self):
        """A state's centre in feature space."""
        return [self.rng.gauss(60.0 if d == 12 else 0.0, mean_spread(d)) for d in self.dims]

    def component(self, centre):
        mean = [c + self.rng.gauss(0.0, 0.35 * mean_spread(d)) for d, c in zip(self.dims, centre)]
        var = [variance_base(d) * math.exp(self.rng.gauss(0.0, 0.35)) for d in self.dims]
        gconst = self.vec_size * math.log(2.0 * math.pi) + sum(math.log(v) for v in var)
        return mean, var, gconst

    def state_body(self, num_mixes):
        centre = self.centre()
        weights = [self.rng.uniform(0.3, 1.0) for _ in range(num_mixes)]
        total = sum(weights)
        if num_mixes > 1:
            self.out("<NUMMIXES> %d\n" % num_mixes)
        for i in range(num_mixes):
            mean, var, gconst = self.component(centre)
            if num_mixes > 1:
                self.out("<MIXTURE> %d %e\n" % (i + 1, weights[i] / total))
            self.out("<MEAN> %d\n" % self.vec_size + vec(mean))
            self.out("<VARIANCE> %d\n" % self.vec_size + vec(var))
            self.out("<GCONST> %e\n" % gconst)

    def transp(self, num_states):
        self.out("<TRANSP> %d\n" % num_states)
        for r in range(num_states):
            row = [0.0] * num_states
            if r == 0:
                row[1] = 1.0
            elif r < num_states - 1:
                stay = self.rng.uniform(0.55, 0.85)
                row[r] = stay
                row[r + 1] = 1.0 - stay
            self.out(vec(row))

    def model(self, name, states, transp=None):
        """states: per emitting state, a shared state name or a component count;
        transp: the name of a shared transition matrix, else one of its own."""
        self.out('~h "%s"\n<BEGINHMM>\n<NUMSTATES> %d\n' % (name, len(states) + 2))
        for k, state in enumerate(states, start=2):
            self.out("<STATE> %d\n" % k)
            if isinstance(state, str):
                self.out('~s "%s"\n' % state)
            else:
                self.state_body(state)
        if transp is None:
            self.transp(len(states) + 2)
        else:
            self.out('~t "%s"\n' % transp)
        self.out("<ENDHMM>\n")


def build():
    rng = random.Random(SEED)
    w = Writer(rng)
    w.out("~o\n<STREAMINFO> 1 %d\n<VECSIZE> %d<NULLD><MFCC_D_A_0><DIAGC>\n" % (VEC_SIZE, VEC_SIZE))
    shared = ["sil_s2", "sil_s3", "sil_s4", "closure_s2"]
    for name in shared:
        w.out('~s "%s"\n' % name)
        w.state_body(rng.randint(4, 8))
    for phone in PHONES:
        first = "closure_s2" if phone in STOPS else rng.randint(4, 8)
        w.model(phone, [first, rng.randint(4, 8), rng.randint(4, 8)])
    w.model("sil", ["sil_s2", "sil_s3", "sil_s4"])
    w.model("sp", ["sil_s3"])
    return "".join(w.parts)


def header(vec_size, kind):
    return "~o\n<STREAMINFO> 1 %d\n<VECSIZE> %d<NULLD><%s><DIAGC>\n" % (vec_size, vec_size, kind)


def build_tied():
    """Tied-state triphones: three shared states and one shared transition
    matrix per base phone; each triphone refers to them."""
    rng = random.Random(SEED + 1)
    w = Writer(rng)
    w.out(header(VEC_SIZE, "MFCC_0_D_A"))
    bases = ("ax", "b", "t")
    for base in bases:
        w.out('~t "T_%s"\n' % base)
        w.transp(5)
    for base in bases:
        for k in range(2, 5):
            w.out('~s "%s_s%d"\n' % (base, k))
            w.state_body(2)
    for left in bases:
        for base in bases:
            name = "%s-%s+%s" % (left, base, bases[(bases.index(base) + 1) % len(bases)])
            w.model(name, ["%s_s%d" % (base, k) for k in range(2, 5)], transp="T_" + base)
    return "".join(w.parts)


def build_small(vec_size, kind, names, seed):
    """A few models of three states of one or two components each."""
    rng = random.Random(seed)
    # 25 dimensions: 12 statics without their energy term, then 13 deltas.
    w = Writer(rng, vec_size, list(range(12)) + list(range(13, 26)) if vec_size == 25 else None)
    w.out(header(vec_size, kind))
    for name in names:
        w.model(name, [rng.randint(1, 2) for _ in range(3)])
    return "".join(w.parts)


MIXED_CASE = {"BEGINHMM": "BeginHMM", "ENDHMM": "EndHMM", "NUMSTATES": "NumStates",
              "STATE": "State", "NUMMIXES": "NumMixes", "MIXTURE": "Mixture", "MEAN": "Mean",
              "VARIANCE": "Variance", "GCONST": "GConst", "TRANSP": "TransP",
              "VECSIZE": "VecSize", "STREAMINFO": "StreamInfo", "NULLD": "nullD",
              "DIAGC": "diagC", "MFCC_0_D_A": "mfcc_0_d_a"}


def mixed_case(text):
    return re.sub(r"<([A-Z_0]+)>", lambda m: "<%s>" % MIXED_CASE.get(m.group(1), m.group(1)), text)


def one_line_options(text):
    """The two-line options header of text on the "~o" line itself."""
    first = text.index("~h")
    kind = re.search(r"<VECSIZE> (\d+)<NULLD><([A-Z_0]+)>", text)
    return "~o <VecSize> %s <%s>\n" % (kind.group(1), kind.group(2)) + text[first:]


def build_split():
    """hmmdefs without the options, and macros with them and a variance floor."""
    whole = build_small(VEC_SIZE, "MFCC_0_D_A", ["a", "e", "sil"], SEED + 4)
    first = whole.index("~h")
    floor = "~v \"varFloor1\"\n<VARIANCE> %d\n" % VEC_SIZE + vec([0.01] * VEC_SIZE)
    return whole[:first] + floor, whole[first:]


class FlooredWriter(Writer):
    """Components whose variances are floored as HTK's training floors them."""
    def __init__(self, rng, floor):
        super().__init__(rng)
        self.floor = floor

    def component(self, centre):
        mean, var, _ = super().component(centre)
        # Through the text form, so that a floored variance reads back as
        # exactly the floor's value.
        var = [max(float("%e" % v), f) for v, f in zip(var, self.floor)]
        gconst = self.vec_size * math.log(2.0 * math.pi) + sum(math.log(v) for v in var)
        return mean, var, gconst


def build_floored():
    """A set with its variance floor in the file and variances held at it."""
    floor = [float("%e" % (0.8 * variance_base(d))) for d in range(VEC_SIZE)]
    w = FlooredWriter(random.Random(SEED + 6), floor)
    w.out(header(VEC_SIZE, "MFCC_0_D_A"))
    w.out("~v \"varFloor1\"\n<VARIANCE> %d\n" % VEC_SIZE + vec(floor))
    for name in ("a", "e", "sil"):
        w.model(name, [w.rng.randint(1, 3) for _ in range(3)])
    return "".join(w.parts)


def build_binary():
    """The first bytes of a set that HTK's tools saved with -B: text macro
    headers, then ":" and a keyword code, numbers as big-endian binary."""
    def short(n):
        return struct.pack(">h", n)

    def floats(values):
        return struct.pack(">%df" % len(values), *values)
    out = b"~o\n:\x05" + short(1) + short(39) + b":\x06" + short(39) + b":\x78" + short(6 | 0o7000)
    out += b':\x0c~t "T_b"\n:\x1b' + short(5) + floats([0.0, 1.0, 0.0, 0.0, 0.0] + [0.0, 0.6, 0.4, 0.0, 0.0])
    out += b'~h "b"\n:\x00:\x04' + short(5) + b":\x0f" + short(2) + b":\x14" + short(39)
    out += floats([0.5 * d for d in range(39)])
    return out


def write_layouts(folder):
    files = {
        "tied/hmmdefs": build_tied(),
        "mfcc25/hmmdefs": build_small(25, "MFCC_E_D_N_Z", ["a", "o", "sil"], SEED + 2),
        "oneline/hmmdefs": one_line_options(build_small(25, "MFCC_0_D_N_Z", ["a", "sil"], SEED + 3)),
    }
    capitals = build_small(VEC_SIZE, "MFCC_0_D_A", ["a", "sil"], SEED + 5)
    files["mixedcase/capitals"] = capitals
    files["mixedcase/hmmdefs"] = mixed_case(capitals)
    files["split/macros"], files["split/hmmdefs"] = build_split()
    files["floored/hmmdefs"] = build_floored()
    for name, text in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", newline="\n") as f:
            f.write(text)
    path = os.path.join(folder, "binary", "hmmdefs")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(build_binary())


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    if len(sys.argv) > 1 and sys.argv[1] == "--layouts":
        write_layouts(sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "layouts"))
        return
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "hmmdefs")
    with open(path, "w", newline="\n") as f:
        f.write(build())


if __name__ == "__main__":
    main()
