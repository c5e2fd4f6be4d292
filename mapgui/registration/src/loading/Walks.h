// Ends the open walks of every connection. A committed or undone
// registration update replaces or deletes the records the walks point into;
// the work area calls this once it has, and every walk then answers its
// next request as at its end, never reading a removed record.
#pragma once

void forgetRegistrationWalks();
