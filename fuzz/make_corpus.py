#!/usr/bin/env python3
"""Writes the seed corpora of the scanner, reader, chain, Kaldi and HTK
binary fuzz targets (corpus/scanners, corpus/reader, corpus/chain,
corpus/kaldi, corpus/htk_binary):
HTK-layout snippets and edge cases, and small Kaldi GMM models in text and
binary written by the example generator, each a few hundred bytes to a few
kilobytes. Run from anywhere; overwrites."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def vec(n, base, step=0.125):
    return "".join(" %e" % (base + k * step) for k in range(n)) + "\n"


def header(v):
    return "~o\n<STREAMINFO> 1 %d\n<VECSIZE> %d<NULLD><MFCC_0_D_A><DIAGC>\n" % (v, v)


def component(v, mixture=None, mean=0.5, var=1.0):
    s = (mixture + "\n") if mixture else ""
    s += "<MEAN> %d\n" % v + vec(v, mean)
    s += "<VARIANCE> %d\n" % v + vec(v, var)
    return s + "<GCONST> 8.123456e+01\n"


def transp(n):
    rows = []
    for r in range(n):
        row = [0.0] * n
        if 0 < r < n - 1:
            row[r], row[r + 1] = 0.6, 0.4
        elif r == 0:
            row[1] = 1.0
        rows.append("".join(" %e" % x for x in row))
    return "<TRANSP> %d\n" % n + "\n".join(rows) + "\n"


def model(name, v, states=3, base=0.0):
    s = '~h "%s"\n<BEGINHMM>\n<NUMSTATES> %d\n' % (name, states + 2)
    for k in range(2, states + 2):
        s += "<STATE> %d\n" % k + component(v, mean=base + k, var=0.5 + k)
    return s + transp(states + 2) + "<ENDHMM>\n"


def two_mix_model(name, v):
    s = '~h "%s"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n<NUMMIXES> 2\n' % name
    s += component(v, "<MIXTURE> 2 4.0e-01", -1.0, 1.0)
    s += component(v, "<MIXTURE> 1 6.0e-01", 2.0, 0.25)
    return s + transp(3) + "<ENDHMM>\n"


def shared(v):
    s = header(v) + '~s "s1"\n' + component(v, mean=1.0) + '~s "s2"\n<NUMMIXES> 2\n'
    s += component(v, "<MIXTURE> 1 0.5", 0.0) + component(v, "<MIXTURE> 2 0.5", 3.0)
    s += '~h "aa"\n<BEGINHMM>\n<NUMSTATES> 4\n<STATE> 2\n~s "s1"\n<STATE> 3\n~s "s2"\n'
    return s + transp(4) + "<ENDHMM>\n"


READER = {
    "htk_two_models": header(3) + model("aa", 3) + model("b", 3, base=1.0),
    "two_mixtures": header(2) + two_mix_model("m", 2),
    "shared_states": shared(2),
    "shared_later": header(1) + '~h "x"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n~s "late"\n'
                    + transp(3) + '<ENDHMM>\n~s "late"\n' + component(1),
    "mean_wrong_length": header(3) + model("ok", 3) + '~h "bad"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n<MEAN> 2\n 1 2\n',
    "no_header": model("aa", 2),
    "mixture_before_beginhmm": header(1) + '~h "aa"\n<MIXTURE> 1 1.0\n',
    "transp_before_beginhmm": header(1) + '~h "aa"\n<TRANSP> 3\n',
    "weight_unreadable": header(1) + '~h "aa"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n<MIXTURE> 1 x\n',
    "numstates_1": header(1) + '~h "aa"\n<BEGINHMM>\n<NUMSTATES> 1\n',
    "numstates_0": header(1) + '~h "aa"\n<BEGINHMM>\n<NUMSTATES> 0\n',
    "numstates_huge": header(1) + '~h "aa"\n<BEGINHMM>\n<NUMSTATES> 2147483647\n',
    "transp_short": header(1) + model("aa", 1)[:-len("<ENDHMM>\n")].rsplit("\n", 3)[0] + "\n",
    "transp_huge": header(1) + '~h "aa"\n<BEGINHMM>\n<NUMSTATES> 3\n<TRANSP> 100000\n 1\n',
    "vecsize_0": header(0) + model("aa", 0),
    "vecsize_negative": "~o\n<VECSIZE> -5\n" + model("aa", 1),
    "vecsize_huge": "~o\n<VECSIZE> 2000000000\n",
    "vecsize_twice": header(1) + model("a", 1) + header(4) + model("b", 4),
    "short_vector": header(4) + '~h "aa"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n<MEAN> 4\n 1 2\n<VARIANCE> 4\n 1\n<ENDHMM>\n',
    "exponents": header(2) + '~h "e"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n<MIXTURE> 1 1e999\n<MEAN> 2\n 1e999 -1e999\n<VARIANCE> 2\n 1e-999 -1e999\n<ENDHMM>\n',
    "zero_weights_variances": header(2) + '~h "z"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n<MIXTURE> 1 0\n<MEAN> 2\n 0 0\n<VARIANCE> 2\n 0 -1\n<MIXTURE> 2 -0.5\n<MEAN> 2\n 1 1\n<VARIANCE> 2\n 1 1\n<ENDHMM>\n',
    "crlf": (header(2) + model("cr", 2)).replace("\n", "\r\n"),
    "cr_only": (header(2) + model("cr", 2)).replace("\n", "\r"),
    "duration_skips": header(1) + model("a", 1).replace("<ENDHMM>", "<DURATION> 3\n 1 2 3\n<ENDHMM>") + model("b", 1),
    "unknown_macros": header(1) + '~v "var"\n<VARIANCE> 1\n 1\n~~h\n~t "t"\n' + model("aa", 1),
    "missing_endhmm": header(1) + model("a", 1).replace("<ENDHMM>\n", "") + model("b", 1),
    "missing_quotes": header(1) + '~h aa\n<BEGINHMM>\n<NUMSTATES> 3\n~h "open\n<BEGINHMM>\n<ENDHMM>\n',
    "mixed_case": header(1) + '~h "aa"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n<Mean> 1\n 1\n<MEAN> 1\n 2\n<ENDHMM>\n',
    "mean_no_state": header(1) + '~h "aa"\n<BEGINHMM>\n<NUMSTATES> 3\n<MEAN> 1\n 1\n',
    "state_outside": header(1) + '~h "aa"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 9\n<MIXTURE> 1 1\n',
    "variance_no_component": header(1) + '~s "s"\n<VARIANCE> 1\n 1\n',
    "options_without_vecsize": "~o\n<STREAMINFO> 1 1\n<PARMKIND> x\n" + model("aa", 1),
    "empty": "",
    "nul_bytes": header(1).replace("VECSIZE> 1", "VECSIZE>\0 1") + model("a\0b", 1),
    "long_name": header(1) + model("n" * 1000, 1),
    "non_utf8_name": header(1) + model("\xff\xfe\x80", 1),
    "cut_inside_number": header(3) + '~h "c"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n<MEAN> 3\n 1.5 2.5 3.12',
    "cut_after_component": header(2) + two_mix_model("m", 2).split("<MIXTURE> 2")[0],
    "cut_before_beginhmm": header(1) + model("a", 1) + '~h "b"\n<BE',
    "nan_inf_words": header(4) + '~h "n"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n<MIXTURE> 1 nan\n<MEAN> 4\n nan inf -INF 1\n'
                     '<VARIANCE> 4\n Infinity nan(0x1) -nan 1\n<GCONST> inf\n<ENDHMM>\n',
    "word_in_vector": header(4) + '~h "w"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n<MEAN> 4\n 1 x 1 1\n<ENDHMM>\n',
    "vector_over_lines": header(4) + '~h "l"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n<MEAN> 4\n 1 2\n 3 4\n<VARIANCE> 4\n 1 1 1 1\n<ENDHMM>\n',
    "png_head": "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0",
    "binary_keyword": "~o\n:\x05\0\x01\0\x27:\x06\0\x27\n",
    "macros_one_line": "~o <VECSIZE> 39 <MFCC_0_D_A>\n",
}

CHAIN = {
    "htk_39": header(39) + model("aa", 39, states=3),
    "htk_13_two_models": header(13) + model("a", 13, 2) + model("b", 13, 1, base=-3.0),
    "two_mixtures": READER["two_mixtures"],
    "shared_states": READER["shared_states"],
    "vecsize_0": READER["vecsize_0"],
    "vecsize_twice": READER["vecsize_twice"],
    "short_vector": READER["short_vector"],
    "exponents": READER["exponents"],
    "zero_weights_variances": READER["zero_weights_variances"],
    "no_states": header(2) + '~h "none"\n<BEGINHMM>\n<NUMSTATES> 2\n<ENDHMM>\n',
    "no_components": header(3) + '~h "empty"\n<BEGINHMM>\n<NUMSTATES> 5\n<ENDHMM>\n',
    "vecsize_40": header(40) + model("forty", 40, states=1),
    "equal_means": header(1) + '~h "eq"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n'
                   + component(1, "<MIXTURE> 1 0.3", 5.0, 1.0) + component(1, "<MIXTURE> 2 0.3", 5.0, 1.0)
                   + component(1, "<MIXTURE> 3 0.4", 5.0001, 1.0) + "<ENDHMM>\n",
    "tiny_range": header(1) + '~h "t"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n<MEAN> 1\n 1e-38\n<VARIANCE> 1\n 1e-45\n<ENDHMM>\n',
    "huge_range": header(2) + '~h "h"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n<MEAN> 2\n 3e38 -3e38\n<VARIANCE> 2\n 1e38 1e38\n<ENDHMM>\n',
    "long_name": READER["long_name"],
    "crlf": READER["crlf"],
}

SCANNERS = {
    "int_spaces": "  42x",
    "int_sign_runs": "12-3 -+7 007 - 0",
    "int_overflow": "99999999999999999999 -2147483648 2147483648",
    "reals": "-2.5e+00 6.7e-01 3,5 .5 0.000000e+00 0.05 5e2",
    "real_fail": "e5 1.5.3 1.5-2.5 +. -e",
    "real_extremes": "1e999 -1e999 1e-999 3.4028235e38 1.17549435e-38 0.1234567890123456789",
    "real_long_digits": "1" * 60 + "." + "9" * 60 + "e" + "9" * 30,
    "tag_mean": "  <MEAN> 39",
    "tag_spaced": "< M E A N >",
    "tag_cases": "<Mean> <> < <NOTAKEYWORD> <" + "X" * 40 + ">",
    "tag_all": " ".join("<%s>" % k for k in ["BEGINHMM", "USE", "ENDHMM", "VECSIZE", "INPUTXFORM", "EOF", "TRANSP"]),
    "name": '~h "aa"',
    "name_spaces": '~s " a b "',
    "name_open": '~h "unclosed name that runs to the end of the line and is longer than thirty-one bytes',
    "name_long": '~h "' + "n" * 100 + '"',
    "vector_count": "\x05 1 2 3 4 5 6",
    "vector_short": "\x27 1 2",
    "high_bytes": "\x80\xff<\xfe> 1\xa02 \"\xc3\xa9\"",
    "control_bytes": "\x01\x02\t\x1f<\tMEAN\x1f>\x0b3",
    "real_ties": "1.000000059604644775390625 16777217 7.006492321624085354618648e-46 3.40282356779733661637539395458142568448e38",
    "real_words": "nan -inf INF Infinity nan(abc) -NaN info inf1 1.5e+004",
}


def write(folder, cases):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    for name, text in cases.items():
        with open(os.path.join(path, name), "wb") as f:
            f.write(text.encode("latin-1"))


def kaldi_cases():
    """A two-phone Kaldi model of three dimensions, text and binary, with
    its variants: tuples, the older GMM tokens, a refused nnet3 model, cuts."""
    sys.path.insert(0, os.path.join(HERE, "..", "examples"))
    import make_example as ex
    gmm = ex.kaldi_gmm([(0.25, [1.0, -2.0, 0.5], [1.0, 2.0, 0.5]), (0.75, [0.0, 1.0, 2.0], [4.0, 0.25, 1.0])])
    one = ex.kaldi_gmm([(1.0, [0.5, 0.5, 0.5], [1.0, 1.0, 1.0])])
    model = {"entries": [ex.three_state_entry([1, 2])], "dim": 3, "gmms": [gmm, one, gmm, one],
             "tuples": [(1, 0, 0), (1, 1, 1), (1, 2, 1), (2, 0, 2), (2, 1, 3), (2, 2, 0)],
             "log_probs": [0.0] + [ex.f32(-0.5), ex.f32(-1.0)] * 6}
    text = ex.kaldi_text(model)
    binary = ex.kaldi_binary(model)
    tuples = text.replace("<Triples>", "<Tuples>").replace("</Triples>", "</Tuples>")
    for t in model["tuples"]:
        tuples = tuples.replace("%d %d %d \n" % t, "%d %d %d %d \n" % (t + (t[2],)), 1)
    return {
        "text": text.encode(),
        "binary": binary,
        "tuples": tuples.encode(),
        "diaggmmbegin": text.replace("<DiagGMM>", "<DiagGMMBegin>").replace("</DiagGMM>", "<DiagGMMEnd>").encode(),
        "nnet3": text[:text.index("<DIMENSION>")].encode() + b"<Nnet3> \ninput-node name=input dim=3\n",
        "text_cut": text[: len(text) // 2].encode(),
        "binary_cut": binary[: len(binary) * 2 // 3],
        "full_gmm": b"<FullGMM> \n<GCONSTS>  [ 1 ]\n",
    }


def model_kind_cases():
    """The example generator's sets of macro references, streams, tied
    mixtures and full covariances, and small broken forms of them."""
    sys.path.insert(0, os.path.join(HERE, "..", "examples"))
    import make_example as ex
    cases = {"layout_" + name.replace("/", "_"): text for name, text in ex.model_kind_layouts().items()}
    h4 = header(4)
    cases.update({
        "undefined_mix": h4 + '~h "a"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n~m "none"\n' + transp(3) + "<ENDHMM>\n",
        "singular_invcovar": "~o\n<VECSIZE> 2<USER><FULLC>\n~h \"a\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n"
                             "<MEAN> 2\n 0 0\n<INVCOVAR> 2\n 1 1\n 1\n" + transp(3) + "<ENDHMM>\n",
        "tmix_huge_run": h4 + '~m "cb1"\n' + component(4) + '~h "a"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n'
                         "<TMIX> cb 0.0*2000000000 1.0*2000000000\n" + transp(3) + "<ENDHMM>\n",
        "streams_out_of_order": "~o\n<STREAMINFO> 2 1 1\n<VECSIZE> 2<USER>\n~h \"a\"\n<BEGINHMM>\n<NUMSTATES> 3\n"
                                "<STATE> 2\n<STREAM> 2\n<MEAN> 1\n 0\n<VARIANCE> 1\n 1\n<STREAM> 1\n<MEAN> 1\n 0\n"
                                "<VARIANCE> 1\n 1\n" + transp(3) + "<ENDHMM>\n",
        "dprob": h4 + '~h "a"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n<DPROB> 3\n 1 2*2\n' + transp(3) + "<ENDHMM>\n",
    })
    return cases


def htk_binary_cases():
    """HTK's binary form (-B) as the example generator writes it, a mixed
    text and binary file, cuts, and the keywords of streams, tied mixtures,
    discrete and full-covariance states built byte by byte."""
    import struct
    sys.path.insert(0, os.path.join(HERE, "..", "examples"))
    import make_example as ex
    text = header(3) + shared(3) + model("aa", 3) + two_mix_model("bb", 3)
    binary = ex.htk_binary(text)

    def kw(code, *shorts):
        return b":" + bytes([code]) + b"".join(struct.pack(">h", v) for v in shorts)

    def floats(*values):
        return struct.pack(">%df" % len(values), *values)
    streams = (b"~o\n" + kw(5, 2, 2, 1) + kw(6, 3) + b"<USER><DIAGC>" + b'~s "st"' + kw(3, 2, 1)
               + kw(19, 2) + floats(1.0, 0.5) + kw(18, 1) + kw(17, 1) + floats(0.5) + kw(20, 2) + floats(1, 2)
               + kw(21, 2) + floats(1, 1) + kw(17, 2) + floats(0.5) + b'~m "m2"' + kw(18, 2) + kw(20, 1)
               + floats(0) + kw(22, 1) + floats(2))
    tied = b'~s "t"' + kw(3, 6) + kw(16) + b' "cb"' + floats(0.5, 0.25 - 2.0) + b"\x03" + floats(-2.0) + b"\x02"
    discrete = b'~s "d"' + kw(3, 6) + kw(28, 12) + struct.pack(">H", 0x8000 | 200) + b"\x04" + struct.pack(">h", 7)
    full = b'~i "ic"' + kw(22, 3) + floats(1, 2, 3, 4, 5, 6) + b'~x "x"' + kw(23, 2, 2) + floats(1, 0, 0, 1)
    return {
        "binary": binary,
        "mixed": ex.build_mixed(text),
        "binary_cut": binary[: len(binary) * 2 // 3],
        "streams": streams,
        "tmix": tied,
        "dprob": discrete,
        "full_covariance": full,
        "little_endian": b"~o\n:\x05\x01\x00\x03\x00",
        "tag_with_line_end": b"~o\n<DIAGC\n<VA>" + binary[binary.index(b"~s"):],
        "name_with_control_byte": b'~h "a\rb"' + binary[binary.index(b":\x00"):],
    }


write("reader", READER)
write("reader", model_kind_cases())
write("chain", CHAIN)
write("scanners", SCANNERS)
for name, data in htk_binary_cases().items():
    os.makedirs(os.path.join(HERE, "corpus", "htk_binary"), exist_ok=True)
    with open(os.path.join(HERE, "corpus", "htk_binary", name), "wb") as f:
        f.write(data)
for name, data in kaldi_cases().items():
    os.makedirs(os.path.join(HERE, "corpus", "kaldi"), exist_ok=True)
    with open(os.path.join(HERE, "corpus", "kaldi", name), "wb") as f:
        f.write(data)
