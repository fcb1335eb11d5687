#!/usr/bin/env python3
"""Measures `vexo --lsp` over an application, as an editor would drive it.

    python3 tools/lsp_bench.py VEXO DIR [--requests N] [--seed S]

DIR is an application (tools/gen_app.py DIR makes the 2,000-program one).
Prints the time from initialize until the first diagnostics, the p50 and p99
of definition, references, hover, completion and signature help at call
sites of the programs, of semantic tokens and folding ranges of whole
programs, the time
from a didChange of one program (a line calling no routine added, then taken
out) to its new diagnostics, and the server's peak memory (VmHWM).
Standard library only."""

import argparse
import json
import os
import random
import re
import subprocess
import sys
import time


class Server:
    def __init__(self, vexo, cwd):
        self.proc = subprocess.Popen([vexo, "--lsp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, cwd=cwd)
        self.next_id = 0

    def send(self, message):
        message["jsonrpc"] = "2.0"
        body = json.dumps(message).encode()
        self.proc.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        self.proc.stdin.flush()

    def read(self):
        length = None
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise SystemExit("the server ended")
            line = line.strip()
            if not line:
                break
            name, _, value = line.partition(b":")
            if name.lower() == b"content-length":
                length = int(value)
        return json.loads(self.proc.stdout.read(length))

    def request(self, method, params):
        self.next_id += 1
        self.send({"id": self.next_id, "method": method, "params": params})
        while True:
            m = self.read()
            if m.get("id") == self.next_id and "method" not in m:
                return m

    def wait_for(self, method):
        while True:
            m = self.read()
            if m.get("method") == method:
                return m


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * p / 100))]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("vexo")
    ap.add_argument("dir")
    ap.add_argument("--requests", type=int, default=300)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    root = os.path.abspath(args.dir)
    uri = lambda name: "file://" + root + "/" + name
    programs = sorted(n for n in os.listdir(root) if n.upper().endswith(".PRG"))
    rng = random.Random(args.seed)

    # Call sites: NAME( and DO NAME, at the name.
    sites = []
    call = re.compile(rb"\bDO ([A-Za-z_][A-Za-z0-9_]*)|([A-Za-z_][A-Za-z0-9_]*)\(")
    for name in rng.sample(programs, min(50, len(programs))):
        with open(os.path.join(root, name), "rb") as f:
            for n, line in enumerate(f.read().split(b"\n")):
                for m in call.finditer(line):
                    at = m.start(1) if m.group(1) else m.start(2)
                    sites.append((name, n, at + 1))
    rng.shuffle(sites)
    sites = sites[: args.requests]

    server = Server(os.path.abspath(args.vexo), root)
    start = time.perf_counter()
    server.request("initialize", {"rootUri": "file://" + root, "capabilities": {}})
    server.send({"method": "initialized", "params": {}})
    server.wait_for("textDocument/publishDiagnostics")
    first = time.perf_counter() - start
    print("initialize to the first diagnostics: %.0f ms" % (first * 1000))

    at_sites = ("textDocument/definition", "textDocument/references", "textDocument/hover", "textDocument/completion",
                "textDocument/signatureHelp", "textDocument/semanticTokens/full", "textDocument/foldingRange")
    for method in at_sites:
        times = []
        for name, line, col in sites:
            params = {"textDocument": {"uri": uri(name)}, "position": {"line": line, "character": col}}
            if method == "textDocument/signatureHelp":
                params["position"]["character"] += 1
            if method.endswith("/full") or method.endswith("foldingRange"):
                del params["position"]
            if method == "textDocument/references":
                params["context"] = {"includeDeclaration": False}
            t = time.perf_counter()
            server.request(method, params)
            times.append((time.perf_counter() - t) * 1000)
        print("%s: p50 %.2f ms, p99 %.2f ms (%d requests)" % (method, percentile(times, 50), percentile(times, 99),
                                                             len(times)))

    # A didChange of one program to its new diagnostics, there and back.
    name = programs[len(programs) // 2]
    with open(os.path.join(root, name), "rb") as f:
        text = f.read().decode("latin-1")
    server.send({"method": "textDocument/didOpen",
                 "params": {"textDocument": {"uri": uri(name), "languageId": "clipper", "version": 1, "text": text}}})
    times = []
    for version in range(2, 12):
        changed = text + ("? NOSUCHROUTINE()\r\n" if version % 2 == 0 else "")
        t = time.perf_counter()
        server.send({"method": "textDocument/didChange",
                     "params": {"textDocument": {"uri": uri(name), "version": version},
                                "contentChanges": [{"text": changed}]}})
        server.wait_for("textDocument/publishDiagnostics")
        times.append((time.perf_counter() - t) * 1000)
    print("didChange to new diagnostics: p50 %.0f ms, max %.0f ms (%d changes)" % (percentile(times, 50), max(times),
                                                                                  len(times)))
    with open("/proc/%d/status" % server.proc.pid) as f:
        peak = [l for l in f if l.startswith("VmHWM")][0].split()[1]
    print("peak memory of the server: %d MB" % (int(peak) // 1024))
    server.request("shutdown", None)
    server.send({"method": "exit"})
    sys.exit(server.proc.wait())


if __name__ == "__main__":
    main()
