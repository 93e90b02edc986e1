"""Start-up time of OrvanePurchase.exe under Wine against the floor of the same Wine.

Program: from CreateProcess to its main window visible, enabled and listing its rows, with the
demo account's login remembered and the store's notification already seen (no dialog on the way).
Floor: floor_dialog.exe, one dialog and nothing else, from CreateProcess to its visible window.
The program is started twice per round, with its diagnostic log on (as customers run it) and off
(the /nolog switch), so that the log's cost shows against the same run. All are timed inside the
end-to-end driver. Each round launches the three, odd rounds in the order log on, log off, floor
and even rounds the other way round; the medians of the rounds and the medians of the rounds'
ratios are printed per store latency, with the store's counts per start-up (requests, TCP
connections and TLS handshakes per listener, reset before each launch). See startup_bench.sh for
the options."""

import argparse

from wine_bench import WineBench, median, prepare_build, DEFAULT_BUILD

FLOOR_TITLE = "Floor Dialog"
LISTENERS = ("store-https", "plain", "mirror1", "mirror2")


def parse_args(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5, help="measured rounds per latency (default 5)")
    parser.add_argument("--latencies", default="0,150", help="store latencies in ms (default 0,150)")
    parser.add_argument("--build", help="a configured Windows build folder (default: build/bench-wine, "
                                        "configured with the default ports and built)")
    return parser.parse_args(argv)


class StartupBench:
    def __init__(self, bench):
        self.bench = bench
        self.ids = bench.ids
        self.title = bench.harness.MAIN_TITLE
        self.rows = 1  # the rows a start lists; learnt by the warm-up start

    def program(self, log=True):
        """One timed start of the program, with its diagnostic log on or off: (launch-time reply,
        the store's counts, the rows listed once the start has settled)."""
        b = self.bench
        b.reset_counts()
        result = b.launch_timed(self.title, self.ids.IDC_PRODUCT_LIST, self.rows, limit_s=300,
                                args="" if log else "/nolog")
        counts = b.settled_counts()
        rows = b.driver.list_rows(result["hwnd"], self.ids.IDC_PRODUCT_LIST, 0)["count"]
        b.exit_program(result["hwnd"], limit_s=60)
        return result, counts, rows

    def floor(self):
        b = self.bench
        result = b.launch_timed(FLOOR_TITLE, program=b.session.tool("floor_dialog.exe"), limit_s=120)
        b.close_floor(result["hwnd"])
        return result

    def warm_up(self):
        """One unmeasured start of each: the first start in a prefix fills Wine's caches. The
        program's start also tells how many rows its filled list holds, which every measured
        start then waits for."""
        _, _, self.rows = self.program()
        self.program(log=False)
        self.floor()
        print(f"warm-up done; a filled list holds {self.rows} rows", flush=True)


def counts_text(runs):
    """The counts of every start per listener: one figure when all starts agree, else each."""
    parts = []
    for listener in LISTENERS:
        figures = []
        for what in ("requests", "connections", "handshakes"):
            values = [c[listener][what] for c in runs]
            if listener != "store-https" and what == "handshakes":
                continue
            shown = str(values[0]) if len(set(values)) == 1 else "/".join(map(str, values))
            figures.append(f"{shown} {what}")
        if any(c[listener]["requests"] or c[listener]["connections"] for c in runs):
            parts.append(f"{listener}: " + ", ".join(figures))
    return "; ".join(parts) or "no traffic"


def main(argv=None):
    args = parse_args(argv)
    build = prepare_build(args.build or DEFAULT_BUILD)
    latencies = [int(x) for x in args.latencies.split(",")]
    bench = WineBench(build, "startup")
    try:
        startup = StartupBench(bench)
        print(f"program: {bench.session.program}\nfloor:   {bench.session.tool('floor_dialog.exe')}", flush=True)
        startup.warm_up()
        summary = []
        for latency in latencies:
            bench.store.control(f"/__demo/latency?ms={latency}")
            programs, quiet, floors, windows, counts = [], [], [], [], []
            for run in range(1, args.runs + 1):
                forward = run % 2 == 1
                starts = {}
                for what in (("on", "off", "floor") if forward else ("floor", "off", "on")):
                    starts[what] = startup.floor() if what == "floor" else startup.program(log=what == "on")
                (p, c, rows), (q, _, quiet_rows), f = starts["on"], starts["off"], starts["floor"]
                for listed in (rows, quiet_rows):
                    if listed != startup.rows:
                        raise RuntimeError(f"the list held {listed} rows after the start, not {startup.rows}")
                programs.append(p["filled"])
                quiet.append(q["filled"])
                windows.append(p["window"])
                floors.append(f["filled"])
                counts.append(c)
                print(f"latency {latency:3d} ms, run {run} ({'log on' if forward else 'floor '} first): "
                      f"program {p['filled']:7.1f} ms (window shown at {p['window']:7.1f})  "
                      f"log off {q['filled']:7.1f} ms  floor {f['filled']:6.1f} ms  "
                      f"ratio {p['filled'] / f['filled']:5.2f}  on/off {p['filled'] / q['filled']:5.3f}", flush=True)
            ratio = median([p / f for p, f in zip(programs, floors)])
            log_ratio = median([p / q for p, q in zip(programs, quiet)])
            summary.append((latency, median(programs), median(quiet), median(windows), median(floors), ratio,
                            log_ratio, counts))
        bench.store.control("/__demo/latency?ms=0")
        print(f"\nmedians of {args.runs} rounds (program: launch to filled main window, {startup.rows} rows, with "
              f"the diagnostic log on and off; floor: launch to its visible dialog)")
        print(f"{'latency':>8} {'program ms':>11} {'log off ms':>11} {'window ms':>10} {'floor ms':>9} "
              f"{'program/floor':>14} {'log on/off':>11}")
        for latency, program, off, window, floor, ratio, log_ratio, _ in summary:
            print(f"{latency:>5} ms {program:>11.1f} {off:>11.1f} {window:>10.1f} {floor:>9.1f} {ratio:>14.2f} "
                  f"{log_ratio:>11.3f}")
        print("program/floor and log on/off: the medians of the rounds' ratios (program and window: log on)")
        print("store traffic per start-up (counts reset before each launch):")
        for latency, *_, counts in summary:
            print(f"  latency {latency} ms: {counts_text(counts)}")
    finally:
        bench.close()


if __name__ == "__main__":
    main()
