#!/usr/bin/env python3
# Generator of the expected table in easing_test.cpp: the curves written out afresh in
# Python (b = 10, c = 100, d = 1000) at t = 0, d/2 and d. Run it and paste the output.
import math

B, C, D = 10.0, 100.0, 1000.0
HALF_PI = 1.5707963705062866
PI = 3.1415927410125732
TWO_PI = 6.2831854820251465
S = 1.7015800476074219


def bounce_out(t, b, c, d):
    u = t / d
    if u < 0.3636363744735718:
        return c * 7.5625 * u * u + b
    if u < 0.7272727489471436:
        u -= 0.5454545617103577
        return c * (7.5625 * u * u + 0.75) + b
    if u < 0.9090909361839294:
        u -= 0.8181818127632141
        return c * (7.5625 * u * u + 0.9375) + b
    u -= 0.9545454382896423
    return c * (7.5625 * u * u + 0.984375) + b


def bounce_in(t, b, c, d):
    return c - bounce_out(d - t, 0, c, d) + b


def elastic(kind, t, b, c, d):
    if t == 0:
        return b
    if kind != 'inout' and t / d == 1:
        return b + c
    if kind == 'inout' and t / (d / 2) == 2:
        return b + c
    p = d * (0.45000001788139343 if kind == 'inout' else 0.30000001192092896)
    a, s = c, p / 4  # amplitude 0 selects a = c
    if kind == 'in':
        u = t / d - 1
        return -(a * 2 ** (10 * u) * math.sin((u * d - s) * TWO_PI / p)) + b
    if kind == 'out':
        u = t / d
        return a * 2 ** (-10 * u) * math.sin((u * d - s) * TWO_PI / p) + c + b
    u = t / (d / 2) - 1
    if u < 0:
        return -0.5 * a * 2 ** (10 * u) * math.sin((u * d - s) * TWO_PI / p) + b
    return a * 2 ** (-10 * u) * math.sin((u * d - s) * TWO_PI / p) * 0.5 + c + b


def power(kind, n, t, b, c, d):
    if kind == 'in':
        return c * (t / d) ** n + b
    if kind == 'out':
        u = t / d - 1
        sign = -1 if n % 2 == 0 else 1
        return sign * c * (u ** n + (-1 if n % 2 == 0 else 1)) + b
    u = t / (d / 2)
    if u < 1:
        return c / 2 * u ** n + b
    u -= 2
    if n % 2 == 0:
        return -c / 2 * (u ** n - 2) + b
    return c / 2 * (u ** n + 2) + b


def curves():
    yield 'linear', lambda t: C * t / D + B
    for n, name in ((2, 'quad'), (3, 'cubic'), (4, 'quart'), (5, 'quint')):
        for kind in ('in', 'out', 'inout'):
            yield f'ease{kind}_{name}', (lambda k, n: lambda t: power(k, n, t, B, C, D))(kind, n)
    yield 'easein_expo', lambda t: B if t == 0 else C * 2 ** (10 * (t / D - 1)) + B
    yield 'easeout_expo', lambda t: B + C if t == D else C * (1 - 2 ** (-10 * t / D)) + B

    def inout_expo(t):
        if t == 0:
            return B
        if t == D:
            return B + C
        u = t / (D / 2)
        if u < 1:
            return C / 2 * 2 ** (10 * (u - 1)) + B
        return C / 2 * (2 - 2 ** (-10 * (u - 1))) + B
    yield 'easeinout_expo', inout_expo
    yield 'easein_circ', lambda t: -C * (math.sqrt(1 - (t / D) ** 2) - 1) + B
    yield 'easeout_circ', lambda t: C * math.sqrt(1 - (t / D - 1) ** 2) + B

    def inout_circ(t):
        u = t / (D / 2)
        if u < 1:
            return -C / 2 * (math.sqrt(1 - u * u) - 1) + B
        u -= 2
        return C / 2 * (math.sqrt(1 - u * u) + 1) + B
    yield 'easeinout_circ', inout_circ
    yield 'easein_sine', lambda t: -C * math.cos(t / D * HALF_PI) + C + B
    yield 'easeout_sine', lambda t: C * math.sin(t / D * HALF_PI) + B
    yield 'easeinout_sine', lambda t: -C / 2 * (math.cos(PI * t / D) - 1) + B
    yield 'easein_back', lambda t: C * (t / D) ** 2 * ((S + 1) * (t / D) - S) + B
    yield 'easeout_back', lambda t: C * ((t / D - 1) ** 2 * ((S + 1) * (t / D - 1) + S) + 1) + B

    def inout_back(t):
        s = S * 1.524999976158142
        u = t / (D / 2)
        if u < 1:
            return C / 2 * (u * u * ((s + 1) * u - s)) + B
        u -= 2
        return C / 2 * (u * u * ((s + 1) * u + s) + 2) + B
    yield 'easeinout_back', inout_back
    for kind in ('in', 'out', 'inout'):
        yield f'ease{kind}_elastic', (lambda k: lambda t: elastic(k, t, B, C, D))(kind)
    yield 'easein_bounce', lambda t: bounce_in(t, B, C, D)
    yield 'easeout_bounce', lambda t: bounce_out(t, B, C, D)
    yield 'easeinout_bounce', lambda t: (bounce_in(2 * t, 0, C, D) * 0.5 + B if t < D / 2
                                         else bounce_out(2 * t - D, 0, C, D) * 0.5 + C * 0.5 + B)


for name, f in curves():
    print(f'    {{"{name}", {f(0.0)!r}, {f(D / 2)!r}, {f(D)!r}}},')
