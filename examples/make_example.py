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
  binary/hmmdefs      tied/hmmdefs saved in HTK's binary form (-B)
  binary/mixed        the same set as a mixed text and binary file: every
                      other model text, GCONST and TRANSP text elsewhere
  binary/example      the bundled hmmdefs in HTK's binary form
  binary/floored      floored/hmmdefs in HTK's binary form
  floored/hmmdefs     a variance floor (~v "varFloor1") in the file itself
                      and many variances held at it, as training leaves
                      them where the data were scarce
  passes/hmm3/hmmdefs two training passes of one small set: hmm9 is hmm3
  passes/hmm9/hmmdefs with the means of model "a"'s first emitting state
                      moved up by 4 in dimension 0 (c1), all else the same
  macros/hmmdefs      tied states and models made of macro references:
                      components (~m), means (~u), variances (~v), shared
                      states (~s) and transition matrices (~t)
  streams/hmmdefs     an HTS-like set of 5 streams (<STREAMINFO>, <SWEIGHTS>,
                      <STREAM>), three of them multi-space (<MSDINFO>) with
                      a zero-dimensional space, its states made of stream
                      pdf macros (~p)
  tmix/hmmdefs        tied mixtures: <TMIX> weights (with HTK's run-length
                      "w*n") over a codebook of ~m macros
  fullcov/hmmdefs     full covariances (<FULLC>, <INVCOVAR>, <LLTCOVAR>),
  fullcov/marginal    and beside it the same set with diagonal covariances
                      holding the marginal variances
  Each of macros/, streams/ and tmix/ holds an "inline" file beside its
  hmmdefs: the same set with every reference written out in place.

With --kaldi, it writes Kaldi GMM models into kaldi/ beside this script (or
FOLDER), laid out as Kaldi's recipes leave them:
  data/lang/phones.txt     the phones of the monophone model, word-position-
                           dependent (aa_B aa_E aa_I aa_S ...), #0 #1 last
  exp/mono/final.mdl       the bundled hmmdefs as a Kaldi monophone model in
                           Kaldi's binary form: one pdf per HTK state, the
                           position variants of a phone sharing its pdfs
  exp/mono_text/final.mdl  the same in Kaldi's text form
  exp/tri1/final.mdl       a small context-dependent model (two or three pdfs
  exp/tri1_text/final.mdl  per HMM state), binary and text, with its
                           phones.txt beside each
Text numbers carry nine significant digits, so every float reads back as
the one written. --check-kaldi CLI FOLDER writes them into FOLDER and reads
them back with the zorvel-cli at CLI, comparing every number bit for bit.

With --binary TEXT OUTPUT (or --mixed TEXT OUTPUT), it writes a text set
that this script wrote (the example, a layout) in HTK's binary form (or as
a mixed text and binary file) into OUTPUT.

Usage: make_example.py [OUTPUT]   (default: hmmdefs beside this script)
       make_example.py --layouts [FOLDER]
       make_example.py --binary TEXT OUTPUT | --mixed TEXT OUTPUT
       make_example.py --kaldi [FOLDER]
       make_example.py --check-kaldi CLI FOLDER
       make_example.py --help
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


# HTK's binary form (-B): each keyword ":" and its code byte, its numbers
# big-endian 16-bit integers and 32-bit floats; macro headers and references
# text without a newline (only "~o" has one); the parameter kind and <DIAGC>
# stay text in the options.
HTK_CODES = {"BEGINHMM": 0, "ENDHMM": 2, "NUMMIXES": 3, "NUMSTATES": 4, "STREAMINFO": 5, "VECSIZE": 6,
             "NULLD": 7, "STATE": 15, "MIXTURE": 17, "MEAN": 20, "VARIANCE": 21, "GCONST": 24,
             "TRANSP": 27}
# Per keyword the numbers it takes: "i" a short, "f" a float, "v" a short n
# then n floats, "m" a short n then n*n floats, "s" a short S then S shorts.
HTK_ARGS = {"BEGINHMM": "", "ENDHMM": "", "NULLD": "", "NUMMIXES": "i", "NUMSTATES": "i", "STATE": "i",
            "VECSIZE": "i", "STREAMINFO": "s", "MIXTURE": "if", "MEAN": "v", "VARIANCE": "v",
            "GCONST": "f", "TRANSP": "m"}


def nearest_f32(text):
    """The 32-bit float nearest to the decimal text (ties to even), as the
    reader rounds it: the double first, then the float neighbours checked
    against the exact value, so no double rounding creeps in."""
    from fractions import Fraction
    exact = Fraction(text)
    f = struct.unpack(">f", struct.pack(">f", float(text)))[0]
    bits = struct.unpack(">I", struct.pack(">f", f))[0]
    best = f
    for step in (-1, 1):
        other_bits = bits + step if f >= 0 else bits - step
        if other_bits < 0 or other_bits > 0xffffffff:
            continue
        other = struct.unpack(">f", struct.pack(">I", other_bits))[0]
        if math.isinf(other) or math.isnan(other):
            continue
        da, db = abs(Fraction(best) - exact), abs(Fraction(other) - exact)
        if db < da or (db == da and other_bits % 2 == 0):
            best = other
    return best


def htk_tokens(text):
    """The items of an HTK text set with their places: macro headers and
    references ("~h \"aa\""), keywords ("<MEAN>"), other tags and words."""
    return [(m.group(0), m.start(), m.end())
            for m in re.finditer(r'~o|~[a-z] "[^"]*"|<[^>]+>|[^\s<]+', text)]


def htk_binary(text, text_macro=lambda index, header: False, text_keyword=lambda key: False):
    """text (an HTK text set as this script writes it) in HTK's binary form.
    text_macro(index, header) keeps a whole top-level macro as text;
    text_keyword(key) keeps a keyword and its numbers as text inside the
    binary macros: a mixed text/binary file."""
    def short(n):
        return struct.pack(">h", n)

    def floats(values):
        return struct.pack(">%df" % len(values), *[nearest_f32(v) for v in values])
    tokens = htk_tokens(text)
    out, pos, macro, in_model, keep_text = [], 0, -1, False, False
    while pos < len(tokens):
        tok, start, _ = tokens[pos]
        pos += 1
        if tok.startswith("~"):
            definition = not in_model
            if definition:
                macro += 1
                in_model = tok.startswith("~h")
                # The macro's text runs to the next top-level header.
                keep_text = text_macro(macro, tok)
            if keep_text:
                if definition:
                    end = len(text)
                    depth = in_model
                    for t, s0, _ in tokens[pos:]:
                        if t == "<ENDHMM>":
                            depth = False
                        elif t.startswith("~") and not depth:
                            end = s0
                            break
                    out.append(text[start:end].encode())
                continue
            out.append(tok.encode() + (b"\n" if tok == "~o" else b""))
            continue
        if keep_text:
            if tok == "<ENDHMM>":
                in_model = False
            continue
        key = tok[1:-1].upper() if tok.startswith("<") else None
        if key not in HTK_CODES:
            out.append(tok.encode())  # the parameter kind, <DIAGC>
            continue
        if key == "ENDHMM":
            in_model = False
        args = HTK_ARGS[key]
        if text_keyword(key):
            words = []
            for kind in args:
                if kind in "if":
                    words.append(tokens[pos][0])
                    pos += 1
                else:
                    n = int(tokens[pos][0])
                    size = n if kind in "vs" else n * n
                    words.extend(t for t, _, _ in tokens[pos:pos + 1 + size])
                    pos += 1 + size
            out.append(("<%s> %s\n" % (key, " ".join(words))).encode())
            continue
        out.append(b":" + bytes([HTK_CODES[key]]))
        for kind in args:
            word = tokens[pos][0]
            pos += 1
            if kind == "i":
                out.append(short(int(word)))
            elif kind == "f":
                out.append(floats([word]))
            else:
                n = int(word)
                size = n * n if kind == "m" else n
                values = [t for t, _, _ in tokens[pos:pos + size]]
                pos += size
                out.append(short(n))
                out.append(b"".join(short(int(v)) for v in values) if kind == "s" else floats(values))
    return b"".join(out)


def build_mixed(text):
    """text as a mixed file: every other model stays text, and in the binary
    macros the GCONSTs and the transition matrices are text."""
    return htk_binary(text, lambda index, header: header.startswith("~h") and index % 2 == 0,
                      lambda key: key in ("GCONST", "TRANSP"))


PASS_SHIFT = 4.0


def build_passes():
    """hmm3, and hmm9: hmm3 with the component means of model "a"'s state 2
    moved up by PASS_SHIFT in dimension 0."""
    hmm3 = build_small(VEC_SIZE, "MFCC_0_D_A", ["a", "e", "sil"], SEED + 7)
    lines = hmm3.split("\n")
    out = []
    model = None
    state = None
    mean_next = False
    for line in lines:
        if line.startswith("~h "):
            model = line.split('"')[1]
        elif line.startswith("<STATE> "):
            state = int(line.split()[1])
        if mean_next and model == "a" and state == 2:
            values = line.split()
            values[0] = "%e" % (float(values[0]) + PASS_SHIFT)
            line = " " + " ".join(values)
        mean_next = line.startswith("<MEAN> ")
        out.append(line)
    return hmm3, "\n".join(out)


# ---------------------------------------------------------------------------
# Sets built of macro references, streams, tied mixtures and full covariances.

REFERENCE = re.compile(r'^~([uvimpt]) "([^"]+)"\n', re.M)


def inline(text, bodies):
    """text with every reference line "~k "name"" replaced by the macro's body."""
    return REFERENCE.sub(lambda m: inline(bodies[m.group(1) + m.group(2)], bodies), text)


class MacroSet:
    """Macro definitions (kept in order, with their bodies) and the text after them."""
    def __init__(self, head):
        self.head = head
        self.defs = []
        self.bodies = {}
        self.rest = []

    def define(self, kind, name, body):
        self.defs.append('~%s "%s"\n' % (kind, name) + body)
        self.bodies[kind + name] = body

    def texts(self):
        """The set with its references, and its twin with them written out."""
        rest = "".join(self.rest)
        return self.head + "".join(self.defs) + rest, self.head + "".join(self.defs) + inline(rest, self.bodies)


def build_macro_refs():
    rng = random.Random(SEED + 7)
    w = Writer(rng)
    ms = MacroSet(header(VEC_SIZE, "MFCC_0_D_A"))
    centre = w.centre()
    for k in range(1, 4):
        mean, var, gconst = w.component(centre)
        ms.define("u", "mu%d" % k, "<MEAN> %d\n" % VEC_SIZE + vec(mean))
        ms.define("v", "var%d" % k, "<VARIANCE> %d\n" % VEC_SIZE + vec(var))
    for k in range(1, 5):
        mean, var, gconst = w.component(centre)
        if k <= 2:  # a component of its own vectors
            body = "<MEAN> %d\n" % VEC_SIZE + vec(mean) + "<VARIANCE> %d\n" % VEC_SIZE + vec(var)
        else:       # a component of shared vectors
            body = '~u "mu%d"\n~v "var%d"\n' % (k - 2, k - 2)
        ms.define("m", "mix%d" % k, body + "<GCONST> %e\n" % gconst)
    ms.define("t", "T_a", "<TRANSP> 5\n" + vec([0, 1, 0, 0, 0]) + vec([0, 0.6, 0.4, 0, 0])
              + vec([0, 0, 0.7, 0.3, 0]) + vec([0, 0, 0, 0.8, 0.2]) + vec([0] * 5))
    ms.rest.append('~s "tied_s3"\n<NUMMIXES> 3\n<MIXTURE> 1 2.500000e-01\n~m "mix1"\n'
                   '<MIXTURE> 2 5.000000e-01\n~m "mix3"\n<MIXTURE> 3 2.500000e-01\n~u "mu3"\n~v "var1"\n')
    for name, second in (("a", "mix2"), ("e", "mix4"), ("o", "mix1")):
        mean, var, _ = w.component(centre)
        ms.rest.append('~h "%s"\n<BEGINHMM>\n<NUMSTATES> 5\n<STATE> 2\n<NUMMIXES> 2\n'
                       '<MIXTURE> 1 4.000000e-01\n~m "%s"\n<MIXTURE> 2 6.000000e-01\n~u "mu2"\n'
                       '<VARIANCE> %d\n%s<STATE> 3\n~s "tied_s3"\n<STATE> 4\n<MEAN> %d\n%s~v "var3"\n'
                       '~t "T_a"\n<ENDHMM>\n' % (name, second, VEC_SIZE, vec(var), VEC_SIZE, vec(mean)))
    return ms.texts()


STREAM_WIDTHS = (6, 1, 1, 1, 3)
STREAM_MSD = (0, 1, 1, 1, 0)


def build_streams():
    """An HTS-like set: spectrum (6), log F0 and its two deltas (1 each, in
    multi-space streams whose unvoiced space has no dimensions), aperiodicity (3)."""
    rng = random.Random(SEED + 8)
    size = sum(STREAM_WIDTHS)
    ms = MacroSet("~o\n<STREAMINFO> 5 %s\n<MSDINFO> 5 %s\n<VECSIZE> %d<NULLD><USER><DIAGC>\n"
                  % (" ".join(map(str, STREAM_WIDTHS)), " ".join(map(str, STREAM_MSD)), size))

    def gaussian(width, spread):
        mean = [rng.gauss(0.0, spread) for _ in range(width)]
        var = [0.05 * spread * spread * math.exp(rng.gauss(0.0, 0.3)) for _ in range(width)]
        return "<MEAN> %d\n" % width + vec(mean) + "<VARIANCE> %d\n" % width + vec(var)

    for state in range(2, 5):
        for s, width in enumerate(STREAM_WIDTHS, start=1):
            name = "s%d_st%d" % (state, s)
            if STREAM_MSD[s - 1]:
                voiced = rng.uniform(0.6, 0.95)
                body = ("<STREAM> %d\n<NUMMIXES> 2\n<MIXTURE> 1 %e\n" % (s, voiced) + gaussian(1, 0.5 + s)
                        + "<MIXTURE> 2 %e\n<MEAN> 0\n<VARIANCE> 0\n" % (1.0 - voiced))
            else:
                body = gaussian(width, 2.0 if s == 1 else 0.3)
            ms.define("p", name, body)
    def state_body(state):
        ms.rest.append("<SWEIGHTS> 5\n" + vec([1.0, 1.0, 1.0, 1.0, 0.0]) + "<NUMMIXES> 1 2 2 2 1\n")
        for s in range(1, 6):
            ms.rest.append('<STREAM> %d\n~p "s%d_st%d"\n' % (s, state, s))

    # A shared state of five streams, which the pause model refers to.
    ms.rest.append('~s "pau_s3"\n')
    state_body(3)
    for name in ("a", "i", "pau"):
        ms.rest.append('~h "%s"\n<BEGINHMM>\n<NUMSTATES> 5\n' % name)
        for state in range(2, 5):
            ms.rest.append("<STATE> %d\n" % state)
            if name == "pau" and state == 3:
                ms.rest.append('~s "pau_s3"\n')
            else:
                state_body(state)
        ms.rest.append("<TRANSP> 5\n" + vec([0, 1, 0, 0, 0]) + vec([0, 0.5, 0.5, 0, 0])
                       + vec([0, 0, 0.5, 0.5, 0]) + vec([0, 0, 0, 0.5, 0.5]) + vec([0] * 5) + "<ENDHMM>\n")
    return ms.texts()


def build_tmix():
    """Tied mixtures: every state weighs the same codebook of 6 Gaussians."""
    rng = random.Random(SEED + 9)
    w = Writer(rng)
    head = header(VEC_SIZE, "MFCC_0_D_A")
    codebook = []
    centre = w.centre()
    for k in range(1, 7):
        mean, var, gconst = w.component(centre)
        codebook.append("<MEAN> %d\n" % VEC_SIZE + vec(mean) + "<VARIANCE> %d\n" % VEC_SIZE + vec(var)
                        + "<GCONST> %e\n" % gconst)
    defs = "".join('~m "cb%d"\n' % (k + 1) + body for k, body in enumerate(codebook))
    # Weights as HTK writes them, runs of equal ones as "w*n".
    states = ([0.1, 0.2, 0.2, 0.2, 0.0, 0.3], [0.5, 0.0, 0.0, 0.0, 0.25, 0.25], [1.0 / 6] * 6)
    tied, written = [], []
    for name in ("a", "sil"):
        for text, is_tmix in ((tied, True), (written, False)):
            text.append('~h "%s"\n<BEGINHMM>\n<NUMSTATES> 5\n' % name)
            for k, weights in enumerate(states, start=2):
                text.append("<STATE> %d\n" % k)
                if is_tmix:
                    items, i = [], 0
                    while i < len(weights):
                        run = 1
                        while i + run < len(weights) and weights[i + run] == weights[i]:
                            run += 1
                        items.append("%e" % weights[i] + ("*%d" % run if run > 1 else ""))
                        i += run
                    text.append("<NUMMIXES> 6\n<TMIX> cb %s\n" % " ".join(items))
                else:
                    kept = [(i, wt) for i, wt in enumerate(weights) if wt > 0.0]
                    text.append("<NUMMIXES> %d\n" % len(kept))
                    for n, (i, wt) in enumerate(kept, start=1):
                        text.append("<MIXTURE> %d %e\n" % (n, wt) + codebook[i])
            text.append("<TRANSP> 5\n" + vec([0, 1, 0, 0, 0]) + vec([0, 0.5, 0.5, 0, 0])
                        + vec([0, 0, 0.5, 0.5, 0]) + vec([0, 0, 0, 0.5, 0.5]) + vec([0] * 5) + "<ENDHMM>\n")
    return head + defs + "".join(tied), head + defs + "".join(written)


def invert(m):
    """The inverse of the square matrix m (Gauss-Jordan with pivoting)."""
    n = len(m)
    a = [row[:] + [1.0 if i == j else 0.0 for j in range(n)] for i, row in enumerate(m)]
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(a[r][c]))
        a[c], a[p] = a[p], a[c]
        pivot = a[c][c]
        a[c] = [v / pivot for v in a[c]]
        for r in range(n):
            if r != c:
                f = a[r][c]
                a[r] = [x - f * y for x, y in zip(a[r], a[c])]
    return [row[n:] for row in a]


def cholesky(m):
    """The lower triangular l with l l^T = m."""
    n = len(m)
    l = [[0.0] * n for _ in range(n)]
    for j in range(n):
        l[j][j] = math.sqrt(m[j][j] - sum(l[j][k] ** 2 for k in range(j)))
        for i in range(j + 1, n):
            l[i][j] = (m[i][j] - sum(l[i][k] * l[j][k] for k in range(j))) / l[j][j]
    return l


FULL_SIZE = 6


def build_fullcov():
    """Full covariances, as inverses (INVCOVAR) and as the inverse's Cholesky
    factor (LLTCOVAR), and the same set with the marginal variances."""
    rng = random.Random(SEED + 10)
    n = FULL_SIZE
    head = "~o\n<STREAMINFO> 1 %d\n<VECSIZE> %d<NULLD><USER><FULLC>\n" % (n, n)
    full, marginal = [head], [head.replace("<FULLC>", "<DIAGC>")]
    for name in ("a", "sil"):
        for text in (full, marginal):
            text.append('~h "%s"\n<BEGINHMM>\n<NUMSTATES> 4\n' % name)
        for state in (2, 3):
            for text in (full, marginal):
                text.append("<STATE> %d\n<NUMMIXES> 2\n" % state)
            for k in (1, 2):
                mean = [rng.gauss(0.0, 2.0) for _ in range(n)]
                a = [[rng.gauss(0.0, 1.0) for _ in range(n)] for _ in range(n)]
                cov = [[sum(a[i][t] * a[j][t] for t in range(n)) + (0.5 if i == j else 0.0)
                        for j in range(n)] for i in range(n)]
                inverse = invert(cov)
                head_k = "<MIXTURE> %d %e\n<MEAN> %d\n" % (k, 0.5, n) + vec(mean)
                if state == 3 and k == 2:
                    # L^T row by row: entry (r, c >= r) is l[c][r].
                    l = cholesky(inverse)
                    rows = "".join(vec([l[c][r] for c in range(r, n)]) for r in range(n))
                    full.append(head_k + "<LLTCOVAR> %d\n" % n + rows)
                else:
                    rows = "".join(vec(inverse[r][r:]) for r in range(n))
                    full.append(head_k + "<INVCOVAR> %d\n" % n + rows)
                marginal.append(head_k + "<VARIANCE> %d\n" % n + vec([cov[d][d] for d in range(n)]))
        for text in (full, marginal):
            text.append("<TRANSP> 4\n" + vec([0, 1, 0, 0]) + vec([0, 0.5, 0.5, 0]) + vec([0, 0, 0.5, 0.5])
                        + vec([0] * 4) + "<ENDHMM>\n")
    return "".join(full), "".join(marginal)


def model_kind_layouts():
    files = {}
    files["macros/hmmdefs"], files["macros/inline"] = build_macro_refs()
    files["streams/hmmdefs"], files["streams/inline"] = build_streams()
    files["tmix/hmmdefs"], files["tmix/inline"] = build_tmix()
    files["fullcov/hmmdefs"], files["fullcov/marginal"] = build_fullcov()
    return files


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
    files["passes/hmm3/hmmdefs"], files["passes/hmm9/hmmdefs"] = build_passes()
    files.update(model_kind_layouts())
    for name, text in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", newline="\n") as f:
            f.write(text)
    tied = files["tied/hmmdefs"]
    binaries = {"binary/hmmdefs": htk_binary(tied), "binary/mixed": build_mixed(tied),
                "binary/example": htk_binary(build()), "binary/floored": htk_binary(files["floored/hmmdefs"])}
    for name, data in binaries.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


# ---------------------------------------------------------------------------
# Kaldi GMM acoustic models (--kaldi): a TransitionModel and an AmDiagGmm in
# Kaldi's text and binary forms, with the phones.txt of their lang folder.

def f32(x):
    """x rounded to the nearest 32-bit float (as a Python float)."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def read_htk(path):
    """The bundled hmmdefs as {"shared": {name: mixes}, "models": [(name,
    states, transp)]}; a state is a shared state name or a list of mixes
    (weight, mean, variance)."""
    with open(path) as f:
        tokens = f.read().split()
    pos = 0
    shared, models = {}, []

    def take():
        nonlocal pos
        pos += 1
        return tokens[pos - 1]

    def floats(n):
        return [float(take()) for _ in range(n)]

    def state_body():
        mixes, weight = [], 1.0
        while pos < len(tokens) and tokens[pos] in ("<NUMMIXES>", "<MIXTURE>", "<MEAN>"):
            key = take()
            if key == "<NUMMIXES>":
                take()
            elif key == "<MIXTURE>":
                take()
                weight = float(take())
            else:
                mean = floats(int(take()))
                assert take() == "<VARIANCE>"
                var = floats(int(take()))
                assert take() == "<GCONST>"
                take()
                mixes.append((weight, mean, var))
        return mixes

    while pos < len(tokens):
        t = take()
        if t == "~s":
            name = take().strip('"')
            shared[name] = state_body()
        elif t == "~h":
            name = take().strip('"')
            assert take() == "<BEGINHMM>" and take() == "<NUMSTATES>"
            n = int(take())
            states = []
            for _ in range(n - 2):
                assert take() == "<STATE>"
                take()
                if tokens[pos] == "~s":
                    take()
                    states.append(take().strip('"'))
                else:
                    states.append(state_body())
            assert take() == "<TRANSP>"
            take()
            transp = [floats(n) for _ in range(n)]
            assert take() == "<ENDHMM>"
            models.append((name, states, transp))
    return {"shared": shared, "models": models}


def kaldi_gmm(mixes):
    """A DiagGmm block from (weight, mean, variance) components, each number
    as the 32-bit float Kaldi would hold: (gconsts, weights, means_invvars,
    inv_vars)."""
    gconsts, weights, miv, iv = [], [], [], []
    for weight, mean, var in mixes:
        inv = [f32(1.0 / v) for v in var]
        mi = [f32(m * i) for m, i in zip(mean, inv)]
        g = math.log(weight) - 0.5 * len(mean) * math.log(2.0 * math.pi)
        g += sum(0.5 * math.log(i) - 0.5 * m * m / i for m, i in zip(mi, inv))
        gconsts.append(f32(g))
        weights.append(f32(weight))
        miv.append(mi)
        iv.append(inv)
    return gconsts, weights, miv, iv


def three_state_entry(phones):
    return {"phones": phones, "states": [(0, [(0, 0.75), (1, 0.25)]), (1, [(1, 0.75), (2, 0.25)]),
                                         (2, [(2, 0.75), (3, 0.25)]), (-1, [])]}


def one_state_entry(phones):
    return {"phones": phones, "states": [(0, [(0, 0.75), (1, 0.25)]), (-1, [])]}


def kaldi_from_htk(htk):
    """The bundled example as a Kaldi monophone model with word-position-
    dependent phones: every HTK state one pdf (a shared state once), the
    position variants of a phone sharing its pdfs as Kaldi's monophone
    training makes them. Returns (model, phones.txt lines, the HTK model of
    each phone id)."""
    pdf_of_shared, gmms = {}, []
    for name, mixes in htk["shared"].items():
        pdf_of_shared[name] = len(gmms)
        gmms.append(kaldi_gmm(mixes))
    pdfs_of_model = {}
    for name, states, _ in htk["models"]:
        pdfs = []
        for state in states:
            if isinstance(state, str):
                pdfs.append(pdf_of_shared[state])
            else:
                pdfs.append(len(gmms))
                gmms.append(kaldi_gmm(state))
        pdfs_of_model[name] = pdfs
    symbols, source = ["<eps>"], [None]
    for name, states, transp in htk["models"]:
        variants = [name] if name == "sp" else [name] + [name + s for s in ("_B", "_E", "_I", "_S")]
        for v in variants:
            symbols.append(v)
            source.append((name, states, transp))
    phones = list(range(1, len(symbols)))
    symbols += ["#0", "#1"]
    one = [p for p in phones if len(source[p][1]) == 1]
    entries = [three_state_entry([p for p in phones if p not in one]), one_state_entry(one)]
    tuples, log_probs = [], [0.0]
    for p in phones:
        name, states, transp = source[p]
        for s in range(len(states)):
            tuples.append((p, s, pdfs_of_model[name][s]))
            log_probs += [f32(math.log(transp[s + 1][s + 1])), f32(math.log(transp[s + 1][s + 2]))]
    model = {"entries": entries, "tuples": tuples, "log_probs": log_probs, "dim": VEC_SIZE, "gmms": gmms}
    lines = ["%s %d" % (s, i) for i, s in enumerate(symbols)]
    return model, lines, source


def kaldi_triphone():
    """A small context-dependent model: three base phones and silence, the
    position variants of a base phone sharing its tree's leaves, and each
    HMM state of a phone split into two or three pdfs as a decision tree
    would split it by context."""
    rng = random.Random(SEED + 7)
    w = Writer(rng)
    bases = ["a", "o", "t"]
    symbols = ["<eps>", "sil"] + [b + s for b in bases for s in ("_B", "_E", "_I", "_S")] + ["#0"]
    gmms = []

    def leaf():
        centre = w.centre()
        n = rng.randint(1, 3)
        raw = [rng.uniform(0.3, 1.0) for _ in range(n)]
        mixes = [(r / sum(raw),) + w.component(centre)[:2] for r in raw]
        gmms.append(kaldi_gmm(mixes))
        return len(gmms) - 1

    leaves = {"sil": [[leaf()] for _ in range(3)]}
    for b in bases:
        leaves[b] = [[leaf() for _ in range(rng.randint(2, 3))] for _ in range(3)]
    tuples, log_probs = [], [0.0]
    for p in range(1, len(symbols) - 1):
        base = symbols[p].split("_")[0]
        for s in range(3):
            for pdf in leaves[base][s]:
                tuples.append((p, s, pdf))
                stay = rng.uniform(0.55, 0.85)
                log_probs += [f32(math.log(stay)), f32(math.log(1.0 - stay))]
    model = {"entries": [three_state_entry(list(range(1, len(symbols) - 1)))], "tuples": tuples,
             "log_probs": log_probs, "dim": VEC_SIZE, "gmms": gmms}
    return model, ["%s %d" % (s, i) for i, s in enumerate(symbols)]


def text_float(x):
    # Nine significant digits: every 32-bit float reads back as itself
    # (Kaldi writes seven, which rounds).
    return "%.9g" % x


def text_vector(values):
    return " [ " + " ".join(text_float(v) for v in values) + " ]\n"


def text_matrix(rows):
    return " [" + "".join("\n  " + " ".join(text_float(v) for v in row) for row in rows) + " ]\n"


def kaldi_text(model):
    out = ["<TransitionModel> \n<Topology> \n"]
    for e in model["entries"]:
        out.append("<TopologyEntry> \n<ForPhones> \n%s \n</ForPhones> \n" % " ".join(map(str, e["phones"])))
        for s, (cls, trans) in enumerate(e["states"]):
            out.append("<State> %d " % s + ("<PdfClass> %d " % cls if cls >= 0 else ""))
            out.append("".join("<Transition> %d %s " % (d, text_float(p)) for d, p in trans) + "</State> \n")
        out.append("</TopologyEntry> \n")
    out.append("</Topology> \n<Triples> %d \n" % len(model["tuples"]))
    out.append("".join("%d %d %d \n" % t for t in model["tuples"]))
    out.append("</Triples> \n<LogProbs> \n" + text_vector(model["log_probs"]) + "</LogProbs> \n")
    out.append("</TransitionModel> \n<DIMENSION> %d <NUMPDFS> %d " % (model["dim"], len(model["gmms"])))
    for gconsts, weights, miv, iv in model["gmms"]:
        out.append("<DiagGMM> \n<GCONSTS> " + text_vector(gconsts) + "<WEIGHTS> " + text_vector(weights))
        out.append("<MEANS_INVVARS> " + text_matrix(miv) + "<INV_VARS> " + text_matrix(iv) + "</DiagGMM> \n")
    return "".join(out)


def kaldi_binary(model):
    def tok(t):
        return t.encode() + b" "

    def i32(v):
        return b"\x04" + struct.pack("<i", v)

    def flt(v):
        return b"\x04" + struct.pack("<f", v)

    def fvec(values):
        return tok("FV") + i32(len(values)) + struct.pack("<%df" % len(values), *values)

    def fmat(rows):
        flat = [v for row in rows for v in row]
        return tok("FM") + i32(len(rows)) + i32(len(rows[0]) if rows else 0) + struct.pack("<%df" % len(flat), *flat)

    def ivec(values):
        return b"\x04" + struct.pack("<i", len(values)) + struct.pack("<%di" % len(values), *values)
    entries = model["entries"]
    phones = sorted(p for e in entries for p in e["phones"])
    phone2idx = [-1] * (phones[-1] + 1)
    for i, e in enumerate(entries):
        for p in e["phones"]:
            phone2idx[p] = i
    out = [b"\x00B", tok("<TransitionModel>"), tok("<Topology>"), ivec(phones), ivec(phone2idx), i32(len(entries))]
    for e in entries:
        out.append(i32(len(e["states"])))
        for cls, trans in e["states"]:
            out.append(i32(cls) + i32(len(trans)) + b"".join(i32(d) + flt(p) for d, p in trans))
    out += [tok("</Topology>"), tok("<Triples>"), i32(len(model["tuples"]))]
    out += [b"".join(i32(v) for v in t) for t in model["tuples"]]
    out += [tok("</Triples>"), tok("<LogProbs>"), fvec(model["log_probs"]), tok("</LogProbs>"),
            tok("</TransitionModel>"), tok("<DIMENSION>"), i32(model["dim"]), tok("<NUMPDFS>"), i32(len(model["gmms"]))]
    for gconsts, weights, miv, iv in model["gmms"]:
        out += [tok("<DiagGMM>"), tok("<GCONSTS>"), fvec(gconsts), tok("<WEIGHTS>"), fvec(weights),
                tok("<MEANS_INVVARS>"), fmat(miv), tok("<INV_VARS>"), fmat(iv), tok("</DiagGMM>")]
    return b"".join(out)


KALDI_FILES = ("exp/mono/final.mdl", "exp/mono_text/final.mdl", "exp/tri1/final.mdl", "exp/tri1_text/final.mdl")


def write_kaldi(folder, hmmdefs):
    """The Kaldi example laid out as a recipe leaves it: data/lang/phones.txt
    and exp/<dir>/final.mdl, the monophone model made from the bundled
    hmmdefs and the context-dependent one, each binary and as text."""
    mono, mono_phones, _ = kaldi_from_htk(read_htk(hmmdefs))
    tri, tri_phones = kaldi_triphone()
    files = {"data/lang/phones.txt": "\n".join(mono_phones) + "\n",
             "exp/tri1/phones.txt": "\n".join(tri_phones) + "\n",
             "exp/tri1_text/phones.txt": "\n".join(tri_phones) + "\n",
             "exp/mono/final.mdl": kaldi_binary(mono), "exp/mono_text/final.mdl": kaldi_text(mono),
             "exp/tri1/final.mdl": kaldi_binary(tri), "exp/tri1_text/final.mdl": kaldi_text(tri)}
    for name, data in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode())
    return mono, tri


def expected_models(model, symbols):
    """What zorvel-cli dump shows for a Kaldi model: per phone its name,
    phoneId and states (pdf, hmmState, mixes), every number the 32-bit float
    the viewer computes (mean = MEANS_INVVARS / INV_VARS, variance =
    1 / INV_VARS, transitions exp(LogProbs))."""
    models = []
    first_id, next_id = [], 1
    for t in model["tuples"]:
        first_id.append(next_id)
        entry = next(e for e in model["entries"] if t[0] in e["phones"])
        next_id += len(entry["states"][t[1]][1])
    for p in sorted(p for e in model["entries"] for p in e["phones"]):
        entry = next(e for e in model["entries"] if p in e["phones"])
        columns = []
        for i, t in enumerate(model["tuples"]):
            if t[0] == p:
                columns.append((t[1], t[2], i))
        columns.sort(key=lambda c: (c[0], c[1]))
        states = []
        n = len(columns) + 2
        transp = [[0.0] * n for _ in range(n)]
        transp[0][1] = 1.0
        first_of = {}
        for c, (s, pdf, _) in enumerate(columns):
            first_of.setdefault(s, c)
        for c, (s, pdf, i) in enumerate(columns):
            gconsts, weights, miv, iv = model["gmms"][pdf]
            mixes = [{"weight": weights[m], "gconst": gconsts[m],
                      "mean": [f32(a / b) for a, b in zip(miv[m], iv[m])],
                      "variance": [f32(1.0 / b) for b in iv[m]]} for m in range(len(weights))]
            states.append({"pdf": pdf, "hmmState": s, "mixes": mixes})
            for k, (dest, _) in enumerate(entry["states"][s][1]):
                to = c + 1 if dest == s else n - 1 if dest == len(entry["states"]) - 1 else first_of[dest] + 1
                transp[c + 1][to] = f32(transp[c + 1][to] + f32(math.exp(model["log_probs"][first_id[i] + k])))
        models.append({"name": symbols[p], "phoneId": p, "states": states, "transP": transp})
    return models


def check_kaldi(cli, folder, hmmdefs):
    """Writes the Kaldi example into folder, reads every file back with
    zorvel-cli dump and compares each number bit for bit with what was
    written; the monophone model's means and variances also agree with the
    bundled hmmdefs they were made from (within float rounding)."""
    import json
    import subprocess
    mono, tri = write_kaldi(folder, hmmdefs)
    failures = []
    for name, model in zip(KALDI_FILES, (mono, mono, tri, tri)):
        path = os.path.join(folder, name)
        phones_path = os.path.join(folder, "data/lang/phones.txt" if "mono" in name else os.path.dirname(name) + "/phones.txt")
        symbols = {}
        for line in open(phones_path):
            s, i = line.split()
            symbols[int(i)] = s
        run = subprocess.run([cli, "dump", path], capture_output=True, text=True)
        if run.returncode != 0:
            failures.append("%s: exit %d %s" % (name, run.returncode, run.stderr))
            continue
        # zorvel-cli writes the shortest text of each 32-bit float: read as
        # that float again, it compares exactly.
        got = json.loads(run.stdout, parse_float=lambda t: f32(float(t)), parse_int=float)
        want_format = "kaldi-binary" if "text" not in name else "kaldi-text"
        if got.get("format") != want_format or got["vecSize"] != model["dim"]:
            failures.append("%s: format %s vecSize %s" % (name, got.get("format"), got["vecSize"]))
        for want, have in zip(expected_models(model, symbols), got["models"]):
            for key in ("name", "phoneId", "states", "transP"):
                if key in ("phoneId", "states"):
                    want[key] = json.loads(json.dumps(want[key]), parse_int=float)
                if have.get(key) != want[key]:
                    failures.append("%s: model %s differs in %s" % (name, want["name"], key))
        if len(got["models"]) != len(expected_models(model, symbols)):
            failures.append("%s: %d models" % (name, len(got["models"])))
    # The monophone models against the HTK set they came from.
    run = subprocess.run([cli, "dump", hmmdefs], capture_output=True, text=True)
    htk = {m["name"]: m for m in json.loads(run.stdout)["models"]}
    run = subprocess.run([cli, "dump", os.path.join(folder, KALDI_FILES[0])], capture_output=True, text=True)
    for m in json.loads(run.stdout)["models"]:
        base = htk[m["name"].split("_")[0]]
        for ks, hs in zip(m["states"], base["states"]):
            for km, hm in zip(ks["mixes"], hs["mixes"]):
                for key in ("mean", "variance"):
                    if any(abs(a - b) > 2e-6 * max(abs(b), 1e-3) for a, b in zip(km[key], hm[key])):
                        failures.append("%s: %s differs from the hmmdefs" % (m["name"], key))
        for kr, hr in zip(m["transP"], base["transP"]):
            if any(abs(a - b) > 1e-6 for a, b in zip(kr, hr)):
                failures.append("%s: transP differs from the hmmdefs" % m["name"])
    for f in failures[:20]:
        print(f)
    print("%d Kaldi files read back: %s" % (len(KALDI_FILES), "FAILED" if failures else "bit for bit"))
    return 1 if failures else 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    if len(sys.argv) > 1 and sys.argv[1] == "--kaldi":
        write_kaldi(sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "kaldi"), os.path.join(here, "hmmdefs"))
        return
    if len(sys.argv) > 3 and sys.argv[1] == "--check-kaldi":
        sys.exit(check_kaldi(sys.argv[2], sys.argv[3], os.path.join(here, "hmmdefs")))
    if len(sys.argv) > 3 and sys.argv[1] in ("--binary", "--mixed"):
        with open(sys.argv[2]) as f:
            text = f.read()
        with open(sys.argv[3], "wb") as f:
            f.write(htk_binary(text) if sys.argv[1] == "--binary" else build_mixed(text))
        return
    if len(sys.argv) > 1 and sys.argv[1] == "--layouts":
        write_layouts(sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "layouts"))
        return
    if len(sys.argv) > 1 and sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return
    if len(sys.argv) > 1 and sys.argv[1].startswith("-"):
        # An option it does not know never becomes the name of a file.
        sys.exit("make_example.py: unknown option %s (try --help)" % sys.argv[1])
    if len(sys.argv) > 2:
        sys.exit("make_example.py: one output file only (try --help)")
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "hmmdefs")
    with open(path, "w", newline="\n") as f:
        f.write(build())


if __name__ == "__main__":
    main()
