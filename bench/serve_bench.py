#!/usr/bin/env python3
"""The HTTP service of --serve under load: 200 event streams open while the scale publishes.

    serve_bench.py PROGRAM SCALE_SIM WORK_DIR SECONDS [STREAMS]

Starts the scale simulator at 20 frames a second, each frame a new weight, and the program on
it with --live --serve 0 (the port read from its standard error). Opens STREAMS (200) event
streams, then measures two phases of SECONDS each: "streams" (the streams alone) and
"requests" (the streams and GET /weight as fast as the service answers):
  - every event on every stream: its latency is the time it was read here minus the
    publication's own time in the event (both the system clock; the event's time has whole
    milliseconds, so each figure is up to 1 ms high);
  - requests a second: GET /weight on one keep-alive connection, one after the other;
  - the ticks: each tick opens ConfigPorta.txt, seen here through inotify; a tick's lateness
    is how much longer than one second it came after the tick before.
Prints key=value lines, each phase's prefixed with its name: event_latency_ms.p50/.p99/.max,
events (read in all), publications, tick_lateness_ms.p50/.p99/.max, ticks; and
requests_per_second, streams.
"""

import ctypes
import datetime
import json
import multiprocessing
import os
import select
import socket
import struct
import subprocess
import sys
import threading
import time

IN_OPEN = 0x020


def percentile(values, p):
    ordered = sorted(values)
    if not ordered:
        return float("nan")
    index = min(len(ordered) - 1, max(0, int(round(p / 100 * len(ordered) + 0.5)) - 1))
    return ordered[index]


def open_stream(port):
    sock = socket.create_connection(("127.0.0.1", port))
    sock.sendall(b"GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
    sock.setblocking(False)
    return sock


def read_events(streams, end, latencies, counts):
    if not hasattr(read_events, "buffers"):
        read_events.buffers = {s: b"" for s in streams}
    buffers = read_events.buffers
    poller = select.epoll()
    for s in streams:
        poller.register(s.fileno(), select.EPOLLIN)
    by_fd = {s.fileno(): s for s in streams}
    while time.monotonic() < end:
        for fd, _ in poller.poll(0.2):
            sock = by_fd[fd]
            try:
                data = sock.recv(65536)
            except BlockingIOError:
                continue
            now = time.time()
            if not data:
                poller.unregister(fd)
                continue
            buffers[sock] += data
            while b"\n\n" in buffers[sock]:
                block, buffers[sock] = buffers[sock].split(b"\n\n", 1)
                for line in block.split(b"\n"):
                    if line.startswith(b"data: "):
                        event = json.loads(line[6:])
                        if event["published"]:
                            published = datetime.datetime.fromisoformat(event["time"]).timestamp()
                            latencies.append((now - published) * 1000)
                            counts["events"] += 1


def request_loop(port, end, counts):
    sock = socket.create_connection(("127.0.0.1", port))
    request = b"GET /weight HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
    received = b""
    while time.monotonic() < end:
        sock.sendall(request)
        while True:
            head_end = received.find(b"\r\n\r\n")
            if head_end >= 0:
                head = received[:head_end].decode()
                length = int(head.split("Content-Length: ")[1].split("\r\n")[0])
                if len(received) >= head_end + 4 + length:
                    received = received[head_end + 4 + length:]
                    break
            received += sock.recv(65536)
        counts["requests"] += 1
    sock.close()


def request_process(port, end, total):
    counts = {"requests": 0}
    request_loop(port, end, counts)
    total.value = counts["requests"]


def tick_loop(config, end, lateness, counts):
    libc = ctypes.CDLL("libc.so.6", use_errno=True)
    fd = libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
    libc.inotify_add_watch(fd, config.encode(), IN_OPEN)
    last = None
    while time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], 0.2)
        if not ready:
            continue
        now = time.monotonic()
        events = os.read(fd, 4096)
        if len(events) >= 16 and struct.unpack_from("iIII", events, 0)[1] & IN_OPEN:
            if last is not None and now - last > 0.5:  # one tick, not a second open in it
                lateness.append(max(0.0, (now - last - 1.0) * 1000))
                counts["ticks"] += 1
            if last is None or now - last > 0.5:
                last = now
    os.close(fd)


def measure(port, config, streams, seconds, with_requests):
    """One phase: the events and ticks for SECONDS, with GET /weight as fast as it answers
    (in a process of its own) or without."""
    end = time.monotonic() + seconds
    latencies, lateness = [], []
    counts = {"events": 0, "requests": 0, "ticks": 0}
    requests = multiprocessing.Value("q", 0)
    requester = multiprocessing.Process(target=request_process, args=(port, end, requests))
    if with_requests:
        requester.start()
    ticks = threading.Thread(target=tick_loop, args=(config, end, lateness, counts))
    ticks.start()
    read_events(streams, end, latencies, counts)
    ticks.join()
    if with_requests:
        requester.join()
    counts["requests"] = requests.value
    return latencies, lateness, counts


def prepare_folder(work, frame_count):
    """The program's folder with its ConfigPorta.txt (com1 at 4800 bit/s), and a frames file
    for the simulator, each frame its own weight (E000001, E000002, ...). Returns the paths of
    the configuration file and of the frames."""
    os.makedirs(work, exist_ok=True)
    config = os.path.join(work, "ConfigPorta.txt")
    with open(config, "w", newline="") as out:
        out.write("mode:com1,4800,n,8,2\r\n")
    frames = os.path.join(work, "frames.txt")
    with open(frames, "w") as out:
        out.write("".join("E%06d\n" % weight for weight in range(1, frame_count + 1)))
    return config, frames


def main():
    program, scale_sim, work, seconds = sys.argv[1:5]
    stream_count = int(sys.argv[5]) if len(sys.argv) > 5 else 200
    seconds = float(seconds)
    config, frames = prepare_folder(work, 100000)
    tty = os.path.join(work, "scale.tty")
    scale = subprocess.Popen([scale_sim, "--link", tty, "--frames", frames, "--rate", "20"],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    scale.stdout.readline()
    log_path = os.path.join(work, "program.log")
    log = open(log_path, "w")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    tolvek = subprocess.Popen([program, "--dir", work, "--port", "COM1=" + tty, "--live",
                               "--serve", "0"], env=env, stdout=log, stderr=log)
    port = 0
    for _ in range(200):
        text = open(log_path).read()
        if "serving http://" in text:
            port = int(text.split("serving http://127.0.0.1:")[1].split("/")[0])
            break
        time.sleep(0.05)
    if not port:
        raise SystemExit("serve_bench: the program said no address: " + open(log_path).read())
    try:
        streams = [open_stream(port) for _ in range(stream_count)]
        # The streams open and take what came meanwhile; that is not counted.
        read_events(streams, time.monotonic() + 2, [], {"events": 0})
        results = {}
        for phase, with_requests in (("streams", False), ("requests", True)):
            results[phase] = measure(port, config, streams, seconds, with_requests)
    finally:
        tolvek.terminate()
        scale.terminate()
        tolvek.wait()
        scale.wait()
    print("streams=%d" % stream_count)
    for phase, (latencies, lateness, counts) in results.items():
        print("%s.events=%d" % (phase, counts["events"]))
        print("%s.publications=%d" % (phase, counts["events"] // max(stream_count, 1)))
        for name, values in (("event_latency_ms", latencies), ("tick_lateness_ms", lateness)):
            print("%s.%s.p50=%.1f" % (phase, name, percentile(values, 50)))
            print("%s.%s.p99=%.1f" % (phase, name, percentile(values, 99)))
            print("%s.%s.max=%.1f" % (phase, name, max(values) if values else float("nan")))
        print("%s.ticks=%d" % (phase, counts["ticks"]))
        if phase == "requests":
            print("requests_per_second=%.0f" % (counts["requests"] / seconds))


if __name__ == "__main__":
    main()
