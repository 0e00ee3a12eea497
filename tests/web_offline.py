"""The page as an app, in Chromium: installable, started with no network
from what its service worker kept, and replaced by the next release,
served as a plain static server serves files (Last-Modified and no
Cache-Control, so the browser's HTTP cache keeps each file for a tenth of
its age)."""

import hashlib
import json
import os
import re
import shutil
import tempfile
import time
import unittest

from selenium.common.exceptions import WebDriverException

import web_harness
from web_harness import HEAL_BOX, SUB_PATH, Browser, Served, command, until

__all__ = ["InstalledApp", "Releases"]

# Every cache's name, and the URLs each holds, once the page's worker is ready.
KEPT = ("const done = arguments[0];"
        "navigator.serviceWorker.ready.then(() => caches.keys()).then(names => Promise.all(names.map(name =>"
        "  caches.open(name).then(cache => cache.keys()).then(kept => [name, kept.map(r => r.url).sort()]))))"
        "  .then(done, error => done('' + error));")
# SHA-256 of what a cache holds for each URL given, or of what the page's fetch gets for it.
DIGEST = "const digest = b => crypto.subtle.digest('SHA-256', b).then(d => [...new Uint8Array(d)]" \
         ".map(x => x.toString(16).padStart(2, '0')).join(''));"
KEPT_DIGESTS = (DIGEST + "const [name, urls, done] = arguments;"
                "caches.open(name).then(cache => Promise.all(urls.map(url => cache.match(url)"
                "  .then(r => r ? r.arrayBuffer().then(digest) : 'missing'))))"
                "  .then(done, error => done('' + error));")
# The release each of the page's files came from, as the release marks them (below).
RAN = ("return {'index.html': document.title, 'velkaris.css': getComputedStyle(document.getElementById('fit'))"
       "  .getPropertyValue('--test-release').trim(), ...(self.testReleases || {})}")
UPDATE = ("const done = arguments[0];"
          "navigator.serviceWorker.getRegistration().then(r => r.update()).then(() => done('asked'),"
          "  error => done('' + error));")


def page_files(page):
    """The files the worker must keep, relative to the page, so that it
    starts with no network: the page itself as ./ and as index.html, what
    its HTML names (but inside <noscript>, which a browser running the
    worker never reads), the icons its manifest names, and every script and
    .wasm beside it but the worker."""
    with open(os.path.join(page, "index.html"), encoding="utf-8") as file:
        html = re.sub(r"<noscript>.*?</noscript>", "", file.read(), flags=re.S)
    named = set(re.findall(r'<(?:link|script)\b[^>]*\b(?:href|src)="([^":?#]+)"', html))
    with open(os.path.join(page, "manifest.webmanifest"), encoding="utf-8") as file:
        named |= {icon["src"] for icon in json.load(file).get("icons", [])}
    named |= {name for name in os.listdir(page) if name.endswith((".js", ".wasm")) and name != "service-worker.js"}
    return ["./", "index.html"] + sorted(named - {"index.html"})


def on_disk(page, name):
    return os.path.join(page, "index.html" if name == "./" else name)


def sha256(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


def release(page, number, missing=()):
    """A copy of `page` as the next release builds it: another build's
    worker, a page of its own title, a style sheet and scripts that say
    which release they are when they run (RAN reads it), and a .wasm that
    differs from the last release's (a custom section)."""
    folder = tempfile.mkdtemp(prefix=f"web-release-{number}.")
    shutil.rmtree(folder)
    shutil.copytree(page, folder)
    edits = {"service-worker.js": (r'(const CACHE = OURS \+ ")([^"]*)"', rf'\g<1>\g<2>-release-{number}"'),
             "index.html": (r"<title>Velkaris</title>", f"<title>Velkaris (release {number})</title>")}
    for name, (pattern, replacement) in edits.items():
        with open(os.path.join(folder, name), encoding="utf-8") as file:
            text = file.read()
        changed = re.sub(pattern, replacement, text, count=1)
        assert changed != text, f"{name}: no {pattern}"
        with open(os.path.join(folder, name), "w", encoding="utf-8") as file:
            file.write(changed)
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if name.endswith(".js") and name != "service-worker.js":
            with open(path, "a", encoding="utf-8") as file:
                file.write(f"\n;(self.testReleases = self.testReleases || {{}})[{name!r}] = 'release {number}';\n")
        elif name.endswith(".css"):
            with open(path, "a", encoding="utf-8") as file:
                file.write(f"\n#fit {{ --test-release: release-{number}; }}\n")
        elif name.endswith(".wasm"):
            label = f"release {number}".encode()
            with open(path, "ab") as file:
                file.write(bytes([0, len(label) + 1, len(label)]) + label)  # a custom section, read by nothing
    for name in missing:
        os.remove(os.path.join(folder, name))
    return folder


class Offline:
    """A Chromium on pages of one server."""

    def kept(self, engine):
        found = engine.script_async(KEPT)
        self.assertIsInstance(found, list, found)
        return dict(found)

    def wait_kept(self, engine, scope, what="the page's files kept"):
        """The one cache of `scope`, once it holds every file of the page."""
        needed = {scope + ("" if f == "./" else f) for f in page_files(web_harness.PAGE)}
        beside = {scope + name for name in os.listdir(web_harness.PAGE)} | {scope}

        def ours():
            mine = [(name, urls) for name, urls in self.kept(engine).items() if scope in name and needed <= set(urls)]
            if len(mine) != 1:
                return None
            self.assertLessEqual(set(mine[0][1]), beside, "kept from outside the page's folder")
            return mine[0][0]
        return until(ours, 30, what)

    def digests_kept(self, engine, cache, scope, page):
        names = page_files(page)
        found = engine.script_async(KEPT_DIGESTS, cache, [scope + ("" if n == "./" else n) for n in names])
        return dict(zip(names, found))

    def assert_runs(self, browser, url, title="Velkaris"):
        """The page at `url` starts, as it does with no network, and takes a click."""
        try:
            browser.engine.open(url)
        except WebDriverException as error:
            self.fail(f"{url} does not start: {error.msg}")
        until(lambda: browser.script(web_harness.RUNNING), 20, f"{url} running")
        self.assertEqual(browser.script("return document.title"), title)
        browser.click(HEAL_BOX)
        self.assertEqual(browser.copied_command(), command(1))
        browser.click(HEAL_BOX)


class InstalledApp(Offline, unittest.TestCase):
    def test_installable_and_kept(self):
        with Served() as served:
            browser = Browser(served)
            try:
                engine = browser.engine
                self.assertEqual(engine.cdp("Page.getInstallabilityErrors")["installabilityErrors"], [])
                manifest = engine.cdp("Page.getAppManifest")
                self.assertEqual(manifest["errors"], [])
                self.assertIn('"display": "standalone"', manifest["data"])
                name = self.wait_kept(engine, served.url)
                # One cache, named by its scope; the page's own files and nothing else.
                self.assertEqual(list(self.kept(engine)), [name])
            finally:
                browser.close()

    def test_opened_as_index_html(self):
        """Opened as .../index.html, the page starts with no network, as
        ./ does, and keeps the same files."""
        with Served() as served:
            browser = Browser(served, url=served.url + "index.html")
            try:
                self.wait_kept(browser.engine, served.url)
                served.offline()
                self.assert_runs(browser, served.url + "index.html")
                self.assert_runs(browser, served.url)
            finally:
                browser.close()

    def test_silent_network(self):
        """Installed, and started against a server that takes connections
        and never answers: the page starts from its copy within seconds."""
        with Served() as served:
            browser = Browser(served)
            try:
                self.wait_kept(browser.engine, served.url)
                time.sleep(1)  # the worker active
                served.silence()
                browser.driver.set_page_load_timeout(15)
                started = time.monotonic()
                try:
                    browser.engine.open(served.url)
                except WebDriverException as error:
                    self.fail(f"the page does not start: {error.msg}")
                until(lambda: browser.script(web_harness.RUNNING), 15, "the program running")
                self.assertLess(time.monotonic() - started, 6, "the page started, but late")
                browser.click(HEAL_BOX)
                self.assertEqual(browser.copied_command(), command(1))
            finally:
                browser.close()

    def test_behind_a_captive_portal(self):
        """Installed, and started where a portal answers every request with
        its sign-in page: the page starts from its copy, which the portal's
        page never replaces."""
        with Served() as served:
            browser = Browser(served)
            try:
                name = self.wait_kept(browser.engine, served.url)
                time.sleep(1)  # the worker active
                kept = self.digests_kept(browser.engine, name, served.url, web_harness.PAGE)
                served.behind_portal()
                self.assert_runs(browser, served.url)
                self.assertEqual(self.digests_kept(browser.engine, name, served.url, web_harness.PAGE),
                                 kept)
            finally:
                browser.close()

    def test_two_copies_on_one_server(self):
        """/a/ and /b/ keep a cache each: opening /b/ leaves /a/ starting offline."""
        with Served(paths=("a/", "b/")) as served:
            a, b = served.origin + "/a/", served.origin + "/b/"
            browser = Browser(served, url=a)
            try:
                kept_a = self.wait_kept(browser.engine, a)
                browser.load(b)
                kept_b = self.wait_kept(browser.engine, b)
                time.sleep(1)  # /b/'s worker active, its earlier caches gone
                self.assertCountEqual(self.kept(browser.engine), [kept_a, kept_b])
                served.offline()
                self.assert_runs(browser, a)
                self.assert_runs(browser, b)
            finally:
                browser.close()


class Releases(Offline, unittest.TestCase):
    """Releases put on the server over the last, each file dated by its
    build's commit: the new build's files replace the old, never the HTTP
    cache's copies of the old."""

    def expected(self, page):
        return {name: sha256(on_disk(page, name)) for name in page_files(page)}

    def assert_files(self, found, page, what):
        expected = self.expected(page)
        self.assertEqual(found, expected, f"{what}: " + ", ".join(
            f"{name} is {'another release' + chr(39) + 's' if found.get(name) != 'missing' else 'missing'}"
            for name in expected if found.get(name) != expected[name]))

    def assert_ran(self, browser, number, what):
        """Every file of the running page is release `number`'s."""
        until(lambda: browser.script(web_harness.RUNNING), 20, f"{what}: the program running")
        self.assertEqual(browser.script(RAN), {
            "index.html": f"Velkaris (release {number})", "velkaris.css": f"release-{number}",
            "page.js": f"release {number}", "velkaris.js": f"release {number}"}, what)

    def kept_release(self, engine, number, what):
        """The one cache left once release `number`'s worker has taken over."""
        kept = until(lambda: [n for n in self.kept(engine) if n.endswith(f"-release-{number}")], 30, what)[0]
        until(lambda: list(self.kept(engine)) == [kept], 10, f"{what}: the earlier caches deleted")
        return kept

    def assert_kept_whole(self, engine, url, number, page):
        """Release `number` is the one kept, and its cache holds `page`'s files."""
        what = f"release {number}'s cache"
        kept = self.kept_release(engine, number, what)
        self.assert_files(self.digests_kept(engine, kept, url, page), page, what)
        return kept

    def test_releases(self):
        second, third = release(web_harness.PAGE, 2), release(web_harness.PAGE, 3)
        try:
            with Served(days_old=30) as served:
                browser = Browser(served)
                engine = browser.engine
                try:
                    self.wait_kept(engine, served.url)
                    # The second release on the server; the browser looks for a new worker, as it does
                    # on its own while the page is open. Its install fetches the files the HTTP cache holds.
                    served.put(SUB_PATH, second, days_old=20)
                    self.assertEqual(engine.script_async(UPDATE), "asked")
                    self.assert_kept_whole(engine, served.url, 2, second)
                    # The third release: the next load comes from the network, past the HTTP cache,
                    # and its worker keeps it.
                    served.put(SUB_PATH, third, days_old=10)
                    browser.load()
                    self.assert_ran(browser, 3, "the third release loaded")
                    self.assert_kept_whole(engine, served.url, 3, third)
                    # With no network, the page starts from what the worker kept: the third release.
                    served.offline()
                    self.assert_runs(browser, served.url, "Velkaris (release 3)")
                    self.assert_ran(browser, 3, "the third release offline")
                finally:
                    browser.close()
        finally:
            shutil.rmtree(second)
            shutil.rmtree(third)

    def test_deploy_with_a_file_missing(self):
        """A release put on the server file by file, velkaris.js not there
        yet: the page runs the last release whole, not the new page.js with
        the old velkaris.js, and the kept release stays as it was. Once the
        release is whole, it runs and replaces the kept one."""
        first, second = release(web_harness.PAGE, 1), release(web_harness.PAGE, 2)
        halfway = release(web_harness.PAGE, 2, missing=["velkaris.js"])
        try:
            with Served(page=first) as served:
                browser = Browser(served)
                engine = browser.engine
                try:
                    self.assert_ran(browser, 1, "the first release")
                    kept = self.kept_release(engine, 1, "the first release's cache")
                    served.put(SUB_PATH, halfway)
                    browser.load()
                    self.assert_ran(browser, 1, "the second release without its velkaris.js")
                    time.sleep(3)  # the second release's worker tries to install
                    self.assertEqual(list(self.kept(engine)), [kept])
                    self.assert_files(self.digests_kept(engine, kept, served.url, first), first,
                                      "the first release's cache")
                    served.put(SUB_PATH, second)
                    browser.load()
                    self.assert_ran(browser, 2, "the second release, whole")
                    self.assert_kept_whole(engine, served.url, 2, second)
                    served.offline()
                    browser.load()
                    self.assert_ran(browser, 2, "the second release offline")
                finally:
                    browser.close()
        finally:
            for folder in (first, second, halfway):
                shutil.rmtree(folder)

    def test_only_genuine_files_kept(self):
        """A server that answers a missing file with its index.html and 200,
        as single-page sites' servers do: that page never replaces the kept
        program, and a release that lacks its .wasm is not taken."""
        wasm = [name for name in page_files(web_harness.PAGE) if name.endswith(".wasm")]
        broken = release(web_harness.PAGE, 2, missing=wasm)
        try:
            with Served(fallback=True) as served:
                browser = Browser(served)
                engine = browser.engine
                try:
                    first = self.wait_kept(engine, served.url)
                    good = self.digests_kept(engine, first, served.url, web_harness.PAGE)
                    self.assert_files(good, web_harness.PAGE, "the first visit's cache")
                    for name in wasm:
                        os.remove(os.path.join(served.root, SUB_PATH, name))
                    self.assert_runs(browser, served.url)  # from the kept .wasm
                    served.put(SUB_PATH, broken)
                    self.assertEqual(engine.script_async(UPDATE), "asked")
                    time.sleep(3)
                    self.assertEqual(list(self.kept(engine)), [first])
                    self.assertEqual(self.digests_kept(engine, first, served.url, web_harness.PAGE), good)
                    served.offline()
                    self.assert_runs(browser, served.url)
                finally:
                    browser.close()
        finally:
            shutil.rmtree(broken)
