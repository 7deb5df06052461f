#!/usr/bin/env python3
"""entry_search_oracle.py TLW_CMD DATA_HOME — asks a tlw-cmd on DATA_HOME for the entry search of a
few ASCII queries and compares each answer, row for row and in order, with what the sqlite3 tool
returns for the same statement on the same file. Prints one line per query: the query and OK or
the first difference; exits 1 on any difference."""
import json
import os
import subprocess
import sys

STATEMENT = """
SELECT e.id, e.group_id, e.word, g.name as group_name, s.name as section_name
FROM word_entries e
JOIN word_groups g ON e.group_id = g.id
JOIN palettes p ON g.palette_id = p.id
LEFT JOIN word_sections s ON e.section_id = s.id
WHERE p.is_active = 1 AND LOWER(e.word) LIKE ?1
ORDER BY g.name, s.sort_order, e.sort_order
LIMIT 50"""

QUERIES = ["a", "The", "_", "%", "ING", "rd 0", "zzz"]


def main():
    tlw_cmd, data_home = sys.argv[1], sys.argv[2]
    env = dict(os.environ, XDG_DATA_HOME=data_home, HOME=data_home, TMPDIR=data_home)
    requests = "".join(
        json.dumps({"cmd": "search_palette_entries", "args": {"query": q}}) + "\n" for q in QUERIES)
    out = subprocess.run([tlw_cmd], input=requests, capture_output=True, text=True, env=env, check=True)
    answers = [json.loads(line) for line in out.stdout.splitlines()]
    db = os.path.join(data_home, "com.tallowby.app", "palettes.db")
    failed = False
    for query, answer in zip(QUERIES, answers):
        pattern = "%" + query.lower() + "%"
        rows = subprocess.run(["sqlite3", "-json", db, ".param set ?1 '%s'" % pattern, STATEMENT],
                              capture_output=True, text=True, check=True).stdout
        expected = [{"group_id": r["group_id"], "group_name": r["group_name"], "section_name": r["section_name"],
                     "word": r["word"], "entry_id": r["id"]} for r in (json.loads(rows) if rows.strip() else [])]
        got = answer.get("ok")
        if got == expected:
            print(query, "OK", len(got))
        else:
            failed = True
            print(query, "differs:", json.dumps(got)[:300], "expected", json.dumps(expected)[:300])
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
