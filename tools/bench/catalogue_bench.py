"""How OrvanePurchase.exe copes with large catalogues, under Wine against the demo store's
generated catalogue.

For each size and variant (ten categories; a category per product; every product owned by the
demo account) and for an empty catalogue as the baseline, each run starts the program (demo
login remembered, notification seen) and takes, inside the driver: launch to the first visible
main window and launch to the filled list; then the resident memory of the Linux process that
runs the program once the start has settled; then one category change in the category box (the
driver's combo-select, which posts CBN_SELCHANGE) until the list is refilled, and the change back
to "All Categories"; then the program ends by its Exit button. Medians of the runs are printed in
one table, with the reply sizes, the memory above the baseline as a multiple of the replies, and
the times per product with their ratio between sizes.

Then the link of a customer far away: at a round trip of --latency-ms and a bandwidth cap of
--bandwidth bytes per second (the demo store's switches), each catalogue of --wire-sizes, generated
and in the seed's words (a realistic catalogue), is started with the store compressing its replies
and with compression off, alternately in the same rounds: the bytes the store's secure listener sent
(the catalogue and purchases replies, as counted by the store), whether the program asked for
gzip, and launch to the filled list. See catalogue_bench.sh."""

import argparse
import time

from wine_bench import WineBench, machine_load, median, prepare_build, DEFAULT_BUILD

import storelogic  # noqa: E402 (found through the path wine_bench sets)

VARIANTS = (("batch", "ten categories", ""), ("each", "a category each", "&categories=each"),
            ("owned", "all owned", "&purchases=all"))
TEXTS = (("generated", "generated"), ("seed", "seed's words"))
FIRST_CATEGORY = 3  # the box lists "All Categories", "My Library", "------", then the categories
LIMIT_S = 15 * 60  # per launch, and per list change
INFINITE = float("inf")  # a step still not done at the limit


def parse_args(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", default="1000,10000,50000", help="catalogue sizes (default 1000,10000,50000)")
    parser.add_argument("--variants", default="batch,each,owned",
                        help="batch (ten categories), each (a category per product), owned (all owned)")
    parser.add_argument("--runs", type=int, default=5, help="runs of each catalogue (default 5)")
    parser.add_argument("--build", help="a configured Windows build folder (default: build/bench-wine, "
                                        "configured with the default ports and built)")
    parser.add_argument("--wire-sizes", default="10000,50000",
                        help="catalogue sizes of the far customer's starts, compressed and not (default "
                             "10000,50000; empty: none)")
    parser.add_argument("--wire-variants", default="batch", help="variants of those starts (default batch)")
    parser.add_argument("--wire-texts", default="generated,seed",
                        help="generated (made-up names) and seed (the seed's words: a realistic catalogue)")
    parser.add_argument("--latency-ms", type=int, default=150, help="the far customer's round trip (default 150)")
    parser.add_argument("--bandwidth", type=int, default=2000000,
                        help="the far customer's link in bytes per second (default 2000000)")
    return parser.parse_args(argv)


def numbers(text):
    return [int(x) for x in text.split(",") if x.strip()]


def rows_in_category(count, categories, name):
    """How many generated products list under the category `name` (a product lists under the
    first of its categories, owned or not)."""
    return sum(1 for i in range(1, count + 1)
               if storelogic.Store.generated_row(i, categories)[6].split(",")[0] == name)


class CatalogueBench:
    def __init__(self, bench):
        self.bench = bench
        self.ids = bench.ids
        self.title = bench.harness.MAIN_TITLE

    def run(self, count, categories):
        """One start with the store's current catalogue of `count` products: a dict of figures.
        A step that has not ended within LIMIT_S counts as infinite and ends the run (the program
        is killed): the table shows it as over the limit."""
        b, ids = self.bench, self.ids
        b.reset_counts()
        # The empty catalogue's start shows a message box (nothing to list); it is answered at
        # once and the time it stood is taken out of the figures.
        start = self.within_limit(lambda: b.launch_timed(self.title, ids.IDC_PRODUCT_LIST, count,
                                                         answer=count == 0, limit_s=LIMIT_S))
        if start is None:
            return {"window": INFINITE, "filled": INFINITE, "boxes": []}
        boxed = sum(box["gone"] - box["seen"] for box in start["boxes"])
        figures = {"window": start["window"] - boxed, "filled": start["filled"] - boxed,
                   "boxes": [box["text"] for box in start["boxes"]]}
        b.settled_counts()
        figures["rss"], figures["hwm"] = b.resident_kib("OrvanePurchase.exe")
        main = start["hwnd"]
        if count:
            name = b.driver.combo_items(main, ids.IDC_CATEGORY_BOX, FIRST_CATEGORY + 1)["items"][FIRST_CATEGORY]
            figures["category rows"] = wanted = rows_in_category(count, categories, name)
            if wanted in (0, count):
                raise RuntimeError(f"category {name!r} lists {wanted} of {count} rows: no change to time")
            for step, index, rows in (("category", FIRST_CATEGORY, wanted), ("back", 0, count)):
                b.driver.combo_select(main, ids.IDC_CATEGORY_BOX, index)
                change = self.within_limit(lambda: b.wait_rows(main, ids.IDC_PRODUCT_LIST, rows, LIMIT_S))
                if change is None:
                    figures[step] = INFINITE
                    return figures
                figures[step] = change["ms"]
        figures["exit"] = b.exit_program(main, LIMIT_S) * 1000
        return figures

    def within_limit(self, wait):
        """wait()'s result, or None (the program killed) when it ran past the limit."""
        try:
            return wait()
        except self.bench.harness.DriverError as e:
            if "timeout:" not in str(e):
                raise
            print(f"    over the limit of {LIMIT_S // 60} minutes: {e}", flush=True)
            self.bench.driver.call("kill")
            return None


def fmt(value, digits=1, endless=f">{LIMIT_S // 60}min"):
    """A figure for the table: "-" when not measured, `endless` when over the limit."""
    if value is None:
        return "-"
    if value == INFINITE:
        return endless
    return f"{value:,.{digits}f}"


def main(argv=None):
    args = parse_args(argv)
    sizes = numbers(args.sizes)
    variants = [v for v in VARIANTS if v[0] in args.variants.split(",")]
    build = prepare_build(args.build or DEFAULT_BUILD)
    bench = WineBench(build, "catalogue")
    try:
        catalogue = CatalogueBench(bench)
        print(f"program: {bench.session.program}; {args.runs} run(s) of each catalogue; "
              f"load {machine_load()}", flush=True)
        # One unmeasured start first: the first start in a prefix fills Wine's caches.
        bench.store.control("/__demo/store?catalog=seed")
        warm = bench.launch_timed(catalogue.title, catalogue.ids.IDC_PRODUCT_LIST, 1, limit_s=300)
        bench.settled_counts()
        bench.exit_program(warm["hwnd"], 60)
        if sizes:
            memory_and_categories(bench, catalogue, sizes, variants, args.runs)
        wire_sizes = numbers(args.wire_sizes)
        if wire_sizes:
            far_customer(bench, catalogue, wire_sizes, args)
    finally:
        bench.store.control("/__demo/store?catalog=seed")
        bench.store.control("/__demo/latency?ms=0")
        bench.store.control("/__demo/bandwidth?bytes_per_second=0")
        bench.store.control("/__demo/compression?mode=gzip")
        bench.close()


def memory_and_categories(bench, catalogue, sizes, variants, runs_wanted):
    plan = [(0, "batch", "empty (baseline)", "")]
    plan += [(n, key, f"{n:,} {label}", query) for n in sizes for key, label, query in variants]
    results = []
    for count, key, label, query in plan:
        bench.store.control(f"/__demo/store?catalog=big&n={count}{query}")
        reply = bench.catalogue_reply_bytes()  # also has the store make the reply once
        purchases = bench.purchases_reply_bytes()
        runs = []
        for run in range(1, runs_wanted + 1):
            started = time.monotonic()
            figures = catalogue.run(count, "each" if key == "each" else "batch")
            runs.append(figures)
            print(f"{label}, run {run}: window {fmt(figures['window'])} ms, filled {fmt(figures['filled'])} ms, "
                  f"RSS {figures['rss']:,} KiB (peak {figures['hwm']:,}), "
                  f"category {fmt(figures.get('category'))} ms ({figures.get('category rows', '-')} rows), "
                  f"back {fmt(figures.get('back'))} ms, exit {fmt(figures['exit'])} ms"
                  f"{'; boxes answered: ' + repr(figures['boxes']) if figures['boxes'] else ''}"
                  f" [{time.monotonic() - started:.0f} s; load {machine_load()}]", flush=True)
        results.append((count, key, label, reply, purchases, runs))
    print_table(results, runs_wanted)
    print(f"load at the end: {machine_load()}", flush=True)


def far_customer(bench, catalogue, sizes, args):
    """Starts at a round trip of args.latency_ms and a link of args.bandwidth bytes per second,
    with the store compressing and not, alternately in the same rounds."""
    b, ids = bench, catalogue.ids
    variants = [v for v in VARIANTS if v[0] in args.wire_variants.split(",")]
    texts = [t for t in TEXTS if t[0] in args.wire_texts.split(",")]
    results = []
    for count in sizes:
        for key, label, query in variants:
            for text_key, text_label in texts:
                name = f"{count:,} {label}, {text_label}"
                b.store.control(f"/__demo/store?catalog=big&n={count}{query}&texts={text_key}")
                b.store.control("/__demo/compression?mode=gzip")
                sizes_seen = {"reply": b.catalogue_reply_bytes(), "reply gzip": b.catalogue_reply_bytes(gzip=True),
                              "purchases": b.purchases_reply_bytes(),
                              "purchases gzip": b.purchases_reply_bytes(gzip=True)}
                b.store.control(f"/__demo/latency?ms={args.latency_ms}")
                b.store.control(f"/__demo/bandwidth?bytes_per_second={args.bandwidth}")
                runs = {"gzip": [], "off": []}
                for run in range(1, args.runs + 1):
                    for mode in (("gzip", "off") if run % 2 else ("off", "gzip")):
                        b.store.control(f"/__demo/compression?mode={mode}")
                        figures = far_start(b, catalogue, count)
                        runs[mode].append(figures)
                        print(f"{name}, compression {mode}, run {run}: filled {fmt(figures['filled'])} ms, "
                              f"secure bytes {figures['sent']:,}, asked gzip: {figures['asked']}, "
                              f"RSS {figures['rss']:,} KiB [load {machine_load()}]", flush=True)
                b.store.control("/__demo/latency?ms=0")
                b.store.control("/__demo/bandwidth?bytes_per_second=0")
                b.store.control("/__demo/compression?mode=gzip")
                results.append((name, sizes_seen, runs))
    print_far_table(results, args)
    print(f"load at the end: {machine_load()}", flush=True)


def far_start(bench, catalogue, count):
    """One start at the store's current latency, cap and compression: launch to the filled list,
    the bytes the secure listener sent until the start settled, whether the catalogue request
    asked for gzip, and the resident memory."""
    b, ids = bench, catalogue.ids
    b.reset_counts()
    start = catalogue.within_limit(lambda: b.launch_timed(catalogue.title, ids.IDC_PRODUCT_LIST, count,
                                                         limit_s=LIMIT_S))
    if start is None:
        return {"filled": INFINITE, "window": INFINITE, "sent": 0, "asked": "-", "rss": 0}
    b.settled_counts()
    sent = b.store.control("/__demo/sent")
    asks = [accepts_gzip(entry["headers"]) for entry in b.store.requests(path="/orvanepurchase1.asp")
            if entry["body"].startswith("action=catalog")]
    rss, _ = b.resident_kib("OrvanePurchase.exe")
    b.exit_program(start["hwnd"], LIMIT_S)
    return {"filled": start["filled"], "window": start["window"], "sent": sent["store-https"],
            "asked": "yes" if asks and all(asks) else "no" if not any(asks) else "some", "rss": rss}


def accepts_gzip(headers):
    import demo_store  # found through the path wine_bench sets
    value = next((v for k, v in headers.items() if k.lower() == "accept-encoding"), None)
    return demo_store.accepts_gzip(value)


def print_far_table(results, args):
    print(f"\na customer far away: {args.latency_ms} ms round trip, {args.bandwidth:,} bytes per second; medians "
          f"of {args.runs} run(s) each way, compressed and not alternated in every round; bytes: what the store's "
          f"secure listener sent for the start (the catalogue and purchases replies with their heads); "
          f"filled: launch to the filled list")
    head = (f"{'catalogue':<36}{'reply B':>12}{'gzip B':>11}{'x':>6}{'asked':>7}{'bytes on':>12}{'bytes off':>12}"
            f"{'filled on':>11}{'filled off':>11}{'on/off':>8}{'RSS on MiB':>11}")
    print(head)
    print("-" * len(head))
    for name, seen, runs in results:
        on, off = runs["gzip"], runs["off"]
        filled_on, filled_off = median([r["filled"] for r in on]), median([r["filled"] for r in off])
        asked = "/".join(sorted({r["asked"] for r in on}))
        ratio = filled_on / filled_off if filled_off and filled_off != INFINITE else None
        print(f"{name:<36}{seen['reply']:>12,}{seen['reply gzip']:>11,}{seen['reply'] / seen['reply gzip']:>6.1f}"
              f"{asked:>7}{median([r['sent'] for r in on]):>12,.0f}{median([r['sent'] for r in off]):>12,.0f}"
              f"{fmt(filled_on):>11}{fmt(filled_off):>11}{fmt(ratio, 2):>8}"
              f"{median([r['rss'] for r in on]) / 1024:>11.1f}")
    print("reply B / gzip B: the catalogue reply's body as the store sends it whole and compressed (x: the "
          "ratio); purchases replies are in the bytes. asked: whether the program's catalogue request accepted "
          "gzip; a program that does not ask is sent the whole replies in both columns")


def print_table(results, runs):
    def med(rs, key):
        return median([r[key] for r in rs]) if all(key in r for r in rs) else None

    def less(value, base):
        return None if value is None or base is None else value - base

    def over(value, divisor):
        return None if value is None or not divisor else value / divisor

    base = results[0][5]
    base_rss, base_hwm, base_filled = med(base, "rss"), med(base, "hwm"), med(base, "filled")
    print(f"\nmedians of {runs} run(s); times in ms from CreateProcess (window: first visible main window; "
          f"filled: list holding every row); memory: the Linux process running the program once the "
          f"start has settled, above the empty catalogue's {fmt(base_rss, 0)} KiB (peak {fmt(base_hwm, 0)} KiB)")
    head = (f"{'catalogue':<24}{'reply B':>12}{'purch. B':>11}{'window':>10}{'filled':>10}{'+RSS MiB':>10}"
            f"{'x reply':>9}{'x both':>8}{'+peak MiB':>10}{'category':>10}{'back':>10}{'exit':>9}")
    print(head)
    print("-" * len(head))
    per_product = {}
    for count, key, label, reply, purchases, rs in results:
        extra = less(med(rs, "rss"), base_rss)
        print(f"{label:<24}{reply:>12,}{purchases:>11,}{fmt(med(rs, 'window')):>10}{fmt(med(rs, 'filled')):>10}"
              f"{fmt(over(extra, 1024)):>10}{fmt(over(extra, reply / 1024)):>9}"
              f"{fmt(over(extra, (reply + purchases) / 1024), 2):>8}"
              f"{fmt(over(less(med(rs, 'hwm'), base_hwm), 1024)):>10}"
              f"{fmt(med(rs, 'category')):>10}{fmt(med(rs, 'back')):>10}{fmt(med(rs, 'exit')):>9}")
        if count:
            per_product[(key, count)] = [over(less(med(rs, "filled"), base_filled), count / 1000),
                                         over(med(rs, "category"), count / 1000),
                                         over(med(rs, "back"), count / 1000)]
    print("x reply: the memory above the empty catalogue's as a multiple of the catalogue reply's size; "
          "x both: of the catalogue and purchases replies together")
    print("the empty catalogue's start shows its 'no products' message box; the time the box stood is "
          "taken out of its figures")
    print("\nper product, in microseconds: start = (filled - empty's filled) / products; category and back "
          "= the change's time / products in the catalogue")
    print(f"{'catalogue':<24}{'start':>10}{'category':>10}{'back':>10}")
    for count, key, label, *_ in results[1:]:
        print(f"{label:<24}" + "".join(f"{fmt(v, 1, 'over'):>10}" for v in per_product[(key, count)]))
    sizes = sorted({count for count, *_ in results[1:]})
    for small, large in zip(sizes, sizes[1:]):
        print(f"ratio of the per-product times, {large:,} / {small:,} (1.0: the time grows in step with "
              f"the catalogue)")
        for key, label, _ in VARIANTS:
            if (key, small) in per_product and (key, large) in per_product:
                ratios = [over(b, a) if a else None
                          for a, b in zip(per_product[(key, small)], per_product[(key, large)])]
                print(f"{label:<24}" + "".join(f"{fmt(r, 2, 'inf'):>10}" for r in ratios))


if __name__ == "__main__":
    main()
