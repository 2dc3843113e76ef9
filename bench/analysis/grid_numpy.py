#!/usr/bin/python3
"""Density grids of one model with numpy, written the way a user would.

    grid_numpy.py generate PATH [--states 3] [--mixes 32] [--vecsize 39] [--seed 1]
        writes a definition file in HTK's layout (one model);
    grid_numpy.py time PATH [--model 0] [--grid 256] [--repeat 20] [--check GRID_JSON]
        reads the file (models with inline states, as `generate` writes them;
        no shared states), computes the ranges and the grids of the model, and
        prints the best processor time of one grid computation as JSON; with --check,
        also the largest relative difference from `zorvel-cli grid` output.
"""
import argparse
import json
import sys
import time

import numpy as np


def generate(path, states, mixes, vecsize, seed):
    rng = np.random.default_rng(seed)
    with open(path, "w") as f:
        f.write("~o\n<STREAMINFO> 1 %d\n<VECSIZE> %d<NULLD><MFCC_D_A_0><DIAGC>\n" % (vecsize, vecsize))
        f.write('~h "bench"\n<BEGINHMM>\n<NUMSTATES> %d\n' % (states + 2))
        for s in range(states):
            f.write("<STATE> %d\n<NUMMIXES> %d\n" % (s + 2, mixes))
            for k in range(mixes):
                mean = rng.normal(0.0, 4.0, vecsize)
                var = rng.lognormal(0.0, 1.0, vecsize)
                gconst = vecsize * np.log(2 * np.pi) + np.log(var).sum()
                f.write("<MIXTURE> %d %e\n" % (k + 1, 1.0 / mixes))
                f.write("<MEAN> %d\n %s\n" % (vecsize, " ".join("%e" % v for v in mean)))
                f.write("<VARIANCE> %d\n %s\n" % (vecsize, " ".join("%e" % v for v in var)))
                f.write("<GCONST> %e\n" % gconst)
        n = states + 2
        f.write("<TRANSP> %d\n" % n)
        for r in range(n):
            row = np.zeros(n)
            if 0 < r < n - 1:
                row[r], row[r + 1] = 0.6, 0.4
            elif r == 0:
                row[1] = 1.0
            f.write(" %s\n" % " ".join("%e" % v for v in row))
        f.write("<ENDHMM>\n")


def read_models(path):
    """Models as lists of states, each state (weights[K], means[K,V], vars[K,V])."""
    vecsize, models, mix, state = 0, [], None, None
    pending = None
    for line in open(path):
        tok = line.split()
        if pending:
            mix[pending] = np.array(tok, dtype=np.float32)
            pending = None
        elif not tok:
            continue
        elif tok[0].startswith("<VECSIZE>"):
            vecsize = int(tok[1].split("<")[0]) if len(tok) > 1 else int(tok[0][9:].split("<")[0])
        elif tok[0] == "<BEGINHMM>":
            models.append([])
        elif tok[0] == "<STATE>":
            state = []
            models[-1].append(state)
        elif tok[0] == "<MIXTURE>":
            mix = {"weight": np.float32(tok[2])}
            state.append(mix)
        elif tok[0] in ("<MEAN>", "<VARIANCE>"):
            if not state or (tok[0] == "<MEAN>" and "mean" in state[-1]):
                state.append({"weight": np.float32(1.0)})
            mix = state[-1]
            pending = tok[0][1:-1].lower()
    out = []
    for m in models:
        out.append([(np.array([x["weight"] for x in s], dtype=np.float32),
                     np.array([x["mean"] for x in s], dtype=np.float32).reshape(len(s), vecsize),
                     np.array([x["variance"] for x in s], dtype=np.float32).reshape(len(s), vecsize))
                    for s in m])
    return vecsize, out


def compute_ranges(vecsize, models):
    low = np.full(vecsize, 1e6, dtype=np.float32)
    high = np.full(vecsize, -1e6, dtype=np.float32)
    for m in models:
        for _, means, var in m:
            with np.errstate(invalid="ignore"):
                sd = np.sqrt(var.astype(np.float64)).astype(np.float32)
            up = (means + 3.0 * sd.astype(np.float64)).astype(np.float32)
            down = (means - 3.0 * sd.astype(np.float64)).astype(np.float32)
            high = np.fmax(high, np.max(up, axis=0, initial=-1e6))
            low = np.fmin(low, np.min(down, axis=0, initial=1e6))
    for first, count in ((0, 12), (13, 13), (26, 13)):
        last = min(vecsize, first + count)
        if first < last:
            low[first:last] = min(1e6, low[first:last].min())
            high[first:last] = max(-1e6, high[first:last].max())
    return low, high


def compute_grid(low, high, model, grid):
    """The grids of every state ([V, G] each), zero indexes [V] and mean indexes [K, V]."""
    step = ((high.astype(np.float64) - low) / (grid - 1)).astype(np.float32)
    x = (low[:, None] + np.arange(grid)[None, :] * step[:, None].astype(np.float64)).astype(np.float32)
    xd = x.astype(np.float64)
    zero_idx = np.argmin(np.abs(xd), axis=1)
    result = []
    for weights, means, var in model:
        diff = xd[None, :, :] - means[:, :, None]
        v = var.astype(np.float64)[:, :, None]
        dens = (np.exp(-0.5 * diff * diff / v) / np.sqrt(v * 6.28318)).astype(np.float32)
        grid_values = (weights[:, None, None] * dens.astype(np.float64)).sum(axis=0).astype(np.float32)
        mean_idx = np.argmin(np.abs(diff), axis=2)
        result.append((grid_values, zero_idx, mean_idx))
    return result


def check(result, grid, path):
    with open(path) as f:
        ref = json.load(f)
    worst, idx_diff = 0.0, 0
    for (values, zero_idx, mean_idx), st in zip(result, ref["states"]):
        theirs = np.array([float(v) for v in st["grid"]], dtype=np.float64).reshape(values.shape)
        ours = values.astype(np.float64)
        scale = np.maximum(np.abs(theirs), np.finfo(np.float32).tiny)
        worst = max(worst, float(np.nanmax(np.abs(ours - theirs) / scale)))
        idx_diff += int(np.sum(np.array(st["zeroIdx"]) != zero_idx))
        k = len(mean_idx)
        idx_diff += int(np.sum(np.array(st["meanIdx"]).reshape(-1, k).T != mean_idx)) if k else 0
    return worst, idx_diff


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = p.add_subparsers(dest="cmd", required=True)
    g = sub.add_parser("generate")
    g.add_argument("path")
    g.add_argument("--states", type=int, default=3)
    g.add_argument("--mixes", type=int, default=32)
    g.add_argument("--vecsize", type=int, default=39)
    g.add_argument("--seed", type=int, default=1)
    t = sub.add_parser("time")
    t.add_argument("path")
    t.add_argument("--model", type=int, default=0)
    t.add_argument("--grid", type=int, default=256)
    t.add_argument("--repeat", type=int, default=20)
    t.add_argument("--check")
    a = p.parse_args()
    if a.cmd == "generate":
        generate(a.path, a.states, a.mixes, a.vecsize, a.seed)
        return 0
    vecsize, models = read_models(a.path)
    low, high = compute_ranges(vecsize, models)
    model = models[a.model]
    best = float("inf")
    for _ in range(a.repeat):
        start = time.process_time()
        result = compute_grid(low, high, model, a.grid)
        best = min(best, time.process_time() - start)
    evaluations = sum(len(w) for w, _, _ in model) * vecsize * a.grid
    out = {"seconds": best, "densities": evaluations, "ns_per_density": best * 1e9 / evaluations}
    if a.check:
        out["max_relative_difference"], out["index_differences"] = check(result, a.grid, a.check)
    json.dump(out, sys.stdout)
    print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
