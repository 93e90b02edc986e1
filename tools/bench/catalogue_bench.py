"""How OrvanePurchase.exe copes with large catalogues, under Wine against the demo store's
generated catalogue.

For each size and variant (ten categories; a category per product; every product owned by the
demo account) and for an empty catalogue as the baseline, each run starts the program (demo
login remembered, notification seen) and takes, inside the driver: launch to the first visible
main window and launch to the filled list; then the resident memory of the Linux process that
runs the program once the start has settled; then one category change in the category box (the
driver's combo-select, which posts CBN_SELCHANGE) until the list is refilled, and the change back
to "All Categories"; then the program ends by its Exit button. Medians of the runs are printed in
one table, with the reply sizes, the memory above the baseline as a multiple of the catalogue
reply, and the times per product with their ratio between sizes. See catalogue_bench.sh."""

import argparse
import time

from wine_bench import WineBench, median, prepare_build, DEFAULT_BUILD

import storelogic  # noqa: E402 (found through the path wine_bench sets)

VARIANTS = (("batch", "ten categories", ""), ("each", "a category each", "&categories=each"),
            ("owned", "all owned", "&purchases=all"))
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
    return parser.parse_args(argv)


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
    sizes = [int(x) for x in args.sizes.split(",")]
    variants = [v for v in VARIANTS if v[0] in args.variants.split(",")]
    build = prepare_build(args.build or DEFAULT_BUILD)
    bench = WineBench(build, "catalogue")
    try:
        catalogue = CatalogueBench(bench)
        print(f"program: {bench.session.program}; {args.runs} run(s) of each catalogue", flush=True)
        plan = [(0, "batch", "empty (baseline)", "")]
        plan += [(n, key, f"{n:,} {label}", query) for n in sizes for key, label, query in variants]
        # One unmeasured start first: the first start in a prefix fills Wine's caches.
        bench.store.control("/__demo/store?catalog=seed")
        warm = bench.launch_timed(catalogue.title, catalogue.ids.IDC_PRODUCT_LIST, 1, limit_s=300)
        bench.settled_counts()
        bench.exit_program(warm["hwnd"], 60)
        results = []
        for count, key, label, query in plan:
            bench.store.control(f"/__demo/store?catalog=big&n={count}{query}")
            reply = bench.catalogue_reply_bytes()  # also has the store make the reply once
            purchases = bench.purchases_reply_bytes()
            runs = []
            for run in range(1, args.runs + 1):
                started = time.monotonic()
                figures = catalogue.run(count, "each" if key == "each" else "batch")
                runs.append(figures)
                print(f"{label}, run {run}: window {fmt(figures['window'])} ms, filled {fmt(figures['filled'])} ms, "
                      f"RSS {figures['rss']:,} KiB (peak {figures['hwm']:,}), "
                      f"category {fmt(figures.get('category'))} ms ({figures.get('category rows', '-')} rows), "
                      f"back {fmt(figures.get('back'))} ms, exit {fmt(figures['exit'])} ms"
                      f"{'; boxes answered: ' + repr(figures['boxes']) if figures['boxes'] else ''}"
                      f" [{time.monotonic() - started:.0f} s]", flush=True)
            results.append((count, key, label, reply, purchases, runs))
        print_table(results, args.runs)
    finally:
        bench.store.control("/__demo/store?catalog=seed")
        bench.close()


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
            f"{'x reply':>9}{'+peak MiB':>10}{'category':>10}{'back':>10}{'exit':>9}")
    print(head)
    print("-" * len(head))
    per_product = {}
    for count, key, label, reply, purchases, rs in results:
        extra = less(med(rs, "rss"), base_rss)
        print(f"{label:<24}{reply:>12,}{purchases:>11,}{fmt(med(rs, 'window')):>10}{fmt(med(rs, 'filled')):>10}"
              f"{fmt(over(extra, 1024)):>10}{fmt(over(extra, reply / 1024)):>9}"
              f"{fmt(over(less(med(rs, 'hwm'), base_hwm), 1024)):>10}"
              f"{fmt(med(rs, 'category')):>10}{fmt(med(rs, 'back')):>10}{fmt(med(rs, 'exit')):>9}")
        if count:
            per_product[(key, count)] = [over(less(med(rs, "filled"), base_filled), count / 1000),
                                         over(med(rs, "category"), count / 1000),
                                         over(med(rs, "back"), count / 1000)]
    print("x reply: the memory above the empty catalogue's as a multiple of the catalogue reply's size")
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
