// The messages between zrcorrd and a client that resumes (the event
// console): zrcorrd numbers every result of every rule set and keeps them
// (resultbacklog.h). The client asks with CORR_MSG_RESUME for the results
// after the number of the last one it kept ("" when it kept none and takes
// them from now), for every rule set; it gets each as CORR_MSG_NUMBERED (its
// number, its rule set, the result message whole), and CORR_MSG_MISSED with a
// count where results it asks for are no longer kept.
#pragma once

enum { CORR_MSG_RESUME = 5003, CORR_MSG_NUMBERED = 5005, CORR_MSG_MISSED = 5006 };
