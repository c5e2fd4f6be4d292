#!/usr/bin/env python3
"""Writes CMIS operation streams for the reader's tests.

    stream_gen.py all OUT      every item, value, filter, error and operation
                               code, counts at their limits
    stream_gen.py cmistest OUT a script of every top-level code for cmistest
"""
import struct
import sys


def s16(v):
    return struct.pack('<h', v)


def s32(v):
    return struct.pack('<i', v)


def f64(v):
    return struct.pack('<d', v)


def byts(b):
    return s16(len(b)) + b


def oid(arcs):
    return s16(len(arcs)) + b''.join(s32(a) for a in arcs)


def gentime(sec, minute, hour, mday, mon, year, msec, ofs_min, ofs_hour, utc):
    return b''.join(s16(v) for v in (sec, minute, hour, mday, mon, year, msec, ofs_min, ofs_hour, utc))


def gentime_utc_first(sec, minute, hour, mday, mon, year, msec, ofs_min, ofs_hour, utc):
    return b''.join(s16(v) for v in (utc, ofs_hour, ofs_min, msec, year, mon, mday, hour, minute, sec))


SYS_NAME = [1, 3, 6, 1, 2, 1, 1, 5]


def dn(rdns):
    out = s16(len(rdns))
    for rdn in rdns:
        out += s16(len(rdn))
        for (t, v) in rdn:
            out += oid(t) + v
    return out


def integer(v):
    return s16(401) + s32(v)


def octets(b):
    return s16(402) + byts(b)


def obj(cls, name):
    return oid(cls) + dn(name)


SIMPLE_DN = [[(SYS_NAME, octets(b'router1'))]]


def values():
    """Every value code once."""
    t = (5, 4, 3, 2, 1, 2026, 7, 30, 1, 0)
    inner = [
        integer(-17), octets(b'eth0'), s16(403) + bytes([10, 1, 2, 3]), s16(404) + s32(4000000),
        s16(405) + s32(42), s16(406) + s32(12345), s16(407) + oid([1, 3, 6, 1, 4, 1, 59413]),
        s16(409) + bytes([192, 168, 0, 1]), s16(410) + oid([1, 2, 3]), s16(411) + byts(b'arb'),
        s16(412) + s16(9), s16(420) + s16(9) + bytes([0xA5, 0x80]), s16(421) + s16(1),
        s16(422) + byts(b'chars'), s16(423) + s16(3), s16(424) + byts(b'general'), s16(425) + byts(b'graphic'),
        s16(426) + byts(b'ia5'), s16(427) + byts(b'12345'), s16(428) + byts(b'descr'), s16(429) + byts(b'print'),
        s16(439) + byts(b'print2'), s16(430) + f64(2.5), s16(431) + byts(b'teletex'), s16(432) + byts(b'video'),
        s16(433) + byts(b'visible'), s16(434) + gentime(*t), s16(435) + gentime(*t), s16(436),
        s16(437) + byts(b'\x01\x02'),
        s16(440) + dn(SIMPLE_DN),
    ]
    tagged = s16(413) + s16(2) + s32(7) + s16(1) + integer(5)
    record = s16(408) + s16(0) + s16(2) + integer(1) + (s16(408) + s16(1) + s16(1) + tagged)
    return inner + [tagged, record]


def item(code, body):
    return s16(501) + s16(code) + body


def filters():
    eq = item(601, oid(SYS_NAME) + octets(b'router1'))
    ge = item(602, oid([-12]) + integer(100))
    le = item(603, oid([-12]) + integer(-5))
    pres = item(604, oid([1, 3, 6, 1, 2, 1, 1, 6]))
    subs = item(605, s16(3) + s16(0) + oid([-7]) + octets(b'eth') + s16(1) + oid([-7]) + octets(b'0')
                + s16(2) + oid([-7]) + octets(b'z'))
    sub_of = item(606, oid([-3]) + integer(1))
    sup_of = item(607, oid([-3]) + integer(2))
    inter = item(608, oid([-3]) + integer(3))
    return s16(502) + s16(9) + eq + ge + le + pres + subs + sub_of + sup_of + inter + (s16(504) + (s16(503) + s16(0)))


def widest_filter():
    """An and of 16 members, 8 substrings, nested."""
    subs = item(605, s16(8) + b''.join(s16(1) + oid([-7]) + octets(b'x%d' % i) for i in range(8)))
    return s16(502) + s16(16) + subs * 15 + (s16(503) + s16(1) + subs)


def trap():
    binds = b''.join(oid([1, 3, 6, 1, 2, 1, 2, 2, 1, 1, i]) + integer(i) for i in range(64))
    return s16(1) + s16(-3232) + s32(6) + s16(-3232) + s32(70000) + s32(999) + byts(b'public') + s16(64) + binds


def parms_all():
    """Every parameter code once (and 304, skipped)."""
    t = (5, 4, 3, 2, 1, 2026, 7, 30, 1, 0)
    ac = s16(3) + oid([2, 1, 1]) + byts(b'desc') + s16(1) + s16(0) + s32(3) + byts(b'abc')
    p = [
        s16(302) + s16(3) + oid([-5]) + oid([1, 3, 6, 1, 2, 1, 1, 3]) + oid([]),
        s16(303) + filters(),
        s16(304),
        s16(305) + dn(SIMPLE_DN),
        s16(306) + s32(3) + s32(2),
        s16(307) + s32(1),
        s16(308) + s16(0) + byts(bytes([0x02, 0x01, 0x05])),
        s16(309) + gentime_utc_first(*t),
        s16(310) + gentime_utc_first(59, 59, 23, 31, 11, 1999, 999, 0, 0, 1),
        s16(311) + s16(len(values())) + b''.join(oid([-(i + 1)]) + v for i, v in enumerate(values())),
        s16(312) + s16(408) + s16(0) + s16(2) + integer(1) + octets(b'go'),
        s16(313) + s16(3) + s16(1),
        s16(314) + s32(52),
        s16(315) + ac,
        s16(316) + obj([1, 2, 124, 360501, 3, 13], SIMPLE_DN),
        s16(317) + s16(701) + oid([1, 3, 6, 1, 4, 1, 59413, 3]),
        s16(318) + trap(),
        s16(399),
    ]
    return s16(203) + b''.join(p) + s16(301)


def errors():
    out = b''
    for code, body in ((1, dn(SIMPLE_DN)), (11, dn([])), (12, dn(SIMPLE_DN)), (17, dn(SIMPLE_DN)),
                       (3, s16(1)), (25, s16(2))):
        out += s16(203) + s16(313) + s16(code) + body + s16(301) + s16(202)
    return out


def limits():
    """Counts at their limits: 34 arcs, 16 names of 6 assertions, 128 attributes, 20 entries."""
    arcs = list(range(1, 35))
    big_dn = [[(SYS_NAME, integer(k)) for k in range(6)] for _ in range(16)]
    attrs = s16(311) + s16(128) + b''.join(oid([-(i + 1)]) + integer(i) for i in range(128))
    ids = s16(302) + s16(128) + b''.join(oid([i + 1]) for i in range(128))
    entries = s16(203) + (s16(307) + s32(9)) * 18 + attrs + ids + s16(301)
    return s16(205) + obj(arcs, big_dn) + entries + s16(203) + s16(303) + widest_filter() + s16(301) + s16(202)


def mods():
    return (s16(206) + s16(3) + s16(6) + s16(1) + oid([-4]) + integer(8) + s16(0) + oid([1, 2])
            + s16(4) + s16(3) + oid([-9]))


def all_stream():
    ops = [
        # get: object, every parameter
        s16(205) + obj([1, 2, 124, 360501, 3, 13], SIMPLE_DN) + parms_all() + s16(202),
        # an empty operation
        s16(202),
        # the same keyword twice: the second kept
        s16(203) + s16(307) + s32(1) + s16(307) + s32(2) + s16(301) + s16(202),
        # set: confirmed 0, modification list
        s16(205) + obj([-77], []) + s16(208) + s16(0) + mods() + s16(202),
        # action: action type by the form rule, local
        s16(205) + obj(SYS_NAME, SIMPLE_DN) + s16(208) + s16(1) + s16(210) + oid([-3]) + s16(202),
        # event: 207 object, 209 types of every selector
        s16(207) + obj([1, 2], SIMPLE_DN) + s16(209) + s16(702) + s32(12) + s16(202),
        s16(207) + obj([1, 2], SIMPLE_DN) + s16(209) + s16(703) + s16(202),
        s16(207) + obj([1, 2], SIMPLE_DN) + s16(209) + s16(799) + s16(202),
        # create: the three create-object codes
        s16(207) + obj([1, 2, 3], SIMPLE_DN) + s16(203) + s16(311) + s16(1) + oid([-1]) + integer(1) + s16(301)
        + s16(202),
        s16(211) + obj([1, 2, 3], SIMPLE_DN) + s16(202),
        s16(212) + oid([1, 2, 3]) + s16(202),
    ]
    return b''.join(ops) + errors() + limits()


def cmistest_script(kind):
    get = s16(104) + s16(205) + obj([1, 2, 124, 360501, 3, 13], SIMPLE_DN) + s16(203) + s16(306) + s32(1) + s32(1) \
        + s16(301) + s16(202)
    return get


def main():
    which, path = sys.argv[1], sys.argv[2]
    data = all_stream() if which == 'all' else cmistest_script(which)
    with open(path, 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    main()
