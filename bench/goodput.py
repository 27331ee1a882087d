#!/usr/bin/env python3
"""Goodput of modemcat through modemsim against the simulated bit rate, with
the simulator's default settings (a 1024-byte transmit buffer): user bytes
per second as the receiving modemcat sees them, from its first byte to its
last, over about `--seconds` of air time per bit rate, as a share of the
acoustic rate. Each rate is run `--runs` times; the table shows the median
share and the spread (lowest and highest).

With --status-rate the simulator logs its traffic and the table also shows
how many free-space requests ("?S") a second the sending driver made while
it sent.

    bench/goodput.py --bin build/bin [--seconds 15] [--runs 3] [--bitrates 2000,8000,...]
"""

import argparse
import re
import statistics
import subprocess
import threading
import time

STATUS_REQUEST = re.compile(rb"\+\+\+AT\?S\\[rn]")


def run_once(args, bitrate):
    """One transfer; returns (share, sender seconds, '?S' per second or None, problem or '')."""
    sim_args = [f"{args.bin}/modemsim", "--nodes", "2", "--listen", "127.0.0.1:0", "--bitrate", str(bitrate)]
    if args.status_rate:
        sim_args.append("--verbose")
    sim = subprocess.Popen(sim_args, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE if args.status_rate else subprocess.DEVNULL)
    ports = [int(re.search(r":(\d+)$", sim.stdout.readline().decode().strip()).group(1)) for _ in range(2)]
    sender_tag = f':{ports[0]}"'.encode()
    status_times = []

    def watch_log():
        for line in sim.stderr:
            if sender_tag in line and b"from host" in line:
                now = time.monotonic()
                status_times.extend([now] * len(STATUS_REQUEST.findall(line)))

    if args.status_rate:
        threading.Thread(target=watch_log, daemon=True).start()
    size = int(bitrate / 8 * args.seconds)
    data = bytes((b"goodput measurement line\n" * (size // 25 + 1))[:size])
    receiver = subprocess.Popen([f"{args.bin}/modemcat", "--timeout", "600", "tcp", f"127.0.0.1:{ports[1]}"],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    times = []
    got = [0]

    def read():
        while got[0] < size:
            chunk = receiver.stdout.read1(65536)
            if not chunk:
                return
            got[0] += len(chunk)
            times.append((time.monotonic(), got[0], len(chunk)))

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    time.sleep(1.5)  # the receiver reaches data mode
    start = time.monotonic()
    sender = subprocess.run([f"{args.bin}/modemcat", "--timeout", "600", "tcp", f"127.0.0.1:{ports[0]}"],
                            input=data, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    end = time.monotonic()
    reader.join(30)
    receiver.stdin.close()
    receiver.wait(30)
    sim.terminate()
    sim.wait(30)
    if len(times) < 2:
        return 0.0, end - start, None, f"  (exit {sender.returncode}, {got[0]} of {size})"
    first_time, _, first_chunk = times[0]
    last_time, total, _ = times[-1]
    goodput = (total - first_chunk) / (last_time - first_time)
    # Counted from the first byte on the water: the link set-up before it asks
    # for free space on its own schedule.
    sent = [t for t in status_times if first_time <= t <= last_time]
    status_rate = len(sent) / (last_time - first_time) if args.status_rate else None
    problem = "" if sender.returncode == 0 and total == size else f"  (exit {sender.returncode}, {total} of {size})"
    return goodput / (bitrate / 8), end - start, status_rate, problem


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--seconds", type=float, default=15)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--bitrates", default="2000,8000,32000,64000,128000,256000")
    parser.add_argument("--status-rate", action="store_true")
    args = parser.parse_args()
    print(f"{'bit/s':>7} {'acoustic B/s':>13} {'share':>6} {'lowest':>7} {'highest':>8} {'sender s':>9}"
          + (f" {'?S/s':>6}" if args.status_rate else ""))
    for bitrate in [int(b) for b in args.bitrates.split(",")]:
        runs = [run_once(args, bitrate) for _ in range(args.runs)]
        shares = [r[0] for r in runs]
        line = (f"{bitrate:>7} {bitrate / 8:>13.0f} {statistics.median(shares):>6.1%} {min(shares):>7.1%}"
                f" {max(shares):>8.1%} {statistics.median(r[1] for r in runs):>9.1f}")
        if args.status_rate:
            line += f" {statistics.median(r[2] or 0 for r in runs):>6.1f}"
        print(line + "".join(r[3] for r in runs), flush=True)


if __name__ == "__main__":
    main()
