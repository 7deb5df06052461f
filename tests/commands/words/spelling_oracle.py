#!/usr/bin/env python3
"""spelling_oracle.py TLW_CMD DICTIONARY_DIR WORK_DIR — compares the spelling commands of a tlw-cmd
with the hunspell command reading the same carried dictionary files, in both languages.

Words: a fixed sample of the words of WordNet's glosses (Debian's wordnet-base), some written in
capitals, capitalised or with a typographic apostrophe, and misspellings made from them by one edit.
- check_spelling on a project with empty word lists must reject exactly the words that pass neither
  its length and digit rules nor any of their four forms in hunspell: as written, lower case, lower
  case with apostrophes folded, first letter upper-cased.
- get_spell_suggestions must answer the first ten suggestions of `hunspell -a` for 100 misspellings.
Prints a summary line per language; exits 1 on any difference, naming the first few."""
import glob
import json
import os
import random
import re
import subprocess
import sys

WORDNET = "/usr/share/wordnet"
TOKEN = re.compile(r"[A-Za-z]+(?:'[A-Za-z]+)?")
LETTERS = "abcdefghijklmnopqrstuvwxyz"


def gloss_words():
    words = set()
    for path in sorted(glob.glob(os.path.join(WORDNET, "data.*"))):
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith("  ") or " | " not in line:
                    continue
                words.update(TOKEN.findall(line.split(" | ", 1)[1]))
    return sorted(words)


def misspell(rng, word):
    i = rng.randrange(len(word))
    kind = rng.randrange(4)
    if kind == 0 and len(word) > 2:
        return word[:i] + word[i + 1:]
    if kind == 1 and i + 1 < len(word):
        return word[:i] + word[i + 1] + word[i] + word[i + 2:]
    if kind == 2:
        return word[:i] + rng.choice(LETTERS) + word[i + 1:]
    return word[:i] + rng.choice(LETTERS) + word[i:]


def make_words():
    rng = random.Random(59)
    sample = rng.sample(gloss_words(), 3500)
    words = []
    for w in sample:
        pick = rng.randrange(10)
        if pick == 0:
            w = w.upper()
        elif pick == 1:
            w = w[:1].upper() + w[1:]
        elif pick == 2 and "'" in w:
            w = w.replace("'", "\u2019")
        words.append(w)
    misspelt = [misspell(rng, w) for w in rng.sample(sample, 2000)]
    return words + misspelt, misspelt


def normalise(text):
    return text.replace("\u2019", "'").replace("\u2018", "'")


def forms(word):
    lower = word.lower()
    out = [word, lower, normalise(lower)]
    if len(word.encode()) > 1:
        out.append(word[:1].upper() + word[1:])
    return out


def rejected_by_hunspell(dic_dir, language, texts):
    """The texts that hunspell rejects, each read as one word: `hunspell -l` lists them, except that
    its word splitting parts words at apostrophes, so those go through `hunspell -a`."""
    texts = set(texts)
    plain = sorted(t for t in texts if "'" not in t and "\u2019" not in t)
    out = subprocess.run(["hunspell", "-d", os.path.join(dic_dir, language), "-l"],
                         input="".join(t + "\n" for t in plain), capture_output=True, text=True,
                         check=True).stdout
    rejected = set(out.split("\n")) - {""}
    if not rejected <= texts:
        sys.exit("hunspell split words: %s" % sorted(rejected - texts)[:5])
    quoted = suggestions_by_hunspell(dic_dir, language, texts - set(plain))
    return rejected | {t for t, found in quoted.items() if found is not None}


def suggestions_by_hunspell(dic_dir, language, texts):
    """Each text's `hunspell -a` suggestions; None for a text it accepts."""
    texts = sorted(set(texts))
    if not texts:
        return {}
    stdin = "".join("^" + t + "\n" for t in texts)
    out = subprocess.run(["hunspell", "-d", os.path.join(dic_dir, language), "-a"], input=stdin,
                         capture_output=True, text=True, check=True).stdout
    blocks = out.split("\n", 1)[1].split("\n\n")
    results = {}
    for text, block in zip(texts, blocks):
        lines = [l for l in block.split("\n") if l]
        if len(lines) != 1:
            sys.exit("hunspell read %r as %d words" % (text, len(lines)))
        line = lines[0]
        if line[0] in "*+-":
            results[text] = None
        elif line[0] == "#":
            results[text] = []
        else:
            results[text] = line.split(": ", 1)[1].split(", ")
    return results


def main():
    tlw_cmd, dic_dir, work = sys.argv[1], sys.argv[2], sys.argv[3]
    words, misspelt = make_words()
    tested = [w for w in words if len(w.lower().encode()) >= 2 and not re.search(r"[0-9]", w.lower())]
    expected, probes, suggested = {}, {}, {}
    for language in ("en_US", "en_GB"):
        rejected = rejected_by_hunspell(dic_dir, language, [f for w in tested for f in forms(w)])
        expected[language] = [w for w in tested if all(f in rejected for f in forms(w))]
        probes[language] = [w for w in dict.fromkeys(misspelt) if w in rejected][:100]
        suggested[language] = suggestions_by_hunspell(dic_dir, language, probes[language])

    env = dict(os.environ, XDG_DATA_HOME=work, HOME=work, TMPDIR=work)
    requests = [{"cmd": "open_project", "args": {"filepath": os.path.join(work, "oracle.tlw")}}]
    for language in ("en_US", "en_GB"):
        requests.append({"cmd": "set_spell_language", "args": {"language": language}})
        requests.append({"cmd": "check_spelling", "args": {"words": words}})
        requests += [{"cmd": "get_spell_suggestions", "args": {"word": w}} for w in probes[language]]
    stdin = "".join(json.dumps(r, ensure_ascii=False) + "\n" for r in requests)
    out = subprocess.run([tlw_cmd], input=stdin, capture_output=True, text=True, env=env, check=True)
    answers = [json.loads(line) for line in out.stdout.splitlines()]
    if len(answers) != len(requests) or any("ok" not in a for a in answers):
        sys.exit("tlw-cmd failed: %s" % [a for a in answers if "ok" not in a][:3])

    failed = False
    at = 1
    for language in ("en_US", "en_GB"):
        got = answers[at + 1]["ok"]
        mine = [a["ok"] for a in answers[at + 2:at + 2 + len(probes[language])]]
        at += 2 + len(probes[language])
        wrong = [(w, m, suggested[language][w][:10]) for w, m in zip(probes[language], mine)
                 if m != suggested[language][w][:10]]
        print("%s: %d words, %d rejected (hunspell %d); %d suggestion lists, %d differ" %
              (language, len(words), len(got), len(expected[language]), len(probes[language]), len(wrong)))
        if len(probes[language]) < 100:
            failed = True
        if got != expected[language]:
            failed = True
            print("  rejected only by tlw-cmd: %s" % [w for w in got if w not in expected[language]][:10])
            print("  rejected only by hunspell: %s" % [w for w in expected[language] if w not in got][:10])
        for w, m, theirs in wrong[:5]:
            failed = True
            print("  %r: %s != %s" % (w, m, theirs))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
