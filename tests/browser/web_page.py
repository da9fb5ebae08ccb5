#!/usr/bin/env python3
"""The headless monitor's web page in a real browser (Chromium, headless).

zelk-monitord watches three simulated receivers (normal, holdover, antenna
open) and a unit whose device text is markup and whose title is a script.
The page must show four cards,
the holdover card's mode, the antenna-open card's alarm by name, a value that
changes, a unit page whose PPS plot has points, "reconnecting" while the
monitor is stopped and live values once it is back, and the markup and the
title as text, never run.
Screenshots go to --out. Exits 77 (skipped) when Chromium or Selenium is not
installed.
"""
import argparse
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

SKIP = 77
MARKUP = "/tmp/<img src=x onerror=window.qmInjected=1><script>window.qmInjected=1</script>"
TITLE = "<script>alert(1)</script>"


def skip(why):
    print("SKIPPED: " + why + " (scripts/setup installs chromium, chromium-driver and python3-selenium)")
    sys.exit(SKIP)


try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.common.exceptions import NoAlertPresentException
except ImportError:
    skip("python3-selenium is not installed")


def wait_for(what, check, deadline_s):
    """Polls `check` until it returns something true, or fails naming `what`."""
    end = time.monotonic() + deadline_s
    last = None
    while time.monotonic() < end:
        try:
            last = check()
            if last:
                return last
        except Exception as e:  # a page between loads, an element replaced
            last = e
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what + " (last: " + repr(last) + ")")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def http_get(url):
    try:
        with urllib.request.urlopen(url, timeout=2) as r:
            return r.status, dict(r.headers), r.read()
    except OSError:
        return None, {}, b""


class Monitor:
    def __init__(self, exe, config, port):
        self.exe, self.config, self.port, self.proc = exe, config, port, None

    def start(self):
        self.log = open(self.config + ".log", "ab")
        self.proc = subprocess.Popen([self.exe, "--config", self.config], stdout=self.log, stderr=self.log)
        wait_for("the monitor's /healthz",
                 lambda: http_get("http://127.0.0.1:%d/healthz" % self.port)[0] == 200, 20)

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc = None


def card(driver, name):
    for c in driver.find_elements(By.CSS_SELECTOR, "article.card"):
        if c.get_attribute("data-unit") == name:
            return c
    return None


def field(driver, name, key):
    c = card(driver, name)
    return c.find_element(By.CSS_SELECTOR, '[data-field="%s"]' % key).text if c else None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--monitord", required=True)
    ap.add_argument("--sim", required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    driver_exe = shutil.which("chromedriver")
    if not chromium or not driver_exe:
        skip("chromium or chromedriver is not installed")

    tmp = tempfile.mkdtemp(prefix="web-page-")
    sims = []
    monitor = None
    driver = None
    try:
        units = []
        for name, scenario in (("normal", "normal"), ("hold", "holdover"), ("ant", "antenna-open")):
            p = subprocess.Popen([args.sim, "--scenario", scenario], stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, text=True)
            sims.append(p)
            units.append((name, p.stdout.readline().strip()))
        units.append(("markup", MARKUP))
        port = free_port()
        config = os.path.join(tmp, "units.conf")
        with open(config, "w") as f:
            f.write("[monitor]\nmetrics = 127.0.0.1:%d\nlog_dir = %s\n" % (port, os.path.join(tmp, "logs")))
            for name, device in units:
                f.write("[unit %s]\ndevice = %s\n" % (name, device))
            f.write("title = %s\n" % TITLE)   # of the last unit, "markup"
        monitor = Monitor(args.monitord, config, port)
        monitor.start()
        base = "http://127.0.0.1:%d" % port

        # The policy and the type are on the page itself.
        status, headers, body = http_get(base + "/")
        csp = headers.get("Content-Security-Policy", "")
        assert status == 200 and "script-src 'self'" in csp and "default-src 'none'" in csp, headers
        assert b"<script>" not in body.replace(b"<script src=", b""), "inline script in the page"

        opts = webdriver.ChromeOptions()
        opts.binary_location = chromium
        for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                  "--window-size=1500,1000", "--user-data-dir=" + os.path.join(tmp, "profile")):
            opts.add_argument(a)
        opts.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        driver = webdriver.Chrome(service=Service(driver_exe), options=opts)
        driver.set_page_load_timeout(30)
        # Any alert the pages open is counted, before their own scripts run.
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source":
                               "window.qmAlerts = 0; window.alert = () => { window.qmAlerts += 1; };"})

        driver.get(base + "/")
        wait_for("four cards", lambda: len(driver.find_elements(By.CSS_SELECTOR, "article.card")) == 4, 20)
        for name in ("normal", "hold", "ant"):
            wait_for(name + "'s first report", lambda: field(driver, name, "lastReport") not in (None, "\u2013"), 30)
        paint = driver.execute_script(
            "const p = performance.getEntriesByType('paint').find(e => e.name === 'first-contentful-paint');"
            "return [p ? p.startTime : null, window.qmFirstCardsMs || null];")
        print("first contentful paint %s ms, cards drawn at %s ms" % (paint[0], paint[1]))

        hold_mode = wait_for("the holdover mode", lambda: "Holdover" in (field(driver, "hold", "discMode") or "")
                             and field(driver, "hold", "discMode"), 30)
        print("holdover card: " + hold_mode)
        alarms = wait_for("the antenna alarm", lambda: [
            (a.text, a.get_attribute("class"))
            for a in card(driver, "ant").find_elements(By.CSS_SELECTOR, ".alarm")
            if a.text == "Antenna Open"], 30)
        assert "minor" in alarms[0][1], alarms
        assert card(driver, "ant").find_element(By.CSS_SELECTOR, ".light").get_attribute("class") != "light green"

        first = field(driver, "normal", "lastReport")
        time.sleep(3)
        second = field(driver, "normal", "lastReport")
        assert first != second, "the last report did not change in 3 s: " + first
        print("normal card's last report: %s, then %s" % (first, second))

        # The markup is the device's text, shown as such and never run.
        dev = field(driver, "markup", "device")
        assert dev == MARKUP, dev
        assert driver.execute_script("return document.querySelectorAll('.card img, .card script').length") == 0
        assert not driver.execute_script("return window.qmInjected || false")
        # The title is the card's heading, as text, with the unit's name beside.
        heading = wait_for("the title as the heading", lambda: field(driver, "markup", "title") == TITLE
                           and field(driver, "markup", "title"), 20)
        assert field(driver, "markup", "name") == "markup", field(driver, "markup", "name")
        assert field(driver, "normal", "title") == "normal" and field(driver, "normal", "name") == ""
        assert driver.execute_script("return document.scripts.length") == 2, "a script element was added"
        assert driver.execute_script("return window.qmAlerts") == 0, "an alert was opened"
        print("titled card's heading: " + heading)
        try:
            driver.switch_to.alert
            raise AssertionError("an alert is open")
        except NoAlertPresentException:
            pass
        assert card(driver, "markup").find_element(By.CSS_SELECTOR, ".light").get_attribute("class") != "light green"
        driver.save_screenshot(os.path.join(args.out, "web_page_units.png"))

        driver.get(base + "/unit/normal")
        points = wait_for("points on the PPS plot", lambda: int(
            driver.find_element(By.ID, "plot-pps").get_attribute("data-points") or 0), 30)
        wait_for("the unit page's card", lambda: field(driver, "normal", "lastReport") not in (None, "\u2013"), 20)
        wait_for("a recent event", lambda: driver.find_elements(By.CSS_SELECTOR, "#events tbody tr"), 20)
        print("PPS plot of the unit page: %d points" % points)
        driver.save_screenshot(os.path.join(args.out, "web_page_unit.png"))
        driver.get(base + "/unit/markup")
        wait_for("the title as the unit page's heading", lambda: driver.find_element(By.ID, "unit-name").text
                 == TITLE and driver.find_element(By.ID, "unit-id").text == "markup", 20)
        assert driver.execute_script("return document.scripts.length") == 3, "a script element was added"
        assert driver.execute_script("return window.qmAlerts") == 0, "an alert was opened"
        assert driver.title == "Quorlan Monitor: " + TITLE, driver.title
        missing = http_get(base + "/unit/nobody")[0]
        assert missing is None or missing == 404, missing

        driver.get(base + "/")
        wait_for("live", lambda: driver.find_element(By.ID, "conn").text == "live", 20)
        monitor.stop()
        wait_for("reconnecting", lambda: driver.find_element(By.ID, "conn").text == "reconnecting", 20)
        wait_for("the cards greyed as old", lambda: all(
            "stale" in c.get_attribute("class") for c in driver.find_elements(By.CSS_SELECTOR, "article.card")), 20)
        before = field(driver, "normal", "lastReport")
        monitor.start()
        wait_for("live again", lambda: driver.find_element(By.ID, "conn").text == "live", 30)
        wait_for("a new report after the restart", lambda: field(driver, "normal", "lastReport") not in
                 (None, "\u2013", before), 30)
        wait_for("the card live again", lambda: "stale" not in card(driver, "normal").get_attribute("class"), 20)
        print("after the restart: " + field(driver, "normal", "lastReport"))

        refused = [e["message"] for e in driver.get_log("browser")
                   if "Content Security Policy" in e["message"] or "Refused to" in e["message"]]
        assert not refused, refused
        print("PASSED")
        return 0
    except Exception:
        # What the monitor said helps to tell a slow machine from a fault.
        if monitor and os.path.exists(monitor.config + ".log"):
            with open(monitor.config + ".log", errors="replace") as f:
                print("zelk-monitord's output:\n" + f.read()[-4000:])
        raise
    finally:
        if driver:
            driver.quit()
        if monitor:
            monitor.stop()
        for p in sims:
            p.terminate()
            p.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
