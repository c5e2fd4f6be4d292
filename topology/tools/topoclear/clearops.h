// The clearing tool's conversation with the relational interface: connect,
// the clearing transaction, commit, rollback and release. Every failure is
// final: the exception report, the operation's error line, a rollback when
// inside the transaction, and exit status 1.
#pragma once

#include "qdl.h"

// Set by -v: each step's trace line on standard error.
extern int verbose;

int connectQdl(const char* name, QDL_Instance* object, QDL_Connection* connection);
int clearTopologyTables(QDL_Instance object, QDL_Connection connection);
int commitQdl(QDL_Instance object, QDL_Connection connection);
int rollbackQdl(QDL_Instance object, QDL_Connection connection);
int releaseQdl(QDL_Instance object, QDL_Connection connection);
