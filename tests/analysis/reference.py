"""Plain Python references of the readability grades and the paragraph statistics, written from the
rules alone (the sentence splitter included), for oracle_test.py and scripts/corpus/check_analysis.py.

Character classes: letters are str.isalpha(), digits the categories Nd, Nl and No, white space the
White_Space set; lower case is str.lower(). These agree with the program's classes on prose.
"""
import math
import re
import statistics
import unicodedata
from pathlib import Path

SYLLABLES = Path(__file__).resolve().parents[2] / 'src' / 'analysis' / 'syllables.txt'

WHITE = set('\t\n\v\f\r \x85\xa0\u1680\u2028\u2029\u202f\u205f\u3000') | {chr(c) for c in range(0x2000, 0x200B)}
ABBREVIATIONS = set(
    'mr mrs ms dr prof sr jr st ave blvd gen gov sgt cpl pvt lt col capt maj cmdr adm rev hon pres dept '
    'est approx vs etc inc ltd co corp assn jan feb mar apr jun jul aug sep oct nov dec mon tue wed thu '
    'fri sat sun vol ch fig no op ed trans'.split())
assert len(ABBREVIATIONS) == 59
# The splitter also takes these four, compared with their inner periods kept, for abbreviations (the
# rules leave that choice open; the program's text utilities made it).
DOTTED = {'i.e', 'e.g', 'a.m', 'p.m'}
CLOSING = set('"\'\u00ab\u00bb\u2019\u201d\u300d\u300f')
OPENING_NEXT = set('"\'\u00ab\u00bb\u2013\u2014\u2018\u201c\u201e\u300c\u300e')


def is_letter(c):
    return c.isalpha()


def is_word_char(c):
    return c == "'" or c.isalpha() or unicodedata.category(c) in ('Nd', 'Nl', 'No')


def is_upper(c):
    return 'A' <= c <= 'Z' or (ord(c) >= 0xC0 and c.isupper())


def words(text):
    out, piece = [], ''
    for c in text:
        if is_word_char(c):
            piece += c
        elif piece:
            out.append(piece)
            piece = ''
    if piece:
        out.append(piece)
    return out


def trim(s):
    a, b = 0, len(s)
    while a < b and s[a] in WHITE:
        a += 1
    while b > a and s[b - 1] in WHITE:
        b -= 1
    return s[a:b]


def abbreviation_before(t, i):
    b = i
    while b > 0 and is_letter(t[b - 1]):
        b -= 1
    if b == i:
        return False
    while b >= 2 and t[b - 1] == '.' and is_letter(t[b - 2]):
        b -= 1
        while b > 0 and is_letter(t[b - 1]):
            b -= 1
    word = t[b:i].lower()
    return word.replace('.', '') in ABBREVIATIONS or word in DOTTED


def single_period_ends(t, i):
    if i == 0:
        return True
    if i + 1 < len(t) and '0' <= t[i - 1] <= '9' and '0' <= t[i + 1] <= '9':
        return False
    if abbreviation_before(t, i):
        return False
    if is_upper(t[i - 1]) and (i == 1 or t[i - 2] in WHITE or t[i - 2] == '.'):
        return False
    return True


def sentences(t):
    """[(text, start, end)] by the splitter's rules."""
    n = len(t)
    out = []

    def add(start, end):
        text = trim(t[start:end])
        if text and words(text):
            out.append((text, start, end))

    def skip_white(k):
        while k < n and t[k] in WHITE:
            k += 1
        return k

    start = skip_white(0)
    i = 0
    while i < n:
        c = t[i]
        if c == '.' and i + 1 < n and t[i + 1] == '.':
            while i < n and t[i] == '.':
                i += 1
            continue
        if not (c in '!?' or (c == '.' and single_period_ends(t, i))):
            i += 1
            continue
        j = i + 1
        while j < n and t[j] in '.!?':
            j += 1
        k = j
        while k < n and t[k] in CLOSING:
            k += 1
        nxt = skip_white(k)
        if nxt == n or is_upper(t[nxt]) or t[nxt] in OPENING_NEXT:
            add(start, k)
            start = skip_white(k)
            i = start
        else:
            i = j
    if start < n:
        add(start, n)
    return out


def load_dictionary():
    table = {}
    for line in SYLLABLES.read_text(encoding='ascii').splitlines():
        word, count = line.split()
        table[word] = int(count)
    return table


DICTIONARY = load_dictionary()


def fallback_syllables(w):
    vowels = 'aeiouy'
    count, previous = 0, False
    for c in w:
        v = c in vowels
        if v and not previous:
            count += 1
        previous = v
    if len(w) > 2 and w[-1] == 'e':
        if w[-2] not in 'aeiou' and w[-2] != 'l' and count >= 2:
            count -= 1
    elif len(w) > 3 and w.endswith('ed'):
        if w[-3] not in 'td' and count >= 2:
            count -= 1
    return max(count, 1)


def count_syllables(word):
    w = word.lower()
    a, b = 0, len(w)
    while a < b and not w[a].isalpha():
        a += 1
    while b > a and not w[b - 1].isalpha():
        b -= 1
    w = w[a:b]
    if not w:
        return 1
    if w in DICTIONARY:
        return DICTIONARY[w]
    return fallback_syllables(w)


def round_away(x):
    return math.copysign(math.floor(abs(x) + 0.5), x)


def readability(text):
    grades, starts, texts = [], [], []
    total_w = total_y = 0
    for s, start, _ in sentences(text):
        ws = words(s)
        y = sum(count_syllables(w) for w in ws)
        w = len(ws)
        grades.append(11.8 * y / w + 0.39 * w - 15.59)
        starts.append(start)
        texts.append(s[:60])
        total_w += w
        total_y += y
    n = len(grades)
    grade = round_away(10 * (0.39 * total_w / n + 11.8 * total_y / total_w - 15.59)) / 10 if total_w else 0.0
    return {
        'chapter_id': 0, 'chapter_title': '', 'grade_level': grade, 'total_words': total_w,
        'total_sentences': n, 'total_syllables': total_y,
        'avg_words_per_sentence': round_away(10 * total_w / n) / 10 if n else 0.0,
        'avg_syllables_per_word': round_away(100 * total_y / total_w) / 100 if total_w else 0.0,
        'sentence_grades': grades, 'sentence_starts': starts, 'sentence_texts': texts,
    }


def manuscript_grade(words_, sentences_, syllables_):
    if not words_ or not sentences_:
        return 0.0
    return round_away(10 * (0.39 * words_ / sentences_ + 11.8 * syllables_ / words_ - 15.59)) / 10


def paragraph_stats(text):
    """(word counts, avg_length, std_dev, variation_pct) with statistics.pstdev as the spread."""
    pieces = [q for p in text.split('\n\n') for q in p.split('\r\n\r\n')]
    counts = [len(words(trim(p))) for p in pieces]
    counts = [c for c in counts if c]
    if not counts:
        return counts, 0.0, 0.0, 0.0
    mean = statistics.fmean(counts)
    sd = statistics.pstdev(counts)
    return counts, round_away(mean * 10) / 10, round_away(sd * 10) / 10, (round_away(sd / mean * 100 * 10) / 10)
