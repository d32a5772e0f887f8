#!/usr/bin/env python3
"""Echo figures of a disk writer recording (16-bit little-endian values, interleaved stereo).

Finds the first click (the first value above a threshold), takes a window around it, and for
each asked lag answers the least-squares gain of the window's copy at that lag, the lag near it
where the match is best, and the residue left after the copy is taken out, relative to the
click. Prints one line "lag gain best_lag residue" per lag.
    eco_raw.py RAW LAG [LAG...]
"""
import array
import sys

UMBRAL = 500
ANTES = 64
VENTANA = 4000
BUSQUEDA = 400


def gain(x, a, b, n):
    num = sum(x[a + i] * x[b + i] for i in range(n))
    den = sum(x[a + i] * x[a + i] for i in range(n))
    return num / den if den else 0.0


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    x = array.array("h")
    with open(sys.argv[1], "rb") as f:
        x.frombytes(f.read())
    if sys.byteorder != "little":
        x.byteswap()
    inicio = next((i for i, v in enumerate(x) if abs(v) > UMBRAL), None)
    if inicio is None:
        print("no click")
        return 1
    # Starts on a left value, so lags keep left against left.
    a = max(0, inicio - ANTES) & ~1
    lags = [int(v) for v in sys.argv[2:]]
    if a + max(lags) + BUSQUEDA + VENTANA > len(x):
        print("recording too short")
        return 1
    energia = sum(x[a + i] * x[a + i] for i in range(VENTANA))
    for lag in lags:
        g = gain(x, a, a + lag, VENTANA)
        mejor = max(range(lag - BUSQUEDA, lag + BUSQUEDA + 1, 2), key=lambda l: gain(x, a, a + l, VENTANA))
        resto = sum((x[a + lag + i] - g * x[a + i]) ** 2 for i in range(VENTANA))
        print(f"{lag} {g:.4f} {mejor} {resto / energia:.4f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
