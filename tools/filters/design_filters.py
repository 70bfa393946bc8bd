#!/usr/bin/python3
# Designs the twelve oversampling filters and writes effect/tables/FilterCoefficients.inc.
#
# Regenerate from the repository root (needs Debian's python3-scipy; CI does not, the output is committed):
#     /usr/bin/python3 tools/filters/design_filters.py effect/tables/FilterCoefficients.inc
# The run prints each filter's figures, measured on its float coefficients, and writes nothing if any
# figure misses its limit.
#
# Each filter is a symmetric FIR found by linear programming on a dense frequency grid: the response is
# held above -0.1 dB and through -3 dB at the wanted frequencies, 100 dB down from the stop edge to
# Nyquist and below the limit in the image (up) or aliasing (down) band, and the passband ripple is
# minimised. Nowhere from DC to Nyquist may the response rise above the top of the passband, which itself
# stays within half the ripple limit above the DC gain; left free, the optimiser buys steepness with a rise
# between the ripple edge and the -0.1 dB point, which lifts the top of the audio band. The 36-tap filter
# cannot keep the -3 dB point within 0.5 % and leave margin on the ripple, so it is given 1 %.
# Classes 2..5 share one design: the up table is twice it, the down table the design itself, so every down
# coefficient is exactly half the up one also after rounding to float.

import sys

import numpy as np
from scipy.optimize import linprog

# name, taps, class nominal rate, DC gain, ripple dB, ripple band edge, -0.1 dB, -3 dB, -6 dB,
# -100 dB from, worst level in the band (dB below the DC gain).
LIMITS = [
    ("up0", 152, 44100.0, 2.0, 0.019, 18000.0, 19140.0, 19840.0, 20120.0, 21980.0, -123.2),
    ("up1", 124, 48000.0, 2.0, 0.022, 18000.0, 20210.0, 21110.0, 21480.0, 23930.0, -119.2),
    ("up2", 40, 88200.0, 2.0, 0.037, 20000.0, 20710.0, 26240.0, 28430.0, 43410.0, -127.4),
    ("up3", 36, 96000.0, 2.0, 0.026, 20000.0, 21250.0, 27530.0, 30050.0, 47300.0, -124.7),
    ("up4", 28, 176400.0, 2.0, 0.045, 20000.0, 22720.0, 37590.0, 43690.0, 85960.0, -130.7),
    ("up5", 28, 192000.0, 2.0, 0.060, 20000.0, 22730.0, 39330.0, 46180.0, 93360.0, -132.4),
    ("down0", 112, 44100.0, 1.0, 0.019, 18000.0, 20190.0, 21140.0, 21510.0, 24020.0, -121.2),
    ("down1", 64, 48000.0, 1.0, 0.022, 18000.0, 20400.0, 22170.0, 22880.0, 27800.0, -125.1),
]
# The shared designs of classes 2..5 are checked against the up limits; their down tables are halves.


def amplitude_matrix(taps, freqs, fs):
    """Rows: amplitude response at freqs of a symmetric filter, per free coefficient h[0..taps/2)."""
    half = taps // 2
    k = np.arange(half)
    w = 2.0 * np.pi * np.asarray(freqs)[:, None] / fs
    return 2.0 * np.cos(w * (k[None, :] - (taps - 1) / 2.0))


def design(taps, nominal, ripple_db, ripple_edge, f01, f3, f100, band_db, spread, band_margin):
    """Normalised (DC 1) symmetric filter of least passband ripple; spread is the -3 dB tolerance kept,
    band_margin the dB kept below the band limit."""
    fs = 2.0 * nominal
    nyquist = nominal
    density = 96 * taps
    grid = lambda lo, hi: np.linspace(lo, hi, max(8, int(density * (hi - lo) / nyquist)))
    half = taps // 2
    # Variables: h[0..half), top and bottom of the passband; rows of A_ub x <= b_ub.
    rows, rhs = [], []

    def le(mat, top, bottom, bound):
        for r in mat:
            rows.append(np.concatenate([r, [top, bottom]]))
            rhs.append(bound)

    # Margins below keep every figure inside its limit after rounding to float and on a finer grid;
    # the grid is dense enough that they can stay small, which the 64-tap down filter needs.
    passband = amplitude_matrix(taps, grid(0.0, ripple_edge), fs)
    le(passband, -1.0, 0.0, 0.0)
    le(-passband, 0.0, 1.0, 0.0)
    le(-amplitude_matrix(taps, grid(ripple_edge, f01), fs), 0.0, 0.0, -10.0 ** (-0.095 / 20.0))
    # No rise above the top of the passband through the transition band.
    le(amplitude_matrix(taps, grid(ripple_edge, f100), fs), -1.0, 0.0, 0.0)
    c3 = 10.0 ** (-3.0 / 20.0)
    le(-amplitude_matrix(taps, [f3 * (1.0 - spread)], fs), 0.0, 0.0, -c3)
    le(amplitude_matrix(taps, [f3 * (1.0 + spread)], fs), 0.0, 0.0, c3)
    stop = 10.0 ** (-100.2 / 20.0)
    stopband = amplitude_matrix(taps, grid(f100 * 0.9995, nyquist), fs)
    le(stopband, 0.0, 0.0, stop)
    le(-stopband, 0.0, 0.0, stop)
    level = 10.0 ** ((band_db - band_margin) / 20.0)
    band = amplitude_matrix(taps, grid(nominal - 20000.0, nyquist), fs)
    le(band, 0.0, 0.0, level)
    le(-band, 0.0, 0.0, level)

    dc = np.concatenate([amplitude_matrix(taps, [0.0], fs)[0], [0.0, 0.0]])
    cost = np.zeros(half + 2)
    cost[-2:] = [1.0, -1.0]
    highest = 10.0 ** ((ripple_db / 2.0 - 0.0005) / 20.0)
    bounds = [(None, None)] * half + [(0.0, highest), (0.0, None)]
    result = linprog(cost, A_ub=np.array(rows), b_ub=np.array(rhs), A_eq=dc[None, :], b_eq=[1.0],
                     bounds=bounds, method="highs",
                     options={"primal_feasibility_tolerance": 1e-10, "dual_feasibility_tolerance": 1e-10})
    if result.status != 0:
        raise RuntimeError("no design for %d taps at %g Hz: %s" % (taps, nominal, result.message))
    h = result.x[:half]
    return np.concatenate([h, h[::-1]])


def response(h, freqs, fs):
    half = len(h) // 2
    return amplitude_matrix(len(h), freqs, fs) @ h[:half]


def crossing(h, fs, level, lo, hi):
    """First frequency in [lo, hi] at which the amplitude falls to level, by a grid and bisection."""
    freqs = np.arange(lo, hi, 1.0)
    below = np.nonzero(response(h, freqs, fs) < level)[0]
    if len(below) == 0:
        return hi
    a, b = freqs[below[0]] - 1.0, freqs[below[0]]
    for _ in range(40):
        m = 0.5 * (a + b)
        if response(h, [m], fs)[0] < level:
            b = m
        else:
            a = m
    return 0.5 * (a + b)


def measure(h, nominal, ripple_edge):
    """Figures of a filter relative to its DC gain, on a 1 Hz grid (crossings refined by bisection)."""
    fs = 2.0 * nominal
    freqs = np.arange(0.0, nominal + 0.5, 1.0)
    amp = response(h, freqs, fs)
    dc = amp[0]
    rel = amp / dc
    pass_part = rel[freqs <= ripple_edge]
    loud = np.nonzero(np.abs(rel) > 1e-5)[0]
    last = loud[-1]
    f100 = freqs[last] + 1.0
    band = np.abs(rel[freqs >= nominal - 20000.0])
    return {
        "dc": dc,
        "ripple": 20.0 * np.log10(pass_part.max() / pass_part.min()),
        "peak": 20.0 * np.log10(rel.max()),
        "peak_at": freqs[np.argmax(rel)],
        "f01": crossing(h, fs, dc * 10.0 ** (-0.1 / 20.0), 0.0, nominal),
        "f3": crossing(h, fs, dc * 10.0 ** (-3.0 / 20.0), 0.0, nominal),
        "f6": crossing(h, fs, dc * 10.0 ** (-6.0 / 20.0), 0.0, nominal),
        "f100": f100,
        "band": 20.0 * np.log10(max(band.max(), 1e-30)),
    }


def check(name, taps, gain, ripple_db, f01, f3, f6, f100, band_db, m, h):
    """The -0.1 dB point at or above its figure, the -3 and -6 dB points within 2 % of theirs, and the
    response nowhere more than half the ripple above the DC gain."""
    ok = (len(h) == taps and np.array_equal(h, h[::-1])
          and abs(m["dc"] - gain) <= 0.004 * gain
          and m["ripple"] <= ripple_db
          and m["peak"] <= ripple_db / 2.0
          and m["f01"] >= f01
          and abs(m["f3"] - f3) <= 0.02 * f3
          and abs(m["f6"] - f6) <= 0.02 * f6
          and m["f100"] <= f100
          and m["band"] <= band_db)
    print("%-6s %3d taps  dc %.5f  ripple %.4f (<= %.3f)  peak %+.4f at %7.0f (<= %.4f)  "
          "-0.1 dB %7.1f (>= %7.1f)  -3 dB %7.1f (%7.1f)  -6 dB %7.1f (%7.1f)  "
          "-100 dB from %7.1f (<= %7.1f)  band %6.1f (<= %6.1f)  %s"
          % (name, taps, m["dc"], m["ripple"], ripple_db, m["peak"], m["peak_at"], ripple_db / 2.0,
             m["f01"], f01, m["f3"], f3, m["f6"], f6, m["f100"], f100, m["band"], band_db,
             "ok" if ok else "FAILED"))
    return ok


def float_table(h):
    return h.astype(np.float32).astype(np.float64)


def main():
    tables = {}
    for (name, taps, nominal, gain, ripple_db, ripple_edge, f01, f3, f6, f100, band_db) in LIMITS:
        spread = 0.01 if name == "up3" else 0.005
        # The up filters keep their images below the limit also as absolute levels (6 dB above the
        # levels relative to their DC gain of 2).
        band_margin = 6.6 if gain == 2.0 else 1.0
        h = design(taps, nominal, ripple_db, ripple_edge, f01, f3, f100, band_db, spread, band_margin)
        tables[name] = float_table(gain * h)
    for k in range(2, 6):
        tables["down%d" % k] = float_table(tables["up%d" % k] / 2.0)

    ok = True
    for (name, taps, nominal, gain, ripple_db, ripple_edge, f01, f3, f6, f100, band_db) in LIMITS:
        ok &= check(name, taps, gain, ripple_db, f01, f3, f6, f100, band_db,
                    measure(tables[name], nominal, ripple_edge), tables[name])
        if name.startswith("up") and int(name[2:]) >= 2:
            down = "down" + name[2:]
            ok &= check(down, taps, gain / 2.0, ripple_db, f01, f3, f6, f100, band_db,
                        measure(tables[down], nominal, ripple_edge), tables[down])
            ok &= bool(np.array_equal(tables[down] * 2.0, tables[name]))
    if not ok:
        sys.exit("a filter misses its limits")

    lines = ["// Generated by tools/filters/design_filters.py; do not edit.",
             "// LUMIVO_TAP_TABLE(direction, class, coefficients...), each coefficient a float literal."]
    for direction in ("Up", "Down"):
        for k in range(6):
            values = [float_literal(v) for v in tables[direction.lower() + str(k)]]
            lines.append("LUMIVO_TAP_TABLE(%s, %d," % (direction, k))
            for i in range(0, len(values), 6):
                lines.append("    " + ", ".join(values[i:i + 6]) + ("," if i + 6 < len(values) else ")"))
    with open(sys.argv[1] if len(sys.argv) > 1 else "effect/tables/FilterCoefficients.inc", "w") as out:
        out.write("\n".join(lines) + "\n")

def float_literal(v):
    """Nine significant digits give back the float exactly."""
    text = "%.9g" % v
    if "e" not in text and "." not in text:
        text += ".0"
    assert np.float32(float(text)) == np.float32(v)
    return text + "f"


if __name__ == "__main__":
    main()
