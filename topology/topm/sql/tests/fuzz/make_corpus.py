#!/usr/bin/env python3
# Writes the seed corpus of the topology rows harness (rows_one.h gives the
# input form): stores of one network, segment, node and interface with their
# relations, and variants with the kinds of damage a store may carry. The
# tables and their columns are read from the schema, in its order. Run again
# when the schema changes:
#   topology/topm/sql/tests/fuzz/make_corpus.py
import os
import re
import struct

here = os.path.dirname(os.path.abspath(__file__))
schema = open(os.path.join(here, '..', '..', 'schema', 'topo_schema.sql')).read()

tables = []
for m in re.finditer(r'CREATE TABLE IF NOT EXISTS (\w+) \(\n(.*?)\n\);', schema, re.S):
    cols = []
    for line in m.group(2).split('\n'):
        word = line.split()[0]
        if word not in ('PRIMARY', 'UNIQUE', 'CHECK', 'FOREIGN'):
            cols.append((word, line))
    tables.append((m.group(1), cols))
index = {name: i for i, (name, _) in enumerate(tables)}


def null(): return bytes([0])
def integer(v): return bytes([1]) + struct.pack('>q', v)
def real(v): return bytes([2]) + struct.pack('>d', v)
def text(s): s = s.encode('latin1') if isinstance(s, str) else s; return bytes([3, len(s)]) + s
def blob(s): return bytes([4, len(s)]) + s
def ident(n): return bytes([5, n])


def row(table, **given):
    out = bytes([index[table]])
    for name, line in tables[index[table]][1]:
        if name in given:
            v = given[name]
        elif '@ID@' in line:
            v = null()
        elif '@TS@' in line:
            v = text('2024-06-11 10:20:30')
        elif 'INTEGER' in line:
            v = integer(0)
        else:
            v = null()
        out += v
    return out


classes = b''.join(row('classtable', classid=text(str(k)), name=text(n))
                   for k, n in ((1, 'network'), (2, 'segment'), (3, 'node'), (4, 'interface')))
objects = b''.join(row('objecttable', objid=ident(o), classid=text(str(c)))
                   for o, c in ((1, 1), (2, 2), (3, 3), (4, 4)))
relations = (row('memberof', containerobjid=ident(1), containedobjid=ident(2)) +
             row('coupledwith', objid1=ident(4), objid2=ident(2)) +
             row('memberof', containerobjid=ident(3), containedobjid=ident(4)))
info = row('topoinfo', topoinfo_row=integer(1), objid=ident(9), topm_network_ct=integer(1), topm_segment_ct=integer(1),
           topm_node_ct=integer(1), topm_interface_ct=integer(1))
network = row('networkclass', objid=ident(1), ip_network_name=text('10.1.0.0'), ip_address=text('10.1.0.0'),
              ip_subnet_mask=text('255.255.0.0'), topm_segment_ct=integer(1), nextsegid=integer(2),
              topm_default_segid=ident(2))
segment = row('segmentclass', objid=ident(2), selection_name=text('10.1.0.0.Segment1'), segid=integer(1))
node = row('nodeclass', objid=ident(3), ip_hostname=text('router1'), topm_interface_ct=integer(1),
           snmp_sysobjid=text('1.3.6.1.4.1.9.1.1'), snmpaddr=text('10.1.0.1'))
iface = row('interfaceclass', objid=ident(4), snmp_ifdescr=text('eth0'), ip_address=text('10.1.0.1'),
            ip_subnet_mask=text('255.255.0.0'), ifnumber=integer(1), snmp_iftype=integer(6),
            snmp_ifphysaddr=text('0x00:11:22:33:44:55'))
whole = classes + objects + relations + info + network + segment + node + iface

seeds = {
    'store': whole,
    'classes_only': classes,
    'bad_dates': classes + objects + row('networkclass', objid=ident(1), ctime=text('2024-13-40 99:99:99'),
                                         mtime=integer(20240611), stime=blob(b'2024-06-11 10:20:30')),
    'bad_addresses': classes + objects + row('nodeclass', objid=ident(3), snmpaddr=text('999.1.2.3.4'),
                                             ip_hostname=blob(b'a\x00b')) +
                     row('interfaceclass', objid=ident(4), ip_address=text('x'), snmp_ifphysaddr=text('zz'),
                         ifnumber=text('1e9'), snmp_iftype=real(1e300)),
    'odd_classes': row('classtable', classid=text("1'; --"), name=text('network')) +
                   row('classtable', classid=text('22'), name=text('')) +
                   row('classtable', classid=text('3'), name=text('no')) +
                   row('classtable', classid=text('4'), name=text('interfaces')),
    'dangling': classes + row('memberof', containerobjid=ident(7), containedobjid=ident(4)) +
                row('coupledwith', objid1=ident(4), objid2=ident(8)) + node + iface,
    'big_counts': classes + objects + row('topoinfo', topoinfo_row=integer(1), objid=ident(9), topm_node_ct=integer(2**40),
                                          scale_x=integer(-1)) + node,
}
out = os.path.join(here, 'corpus')
os.makedirs(out, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)
