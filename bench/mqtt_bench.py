#!/usr/bin/env python3
"""The MQTT publisher of --mqtt: frame to subscriber, and the ticks while the broker is flooded.

    mqtt_bench.py PROGRAM SCALE_SIM WORK_DIR SECONDS [FLOODERS]

Starts a broker of its own (Debian's mosquitto, loopback, a free port), the scale simulator
without pause at 4800 bit/s (8N2, about 48 frames a second), each frame its own weight (1, 2,
3, ...) with its send time logged (--send-log, CLOCK_MONOTONIC), and the program on it with
--live --mqtt mqtt://127.0.0.1:PORT/bench. A subscriber of its own here (bench/mqtt_wire.py, a
raw MQTT client in this process) reads bench/# at QoS 1, noting its own CLOCK_MONOTONIC at
each recv.
Once the program says "online", 5 s pass uncounted, then two phases:
  - "quiet": the broker serves the program and this subscriber alone, SECONDS but at least 22 s
    (over 1000 frames);
  - "flood": FLOODERS (3) processes publish to flood/N as fast as the broker takes them
    (QoS 0, 100-byte payloads, one connection each), SECONDS.
A weight's latency is the time its message (the JSON's "text") first came minus its frame's
send time, by the phase its frame was sent in; frames of the last 0.5 s of each phase are left
out. Tick lateness as bench/serve_bench.py measures it: how much longer than one second each
tick's open of ConfigPorta.txt came after the tick before.
Prints key=value lines, each phase's prefixed with its name: latency_ms.p50/.p99/.max,
received (weights), sent (frames), tick_lateness_ms.p50/.p99/.max, ticks; and
flood.messages_per_second, flooders, connections_lost (the program's notes that the broker
cannot be reached, before it is ended), program_dropped (its last "brokerDropped": publications
superseded before they could be sent).
"""

import json
import multiprocessing
import os
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

import mqtt_wire
from serve_bench import percentile, prepare_folder, tick_loop

# As bench/live_latency.py, start-up is left out: the tick settles in its first seconds.
SETTLE_S = 5
MIN_QUIET_S = 22
TAIL_S = 0.5
PREFIX = "bench"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def start_broker(folder, log):
    """mosquitto on a free loopback port. As root it drops to the user mosquitto, so its
    configuration sits in a folder every user can read."""
    binary = shutil.which("mosquitto") or "/usr/sbin/mosquitto"
    port = free_port()
    config = os.path.join(folder, "mosquitto.conf")
    with open(config, "w") as out:
        out.write("listener %d 127.0.0.1\nallow_anonymous true\n" % port)
    os.chmod(config, 0o644)
    broker = subprocess.Popen([binary, "-c", config], stdout=log, stderr=log)
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port)).close()
            return broker, port
        except ConnectionRefusedError:
            time.sleep(0.05)
    broker.kill()
    raise SystemExit("mqtt_bench: mosquitto did not listen on port %d" % port)


def flood(port, number, end, total):
    """Publishes to flood/NUMBER as fast as the broker takes it until END."""
    sock = mqtt_wire.connect("127.0.0.1", port, "bench-flood-%d" % number)
    batch = 200
    burst = mqtt_wire.publish_packet("flood/%d" % number, b"x" * 100) * batch
    sent = 0
    while time.monotonic() < end:
        sock.sendall(burst)  # blocks while the broker is behind
        sent += batch
    sock.close()
    total.value = sent


class Subscriber:
    """Reads bench/#: the first receive time of each weight text, and whether "online" came."""

    def __init__(self, port):
        self.sock = mqtt_wire.connect("127.0.0.1", port, "bench-subscriber")
        self.sock.sendall(mqtt_wire.subscribe_packet(1, PREFIX + "/#", qos=1))
        self.reader = mqtt_wire.PacketReader()
        self.seen = {}  # weight text -> first receive time (ns)
        self.online = False
        self.dropped = 0  # the program's "brokerDropped" in the last message

    def read_until(self, end, stop_when_online=False):
        while time.monotonic() < end and not (stop_when_online and self.online):
            ready, _, _ = select.select([self.sock], [], [], 0.1)
            if not ready:
                continue
            data = self.sock.recv(65536)
            now = time.monotonic_ns()
            if not data:
                raise SystemExit("mqtt_bench: the broker closed the subscriber's connection")
            for kind, flags, body in self.reader.feed(data):
                if kind != mqtt_wire.PUBLISH:
                    continue
                topic, payload, packet_id = mqtt_wire.publish_parts(flags, body)
                if packet_id is not None:
                    self.sock.sendall(mqtt_wire.puback_packet(packet_id))
                if topic == PREFIX + "/status":
                    self.online = self.online or payload == b"online"
                elif topic == PREFIX + "/weight":
                    message = json.loads(payload)
                    self.dropped = message.get("brokerDropped", 0)
                    text = message.get("text")
                    if isinstance(text, str) and text not in self.seen:
                        self.seen[text] = now


def ticks_during(config, end):
    lateness, counts = [], {"ticks": 0}
    thread = threading.Thread(target=tick_loop, args=(config, end, lateness, counts))
    thread.start()
    return thread, lateness, counts


def main():
    program, scale_sim, work, seconds = sys.argv[1:5]
    flooders = int(sys.argv[5]) if len(sys.argv) > 5 else 3
    seconds = float(seconds)
    config, frames = prepare_folder(work, 200000)
    sends = os.path.join(work, "sends.txt")
    tty = os.path.join(work, "scale.tty")
    broker_folder = tempfile.mkdtemp(prefix="tolvek-bench-mosquitto-")
    os.chmod(broker_folder, 0o755)
    broker_log = open(os.path.join(work, "mosquitto.log"), "w")
    program_log = open(os.path.join(work, "program.log"), "w")
    broker = scale = tolvek = None
    try:
        broker, port = start_broker(broker_folder, broker_log)
        subscriber = Subscriber(port)
        scale = subprocess.Popen([scale_sim, "--link", tty, "--frames", frames, "--send-log", sends,
                                  "--line", "4800,n,8,2"],
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        scale.stdout.readline()  # the device: the line is up
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        tolvek = subprocess.Popen(
            [program, "--dir", work, "--port", "COM1=" + tty, "--live",
             "--mqtt", "mqtt://127.0.0.1:%d/%s" % (port, PREFIX)],
            env=env, stdout=program_log, stderr=program_log)
        subscriber.read_until(time.monotonic() + 10, stop_when_online=True)
        if not subscriber.online:
            raise SystemExit("mqtt_bench: no \"online\" from the program: " +
                             open(program_log.name).read())
        subscriber.read_until(time.monotonic() + SETTLE_S)

        windows = {}
        quiet_start = time.monotonic()
        quiet_end = quiet_start + max(seconds, MIN_QUIET_S)
        ticks = ticks_during(config, quiet_end)
        subscriber.read_until(quiet_end)
        ticks[0].join()
        windows["quiet"] = (quiet_start, quiet_end, ticks)

        flood_start = time.monotonic()
        flood_end = flood_start + seconds
        totals = [multiprocessing.Value("q", 0) for _ in range(flooders)]
        floods = [multiprocessing.Process(target=flood, args=(port, n, flood_end, totals[n]))
                  for n in range(flooders)]
        for process in floods:
            process.start()
        ticks = ticks_during(config, flood_end)
        subscriber.read_until(flood_end)
        ticks[0].join()
        for process in floods:
            process.join()
        windows["flood"] = (flood_start, flood_end, ticks)
        # Said once each time the program's connection to the broker was lost while measured.
        drops = open(program_log.name).read().count("cannot be reached")
    finally:
        for process in (tolvek, scale, broker):
            if process:
                process.send_signal(signal.SIGTERM)
                process.wait()
        shutil.rmtree(broker_folder, ignore_errors=True)

    sent = {}
    with open(sends) as log:
        for line in log:
            ns, frame = line.split()
            sent[frame[1:7]] = int(ns)
    print("flooders=%d" % flooders)
    print("connections_lost=%d" % drops)
    print("program_dropped=%d" % subscriber.dropped)
    for phase, (start, end, (_, lateness, counts)) in windows.items():
        first, last = start * 1e9, (end - TAIL_S) * 1e9
        in_phase = {w: t for w, t in sent.items() if first <= t < last}
        latencies = [(subscriber.seen[w] - t) / 1e6 for w, t in in_phase.items()
                     if w in subscriber.seen]
        for name, values in (("latency_ms", latencies), ("tick_lateness_ms", lateness)):
            print("%s.%s.p50=%.1f" % (phase, name, percentile(values, 50)))
            print("%s.%s.p99=%.1f" % (phase, name, percentile(values, 99)))
            print("%s.%s.max=%.1f" % (phase, name, max(values) if values else float("nan")))
        print("%s.received=%d" % (phase, len(latencies)))
        print("%s.sent=%d" % (phase, len(in_phase)))
        print("%s.ticks=%d" % (phase, counts["ticks"]))
    print("flood.messages_per_second=%.0f" % (sum(t.value for t in totals) / seconds))


if __name__ == "__main__":
    main()
