#!/usr/bin/env python3
"""Soak of the modem driver: modemcat sends numbered sessions of user data
from node 1 to a modemcat on node 2 of one modemsim, while the simulator
injects malformed answers, delivers in small chunks and cuts every host link
now and then, other clients take node 1 over, and the whole simulator is
stalled for seconds. At the end every byte is accounted for: received,
reported lost by the sender, or lost silently (must be 0); bytes received
that no session sent are corrupted (must be 0)."""

import argparse
import os
import random
import re
import signal
import socket
import subprocess
import sys
import threading
import time


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def session_data(number, size, rng):
    """A session starts with a marker no other byte can match and is made of
    lines of lower-case letters, digits, blanks and "+" runs."""
    out = bytearray(f"#{number}#\n".encode())
    line = 0
    while len(out) < size:
        body = "".join(rng.choice("abcdefghijklmnopqrstuvwxyz0123456789 +++") for _ in range(rng.randint(10, 70)))
        out += f"L{line} {body}\n".encode()
        line += 1
    return bytes(out[:size])


def align(segment, data):
    """Matches `segment` against `data` in order, allowing gaps in the
    segment. Returns the bytes matched, the bytes that match nothing, and the
    gaps as (start, end) ranges of `data`."""
    i = j = matched = bad = 0
    gaps = []
    probe = 24
    while i < len(segment):
        if j < len(data) and segment[i] == data[j]:
            i += 1
            j += 1
            matched += 1
            continue
        found = data.find(segment[i:i + probe], j) if j < len(data) else -1
        if found > j:
            gaps.append((j, found))
            j = found
        else:
            bad += 1
            i += 1
    gaps.append((j, j))  # where the segment ended in the data
    return matched, bad, gaps



class Reader(threading.Thread):
    """Collects a stream of a process without blocking anybody."""

    def __init__(self, stream):
        super().__init__(daemon=True)
        self.stream = stream
        self.data = bytearray()
        self.lock = threading.Lock()
        self.last = time.monotonic()
        self.start()

    def run(self):
        while True:
            chunk = self.stream.read1(65536) if hasattr(self.stream, "read1") else self.stream.read(4096)
            if not chunk:
                return
            with self.lock:
                self.data += chunk
                self.last = time.monotonic()

    def snapshot(self):
        with self.lock:
            return bytes(self.data)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--bin", required=True, help="folder with modemsim and modemcat")
    parser.add_argument("--minutes", type=float, default=10)
    parser.add_argument("--bitrate", type=int, default=16000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--cut-every", type=int, default=20000)
    parser.add_argument("--keep", help="on failure, keep the received stream and the sessions in this folder")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    sim_cmd = [f"{args.bin}/modemsim", "--listen", "127.0.0.1:0", "--bitrate", str(args.bitrate),
               "--seed", str(args.seed), "--garbage", "--chunky", "--cut-every", str(args.cut_every)]
    sim = subprocess.Popen(sim_cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    ports = []
    while len(ports) < 2:
        line = sim.stdout.readline().decode()
        match = re.search(r"tcp 127\.0\.0\.1:(\d+)", line)
        if not match:
            sys.exit("modemsim did not start: " + line)
        ports.append(int(match.group(1)))
    cat = f"{args.bin}/modemcat"
    receiver = subprocess.Popen([cat, "--events", "--timeout", "86400", "tcp", f"127.0.0.1:{ports[1]}"],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    received = Reader(receiver.stdout)
    receiver_events = Reader(receiver.stderr)
    time.sleep(2)
    rss = {"modemsim": [rss_kib(sim.pid)], "receiver": [rss_kib(receiver.pid)], "sender": []}

    stop_faults = threading.Event()
    counts = {"takeovers": 0, "stalls": 0, "stalled_s": 0.0}

    def takeovers():
        while not stop_faults.wait(rng.uniform(2, 8)):
            try:
                with socket.create_connection(("127.0.0.1", ports[0]), timeout=2):
                    time.sleep(rng.uniform(0.05, 0.5))
                counts["takeovers"] += 1
            except OSError:
                pass

    def stalls():
        while not stop_faults.wait(rng.uniform(20, 60)):
            pause = rng.uniform(3, 15)
            sim.send_signal(signal.SIGSTOP)
            time.sleep(pause)
            sim.send_signal(signal.SIGCONT)
            counts["stalls"] += 1
            counts["stalled_s"] += pause

    faults = [threading.Thread(target=takeovers, daemon=True), threading.Thread(target=stalls, daemon=True)]
    for thread in faults:
        thread.start()

    sessions = []  # (data, exit code, confirmed, lost, dropped, data-mode entries)

    def run_session(number, size, timeout):
        data = session_data(number, size, rng)
        sender = subprocess.Popen([cat, "--events", "--timeout", str(timeout), "tcp", f"127.0.0.1:{ports[0]}"],
                                  stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        events = Reader(sender.stderr)
        try:
            sender.stdin.write(data)
            sender.stdin.close()
        except BrokenPipeError:
            pass
        while sender.poll() is None:
            time.sleep(0.5)
            sample = rss_kib(sender.pid)
            if sample:
                rss["sender"].append(sample)
        events.join(5)
        text = events.snapshot().decode(errors="replace")
        confirmed = sum(int(n) for n in re.findall(r"^bytesWritten (\d+)$", text, re.M))
        lost = sum(int(n) for n in re.findall(r"^bytesLost (\d+)$", text, re.M))
        dropped = sum(int(n) for n in re.findall(r"^bytesDropped (\d+)$", text, re.M))
        entries = len(re.findall(r"^switchedToDataMode$", text, re.M))
        sessions.append((data, sender.returncode, confirmed, lost, dropped, entries, text))

    end = time.monotonic() + args.minutes * 60
    number = 0
    while time.monotonic() < end:
        number += 1
        run_session(number, rng.randint(2000, 40000), 300)
    stop_faults.set()
    for thread in faults:
        thread.join()
    sim.send_signal(signal.SIGCONT)
    # After the faults: one more session must go through whole.
    number += 1
    run_session(number, 20000, 300)
    # Whatever is still on the water arrives, then the stream is quiet.
    while time.monotonic() - received.last < 10:
        time.sleep(1)
    rss["modemsim"].append(rss_kib(sim.pid))
    rss["receiver"].append(rss_kib(receiver.pid))
    receiver.stdin.close()
    receiver.wait(60)
    sim.send_signal(signal.SIGTERM)
    sim.wait(30)

    stream = received.snapshot()
    sent = reported_lost = silently_lost = dropped_total = arrived_anyway = corrupted = 0
    failures = []
    # Each session's bytes run from its marker to the next one; they must be
    # its data in order, possibly with gaps.
    markers = [(m.start(), int(m.group(1))) for m in re.finditer(rb"#(\d+)#\n", stream)]
    corrupted += markers[0][0] if markers else len(stream)
    segments = {}
    for index, (start, number) in enumerate(markers):
        end = markers[index + 1][0] if index + 1 < len(markers) else len(stream)
        if number in segments:
            corrupted += end - start  # a session received twice
        segments[number] = stream[start:end]
    for number, (data, code, confirmed, lost, dropped, entries, text) in enumerate(sessions, start=1):
        segment = segments.pop(number, b"")
        matched, bad, gaps = align(segment, data)
        corrupted += bad
        handed = confirmed + lost
        sent += handed
        reported_lost += lost
        dropped_total += dropped
        # Everything up to what the sender had confirmed must be there; past
        # it, the reported loss covers what is missing.
        must_have = len(data) if code == 0 else confirmed
        missing_confirmed = sum(max(0, min(end, must_have) - start) for start, end in gaps[:-1])
        missing_confirmed += max(0, must_have - gaps[-1][1])
        silently_lost += missing_confirmed
        if code != 0:
            arrived_anyway += max(0, matched - confirmed)
        if code not in (0, 3) or (code == 3 and lost == 0):
            failures.append(f"session {number} exit {code}: " + (text.strip().splitlines()[-1] if text.strip() else ""))
        if entries == 0:
            failures.append(f"session {number} never reached data mode")
    for number, segment in segments.items():
        corrupted += len(segment)  # no such session
    receiver_text = receiver_events.snapshot().decode(errors="replace")
    receiver_reconnects = max(0, len(re.findall(r"^switchedToDataMode$", receiver_text, re.M)) - 1)
    sender_reconnects = sum(max(0, s[5] - 1) for s in sessions) + len(sessions) - 1
    last = sessions[-1]
    last_whole = last[1] == 0 and stream.endswith(last[0])

    def rss_text(samples):
        samples = [s for s in samples if s]
        return f"{samples[0]} KiB -> {samples[-1]} KiB (max {max(samples)} KiB)" if samples else "n/a"

    print(f"duration               {args.minutes:g} min, bit rate {args.bitrate} bit/s, seed {args.seed}")
    print(f"faults                 --garbage --chunky --cut-every {args.cut_every}, {counts['takeovers']} take-overs, "
          f"{counts['stalls']} stalls ({counts['stalled_s']:.0f} s)")
    print(f"sender sessions        {len(sessions)} (exit 0: {sum(1 for s in sessions if s[1] == 0)}, "
          f"exit 3 with a reported loss: {sum(1 for s in sessions if s[1] == 3 and s[3] > 0)})")
    print(f"bytes sent             {sent} (handed to the modem)")
    print(f"bytes received         {len(stream)}")
    print(f"bytes reported lost    {reported_lost} (of which the modem still sent {arrived_anyway} before "
          f"the next set-up emptied its buffer)")
    print(f"bytes dropped (DROPCNT){dropped_total:>8}")
    print(f"bytes silently lost    {silently_lost}")
    print(f"bytes corrupted        {corrupted}")
    print(f"reconnects             sender {sender_reconnects}, receiver {receiver_reconnects}; "
          f"every link came back: {not failures}")
    print(f"last session           exit {last[1]}, {len(last[0])} bytes, all received: {last_whole}")
    print(f"RSS modemsim           {rss_text(rss['modemsim'])}")
    print(f"RSS modemcat receiver  {rss_text(rss['receiver'])}")
    print(f"RSS modemcat senders   {rss_text(rss['sender'])}")
    for failure in failures:
        print("FAILURE", failure)
    ok = silently_lost == 0 and corrupted == 0 and not failures and last_whole
    if not ok and args.keep:
        os.makedirs(args.keep, exist_ok=True)
        with open(os.path.join(args.keep, "received"), "wb") as out:
            out.write(stream)
        for number, session in enumerate(sessions, start=1):
            with open(os.path.join(args.keep, f"session{number}"), "wb") as out:
                out.write(session[0])
            with open(os.path.join(args.keep, f"session{number}.events"), "w") as out:
                out.write(session[6])
    print("result                 " + ("PASS" if ok else "FAIL"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
