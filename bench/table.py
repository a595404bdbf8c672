#!/usr/bin/env python3
"""Prints bench/run's figures as one table, beside an earlier run's when one is given."""
import re
import sys


def load(path):
    figures = {}
    with open(path) as text:
        for line in text:
            key, _, value = line.strip().partition('=')
            if key:
                figures[key] = value
    return figures


# Calls a steady cycle cannot do without: the configuration file's existence test and read
# (open, read, close), the port read, the save (open, write, close, rename) and the weight
# file's existence test.
CALL_FLOOR = {'newfstatat': 2, 'openat': 2, 'read': 2, 'close': 2, 'write': 1, 'rename': 1}


# The rates of the line streaming without pause that --live is measured at.
LINE_RATES = (4800, 38400, 115200)


def latency_rows(f, out, pace, label):
    """Frame to weight file at one pace, the default mode's rows, then --live's."""
    spread = lambda key: ' / '.join(f.get(f'{key}.{p}', '-') for p in ('p50', 'p99', 'max'))
    for mode in ('default', 'live'):
        key = f'latency.{mode}.{pace}'
        out.append((f'frame to weight file, ms p50 / p99 / max, {mode} mode, {label}',
                    spread(f'{key}.latency_ms'),
                    '--live p99 < 50' if mode == 'live' and pace != 'rate10' else ''))
        out.append((f'  to its weight or a newer one, ms p50 / p99 / max, {mode} mode, {label}',
                    spread(f'{key}.newer_ms'), ''))
        out.append((f'  weights published / frames sent, {mode} mode, {label}',
                    f"{f.get(f'{key}.published', '-')} / {f.get(f'{key}.sent', '-')}", ''))


def rows(f):
    s = f.get('seconds', '?')
    out = []
    add = lambda label, key, floor='': out.append((label, f.get(key, '-'), floor))
    add('start-up: exec to first tick, ms (median of 3)', 'startup_ms', '1000 + Qt start')
    add('syscalls per steady cycle (strace, real program)', 'strace.cycle_calls_total',
        f'{sum(CALL_FLOOR.values())} (+2 save checks)')
    names = sorted({k.split('.', 2)[2] for k in f if k.startswith('strace.cycle_call.')} |
                   set(CALL_FLOOR))
    for name in names:
        floor = CALL_FLOOR.get(name, 0)
        add(f'  {name}', f'strace.cycle_call.{name}',
            f'{floor}{" (+1 lstat)" if name == "newfstatat" else ""}' if name != 'faccessat2'
            else '0 (+1 read-only check)')
    add('  cycles counted / with a save', None)
    out[-1] = (out[-1][0], f"{f.get('strace.cycles', '-')} / {f.get('strace.cycles_with_save', '-')}",
               '>= 60')
    add('event-loop calls between cycles, per s', 'strace.between_calls_per_second', '')
    add('  poll returns between cycles, per s', 'strace.between_call.poll', '')
    add('instructions per cycle (callgrind, no window)', 'headless.instructions_per_cycle', '')
    add('instructions per change of the label (callgrind)', 'label.instructions_per_change', '')
    add('heap allocations per cycle (no window)', 'headless.allocations_per_cycle',
        '1 (read buffer)')
    add('heap bytes per cycle (no window)', 'headless.allocated_bytes_per_cycle', '')
    cycles = f.get('headless.cycles', '?')
    out.append((f'live allocations, start -> {cycles} cycles',
                f"{f.get('headless.live_allocations_start', '-')} -> "
                f"{f.get('headless.live_allocations_end', '-')}", 'no growth'))
    out.append((f'resident KiB, start -> {cycles} cycles',
                f"{f.get('headless.rss_kib_start', '-')} -> {f.get('headless.rss_kib_end', '-')}",
                'no growth'))
    for name, label in (('idle', 'no data'), ('b4800', 'scale at 4800 bit/s'),
                        ('b115200', 'scale at 115200 bit/s'), ('weights', '4 frames/s'),
                        ('bare', 'bare Qt window'), ('floor', 'GUI floor')):
        add(f'wake-ups per s, {label}', f'wakeups_per_second.{name}',
            '1 tick + caret' if name not in ('bare', 'floor') else
            'caret' if name == 'bare' else '1 update + caret')
        mean = ', mean of 3' if name in ('idle', 'b4800', 'floor') else ''
        add(f'CPU ms per minute, {label} ({s} s run{mean})', f'cpu_ms_per_minute.{name}', '')
    add('CPU program / GUI floor, no data', 'cpu_over_floor.idle', '<= 1.05')
    add('CPU program / GUI floor, 4800 bit/s', 'cpu_over_floor.b4800', '<= 1.10')
    latency_rows(f, out, 'rate10', '10 frames/s')
    for rate in LINE_RATES:
        label = f'{rate} bit/s'
        beside = lambda what: ' / '.join(f.get(f'{what}.{kind}', '-') for kind in
                                         (f'live{rate}', f'default{rate}', 'livefloor'))
        out.append((f'wake-ups per s, --live / default / GUI floor, {label}',
                    beside('wakeups_per_second'), '--live <= 60'))
        out.append((f'CPU ms per minute, --live / default / GUI floor, {label} ({s} s run, '
                    'mean of 3)', beside('cpu_ms_per_minute'), ''))
        add(f'CPU --live / default mode, {label}', f'cpu_over_default.live{rate}', '<= 2')
        add(f'CPU --live / GUI floor, {label}', f'cpu_over_floor.live{rate}', '')
        latency_rows(f, out, f'line{rate}', f'{rate} bit/s without pause')
    out.append(('wake-ups per s / CPU ms per minute, a bare reader resting as --live does, '
                '4800 bit/s (bench/wake_floor, mean of 3)',
                f"{f.get('wakeups_per_second.wakefloor', '-')} / "
                f"{f.get('cpu_ms_per_minute.wakefloor', '-')}", 'the kernel\'s share'))
    for phase, label in (('streams', '200 streams'), ('requests', '200 streams + GET /weight')):
        key = f'serve.{phase}'
        out.append((f'--serve publication to event, ms p50 / p99 / max, {label}',
                    ' / '.join(f.get(f'{key}.event_latency_ms.{p}', '-')
                               for p in ('p50', 'p99', 'max')), 'p99 < 20'))
        out.append((f'--serve tick lateness, ms p50 / p99 / max, {label}',
                    ' / '.join(f.get(f'{key}.tick_lateness_ms.{p}', '-')
                               for p in ('p50', 'p99', 'max')), 'p99 < 50'))
    add('--serve GET /weight per s, one connection, 200 streams open',
        'serve.requests_per_second', '')
    flooders = f.get('mqtt.flooders', '?')
    for phase, label in (('quiet', 'broker quiet'), ('flood', f'broker flooded by {flooders}')):
        key = f'mqtt.{phase}'
        out.append((f'--mqtt frame to subscriber, ms p50 / p99 / max, 4800 bit/s, {label}',
                    ' / '.join(f.get(f'{key}.latency_ms.{p}', '-') for p in ('p50', 'p99', 'max')),
                    'p99 < 50' if phase == 'quiet' else ''))
        out.append((f'  weights received / frames sent, {label}',
                    f"{f.get(f'{key}.received', '-')} / {f.get(f'{key}.sent', '-')}", ''))
        out.append((f'--mqtt tick lateness, ms p50 / p99 / max, {label}',
                    ' / '.join(f.get(f'{key}.tick_lateness_ms.{p}', '-')
                               for p in ('p50', 'p99', 'max')), 'p99 < 50'))
    add('--mqtt flood messages per s into the broker', 'mqtt.flood.messages_per_second', '')
    add('--mqtt connections to the broker lost while measured', 'mqtt.connections_lost', '0')
    add('--mqtt publications superseded before sent (brokerDropped)', 'mqtt.program_dropped', '0')
    add('peak resident KiB, program (no data)', 'peak_kib.idle', '')
    add('peak resident KiB, program (115200 bit/s)', 'peak_kib.b115200', '')
    add('peak resident KiB, bare Qt window', 'peak_kib.bare', '')
    add('peak resident program / bare window, no data', 'peak_over_bare.idle', '<= 1.05')
    add('peak resident program / bare window, 115200 bit/s', 'peak_over_bare.b115200', '<= 1.05')
    return out


def main():
    now = rows(load(sys.argv[1]))
    before = rows(load(sys.argv[2])) if len(sys.argv) > 2 else None
    header = ['figure'] + (['before'] if before else []) + ['now', 'floor']
    # Rows match by their label with the run lengths left out (runs may differ in length).
    same = lambda label: re.sub(r'\(\d+ s run\)|\d+ cycles', '', label)
    earlier = {same(label): value for label, value, _ in before} if before else None
    table = [header]
    for label, value, floor in now:
        table.append([label] + ([earlier.get(same(label), '-')] if before else []) +
                     [value, floor])
    widths = [max(len(r[c]) for r in table) for c in range(len(header))]
    for n, r in enumerate(table):
        print('  '.join(cell.ljust(widths[c]) for c, cell in enumerate(r)).rstrip())
        if n == 0:
            print('  '.join('-' * w for w in widths))


if __name__ == '__main__':
    main()
