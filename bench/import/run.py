#!/usr/bin/env python3
"""run.py BUILD_DIR INPUTS — the import benchmark side by side with pandoc, on the files that
make-inputs.py wrote to INPUTS: for each, the time of parse_import_file alone and with its JSON
answer (import_bench, Google Benchmark), the time of `pandoc -f FORMAT -t json` (best of three),
and the peak memory the import adds, read and answer, against the XML it reads.
Run on a quiet machine."""
import json
import os
import subprocess
import sys
import time

build, inputs = sys.argv[1], sys.argv[2]
bench = os.path.join(build, "bench", "import", "import_bench")
files = [name for name in ("pd.docx", "lo.docx", "pd.odt", "lo.odt", "pd.epub", "lo.epub")
         if os.path.exists(os.path.join(inputs, name))]
paths = [os.path.join(inputs, name) for name in files]

report = json.loads(subprocess.run([bench, *paths, "--benchmark_format=json", "--benchmark_min_time=1"],
                                   capture_output=True, text=True, check=True).stdout)
ms = {b["name"]: b["real_time"] for b in report["benchmarks"]}

print("%-8s %9s %9s %9s %7s %9s %7s %7s" % ("file", "read ms", "answer ms", "pandoc ms", "faster",
                                              "XML KiB", "read×", "answer×"))
for name, path in zip(files, paths):
    best = None
    for _ in range(3):
        start = time.perf_counter()
        subprocess.run(["pandoc", "-f", os.path.splitext(name)[1][1:], "-t", "json", path],
                       stdout=subprocess.DEVNULL, check=True)
        took = (time.perf_counter() - start) * 1000
        best = took if best is None else min(best, took)
    fields = subprocess.run([bench, "--memory", path], capture_output=True, text=True, check=True).stdout.split()
    memory = dict(zip(fields[0::2], (int(v) for v in fields[1::2])))
    answer = ms["answer/" + path]
    print("%-8s %9.1f %9.1f %9.0f %6.1f× %9.0f %6.2f× %6.2f×" % (
        name, ms["read/" + path], answer, best, best / answer, memory["xml"] / 1024,
        memory["read"] / memory["xml"], memory["answer"] / memory["xml"]))
