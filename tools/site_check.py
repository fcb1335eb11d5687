#!/usr/bin/env python3
"""Checks a static HTML site in a directory, as a reader opening it from disk
would meet it: no server and no network.

    python3 tools/site_check.py DIR [--no-browser]
                                [--screenshots OUTDIR [--program PAGE]]
                                [--accessibility [--axe FILE]] [--pan-zoom]
                                [--timeout SECONDS] [--page-timeout SECONDS]
                                [--chromium PATH] [--search WORD=LINES]...
    python3 tools/site_check.py --which-browser

The static pass parses every .html page (and every .svg and .css file) under
DIR.  Each page must be valid UTF-8, start with <!DOCTYPE html>, hold
<meta charset="utf-8"> in its first 1024 bytes and a non-empty <title>, and
give no id twice.  Every href, src, xlink:href, srcset, action, poster and
<object data>, every url() and @import of a stylesheet or style attribute,
must name a file inside DIR (percent-decoded, no ".." or symbolic link out
of it, no absolute path, no scheme, no "//host"), and its #fragment an id or
<a name> of the target page.  data: URLs are allowed for pictures and other
resources a page loads, never for a link a reader follows.  A site whose
vexo-manifest.txt is still marked unfinished (its run stopped half-way, or is
still going) is a problem too.

The browser pass starts one headless Chromium, talks to it over the DevTools
pipe (fd 3 and 4, messages ended by NUL) and opens every page in turn from its
file:// URL.  A console message of any level, an uncaught exception, a
browser log entry, a failed load, a response other than 200, a request to
anything but a file (or data: URL), a dialog, a crash or a page that does not
finish loading fails.  Chromium is stopped and its profile removed on every
path; --timeout bounds the whole pass (by default 120 s and half a second a
page).

With --screenshots, one page of each kind (the first by name: "program" for
NAME.PRG pages or the --program page, "database" for NAME.DBF, "name" for
name-*.html, "index" for index.html and so on) is saved as
OUTDIR/KIND-1400.png and OUTDIR/KIND-800.png: the page laid out 1400 and 800
pixels wide, from its top, at most 2400 pixels of it.

--accessibility checks every page as it stands in the browser: a lang on
<html>; one <h1>, first, and no heading more than one level below the one
before; a label for every field, a text for every link and button, an alt
for every image; and the contrast of the text of every element with its
background (4.5:1, or 3:1 for large text; SVG pictures aside).  --axe FILE
also runs axe-core (the axe.min.js of the npm package) on the page of each
kind, with the rules of WCAG 2.1 A and AA and its best practices: each
violation is a problem, "axe RULE: HELP (N elements: TARGET)".

--pan-zoom zooms callgraph.html's picture in with its button, drags it, zooms
it out with the wheel and shows it whole again, each step checked on the
picture's view box; "pan and zoom: view ..." is printed.

--search WORD=LINES types WORD into index.html's search box and waits for
the code search's lines: it must find LINES lines (of which the page shows
at most 100), each of them linked to a page of the site and holding a word
that starts with WORD (letter case aside); "search WORD: N lines in T ms"
is printed, T from typing to the last line's text shown.

Every problem is printed as "page: problem" (with the line where there is
one), then a summary line.  Exit status: 0 clean, 1 problems found, 2 the
check could not run (bad arguments, no DIR, no Chromium or it failed).
--which-browser prints the Chromium the browser pass would start, or exits 2.
"""

import argparse
import base64
import ctypes
import fcntl
import html.parser
import json
import os
import pathlib
import posixpath
import queue
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

CLEAN, PROBLEMS, CANNOT_RUN = 0, 1, 2

WIDTH, HEIGHT = 1200, 900

# Attributes that name another file, by tag; "*" holds those of any tag.  A
# "follow" link is one a reader follows; a "load" is fetched by the page.
LINK_ATTRIBUTES = {
    "*": {"href": "load", "src": "load", "xlink:href": "load", "srcset": "load", "poster": "load"},
    "a": {"href": "follow", "xlink:href": "follow"},
    "area": {"href": "follow"},
    "form": {"action": "follow"},
    "button": {"formaction": "follow"},
    "input": {"formaction": "follow"},
    "object": {"data": "load"},
}

CSS_COMMENT = re.compile(r"/\*.*?\*/", re.S)
CSS_URL = re.compile(r"""url\(\s*(?:"([^"]*)"|'([^']*)'|([^)'"\s]*))\s*\)""", re.I)
CSS_IMPORT = re.compile(r"""@import\s+(?:"([^"]*)"|'([^']*)')""", re.I)


class Problems:
    """The problems found, each "where: what"; those of one file stand
    together, in the order found."""

    def __init__(self):
        self.found = []

    def add(self, where, what, line=None):
        self.found.append((where, "%s:%s %s" % (where, "%d:" % line if line else "", what)))

    def lines(self):
        return [text for where, text in sorted(self.found, key=lambda f: f[0])]


# ---------------------------------------------------------------- static pass


class Document(html.parser.HTMLParser):
    """One page or SVG file: its ids and anchors, the links it holds and the
    facts the page rules ask about."""

    def __init__(self, name, problems):
        super().__init__(convert_charrefs=True)
        self.name = name
        self.problems = problems
        self.ids = {}  # id -> line of its first use
        self.anchors = set()  # <a name=...>
        self.links = []  # (line, attribute, url, kind)
        self.styles = []  # (line, css text) of <style> elements and style attributes
        self.doctype = False
        self.tag_seen = False
        self.charset = None  # (line, value, offset) of the first <meta charset>
        self.title = None
        self.in_title = False
        self.in_style = None
        self.bases = []

    def char_offset(self):
        line, column = self.getpos()
        return self.line_starts[line - 1] + column

    def feed_text(self, text):
        self.line_starts = [0]
        for at, ch in enumerate(text):
            if ch == "\n":
                self.line_starts.append(at + 1)
        self.text = text
        self.feed(text)
        self.close()

    def handle_decl(self, decl):
        if not self.tag_seen and re.fullmatch(r"doctype\s+html", decl, re.I):
            self.doctype = True

    def handle_starttag(self, tag, attrs):
        self.tag_seen = True
        line = self.getpos()[0]
        values = {}
        for attribute, value in attrs:
            values.setdefault(attribute, value)
        self.note_id(values, tag, line)
        kinds = dict(LINK_ATTRIBUTES["*"])
        kinds.update(LINK_ATTRIBUTES.get(tag, {}))
        if tag == "link":
            kinds["href"] = "load"
        for attribute, kind in kinds.items():
            value = values.get(attribute)
            if value is None:
                continue
            if attribute == "src" and tag not in ("img", "script", "iframe", "source", "video", "audio",
                                                  "track", "embed", "input", "frame"):
                continue
            if attribute == "href" and tag == "base":
                continue
            if attribute == "srcset":
                for candidate in value.split(","):
                    parts = candidate.split()
                    if parts:
                        self.links.append((line, attribute, parts[0], kind))
            else:
                self.links.append((line, attribute, value, kind))
        if "style" in values and values["style"]:
            self.styles.append((line, values["style"]))
        if tag == "base":
            self.bases.append(line)
        if tag == "meta" and "charset" in values and self.charset is None:
            # The offset of the tag's end: the encoding is found only when the
            # whole element stands in the first 1024 bytes.
            end = self.text.find(">", self.char_offset())
            byte_end = len(self.text[: end + 1].encode("utf-8"))
            self.charset = (line, values["charset"] or "", byte_end)
        if tag == "title" and self.title is None:
            self.title = ""
            self.in_title = True
        if tag == "style":
            self.in_style = (line, [])

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        self.in_title = False
        self.in_style = None

    def handle_endtag(self, tag):
        if tag == "title":
            self.in_title = False
        if tag == "style" and self.in_style:
            self.styles.append((self.in_style[0], "".join(self.in_style[1])))
            self.in_style = None

    def handle_data(self, data):
        if self.in_title:
            self.title += data
        if self.in_style:
            self.in_style[1].append(data)

    def note_id(self, values, tag, line):
        if "id" in values:
            value = values["id"] or ""
            if value == "":
                self.problems.add(self.name, "empty id", line)
            elif re.search(r"\s", value):
                self.problems.add(self.name, 'id "%s" holds a space' % value, line)
            elif value in self.ids:
                self.problems.add(self.name, 'duplicate id "%s" (first on line %d)' % (value, self.ids[value]), line)
            else:
                self.ids[value] = line
        if tag == "a" and values.get("name"):
            self.anchors.add(values["name"])


MANIFEST = "vexo-manifest.txt"
UNFINISHED = "# Unfinished: "


def check_manifest(root, problems):
    """The manifest of a run that stopped before its end says so."""
    path = os.path.join(root, MANIFEST)
    if os.path.islink(path) or not os.path.isfile(path):
        return
    for line in pathlib.Path(path).read_bytes().decode("utf-8", errors="replace").splitlines():
        if line.startswith(UNFINISHED):
            problems.add(MANIFEST, "unfinished: " + line[len(UNFINISHED):])


def site_files(root):
    """Every file under `root`, as paths relative to it with '/'."""
    found = []
    for directory, subdirectories, files in os.walk(root):
        subdirectories.sort()
        for name in sorted(files):
            found.append(pathlib.Path(os.path.relpath(os.path.join(directory, name), root)).as_posix())
    return found


def read_text(root, rel, problems):
    data = pathlib.Path(root, rel).read_bytes()
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        problems.add(rel, "not valid UTF-8 (byte %d)" % error.start)
        text = data.decode("utf-8", errors="replace")
    if text.startswith("\ufeff"):
        text = text[1:]
    return text


def css_references(text):
    """(line, url) of every url() and @import in a stylesheet."""
    text = CSS_COMMENT.sub(lambda m: "\n" * m.group(0).count("\n"), text)
    found = []
    for pattern in (CSS_URL, CSS_IMPORT):
        for match in pattern.finditer(text):
            url = next(g for g in match.groups() if g is not None)
            found.append((text.count("\n", 0, match.start()) + 1, url))
    return sorted(found)


class Site:
    """The files of the site and what the static pass learnt of them."""

    def __init__(self, root):
        self.root = root
        self.real_root = os.path.realpath(root)
        self.files = site_files(root)
        self.pages = [f for f in self.files if f.lower().endswith(".html")]
        self.documents = {}

    def resolve(self, source, url, kind):
        """(target, fragment, problem): the file a link from `source` names
        (None for the source itself) and its decoded fragment (None when
        there is no '#'), or the reason it is refused."""
        url = url.strip(" \t\n\r\f")
        if url == "":
            return None, None, "empty link"
        if "\\" in url:
            return None, None, "a backslash in a link"
        parts = urllib.parse.urlsplit(url)
        if parts.scheme:
            if parts.scheme.lower() == "data" and kind == "load":
                return "data:", None, None
            return None, None, "leaves the site (%s:)" % parts.scheme.lower()
        if parts.netloc or url.startswith("//"):
            return None, None, "leaves the site (another host)"
        try:
            path = urllib.parse.unquote(parts.path, errors="strict")
            fragment = urllib.parse.unquote(parts.fragment, errors="strict") if "#" in url else None
        except UnicodeDecodeError:
            return None, None, "a percent-encoding that is not UTF-8"
        if "\0" in path:
            return None, None, "a NUL in a link"
        if path.startswith("/"):
            return None, None, "leaves the site (an absolute path)"
        if path == "":
            return None, fragment, None
        target = posixpath.normpath(posixpath.join(posixpath.dirname(source), path))
        if target == ".." or target.startswith("../"):
            return None, None, "leaves the site (..)"
        full = os.path.join(self.root, target)
        real = os.path.realpath(full)
        if os.path.commonpath([real, self.real_root]) != self.real_root:
            return None, None, "leaves the site (a symbolic link)"
        if os.path.isdir(full):
            return None, None, "names a directory, not a file"
        if not os.path.isfile(full):
            return None, None, "no such file"
        return target, fragment, None

    def check_reference(self, problems, source, line, label, url, kind):
        target, fragment, problem = self.resolve(source, url, kind)
        if problem:
            problems.add(source, '%s "%s": %s' % (label, url, problem), line)
            return
        if target == "data:" or fragment is None:
            return
        if fragment == "":
            problems.add(source, '%s "%s": an empty fragment' % (label, url), line)
            return
        page = target or source
        document = self.documents.get(page)
        if document is None:
            problems.add(source, '%s "%s": a fragment into %s, which has no ids' % (label, url, page), line)
        elif fragment not in document.ids and fragment not in document.anchors:
            problems.add(source, '%s "%s": no id "%s" in %s' % (label, url, fragment, page), line)

    def check(self, problems):
        if "index.html" not in self.pages:
            problems.add("index.html", "missing: the site has no first page")
        for rel in list(self.files):
            real = os.path.realpath(os.path.join(self.root, rel))
            if os.path.commonpath([real, self.real_root]) != self.real_root:
                problems.add(rel, "a symbolic link out of the site")
                self.files.remove(rel)
                if rel in self.pages:
                    self.pages.remove(rel)
        for rel in self.files:
            lower = rel.lower()
            if not (lower.endswith(".html") or lower.endswith(".svg")):
                continue
            document = Document(rel, problems)
            document.feed_text(read_text(self.root, rel, problems))
            self.documents[rel] = document
            if lower.endswith(".html"):
                check_page_rules(document, problems)
        for rel, document in self.documents.items():
            for line, attribute, url, kind in document.links:
                self.check_reference(problems, rel, line, attribute, url, kind)
            for line, css in document.styles:
                for offset, url in css_references(css):
                    self.check_style_url(problems, rel, line + offset - 1, url)
        for rel in self.files:
            if rel.lower().endswith(".css"):
                for line, url in css_references(read_text(self.root, rel, problems)):
                    self.check_style_url(problems, rel, line, url)

    def check_style_url(self, problems, source, line, url):
        if url.strip().startswith("#") and source.lower().endswith(".css"):
            return  # a paint server of the document that uses the sheet
        self.check_reference(problems, source, line, "url", url, "load")


def check_page_rules(document, problems):
    name = document.name
    if not document.doctype:
        problems.add(name, "no <!DOCTYPE html> at the start")
    if document.charset is None:
        problems.add(name, 'no <meta charset="utf-8">')
    else:
        line, value, end = document.charset
        if value.strip().lower() != "utf-8":
            problems.add(name, 'meta charset is "%s", not utf-8' % value, line)
        elif end > 1024:
            problems.add(name, "<meta charset> ends past the first 1024 bytes", line)
    if document.title is None:
        problems.add(name, "no <title>")
    elif document.title.strip() == "":
        problems.add(name, "an empty <title>")
    for line in document.bases:
        problems.add(name, "a <base> element, which moves every link", line)


# --------------------------------------------------------------- browser pass


class BrowserGone(Exception):
    pass


class NoAnswer(BrowserGone):
    """A command that Chromium did not answer in time."""


class RunTimeout(Exception):
    pass


class Stopped(Exception):
    """The checker was told to stop (SIGTERM, SIGINT, SIGHUP)."""


def find_chromium(given):
    if given:
        return given if os.access(given, os.X_OK) else None
    # Debian's launcher (/usr/bin/chromium) adds its own flags and loads the
    # packaged extensions; the binary beside it is started without them.
    for candidate in ("/usr/lib/chromium/chromium",):
        if os.access(candidate, os.X_OK):
            return candidate
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


class Browser:
    """One headless Chromium and one tab of it, driven over the DevTools pipe."""

    def __init__(self, executable, deadline):
        self.deadline = deadline
        self.profile = tempfile.mkdtemp(prefix="site-check-")
        self.next_id = 0
        self.replies = queue.Queue()
        self.session = None
        self.target = None
        self.on_event = lambda message: None
        self.process = None
        self.watchdog = None
        try:
            self.start(executable)
        except BaseException:
            self.stop()
            raise

    def start(self, executable):
        self.log = open(os.path.join(self.profile, "chromium.log"), "w+b")
        to_child, self.commands = os.pipe()
        self.answers, from_child = os.pipe()
        # Above 10 so that the child's dup2 onto 3 and 4 cannot clobber them;
        # 3 and 4 are open in this process (the pipes above took the lowest
        # free numbers), as subprocess wants for the fds it keeps.
        child_in = fcntl.fcntl(to_child, fcntl.F_DUPFD_CLOEXEC, 10)
        child_out = fcntl.fcntl(from_child, fcntl.F_DUPFD_CLOEXEC, 10)
        libc = ctypes.CDLL(None, use_errno=True)

        def in_child():
            os.dup2(child_in, 3)
            os.dup2(child_out, 4)
            libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG: gone with the checker

        arguments = [
            executable, "--headless", "--no-sandbox", "--disable-dev-shm-usage", "--remote-debugging-pipe",
            "--user-data-dir=" + self.profile, "--disable-gpu", "--no-first-run", "--no-default-browser-check",
            "--disable-extensions", "--disable-background-networking", "--disable-sync", "--disable-component-update",
            "--disable-default-apps", "--disable-breakpad", "--mute-audio", "--hide-scrollbars",
            "--host-resolver-rules=MAP * ~NOTFOUND", "--window-size=%d,%d" % (WIDTH, HEIGHT), "about:blank"
        ]
        # Chromium's own temporary files go into the profile too, so that
        # removing it leaves nothing behind.
        environment = dict(os.environ, TMPDIR=self.profile)
        try:
            self.process = subprocess.Popen(arguments, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
                                            env=environment, pass_fds=(3, 4), preexec_fn=in_child,
                                            start_new_session=True)
        finally:
            for fd in (to_child, from_child, child_in, child_out):
                os.close(fd)
        self.reader = threading.Thread(target=self.read_replies, daemon=True)
        self.reader.start()
        # Should anything block past the run's end, Chromium is killed: the
        # pipe then closes and whatever waits on it ends.
        self.watchdog = threading.Timer(max(0.0, self.deadline - time.monotonic()) + 15, self.kill_group)
        self.watchdog.daemon = True
        self.watchdog.start()

    def kill_group(self, sig=signal.SIGKILL):
        try:
            os.killpg(self.process.pid, sig)
        except (ProcessLookupError, PermissionError):
            pass

    def read_replies(self):
        pending = b""
        while True:
            try:
                chunk = os.read(self.answers, 1 << 16)
            except OSError:
                chunk = b""
            if not chunk:
                self.replies.put(None)
                return
            pending += chunk
            if b"\0" not in chunk:
                continue
            *messages, pending = pending.split(b"\0")
            for message in messages:
                try:
                    self.replies.put(json.loads(message))
                except ValueError:
                    pass

    def send(self, method, params=None, session=True):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        data = json.dumps(message).encode("utf-8") + b"\0"
        try:
            while data:
                data = data[os.write(self.commands, data):]
        except OSError as error:
            raise BrowserGone("chromium stopped reading its commands (%s)" % error.strerror)
        return self.next_id

    def pump(self, until):
        """Handles one message from Chromium; returns it, or None when
        `until` (a monotonic time) passed first."""
        while True:
            wait = min(until, self.deadline) - time.monotonic()
            if wait <= 0:
                if time.monotonic() >= self.deadline:
                    raise RunTimeout()
                return None
            try:
                message = self.replies.get(timeout=wait)
                break
            except queue.Empty:
                continue
        if message is None:
            raise BrowserGone("chromium closed the pipe")
        if "method" in message:
            self.on_event(message)
        return message

    def call(self, method, params=None, session=True, timeout=15.0):
        wanted = self.send(method, params, session)
        until = time.monotonic() + timeout
        while True:
            message = self.pump(until)
            if message is None:
                raise NoAnswer("no answer to " + method)
            if message.get("id") == wanted:
                if "error" in message:
                    raise BrowserGone("%s failed: %s" % (method, message["error"].get("message", "")))
                return message.get("result", {})

    def open_tab(self):
        """A new tab at about:blank, attached, with the domains the checks
        listen to; the tab before it is closed."""
        if self.target:
            old, self.target, self.session = self.target, None, None
            try:
                self.call("Target.closeTarget", {"targetId": old}, session=False, timeout=5)
            except BrowserGone:
                pass
        self.target = self.call("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": self.target, "flatten": True},
                                 session=False)["sessionId"]
        for domain in ("Page", "Runtime", "Log", "Network"):
            self.call(domain + ".enable")
        self.call("Emulation.setDeviceMetricsOverride", {
            "width": WIDTH,
            "height": HEIGHT,
            "deviceScaleFactor": 1,
            "mobile": False
        })

    def stop(self):
        """Closes Chromium (Browser.close, then SIGTERM, then SIGKILL to its
        process group) and removes its profile; safe on every path.  The
        signals that stop the checker wait until it is done."""
        stopping = {signal.SIGTERM, signal.SIGINT, signal.SIGHUP}
        signal.pthread_sigmask(signal.SIG_BLOCK, stopping)
        try:
            self.stop_blocked()
        finally:
            signal.pthread_sigmask(signal.SIG_UNBLOCK, stopping)

    def stop_blocked(self):
        if self.watchdog:
            self.watchdog.cancel()
        if self.process is None:
            if getattr(self, "log", None):
                self.log.close()
            shutil.rmtree(self.profile, ignore_errors=True)
            return
        if self.process.poll() is None:
            try:
                self.deadline = time.monotonic() + 5
                self.send("Browser.close", session=False)
            except (BrowserGone, RunTimeout):
                pass
        for sig, grace in ((None, 5), (signal.SIGTERM, 3), (signal.SIGKILL, 5)):
            if sig is not None:
                self.kill_group(sig)
            try:
                self.process.wait(grace)
                break
            except subprocess.TimeoutExpired:
                continue
        self.kill_group()  # helpers left in its group
        for fd in (self.commands, self.answers):
            try:
                os.close(fd)
            except OSError:
                pass
        self.log.close()
        for attempt in range(10):
            shutil.rmtree(self.profile, ignore_errors=True)
            if not os.path.exists(self.profile):
                break
            time.sleep(0.2)

    def log_tail(self):
        try:
            self.log.flush()
            self.log.seek(0)
            lines = self.log.read().decode("utf-8", "replace").strip().splitlines()
            return "\n".join(lines[-5:])
        except (OSError, ValueError):
            return ""


def describe_console(params):
    parts = []
    for argument in params.get("args", []):
        if "value" in argument:
            parts.append(str(argument["value"]))
        else:
            parts.append(argument.get("description", argument.get("type", "")))
    return "console.%s: %s" % (params.get("type", "log"), " ".join(parts))


def describe_exception(params):
    details = params.get("exceptionDetails", {})
    text = details.get("exception", {}).get("description") or details.get("text", "")
    text = text.splitlines()[0] if text else "an exception"
    return "uncaught exception: %s (line %d)" % (text, details.get("lineNumber", 0) + 1)


class PageWatch:
    """What Chromium reports while one page is open."""

    def __init__(self, site_url):
        self.site_url = site_url
        self.found = []
        self.requests = {}
        self.loaded = False
        self.crashed = False
        self.last_event = time.monotonic()

    def short(self, url):
        return url[len(self.site_url):] if url.startswith(self.site_url) else url

    def event(self, browser, message):
        if message.get("sessionId") != browser.session:
            if (message.get("method") == "Target.targetCrashed" and
                    message.get("params", {}).get("targetId") == browser.target):
                self.crashed = True
            return
        self.last_event = time.monotonic()
        method, params = message["method"], message.get("params", {})
        if method == "Page.loadEventFired":
            self.loaded = True
        elif method == "Runtime.consoleAPICalled":
            self.found.append(describe_console(params))
        elif method == "Runtime.exceptionThrown":
            self.found.append(describe_exception(params))
        elif method == "Log.entryAdded":
            entry = params.get("entry", {})
            self.found.append("browser %s (%s): %s" % (entry.get("level", ""), entry.get("source", ""),
                                                       entry.get("text", "")))
        elif method == "Network.requestWillBeSent":
            url = params.get("request", {}).get("url", "")
            self.requests[params.get("requestId")] = url
            scheme = url.split(":", 1)[0].lower()
            if scheme not in ("file", "data"):
                self.found.append("a request that leaves the site: %s" % url)
        elif method == "Network.responseReceived":
            response = params.get("response", {})
            url = response.get("url", "")
            if url.startswith("file:") and response.get("status") != 200:
                self.found.append("status %s for %s" % (response.get("status"), self.short(url)))
        elif method == "Network.loadingFailed":
            url = self.requests.get(params.get("requestId"), "?")
            reason = params.get("errorText", "") or params.get("blockedReason", "")
            self.found.append("failed to load %s: %s" % (self.short(url), reason))
        elif method == "Page.javascriptDialogOpening":
            self.found.append("a dialog (%s): %s" % (params.get("type", ""), params.get("message", "")))
            try:
                browser.send("Page.handleJavaScriptDialog", {"accept": False})
            except BrowserGone:
                pass
        elif method == "Inspector.targetCrashed":
            self.crashed = True


def browser_pass(site, problems, options):
    """Opens every page of `site`; returns False when the pass could not run."""
    executable = find_chromium(options.chromium)
    if executable is None:
        print("site_check: no Chromium found (install Debian's chromium)", file=sys.stderr)
        return False
    start = time.monotonic()
    pages = sorted(site.pages, key=lambda p: (p != "index.html", p))
    if options.timeout is None:
        options.timeout = 120.0 + 0.5 * len(pages)
    deadline = start + options.timeout
    site_url = pathlib.Path(site.real_root).as_uri() + "/"
    samples = sample_pages(pages, options.program)
    shots = {}  # page -> the screenshots to take of it
    if options.screenshots:
        for kind, page in samples.items():
            shots.setdefault(page, []).append(kind)
    options.samples = set(samples.values())
    options.axe_source = None
    if options.axe:
        with open(options.axe, encoding="utf-8") as f:
            options.axe_source = f.read()
    browser = None
    current = None
    try:
        browser = Browser(executable, deadline)
        browser.call("Target.setDiscoverTargets", {"discover": False}, session=False, timeout=30)
        browser.open_tab()
        for page in pages:
            current = page
            if not open_page(browser, page, site_url, options, problems, shots):
                browser.on_event = lambda message: None
                browser.open_tab()
        for page in shots:
            problems.add(page, "no screenshot: the page was not opened")
        current = None
        return True
    except RunTimeout:
        problems.add(current or "(site)", "the browser pass took longer than %g s" % options.timeout)
        return True
    except OSError as error:
        print("site_check: chromium could not be started: %s" % error, file=sys.stderr)
        return False
    except BrowserGone as error:
        tail = browser.log_tail() if browser else ""
        print("site_check: chromium failed%s: %s%s" % (" on " + current if current else "", error,
                                                        "\n" + tail if tail else ""), file=sys.stderr)
        return False
    finally:
        if browser:
            browser.stop()


def open_page(browser, page, site_url, options, problems, shots):
    """Opens one page in the tab, adds its problems and takes its
    screenshots; False when the tab is of no further use (the page hung,
    stopped answering or crashed)."""
    watch = PageWatch(site_url)
    browser.on_event = lambda message: watch.event(browser, message)
    until = time.monotonic() + options.page_timeout
    usable = True
    try:
        result = browser.call("Page.navigate", {"url": site_url + urllib.parse.quote(page)},
                              timeout=options.page_timeout)
        if result.get("errorText"):
            watch.found.append("could not be opened: %s" % result["errorText"])
            return True
        while not watch.loaded and not watch.crashed and browser.pump(until) is not None:
            pass
        if watch.crashed:
            watch.found.append("the page crashed")
            usable = False
        elif not watch.loaded:
            watch.found.append("did not finish loading in %g s" % options.page_timeout)
            usable = False
        else:
            settle(browser, watch, until)
            if page == "index.html":
                for wanted in options.search or []:
                    try_search(browser, wanted, options, problems)
            if page == "callgraph.html" and options.pan_zoom:
                try_pan_zoom(browser, options, problems)
            if options.accessibility:
                check_accessibility(browser, page, options, watch)
            for kind in shots.pop(page, []):
                for width in SHOT_WIDTHS:
                    save_screenshot(browser, os.path.join(options.screenshots, "%s-%d.png" % (kind, width)), width,
                                    options.page_timeout)
    except NoAnswer as error:
        watch.found.append("stopped answering: %s" % error)
        usable = False
    finally:
        for what in watch.found:
            problems.add(page, what)
    return usable


def settle(browser, watch, until):
    """Waits for the page's fonts and two frames, then for a quiet moment,
    so that late messages are seen and the screenshot shows the page drawn."""
    browser.call("Runtime.evaluate", {
        "expression": "document.fonts.ready.then(() => new Promise(r => requestAnimationFrame(() => "
                      "requestAnimationFrame(r))))",
        "awaitPromise": True
    }, timeout=max(1.0, until - time.monotonic()))
    quiet_until = min(until, time.monotonic() + 2)
    while time.monotonic() < quiet_until and time.monotonic() - watch.last_event < 0.1:
        browser.pump(min(quiet_until, watch.last_event + 0.1))


SEARCH_SCRIPT = """new Promise(function (done) {
  var input = document.getElementById("search-text"), box = document.getElementById("search");
  if (!input || !box || box.hidden) { done(JSON.stringify({error: "no search box"})); return; }
  var started = performance.now();
  input.value = %s;
  input.dispatchEvent(new Event("input"));
  var tries = 0;
  (function wait() {
    var lines = Array.prototype.slice.call(document.querySelectorAll("#code-found ul.lines li"));
    var waiting = lines.some(function (li) { return li.lastChild.textContent === "\u2026"; });
    if (waiting && ++tries < 1000) { setTimeout(wait, 5); return; }
    var count = document.querySelector("#code-found p");
    done(JSON.stringify({ms: performance.now() - started, waiting: waiting,
                         count: count ? count.textContent : "",
                         lines: lines.map(function (li) {
                           return [li.firstChild.getAttribute("href"), li.lastChild.textContent]; })}));
  })();
})"""


ACCESSIBILITY_SCRIPT = r"""(function () {
  "use strict";
  var found = [];
  function said(node) {
    var text = (node.textContent || "").replace(/\s+/g, " ").trim();
    return text.length > 40 ? text.slice(0, 39) + "\u2026" : text;
  }
  // Text a style sheet writes (a counter, a quoted string) names a link too.
  function generated(e, where) {
    var content = getComputedStyle(e, where).content;
    return content && content !== "none" && content !== "normal" && content !== '""';
  }
  var lang = document.documentElement.getAttribute("lang");
  if (!lang || !lang.trim()) found.push("no lang on <html>");
  var last = 0, ones = 0;
  Array.prototype.forEach.call(document.querySelectorAll("h1, h2, h3, h4, h5, h6"), function (h) {
    var level = +h.tagName.charAt(1);
    if (level === 1) ones++;
    if (last === 0 && level !== 1) found.push("the first heading is " + h.tagName + ", not H1: " + said(h));
    else if (last > 0 && level > last + 1) found.push(h.tagName + " after H" + last + ": " + said(h));
    if (!said(h)) found.push("an empty " + h.tagName);
    last = level;
  });
  if (ones !== 1) found.push(ones + " H1 headings");
  Array.prototype.forEach.call(document.querySelectorAll("input, select, textarea"), function (e) {
    if (e.type === "hidden") return;
    if (!(e.labels && e.labels.length) && !e.getAttribute("aria-label") && !e.getAttribute("aria-labelledby"))
      found.push("a field without a label: " + e.tagName.toLowerCase() + (e.id ? "#" + e.id : ""));
  });
  Array.prototype.forEach.call(document.querySelectorAll("a, button"), function (e) {
    var link = e.tagName.toLowerCase() === "button" || e.hasAttribute("href") || e.hasAttribute("xlink:href");
    if (!link) return;
    var name = said(e) || e.getAttribute("aria-label") || e.getAttribute("title") || e.getAttribute("xlink:title") ||
               generated(e, "::before") || generated(e, "::after");
    var img = e.querySelector("img[alt]");
    if (!name && !(img && img.getAttribute("alt")))
      found.push((e.tagName.toLowerCase() === "button" ? "a button" : "a link") + " with no text");
  });
  Array.prototype.forEach.call(document.querySelectorAll("img"), function (e) {
    if (!e.hasAttribute("alt")) found.push("an image without alt");
  });
  Array.prototype.forEach.call(document.querySelectorAll("svg[role=img]"), function (e) {
    if (!e.getAttribute("aria-label") && !e.getAttribute("aria-labelledby")) found.push("a picture with no name");
  });
  // The contrast of each element's own text with the background it stands
  // on (the first opaque one above it, white at the end).
  function rgba(text) {
    var m = /rgba?\(([^)]*)\)/.exec(text);
    if (!m) return [0, 0, 0, 0];
    var p = m[1].split(/[\s,\/]+/).filter(Boolean).map(Number);
    return [p[0], p[1], p[2], p.length > 3 ? p[3] : 1];
  }
  function over(top, under) {
    var a = top[3];
    return [0, 1, 2].map(function (i) { return top[i] * a + under[i] * (1 - a); }).concat([1]);
  }
  function luminance(c) {
    var v = c.slice(0, 3).map(function (x) {
      x /= 255;
      return x <= 0.03928 ? x / 12.92 : Math.pow((x + 0.055) / 1.055, 2.4);
    });
    return 0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2];
  }
  function background(e) {
    var layers = [];
    for (var n = e; n && n.nodeType === 1; n = n.parentElement) {
      var b = rgba(getComputedStyle(n).backgroundColor);
      if (b[3] > 0) layers.push(b);
      if (b[3] >= 1) break;
    }
    var c = [255, 255, 255, 1];
    for (var i = layers.length - 1; i >= 0; i--) c = over(layers[i], c);
    return c;
  }
  function hex(c) {
    return "#" + c.slice(0, 3).map(function (x) { return ("0" + Math.round(x).toString(16)).slice(-2); }).join("");
  }
  var seen = {};
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (var t = walker.nextNode(); t; t = walker.nextNode()) {
    var e = t.parentElement;
    if (!e || !t.nodeValue.trim() || e.closest("svg, script, style, [hidden]")) continue;
    var key = e.tagName + "." + e.className + "/" + (e.parentElement ? e.parentElement.tagName + "." +
              e.parentElement.className : "") + "/" + e.getAttribute("style");
    if (seen[key]) continue;
    seen[key] = true;
    if (!e.getClientRects().length) continue;
    var style = getComputedStyle(e);
    if (style.visibility !== "visible") continue;
    var back = background(e), fore = over(rgba(style.color), back);
    var l1 = luminance(fore), l2 = luminance(back);
    var ratio = (Math.max(l1, l2) + 0.05) / (Math.min(l1, l2) + 0.05);
    var size = parseFloat(style.fontSize), bold = parseInt(style.fontWeight, 10) >= 700;
    var least = size >= 24 || (bold && size >= 18.66) ? 3 : 4.5;
    if (ratio < least) {
      found.push("contrast " + ratio.toFixed(2) + ":1 (" + hex(fore) + " on " + hex(back) + ", " + least +
                 ":1 wanted): " + said(e));
    }
  }
  return JSON.stringify(found);
})()"""

AXE_RUN = """axe.run(document, {runOnly: {type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa",
  "best-practice"]}, resultTypes: ["violations"], preload: false}).then(function (r) {
  return JSON.stringify(r.violations.map(function (v) {
    return [v.id, v.help, v.nodes.length, v.nodes.length ? v.nodes[0].target.join(" ") : ""]; }));
})"""


def check_accessibility(browser, page, options, watch):
    """The page's own accessibility checks, and axe-core's on the pages of
    each kind when it is given."""
    answer = browser.call("Runtime.evaluate", {"expression": ACCESSIBILITY_SCRIPT, "returnByValue": True},
                          timeout=options.page_timeout)
    for what in json.loads(answer.get("result", {}).get("value", "[]")):
        watch.found.append("accessibility: " + what)
    if options.axe_source is None or page not in options.samples:
        return
    browser.call("Runtime.evaluate", {"expression": options.axe_source}, timeout=options.page_timeout)
    answer = browser.call("Runtime.evaluate", {"expression": AXE_RUN, "awaitPromise": True, "returnByValue": True},
                          timeout=max(options.page_timeout, 60))
    value = answer.get("result", {}).get("value")
    if value is None:
        watch.found.append("axe could not run: %s" % answer.get("exceptionDetails", {}).get("text", "no answer"))
        return
    for rule, text, count, target in json.loads(value):
        watch.found.append("axe %s: %s (%d element%s: %s)" % (rule, text, count, "" if count == 1 else "s", target))


PAN_ZOOM_SCRIPT = r"""(function () {
  var svg = document.querySelector("#graph svg"), tools = document.getElementById("graph-tools");
  if (!svg || !tools) return JSON.stringify({error: "no picture with its buttons"});
  if (tools.hidden) return JSON.stringify({error: "the buttons are hidden"});
  var v = svg.viewBox.baseVal, steps = {};
  function now() { return [v.x, v.y, v.width, v.height]; }
  steps.start = now();
  tools.querySelector("[data-zoom=in]").click();
  steps.zoomIn = now();
  var r = svg.getBoundingClientRect();
  function pointer(type, dx) {
    svg.dispatchEvent(new PointerEvent(type, {clientX: r.left + 20 + dx, clientY: r.top + 20, button: 0,
                                              bubbles: true}));
  }
  pointer("pointerdown", 0); pointer("pointermove", 40); pointer("pointerup", 40);
  steps.dragged = now();
  svg.parentNode.dispatchEvent(new WheelEvent("wheel", {deltaY: 100, clientX: r.left + r.width / 2,
                                                        clientY: r.top + r.height / 2, bubbles: true,
                                                        cancelable: true}));
  steps.wheelOut = now();
  tools.querySelector("[data-zoom=home]").click();
  steps.home = now();
  return JSON.stringify(steps);
})()"""


def try_pan_zoom(browser, options, problems):
    """Zooms the call graph's picture in with its button, drags it, zooms
    out with the wheel and shows it whole again: each step must move the
    picture's view as it says."""
    answer = json.loads(browser.call("Runtime.evaluate", {"expression": PAN_ZOOM_SCRIPT, "returnByValue": True},
                                     timeout=options.page_timeout)["result"]["value"])
    if "error" in answer:
        problems.add("callgraph.html", "pan and zoom: %s" % answer["error"])
        return
    start, zoom_in, dragged, wheel_out, home = (answer[k] for k in ("start", "zoomIn", "dragged", "wheelOut", "home"))
    checks = [
        ("the zoom button narrows the view", zoom_in[2] < start[2] and zoom_in[3] < start[3]),
        ("a drag to the right moves the view left", dragged[0] < zoom_in[0] and dragged[2] == zoom_in[2]),
        ("the wheel zooms out", wheel_out[2] > dragged[2]),
        ("the whole picture comes back", home == start),
    ]
    failed = [what for what, ok in checks if not ok]
    for what in failed:
        problems.add("callgraph.html", "pan and zoom: not so: %s (%s)" % (what, json.dumps(answer)))
    if not failed:
        print("pan and zoom: view %s, zoomed in %s, dragged %s, zoomed out %s, whole again" %
              tuple(" ".join("%g" % round(x, 1) for x in view) for view in (start, zoom_in, dragged, wheel_out)))


def try_search(browser, wanted, options, problems):
    """Types a word into the front page's search box; the lines it finds
    must be as many as expected, linked and holding the word."""
    word, _, expected = wanted.rpartition("=")
    where = 'search "%s"' % word
    answer = json.loads(browser.call("Runtime.evaluate", {
        "expression": SEARCH_SCRIPT % json.dumps(word), "awaitPromise": True, "returnByValue": True
    }, timeout=options.page_timeout)["result"]["value"])
    if "error" in answer:
        problems.add("index.html", "%s: %s" % (where, answer["error"]))
        return
    print("search %s: %s in %d ms" % (word, answer["count"] or "nothing", answer["ms"]))
    if answer["waiting"]:
        problems.add("index.html", "%s: the lines' texts did not arrive" % where)
    total = re.match(r"(\d+) lines? in", answer["count"])
    found = int(total.group(1)) if total else 0
    if found != int(expected):
        problems.add("index.html", "%s: %d lines found, %s expected" % (where, found, expected))
    if len(answer["lines"]) != min(found, 100):
        problems.add("index.html", "%s: %d lines shown of %d" % (where, len(answer["lines"]), found))
    pattern = re.compile(r"(?<![A-Za-z0-9_\u0080-\uffff])" + re.escape(word), re.IGNORECASE)
    for href, text in answer["lines"]:
        target = urllib.parse.unquote(href.split("#", 1)[0])
        if not os.path.isfile(os.path.join(options.dir, target)):
            problems.add("index.html", '%s: the line "%s" links to %s, no page of the site' % (where, text, href))
        if not pattern.search(text):
            problems.add("index.html", '%s: the line "%s" does not hold it' % (where, text))


SHOT_WIDTHS = (1400, 800)
SHOT_MOST_HEIGHT = 2400

# What the page's name says it shows: a page of the site's own by its name,
# a file's page by its extension.
KIND_OF_EXTENSION = {
    "prg": "program", "dbf": "database", "ndx": "index-file", "ntx": "index-file", "idx": "index-file",
    "cdx": "index-file", "mdx": "index-file", "mem": "memory", "frm": "report-form", "lbl": "label-form",
    "vue": "view", "fmt": "screen", "scr": "screen"
}


def page_kind(page):
    name = posixpath.basename(page)[:-len(".html")]
    if name.startswith("name-"):
        return "name"
    base, dot, extension = name.rpartition(".")
    if not dot:
        return name
    extension = extension.split("@", 1)[0].lower()
    if extension.endswith("-reformatted"):
        return "reformatted"
    return KIND_OF_EXTENSION.get(extension, extension)


def sample_pages(pages, program):
    """The first page of each kind by name; --program's for programs."""
    samples = {}
    for page in sorted(pages):
        samples.setdefault(page_kind(page), page)
    if program:
        samples["program"] = program
    return samples


def save_screenshot(browser, path, width, timeout):
    browser.call("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": HEIGHT, "deviceScaleFactor": 1, "mobile": False})
    height = browser.call("Runtime.evaluate", {
        "expression": "new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => "
                      "r(document.documentElement.scrollHeight))))",
        "awaitPromise": True, "returnByValue": True}, timeout=timeout)["result"].get("value", HEIGHT)
    clip = {"x": 0, "y": 0, "width": width, "height": max(1, min(int(height), SHOT_MOST_HEIGHT)), "scale": 1}
    data = base64.b64decode(browser.call("Page.captureScreenshot", {
        "format": "png", "clip": clip, "captureBeyondViewport": True}, timeout=timeout)["data"])
    browser.call("Emulation.setDeviceMetricsOverride", {
        "width": WIDTH, "height": HEIGHT, "deviceScaleFactor": 1, "mobile": False})
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    partial = path + ".part"
    with open(partial, "wb") as f:
        f.write(data)
    os.replace(partial, path)


# ----------------------------------------------------------------------- main


def stop_on_signal(signum, frame):
    raise Stopped(signal.Signals(signum).name)


def main(argv):
    parser = argparse.ArgumentParser(prog="site_check.py", description="Checks a static HTML site in DIR.")
    parser.add_argument("dir", nargs="?", help="the site's directory")
    parser.add_argument("--no-browser", action="store_true", help="the static pass only")
    parser.add_argument("--screenshots", metavar="OUTDIR", help="save a page of each kind here, 1400 and 800 wide")
    parser.add_argument("--program", metavar="PAGE", help="the page of the program kind photographed")
    parser.add_argument("--accessibility", action="store_true", help="check every page's accessibility")
    parser.add_argument("--pan-zoom", action="store_true", help="try the call graph's pan and zoom")
    parser.add_argument("--axe", metavar="FILE", help="with --accessibility, run this axe.min.js too")
    parser.add_argument("--timeout", type=float, default=None,
                        help="bound on the browser pass (s; 120 and half a second a page by default)")
    parser.add_argument("--page-timeout", type=float, default=15.0, help="bound on one page's load (s)")
    parser.add_argument("--chromium", metavar="PATH", help="the browser to start")
    parser.add_argument("--which-browser", action="store_true", help="print the browser found and exit")
    parser.add_argument("--search", action="append", metavar="WORD=LINES",
                        help="search the code for WORD on index.html: LINES lines expected")
    options = parser.parse_args(argv)
    if options.which_browser:
        found = find_chromium(options.chromium)
        if found:
            print(found)
        return CLEAN if found else CANNOT_RUN
    if not options.dir:
        parser.error("DIR is required")
    if not os.path.isdir(options.dir):
        print("site_check: %s is not a directory" % options.dir, file=sys.stderr)
        return CANNOT_RUN
    if options.program and not options.screenshots:
        parser.error("--program goes with --screenshots")
    if (options.screenshots or options.accessibility or options.pan_zoom) and options.no_browser:
        parser.error("--screenshots, --accessibility and --pan-zoom need the browser pass")
    if options.axe and not options.accessibility:
        parser.error("--axe goes with --accessibility")
    if options.axe and not os.path.isfile(options.axe):
        print("site_check: %s: no such file" % options.axe, file=sys.stderr)
        return CANNOT_RUN
    for wanted in options.search or []:
        if not re.fullmatch(r".+=\d+", wanted):
            parser.error("--search takes WORD=LINES")
    if options.search and options.no_browser:
        parser.error("--search needs the browser pass")
    if (options.timeout is not None and options.timeout <= 0) or options.page_timeout <= 0:
        parser.error("timeouts must be positive")
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, stop_on_signal)
    try:
        return check(options)
    except Stopped as stop:
        print("site_check: stopped by %s" % stop, file=sys.stderr)
        return CANNOT_RUN


def check(options):

    problems = Problems()
    site = Site(options.dir)
    if options.program and options.program not in site.pages:
        problems.add(options.program, "missing: no such page for --program")
    check_manifest(options.dir, problems)
    site.check(problems)
    passes = "static"
    ran = True
    if not options.no_browser:
        started = time.monotonic()
        ran = browser_pass(site, problems, options)
        if ran:
            passes = "static and browser (%.1f s)" % (time.monotonic() - started)
    for line in problems.lines():
        print(line)
    print("site_check: %d pages, %s pass, %d problems%s" %
          (len(site.pages), passes, len(problems.found), "" if ran else "; the browser pass could not run"))
    if not ran:
        return CANNOT_RUN
    return PROBLEMS if problems.found else CLEAN


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
