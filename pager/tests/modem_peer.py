#!/usr/bin/env python3
"""The modem and the carrier on the far end of the pager's line, scripted.

usage: modem_peer.py DEVICE TRANSCRIPT SCRIPT_JSON

The script: {"dial": ["CONNECT", "NO CARRIER", ...] answers to data dials
in turn (then CONNECT), "blocks": ["ACK", "NAK", "RS", "EOT", ...] answers
to TAP blocks in turn (then ACK), "password": expected logon password}.
Every number dialled, logon, block (with its checksum checked here) and
text block goes to the transcript, one line each.
"""
import json
import os
import sys

STX, ETX, EOT, ACK, CR, NAK, ESC, RS = 2, 3, 4, 6, 13, 21, 27, 30


def checksum(block):
    s = sum(b & 0x7F for b in block)
    return bytes([0x30 + ((s >> 8) & 0xF), 0x30 + ((s >> 4) & 0xF), 0x30 + (s & 0xF)])


def main():
    dev, transcript, script = sys.argv[1], sys.argv[2], json.loads(sys.argv[3])
    fd = os.open(dev, os.O_RDWR | os.O_NOCTTY)
    log = open(transcript, "a", buffering=1)
    dials = list(script.get("dial", []))
    blocks = list(script.get("blocks", []))
    logons = list(script.get("logon", []))
    mode = "command"
    buf = b""

    def send(b):
        if script.get("slow"):
            for i in range(len(b)):
                os.write(fd, b[i:i + 1])
        else:
            os.write(fd, b)

    while True:
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            return
        if not chunk:
            continue
        buf += chunk
        while buf:
            if mode == "command":
                if b"\r" not in buf:
                    break
                line, buf = buf.split(b"\r", 1)
                line = line.strip(b"\n").decode("latin-1")
                if not line:
                    continue
                if script.get("echo"):
                    send((line + "\r\n").encode("latin-1"))
                if line.startswith("ATDT"):
                    number = line[4:]
                    if number.endswith(";"):
                        log.write("tones %s\n" % number[:-1])
                        send(b"OK\r\n")
                    else:
                        answer = dials.pop(0) if dials else script.get("dial_all", "CONNECT")
                        log.write("dial %s %s\n" % (number, answer))
                        send((answer + "\r\n").encode())
                        if answer == "CONNECT":
                            mode = script.get("protocol", "tap")
                elif line.startswith("AT"):
                    if line == "ATZ":
                        log.write("init\n")
                    send(b"OK\r\n")
                continue
            if buf.startswith(b"AT"):
                # The line was dropped: the modem is in command mode again.
                mode = "command"
                script["stage"] = None
                continue
            if mode == "tap":
                if buf.startswith(b"\r"):
                    buf = buf[1:]
                    send(b"ID=")
                    continue
                if buf.startswith(b"\x1bPG1"):
                    if b"\r" not in buf:
                        break
                    req, buf = buf.split(b"\r", 1)
                    log.write("logon %s\n" % req[4:].decode("latin-1"))
                    answer = logons.pop(0) if logons else "ACK"
                    if answer == "EOT":
                        send(b"closing\r\x1b\x04\r")
                    else:
                        send(b"110 1.8\r\x06\r\x1b[p\r")
                    continue
                if buf.startswith(bytes([STX])):
                    end = buf.find(bytes([ETX]))
                    if end < 0 or len(buf) < end + 5:
                        break
                    block, rest = buf[: end + 1], buf[end + 1 :]
                    sent, buf = rest[:3], rest[4:]
                    good = "ok" if sent == checksum(block) else "bad"
                    ident, msg = block[1:-1].split(b"\r")[0:2]
                    log.write("block %s %s %s %s\n" % (ident.decode("latin-1"), msg.decode("latin-1"), sent.decode("latin-1"), good))
                    answer = blocks.pop(0) if blocks else "ACK"
                    if script.get("noise"):
                        send(b"\x7f\x01junk on the line\r\xff\r")
                    send({"ACK": b"\x06\r", "NAK": b"\x15\r", "RS": b"rejected\r\x1e\r", "EOT": b"\x1b\x04\r"}[answer])
                    if answer == "ACK":
                        log.write("acked\n")
                    continue
                if buf.startswith(bytes([EOT])):
                    buf = buf[2:]
                    log.write("end\n")
                    if script.get("hold_end"):
                        mode = "command"
                        continue
                    send(b"\x1b\x04\r")
                    mode = "command"
                    continue
                buf = buf[1:]
                continue
            if mode == "text":
                if b"\r" not in buf:
                    break
                line, buf = buf.split(b"\r", 1)
                line = line.lstrip(b"\n").decode("latin-1")
                if line == "":
                    if script.get("stage") is None:
                        send(b"ID?")
                    elif not script.get("noconfirm"):
                        send(b"Accepted")
                    continue
                if line.startswith("\x04"):
                    log.write("end\n")
                    send(b"\x1b\x04\r")
                    mode = "command"
                    script["stage"] = None
                    continue
                if script.get("stage") is None:
                    log.write("logon %s\n" % line)
                    script["stage"] = "in"
                    send(b"Go")
                    if script.get("noconfirm"):
                        # Confirmations only for what comes after the logon.
                        pass
                else:
                    log.write("text %s\n" % line)
                continue


if __name__ == "__main__":
    main()
