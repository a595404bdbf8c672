#!/usr/bin/env python3
"""Latency from a frame leaving the scale simulator to the weight file holding its weight.

    live_latency.py PROGRAM SCALE_SIM WORK_DIR MODE PACE SECONDS

MODE is "default" or "live" (the program's --live); PACE is "rate10" (10 frames a second) or
"lineRATE" (without pause at RATE bit/s, 8N2: line4800, line38400, line115200); the program's
port is set to the same rate (ConfigPorta.txt's columns for 1200 to 9600 bit/s, Tolvek1s.ini's
[port] rate for the rates the columns cannot hold). Every frame has its own weight (1, 2, 3, ...),
and the simulator logs each frame's send time (--send-log, CLOCK_MONOTONIC) once its last byte
is on the line. This process watches the folder with inotify and reads Peso.txt at every
rename into it or write to it, with its own CLOCK_MONOTONIC time. A weight's latency is the
time it was first seen in the file minus its frame's send time; weights seen in the first 5 s
are left out. At high rates most frames are passed over (a read that brings several publishes
only the newest), so a frame's age is also taken as the time until the file first held its
weight or a newer one (the weights rise), for every frame up to the newest weight seen.
Prints key=value lines: latency_ms.p50, .p99, .max, published (weights seen), sent (frames),
newer_ms.p50, .p99, .max (frame to its weight or a newer one in the file).
"""

import ctypes
import os
import select
import signal
import struct
import subprocess
import sys
import time

WARMUP_S = 5
IN_CLOSE_WRITE = 0x008
IN_MOVED_TO = 0x080
COLUMN_RATES = ("1200", "2400", "4800", "9600")  # the rates ConfigPorta.txt's columns hold


def inotify_watch(folder):
    libc = ctypes.CDLL("libc.so.6", use_errno=True)
    fd = libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
    if fd < 0 or libc.inotify_add_watch(fd, folder.encode(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0:
        raise OSError(ctypes.get_errno(), "inotify on " + folder)
    return fd


def names_in(events):
    at = 0
    while at + 16 <= len(events):
        _, _, _, length = struct.unpack_from("iIII", events, at)
        yield events[at + 16:at + 16 + length].rstrip(b"\0").decode()
        at += 16 + length


def percentile(values, p):
    ordered = sorted(values)
    index = min(len(ordered) - 1, max(0, int(round(p / 100 * len(ordered) + 0.5)) - 1))
    return ordered[index]


def write_port_settings(work, rate):
    """The program's port at `rate` bit/s 8N2: in the columns when they hold it, else the
    columns at 4800 and Tolvek1s.ini's [port] rate, which wins over them."""
    with open(os.path.join(work, "ConfigPorta.txt"), "w", newline="") as config:
        config.write("mode:com1,%s,n,8,2\r\n" % (rate if rate in COLUMN_RATES else "4800"))
    if rate not in COLUMN_RATES:
        with open(os.path.join(work, "Tolvek1s.ini"), "w", newline="") as settings:
            settings.write("[port]\r\nrate = %s\r\n" % rate)


def main():
    program, scale_sim, work, mode, pace, seconds = sys.argv[1:7]
    seconds = float(seconds)
    os.makedirs(work, exist_ok=True)
    if pace == "rate10":
        rate, pace_args = "4800", ["--rate", "10"]
    elif pace.startswith("line") and pace[4:].isdigit():
        rate = pace[4:]
        pace_args = ["--line", rate + ",n,8,2"]
    else:
        sys.exit("live_latency.py: PACE is rate10 or lineRATE, not " + pace)
    write_port_settings(work, rate)
    frames = os.path.join(work, "frames.txt")
    with open(frames, "w") as out:
        out.write("".join("E%06d\n" % weight for weight in range(1, 200001)))
    sends = os.path.join(work, "sends.txt")
    tty = os.path.join(work, "scale.tty")
    scale = subprocess.Popen([scale_sim, "--link", tty, "--frames", frames, "--send-log", sends]
                             + pace_args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    scale.stdout.readline()  # the device: the line is up
    watch = inotify_watch(work)
    weight_file = os.path.join(work, "Peso.txt")
    args = [program, "--dir", work, "--port", "COM1=" + tty] + (["--live"] if mode == "live" else [])
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    tolvek = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    seen = {}  # weight -> first time seen in the file
    last = None
    end = time.monotonic() + WARMUP_S + seconds
    while time.monotonic() < end:
        ready, _, _ = select.select([watch], [], [], 0.2)
        if not ready:
            continue
        now = time.monotonic_ns()
        if "Peso.txt" not in names_in(os.read(watch, 65536)):
            continue
        try:
            with open(weight_file, "rb") as f:
                content = f.read()
        except FileNotFoundError:
            continue
        if content != last:
            last = content
            if len(content) == 6 and content.isdigit() and content not in seen:
                seen[content] = now

    scale.send_signal(signal.SIGTERM)
    scale.wait()
    tolvek.send_signal(signal.SIGTERM)
    tolvek.wait()

    sent = {}
    with open(sends) as log:
        for line in log:
            ns, frame = line.split()
            sent[frame[1:7].encode()] = int(ns)
    start = min(sent.values()) + WARMUP_S * 1_000_000_000
    latencies = [(t - sent[w]) / 1e6 for w, t in seen.items() if w in sent and t >= start]
    if not latencies:
        print("published=0")
        return
    print("latency_ms.p50=%.1f" % percentile(latencies, 50))
    print("latency_ms.p99=%.1f" % percentile(latencies, 99))
    print("latency_ms.max=%.1f" % max(latencies))
    print("published=%d" % len(latencies))
    print("sent=%d" % sum(1 for t in sent.values() if t >= start))
    newer = newer_latencies(seen, sent, start)
    if newer:
        print("newer_ms.p50=%.1f" % percentile(newer, 50))
        print("newer_ms.p99=%.1f" % percentile(newer, 99))
        print("newer_ms.max=%.1f" % max(newer))


def newer_latencies(seen, sent, start):
    """For each frame sent after `start` up to the newest weight seen: the first time the file
    held its weight or a newer one, minus its send time, in ms."""
    first_from = {}  # weight -> first time the file held it or a newer weight
    earliest = None
    for weight, t in sorted(((int(w), t) for w, t in seen.items()), reverse=True):
        earliest = t if earliest is None else min(earliest, t)
        first_from[weight] = earliest
    held = sorted(first_from)
    ages = []
    at = 0
    for weight, ns in sorted((int(w), ns) for w, ns in sent.items()):
        while at < len(held) and held[at] < weight:
            at += 1
        if at == len(held):
            break
        if ns >= start:
            ages.append((first_from[held[at]] - ns) / 1e6)
    return ages


if __name__ == "__main__":
    main()
