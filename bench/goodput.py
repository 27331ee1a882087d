#!/usr/bin/env python3
"""Goodput of modemcat through modemsim against the simulated bit rate, with
the simulator's default settings (a 1024-byte transmit buffer): user bytes
per second as the receiving modemcat sees them, from its first byte to its
last, over about `--seconds` of air time per bit rate.

    bench/goodput.py --bin build/bin [--seconds 15] [--bitrates 2000,4000,...]
"""

import argparse
import re
import subprocess
import threading
import time


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--seconds", type=float, default=15)
    parser.add_argument("--bitrates", default="2000,4000,8000,16000,32000,64000")
    args = parser.parse_args()
    print(f"{'bit/s':>7} {'acoustic B/s':>13} {'bytes':>7} {'goodput B/s':>12} {'share':>6} {'sender s':>9}")
    for bitrate in [int(b) for b in args.bitrates.split(",")]:
        sim = subprocess.Popen([f"{args.bin}/modemsim", "--listen", "127.0.0.1:0", "--bitrate", str(bitrate)],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        ports = [int(re.search(r":(\d+)$", sim.stdout.readline().decode().strip()).group(1)) for _ in range(2)]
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
        sender_s = time.monotonic() - start
        reader.join(30)
        receiver.stdin.close()
        receiver.wait(30)
        sim.terminate()
        sim.wait(30)
        first_time, _, first_chunk = times[0]
        last_time, total, _ = times[-1]
        goodput = (total - first_chunk) / (last_time - first_time)
        share = goodput / (bitrate / 8)
        ok = "" if sender.returncode == 0 and total == size else f"  (exit {sender.returncode}, {total} of {size})"
        print(f"{bitrate:>7} {bitrate / 8:>13.0f} {size:>7} {goodput:>12.0f} {share:>6.0%} {sender_s:>9.1f}{ok}")


if __name__ == "__main__":
    main()
