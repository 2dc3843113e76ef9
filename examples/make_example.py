#!/usr/bin/env python3
"""Writes examples/hmmdefs: an HTK-layout monophone HMM set made up for Zorvel.

40 phones and a silence model, each with 3 emitting states of 4 to 8
diagonal-covariance Gaussian components over 39-dimensional MFCC_D_A_0-like
vectors (12 cepstra and c0, their deltas and accelerations), plus a short
pause model. A few states are shared "~s" macros that the models refer to.
The layout follows what HTK's HHEd/HERest write. Standard library only; the
random seed is fixed, so the output is the same on every run.

Usage: make_example.py [OUTPUT]   (default: hmmdefs beside this script)
"""
import math
import os
import random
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
    def __init__(self, rng):
        self.rng = rng
        self.parts = []

    def out(self, text):
        self.parts.append(text)

    def centre(self):
        """A state's centre in feature space."""
        return [self.rng.gauss(60.0 if d == 12 else 0.0, mean_spread(d)) for d in range(VEC_SIZE)]

    def component(self, centre):
        mean = [c + self.rng.gauss(0.0, 0.35 * mean_spread(d)) for d, c in enumerate(centre)]
        var = [variance_base(d) * math.exp(self.rng.gauss(0.0, 0.35)) for d in range(VEC_SIZE)]
        gconst = VEC_SIZE * math.log(2.0 * math.pi) + sum(math.log(v) for v in var)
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
            self.out("<MEAN> %d\n" % VEC_SIZE + vec(mean))
            self.out("<VARIANCE> %d\n" % VEC_SIZE + vec(var))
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

    def model(self, name, states):
        """states: per emitting state, a shared state name or a component count."""
        self.out('~h "%s"\n<BEGINHMM>\n<NUMSTATES> %d\n' % (name, len(states) + 2))
        for k, state in enumerate(states, start=2):
            self.out("<STATE> %d\n" % k)
            if isinstance(state, str):
                self.out('~s "%s"\n' % state)
            else:
                self.state_body(state)
        self.transp(len(states) + 2)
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


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "hmmdefs")
    with open(path, "w", newline="\n") as f:
        f.write(build())


if __name__ == "__main__":
    main()
