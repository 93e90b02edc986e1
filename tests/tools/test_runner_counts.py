"""The Wine tiers' runner counts tests, not subtests: its "N passed, M failed" line adds up to the
tests that ran."""

import io
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from runner import counts  # noqa: E402


def cases():
    """A test case of every outcome (kept out of discovery inside this function)."""
    class Cases(unittest.TestCase):
        def test_passes(self):
            pass

        def test_two_subtests_fail(self):
            for n in (1, 2, 3):
                with self.subTest(n):
                    self.assertEqual(n, 3)

        def test_a_subtest_fails_and_another_is_skipped(self):
            for n in (1, 2):
                with self.subTest(n):
                    if n == 1:
                        self.skipTest("one case does not apply")
                    self.fail("the other fails")

        def test_subtests_skipped(self):
            for n in (1, 2):
                with self.subTest(n):
                    self.skipTest("does not apply")

        def test_error(self):
            raise RuntimeError("broken")

    return Cases


class CountsTest(unittest.TestCase):
    def test_each_test_counts_once(self):
        suite = unittest.defaultTestLoader.loadTestsFromTestCase(cases())
        result = unittest.TextTestRunner(stream=io.StringIO()).run(suite)
        self.assertEqual(result.testsRun, 5)
        self.assertEqual(counts(result), (1, 3, 1))


if __name__ == "__main__":
    unittest.main()
