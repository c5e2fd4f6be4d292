#!/usr/bin/env python3
"""A paging server's answers, scripted, behind socat (standard input and
output are the connection).

usage: answer_peer.py CAPTURE MODE
The request's bytes go to CAPTURE. MODE: good, bad, number (an information
text beginning with a number, then GOOD_REQUEST), info (a text, then
GOOD_REQUEST), stall (nothing, never), close (the connection closed).
"""
import os
import sys
import time


def request_done(b):
    if b.startswith(b"page\n"):
        rest = b[5:]
        if b"\n" not in rest:
            return False
        body = rest.split(b"\n", 1)[1]
        return body == b"summary\n" or b"\0" in body
    return b.count(b"\0") >= 2


def main():
    capture, mode = sys.argv[1], sys.argv[2]
    got = b""
    while not request_done(got):
        chunk = os.read(0, 4096)
        if not chunk:
            break
        got += chunk
    with open(capture, "wb") as f:
        f.write(got)
    answers = {
        "good": [b"GOOD_REQUEST"],
        "bad": [b"BAD_REQUEST"],
        "number": [b"42 pages ahead of yours\n", b"GOOD_REQUEST"],
        "info": [b"queued\n", b"GOOD_REQUEST"],
        "close": [],
    }
    if mode == "stall":
        while os.read(0, 4096):
            pass
        return
    for a in answers[mode]:
        os.write(1, a + b"\0")


if __name__ == "__main__":
    main()
