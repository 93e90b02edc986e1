"""Payments under network faults, in the real program: a card processor that takes its time, a
purchase the store carried out whose answer was lost, one it did not carry out, by card and by
PayPal. The store sees exactly one purchase request per click; the customer is told what became of
the purchase, never an error for a purchase that went through; the windows answer while the store
works; and no copy of the card number is left in the program's memory once checkout has ended."""

import time
import unittest

import ids
from test_checkout import APPROVED, CARD, CheckoutTestCase

PURCHASE_SCRIPT = "/cgi-bin/orvaneprocess1.asp"
WENT_THROUGH = "The connection to the store was lost, but the store confirms your purchase. " + APPROVED
NOT_CONFIRMED = ("The connection to the store was lost while your purchase was being processed, and the store has "
                 "not confirmed it. It may still have gone through.\n\nPlease check your e-mail for a receipt "
                 "before you try again. Your cart has been kept.")
PROCESSING = "Status: Processing purchase transaction..."


class PaymentFaultTest(CheckoutTestCase):
    def purchase_requests(self):
        return self.store.control("/__demo/purchase-requests")

    def pay_by_paypal(self, checkout):
        """A PayPal session opened, approved in the browser, then completed."""
        d = self.driver
        d.click(checkout, ids.IDC_CHECKOUT_USE_PAYPAL)
        self.wait_for(lambda: d.enabled(checkout, ids.IDC_CHECKOUT_PAYPAL_LOGIN), "PayPal mode")
        d.click(checkout, ids.IDC_CHECKOUT_PAYPAL_LOGIN)
        self.wait_for(lambda: self.prefix.browser_urls(), "the PayPal page in the browser")
        self.wait_for(lambda: d.enabled(checkout, ids.IDC_CHECKOUT_PAYPAL_COMPLETE), "Complete enabled")
        self.approve_in_browser(self.prefix.browser_urls()[0])
        d.click(checkout, ids.IDC_CHECKOUT_PAYPAL_COMPLETE)

    def assert_answering(self, *windows):
        """Windows takes none of the windows for hung, and each answers a message at once."""
        for hwnd in windows:
            self.assertFalse(self.driver.call("hung", hwnd), hwnd)
            self.assertLess(float(self.driver.call("ping", hwnd)), 1000, hwnd)

    def assert_no_card_in_memory(self):
        """No 8-bit copy of the card number is left in the program once checkout has ended (the
        form, its bodies and the buffers it was read into). The count of UTF-16 copies (what the
        edit control itself kept in Windows' memory) is printed."""
        copies = self.driver.call("memory-count", CARD)
        print(f"\n    card number in memory: {copies}", end=" ", flush=True)
        self.assertEqual(copies["ansi"], 0, copies)

    def test_a_processor_that_answers_after_25_seconds_is_waited_for(self):
        main, checkout = self.start()
        d = self.driver
        self.store.control("/__demo/processor?delay=25")
        self.type_card(checkout)
        d.click(checkout, ids.IDC_CHECKOUT_PAY_BY_CARD)
        self.wait_for(lambda: d.text(checkout, ids.IDC_CHECKOUT_STATUS) == PROCESSING, "the purchase on its way")
        # While the store works: the status says so, nothing can send the purchase again or leave
        # checkout, and both windows paint and answer.
        for _ in range(3):
            time.sleep(5)
            self.assert_answering(main, checkout)
            for control in (ids.IDC_CHECKOUT_PAY_BY_CARD, ids.IDC_CHECKOUT_CANCEL, ids.IDC_CHECKOUT_USE_CARD,
                            ids.IDC_CHECKOUT_USE_PAYPAL):
                self.assertFalse(d.enabled(checkout, control), control)
            self.assertEqual(d.text(checkout, ids.IDC_CHECKOUT_STATUS), PROCESSING)
        self.screenshot("processing", hwnd=checkout)
        box = self.driver.message_box(40000)
        self.assertEqual((box["title"], box["text"]), ("Information", APPROVED.format(order="A10100")))
        self.answer(box)
        d.wait_gone(checkout, 10000)
        self.assertEqual(self.purchase_requests(), {"empty@orvane.test": 1})
        self.wait_owned(main)
        self.assert_no_card_in_memory()

    def lost_reply_after_the_charge(self, paypal):
        main, checkout = self.start()
        self.store.control("/__demo/drop?listener=store-https&what=path&path=" + PURCHASE_SCRIPT + "&processed=1")
        if paypal:
            self.pay_by_paypal(checkout)
        else:
            self.type_card(checkout)
            self.driver.click(checkout, ids.IDC_CHECKOUT_PAY_BY_CARD)
        box = self.driver.message_box(30000)
        self.assertEqual((box["title"], box["text"]), ("Information", WENT_THROUGH.format(order="A10100")))
        self.screenshot(hwnd=box["hwnd"])
        self.answer(box)
        self.driver.wait_gone(checkout, 10000)
        self.assertEqual(self.purchase_requests(), {"empty@orvane.test": 1})
        # Owned at once, without a restart, and the cart emptied.
        self.wait_owned(main)
        self.assertEqual(self.caption(main, ids.IDC_CHECKOUT), "Checkout (0) Items")

    def test_a_card_purchase_whose_reply_is_lost_after_the_charge_went_through(self):
        self.lost_reply_after_the_charge(paypal=False)
        self.assert_no_card_in_memory()

    def test_a_paypal_completion_whose_reply_is_lost_after_the_charge_went_through(self):
        self.lost_reply_after_the_charge(paypal=True)

    def lost_reply_not_carried_out(self, paypal):
        main, checkout = self.start()
        d = self.driver
        self.store.control("/__demo/drop?listener=store-https&what=path&path=" + PURCHASE_SCRIPT)
        if paypal:
            self.pay_by_paypal(checkout)
        else:
            self.type_card(checkout)
            d.click(checkout, ids.IDC_CHECKOUT_PAY_BY_CARD)
        box = self.driver.message_box(30000)
        self.assertEqual((box["title"], box["text"]), ("Purchase Not Confirmed", NOT_CONFIRMED))
        self.screenshot(hwnd=box["hwnd"])
        self.answer(box)
        self.store.control("/__demo/drop?listener=store-https&what=off")
        button = ids.IDC_CHECKOUT_PAYPAL_COMPLETE if paypal else ids.IDC_CHECKOUT_PAY_BY_CARD
        self.wait_for(lambda: d.enabled(checkout, button), "the purchase button back")
        self.assertTrue(d.enabled(checkout, ids.IDC_CHECKOUT_CANCEL))
        # The same button again asks first, naming the risk; No sends nothing.
        d.click(checkout, button)
        question = self.box("Purchase Not Confirmed")
        self.assertIn("charge you twice", question["text"])
        self.answer(question, 7)  # No
        time.sleep(1)
        self.assertEqual(self.purchase_requests(), {"empty@orvane.test": 1})
        d.click(checkout, ids.IDC_CHECKOUT_CANCEL)
        d.wait_gone(checkout, 10000)
        self.wait_caption(main, ids.IDC_CHECKOUT, "Checkout (1) Items")

    def test_a_card_purchase_whose_reply_is_lost_unrecorded_keeps_the_cart_and_asks_before_another(self):
        self.lost_reply_not_carried_out(paypal=False)
        self.assert_no_card_in_memory()

    def test_a_paypal_completion_whose_reply_is_lost_unrecorded_keeps_the_cart_and_asks_before_another(self):
        self.lost_reply_not_carried_out(paypal=True)

    def start_slow_purchase(self, delay):
        main, checkout = self.start()
        d = self.driver
        self.store.control("/__demo/processor?delay=%d" % delay)
        self.type_card(checkout)
        d.click(checkout, ids.IDC_CHECKOUT_PAY_BY_CARD)
        self.wait_for(lambda: d.text(checkout, ids.IDC_CHECKOUT_STATUS) == PROCESSING, "the purchase on its way")
        return main, checkout

    def test_exit_while_the_store_works_on_a_purchase_asks_and_no_goes_on(self):
        main, checkout = self.start_slow_purchase(8)
        self.driver.click(main, ids.IDC_EXIT)
        question = self.box("Purchase in Progress")
        self.assertIn("outcome is not known yet", question["text"])
        self.screenshot(hwnd=question["hwnd"])
        self.answer(question, 7)  # No: the program goes on, and the purchase ends as usual
        box = self.driver.message_box(30000)
        self.assertEqual((box["title"], box["text"]), ("Information", APPROVED.format(order="A10100")))
        self.answer(box)
        self.wait_owned(main)
        self.assertEqual(self.purchase_requests(), {"empty@orvane.test": 1})

    def test_exit_while_the_store_works_on_a_purchase_and_yes_ends_the_program(self):
        main, _ = self.start_slow_purchase(20)
        self.driver.click(main, ids.IDC_EXIT)
        self.answer(self.box("Purchase in Progress"), 6)  # Yes
        self.assertEqual(self.driver.wait_exit(5000), 0)
        self.assertEqual(self.purchase_requests(), {"empty@orvane.test": 1})


if __name__ == "__main__":
    unittest.main()
