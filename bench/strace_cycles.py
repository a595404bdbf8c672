#!/usr/bin/env python3
"""System calls of the poll cycle in an `strace -f -ttt` log of the running program.

A cycle runs from the existence test of the configuration file to the last call on the
weight file before the next cycle. The first cycles (port opening) are left out. Prints
key=value lines: the cycles counted, the calls per cycle by name, and the calls made
between cycles (the event loop) per second. Calls on the event loop's eventfd (8-byte
wake-up counters) are named apart, since Qt makes them, not the cycle.
"""
import re
import sys
from collections import Counter

LINE = re.compile(r'^(\d+)\s+(\d+\.\d+)\s+(?:<\.\.\. (\w+) resumed>|(\w+)\()(.*)$')
CONFIG = 'ConfigPorta.txt"'
WEIGHT = 'Peso.txt"'
EVENTFD_WAKE = re.compile(r'^\d+, "\\[0-9]\\0\\0\\0\\0\\0\\0\\0", (8|16)\)')


def call_name(name, rest):
    if name in ('read', 'write') and EVENTFD_WAKE.match(rest):
        return name + '(eventfd)'
    return name


def main(path, skip):
    calls = []  # (pid, time, name, rest)
    with open(path, errors='replace') as log:
        for text in log:
            match = LINE.match(text)
            if not match or match.group(3):  # a resumed call was counted where it began
                continue
            pid, time, _, name, rest = match.groups()
            calls.append((pid, float(time), call_name(name, rest), rest))

    starts = [i for i, c in enumerate(calls)
              if c[2] in ('newfstatat', 'stat', 'statx', 'fstatat64') and CONFIG in c[3]]
    if len(starts) < skip + 2:
        print('cycles=0')
        return
    main_pid = calls[starts[0]][0]
    per_call = Counter()
    between = Counter()
    saves = 0
    counted = 0
    for n in range(skip, len(starts) - 1):
        begin, following = starts[n], starts[n + 1]
        end = begin
        for i in range(begin, following):
            if calls[i][0] == main_pid and WEIGHT in calls[i][3]:
                end = i
        inside = {i for i in range(begin, end + 1) if calls[i][0] == main_pid}
        per_call.update(calls[i][2] for i in inside)
        saves += any(calls[i][2] in ('rename', 'renameat', 'renameat2') for i in inside)
        between.update(calls[i][2] for i in range(begin, following) if i not in inside)
        counted += 1
    seconds = calls[starts[len(starts) - 1]][1] - calls[starts[skip]][1]
    print(f'cycles={counted}')
    print(f'cycles_with_save={saves}')
    print(f'cycle_calls_total={sum(per_call.values()) / counted:.2f}')
    for name, count in sorted(per_call.items()):
        print(f'cycle_call.{name}={count / counted:.2f}')
    print(f'between_calls_per_second={sum(between.values()) / seconds:.2f}')
    for name, count in sorted(between.items()):
        print(f'between_call.{name}={count / seconds:.2f}')


if __name__ == '__main__':
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 2)
