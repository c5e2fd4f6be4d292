-- The relational topology store's tables, for SQLite and PostgreSQL alike.
-- qztoposchema replaces @ID@ by the type of an id column (bytewise order on
-- PostgreSQL, so ORDER BY objid sorts as on SQLite) and @TS@ by the date-time
-- type. Every statement is idempotent: running the file again on an existing
-- store changes nothing and keeps its rows. Statements end with ";" at the
-- end of a line.

CREATE TABLE IF NOT EXISTS classtable (
    classid @ID@ NOT NULL PRIMARY KEY,
    name VARCHAR(31) NOT NULL
);

CREATE TABLE IF NOT EXISTS objecttable (
    objid @ID@ NOT NULL PRIMARY KEY,
    classid @ID@ NOT NULL
);
CREATE INDEX IF NOT EXISTS objecttable_classid ON objecttable (classid);

CREATE TABLE IF NOT EXISTS memberof (
    containerobjid @ID@ NOT NULL,
    containedobjid @ID@ NOT NULL PRIMARY KEY
);
CREATE INDEX IF NOT EXISTS memberof_container ON memberof (containerobjid);

CREATE TABLE IF NOT EXISTS coupledwith (
    objid1 @ID@ NOT NULL,
    objid2 @ID@ NOT NULL,
    PRIMARY KEY (objid1, objid2)
);
CREATE INDEX IF NOT EXISTS coupledwith_objid2 ON coupledwith (objid2);

-- One summary row at most: the key column is never written by the store and
-- always takes its default.
CREATE TABLE IF NOT EXISTS topoinfo (
    topoinfo_row INTEGER NOT NULL DEFAULT 1 PRIMARY KEY CHECK (topoinfo_row = 1),
    objid @ID@,
    ctime @TS@,
    mtime @TS@,
    stime @TS@,
    flags INTEGER,
    gwcnt INTEGER,
    xkqtype INTEGER,
    topm_network_ct INTEGER,
    topm_segment_ct INTEGER,
    topm_node_ct INTEGER,
    topm_interface_ct INTEGER,
    scale_x INTEGER,
    scale_y INTEGER,
    extra0 INTEGER,
    extra1 INTEGER
);

CREATE TABLE IF NOT EXISTS networkclass (
    objid @ID@ NOT NULL PRIMARY KEY,
    ip_network_name VARCHAR(254),
    ctime @TS@,
    mtime @TS@,
    stime @TS@,
    ip_status INTEGER,
    flags INTEGER,
    ip_address VARCHAR(15),
    ip_subnet_mask VARCHAR(15),
    topm_interface_ct INTEGER,
    topm_segment_ct INTEGER,
    nextsegid INTEGER,
    topm_default_segid @ID@,
    scale_x INTEGER,
    scale_y INTEGER,
    xkqtype INTEGER,
    x INTEGER,
    y INTEGER,
    comments VARCHAR(254),
    label VARCHAR(64),
    rootdev VARCHAR(15),
    extra0 INTEGER,
    extra1 INTEGER
);

CREATE TABLE IF NOT EXISTS segmentclass (
    objid @ID@ NOT NULL PRIMARY KEY,
    selection_name VARCHAR(254),
    ctime @TS@,
    mtime @TS@,
    stime @TS@,
    ip_status INTEGER,
    flags INTEGER,
    segid INTEGER,
    topm_interface_ct INTEGER,
    hubifid @ID@,
    xkqtype INTEGER,
    x INTEGER,
    y INTEGER,
    comments VARCHAR(254),
    label VARCHAR(64),
    extra0 INTEGER,
    extra1 INTEGER
);

CREATE TABLE IF NOT EXISTS nodeclass (
    objid @ID@ NOT NULL PRIMARY KEY,
    ip_hostname VARCHAR(250),
    ctime @TS@,
    mtime @TS@,
    stime @TS@,
    ip_status INTEGER,
    flags INTEGER,
    snmp_sysdescr VARCHAR(250),
    snmp_syslocation VARCHAR(250),
    snmp_syscontact VARCHAR(250),
    snmp_zvqsystemname VARCHAR(250),
    snmp_zvqclustrelname VARCHAR(250),
    snmp_zvqprocname VARCHAR(250),
    topm_interface_ct INTEGER,
    snmp_sysobjid VARCHAR(250),
    ipforwarding INTEGER,
    snmpstate INTEGER,
    snmpaddr VARCHAR(16),
    snmptimeout INTEGER,
    atcycletime INTEGER,
    initpoll @TS@,
    configpoll @TS@,
    atpoll @TS@,
    topopoll @TS@,
    nodepoll0 INTEGER,
    nodepoll1 INTEGER,
    nodepoll2 INTEGER,
    nodepoll3 INTEGER,
    nodepoll4 INTEGER,
    rootport INTEGER,
    xkqtype INTEGER,
    x INTEGER,
    y INTEGER,
    comments VARCHAR(250),
    label VARCHAR(64),
    extra0 INTEGER,
    extra1 INTEGER
);

CREATE TABLE IF NOT EXISTS interfaceclass (
    objid @ID@ NOT NULL PRIMARY KEY,
    snmp_ifdescr VARCHAR(250),
    ifAlias VARCHAR(59),
    ctime @TS@,
    mtime @TS@,
    stime @TS@,
    segchangetime @TS@,
    ip_status INTEGER,
    if_boolFields INTEGER,
    flags INTEGER,
    ip_address VARCHAR(16),
    ip_subnet_mask VARCHAR(16),
    ifnumber INTEGER,
    snmp_iftype INTEGER,
    snmp_ifphysaddr VARCHAR(36),
    position INTEGER,
    neighbornode @ID@,
    neighborif @ID@,
    snmpstate INTEGER,
    timeout INTEGER,
    lastpoll @TS@,
    maskpoll @TS@,
    poll0 INTEGER,
    poll1 INTEGER,
    poll2 INTEGER,
    poll3 INTEGER,
    poll4 INTEGER,
    badpolls INTEGER,
    llafrom INTEGER,
    maskfrom INTEGER,
    portclass INTEGER,
    xkqtype INTEGER,
    x INTEGER,
    y INTEGER,
    comments VARCHAR(250),
    label VARCHAR(64),
    extra0 INTEGER,
    extra1 INTEGER
);

-- The trap daemon's log as rows, filled by sqltrapload.
CREATE TABLE IF NOT EXISTS trapdlog (
    epochtime INTEGER,
    trap_category INTEGER,
    trap_create_time @TS@,
    ip_hostname VARCHAR(256),
    trap_source VARCHAR(2),
    description VARCHAR(256)
);
CREATE INDEX IF NOT EXISTS trapdlog_epochtime ON trapdlog (epochtime);

-- Each segment with the network that contains it (null without a memberof row).
DROP VIEW IF EXISTS segmentclass2_view;
CREATE VIEW segmentclass2_view AS
    SELECT s.objid, s.selection_name, s.ctime, s.mtime, s.stime, s.ip_status, s.flags, s.segid,
           s.topm_interface_ct, s.hubifid, s.xkqtype, s.x, s.y, s.comments, s.label, s.extra0, s.extra1,
           m.containerobjid
    FROM segmentclass s LEFT JOIN memberof m ON m.containedobjid = s.objid;

-- The parents' views of the relational query tools. Each gives one row per
-- child of a parent, the parent's id in the key column the tools filter on;
-- segments and nodes come back under "s." and "n." names, interfaces under
-- their own. A parent's class is told by objecttable, so the views do not
-- hold the network and segment tables.
-- Segments of a network: a segment is a member of its network.
DROP VIEW IF EXISTS segmentclass1_view;
CREATE VIEW segmentclass1_view AS
    SELECT m.containerobjid AS objid,
          s.objid AS "s.objid", s.selection_name AS "s.selection_name", s.ctime AS "s.ctime",
          s.mtime AS "s.mtime", s.stime AS "s.stime", s.ip_status AS "s.ip_status", s.flags AS "s.flags",
          s.topm_interface_ct AS "s.topm_interface_ct"
    FROM segmentclass s JOIN memberof m ON m.containedobjid = s.objid;

-- Nodes of a segment: a node is on a segment when one of its interfaces is
-- coupled with it.
DROP VIEW IF EXISTS nodeclass1_view;
CREATE VIEW nodeclass1_view AS
    SELECT DISTINCT c.objid2 AS objid,
          n.objid AS "n.objid", n.ip_hostname AS "n.ip_hostname", n.ctime AS "n.ctime", n.mtime AS "n.mtime",
          n.stime AS "n.stime", n.ip_status AS "n.ip_status", n.flags AS "n.flags",
          n.snmp_sysdescr AS "n.snmp_sysdescr", n.snmp_syslocation AS "n.snmp_syslocation",
          n.snmp_syscontact AS "n.snmp_syscontact", n.topm_interface_ct AS "n.topm_interface_ct",
          n.snmp_sysobjid AS "n.snmp_sysobjid", n.ipforwarding AS "n.ipforwarding",
          n.snmpaddr AS "n.snmpaddr"
    FROM nodeclass n JOIN memberof m ON m.containerobjid = n.objid
         JOIN coupledwith c ON c.objid1 = m.containedobjid
         JOIN objecttable o ON o.objid = c.objid2 AND o.classid = '2';

-- Nodes of a network, the same way.
DROP VIEW IF EXISTS nodeclass2_view;
CREATE VIEW nodeclass2_view AS
    SELECT DISTINCT c.objid2 AS objid,
          n.objid AS "n.objid", n.ip_hostname AS "n.ip_hostname", n.ctime AS "n.ctime", n.mtime AS "n.mtime",
          n.stime AS "n.stime", n.ip_status AS "n.ip_status", n.flags AS "n.flags",
          n.snmp_sysdescr AS "n.snmp_sysdescr", n.snmp_syslocation AS "n.snmp_syslocation",
          n.snmp_syscontact AS "n.snmp_syscontact", n.topm_interface_ct AS "n.topm_interface_ct",
          n.snmp_sysobjid AS "n.snmp_sysobjid", n.ipforwarding AS "n.ipforwarding",
          n.snmpaddr AS "n.snmpaddr"
    FROM nodeclass n JOIN memberof m ON m.containerobjid = n.objid
         JOIN coupledwith c ON c.objid1 = m.containedobjid
         JOIN objecttable o ON o.objid = c.objid2 AND o.classid = '1';

-- Interfaces of a node (their container).
DROP VIEW IF EXISTS interfacecls1_view;
CREATE VIEW interfacecls1_view AS
    SELECT m.containerobjid AS memberofobjid,
          i.objid, i.snmp_ifdescr, i.ctime, i.mtime, i.stime, i.ip_status, i.flags, i.ip_address,
          i.ip_subnet_mask, i.ifnumber, i.snmp_iftype, i.snmp_ifphysaddr
    FROM interfaceclass i JOIN memberof m ON m.containedobjid = i.objid;

-- Interfaces of a network.
DROP VIEW IF EXISTS interfacecls2_view;
CREATE VIEW interfacecls2_view AS
    SELECT c.objid2 AS coupledwithobjid1,
          i.objid, i.snmp_ifdescr, i.ctime, i.mtime, i.stime, i.ip_status, i.flags, i.ip_address,
          i.ip_subnet_mask, i.ifnumber, i.snmp_iftype, i.snmp_ifphysaddr
    FROM interfaceclass i JOIN coupledwith c ON c.objid1 = i.objid
         JOIN objecttable o ON o.objid = c.objid2 AND o.classid = '1';

-- Interfaces of a segment.
DROP VIEW IF EXISTS interfacecls3_view;
CREATE VIEW interfacecls3_view AS
    SELECT c.objid2 AS coupledwithobjid1,
          i.objid, i.snmp_ifdescr, i.ctime, i.mtime, i.stime, i.ip_status, i.flags, i.ip_address,
          i.ip_subnet_mask, i.ifnumber, i.snmp_iftype, i.snmp_ifphysaddr
    FROM interfaceclass i JOIN coupledwith c ON c.objid1 = i.objid
         JOIN objecttable o ON o.objid = c.objid2 AND o.classid = '2';

-- One row per interface and object it is coupled with (objid2, and that
-- object's class), with the node that contains it; an interface without
-- couplings still gives one row, its objid2 and classid null.
DROP VIEW IF EXISTS interfacecls4_view;
CREATE VIEW interfacecls4_view AS
    SELECT i.objid, i.snmp_ifdescr, i.ifAlias, i.ctime, i.mtime, i.stime, i.segchangetime, i.ip_status,
           i.if_boolFields, i.flags, i.ip_address, i.ip_subnet_mask, i.ifnumber, i.snmp_iftype,
           i.snmp_ifphysaddr, i.position, i.neighbornode, i.neighborif, i.snmpstate, i.timeout, i.lastpoll,
           i.maskpoll, i.poll0, i.poll1, i.poll2, i.poll3, i.poll4, i.badpolls, i.llafrom, i.maskfrom,
           i.portclass, i.xkqtype, i.x, i.y, i.comments, i.label, i.extra0, i.extra1,
           m.containerobjid, c.objid2, o.classid
    FROM interfaceclass i
         LEFT JOIN memberof m ON m.containedobjid = i.objid
         LEFT JOIN coupledwith c ON c.objid1 = i.objid
         LEFT JOIN objecttable o ON o.objid = c.objid2;

INSERT INTO classtable (classid, name) VALUES ('1', 'network') ON CONFLICT DO NOTHING;
INSERT INTO classtable (classid, name) VALUES ('2', 'segment') ON CONFLICT DO NOTHING;
INSERT INTO classtable (classid, name) VALUES ('3', 'node') ON CONFLICT DO NOTHING;
INSERT INTO classtable (classid, name) VALUES ('4', 'interface') ON CONFLICT DO NOTHING;

-- The SNMP collection tables: one row per collected variable, per MIB
-- expression, and per collected value. A value row names its variable or
-- its expression; the selections of the collection tools go by either,
-- with host, instance and time.
CREATE TABLE IF NOT EXISTS varInfo (
    varID VARCHAR(255) PRIMARY KEY,
    varName VARCHAR(255),
    varUnits VARCHAR(19),
    varType VARCHAR(19)
);
CREATE TABLE IF NOT EXISTS expInfo (
    expLabel VARCHAR(255),
    expression VARCHAR(255),
    expName VARCHAR(255) PRIMARY KEY,
    expDesc VARCHAR(255),
    expUnits VARCHAR(19)
);
CREATE TABLE IF NOT EXISTS colData (
    varID VARCHAR(255),
    expName VARCHAR(255),
    collectTime @TS@,
    startTicks INTEGER,
    stopTicks INTEGER,
    hostName VARCHAR(255),
    ipAddr VARCHAR(15),
    instance VARCHAR(250),
    stringValue VARCHAR(252),
    floatValue REAL
);
CREATE INDEX IF NOT EXISTS colData_var ON colData (varID, hostName, instance, stopTicks);
CREATE INDEX IF NOT EXISTS colData_exp ON colData (expName, hostName, instance, stopTicks);
CREATE INDEX IF NOT EXISTS colData_host ON colData (hostName, instance);
CREATE INDEX IF NOT EXISTS colData_stopTicks ON colData (stopTicks);

-- Each variable's (expression's) description once per collected value, in
-- the order of the values' times, so that what the summaries print first
-- is the same on every engine.
DROP VIEW IF EXISTS varInfo_view;
CREATE VIEW varInfo_view AS
    SELECT v.varID, v.varName, v.varType, v.varUnits, c.instance, c.hostName
    FROM varInfo v JOIN colData c ON c.varID = v.varID
    ORDER BY c.stopTicks, c.hostName, c.instance;
DROP VIEW IF EXISTS expInfo_view;
CREATE VIEW expInfo_view AS
    SELECT e.expLabel, e.expression, e.expName, e.expDesc, e.expUnits, c.instance, c.hostName
    FROM expInfo e JOIN colData c ON c.expName = e.expName
    ORDER BY c.stopTicks, c.hostName, c.instance;

-- The summaries' groups, counted where the rows are: each distinct
-- description row of a view (each host's variable or expression with its
-- instance) with its number of values and the time of its first value.
DROP VIEW IF EXISTS varInfo_sum;
CREATE VIEW varInfo_sum AS
    SELECT v.varID, v.varName, v.varType, v.varUnits, c.instance, c.hostName, count(*) AS valueCount,
           min(c.stopTicks) AS firstTicks
    FROM varInfo v JOIN colData c ON c.varID = v.varID
    GROUP BY v.varID, v.varName, v.varType, v.varUnits, c.instance, c.hostName;
DROP VIEW IF EXISTS expInfo_sum;
CREATE VIEW expInfo_sum AS
    SELECT e.expName, e.expression, e.expDesc, e.expUnits, c.instance, c.hostName, count(*) AS valueCount,
           min(c.stopTicks) AS firstTicks
    FROM expInfo e JOIN colData c ON c.expName = e.expName
    GROUP BY e.expName, e.expression, e.expDesc, e.expUnits, c.instance, c.hostName;
DROP VIEW IF EXISTS colData_hostsum;
CREATE VIEW colData_hostsum AS
    SELECT hostName, instance, varID, expName, count(*) AS valueCount, min(stopTicks) AS firstTicks
    FROM colData
    GROUP BY hostName, instance, varID, expName;
