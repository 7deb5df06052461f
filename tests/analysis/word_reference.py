"""Plain Python references of word frequency with clusters and of similar phrasing, written from the
rules alone, for word_oracle_test.py, scripts/corpus/check_analysis.py and the benchmark beside
them. Sentences come from the sentence splitter of reference.py.

Chapters are lists of (chapter id, title, text). Character classes as in reference.py: letters are
str.isalpha(), digits the categories Nd, Nl and No, white space the White_Space set; lower case is
str.lower() (the full mapping, with the final sigma).
"""
import unicodedata

import reference

WHITE = reference.WHITE


def is_alnum(c):
    return c.isalpha() or unicodedata.category(c) in ('Nd', 'Nl', 'No')


def lowered_with_sources(text):
    """The lower case of `text` and, for each of its characters, the index of the character of `text`
    it came from. Lowering one character at a time gives the same lengths as lowering the whole (only
    the final sigma depends on its neighbours, and it stays one character)."""
    low = text.lower()
    sources = []
    for i, c in enumerate(text):
        sources.extend([i] * len(c.lower()))
    assert len(sources) == len(low)
    return low, sources


def context(text, start, end, radius):
    n = len(text)
    if start <= radius:
        begin = 0
    else:
        begin = start - radius
        for k in range(start - radius, start):
            if text[k] in WHITE:
                begin = k + 1
                break
    if end + radius >= n:
        stop = n
    else:
        stop = end + radius
        for k in range(end + radius - 1, end - 1, -1):
            if text[k] in WHITE:
                stop = k
                break
    return text[begin:stop]


# ---------------------------------------------------------------- word frequency

def chapter_words(text, min_length):
    """{word: [(word index, position, length)]} of one chapter, positions and lengths in `text`."""
    low, src = lowered_with_sources(text)
    found = {}
    index = 0
    pieces = []
    start = 0
    for i, c in enumerate(low):
        if not (is_alnum(c) or c == "'"):
            pieces.append((start, i))
            start = i + 1
    pieces.append((start, len(low)))
    for begin, end in pieces:
        piece_start = begin
        while begin < end and low[begin] == "'":
            begin += 1
        while end > begin and low[end - 1] == "'":
            end -= 1
        if begin == end:
            continue
        word = low[begin:end]
        if len(word.encode('utf-8')) >= min_length:
            found.setdefault(word, []).append((index, src[piece_start], src[end - 1] + 1 - src[begin]))
        index += 1
    return found


def word_frequency(chapters, min_length=4, min_count=2, window=None):
    table = {}
    for chapter_id, title, text in chapters:
        for word, infos in chapter_words(text, min_length).items():
            table.setdefault(word, []).append((chapter_id, title, text, infos))
    out = []
    for word, elements in table.items():
        total = sum(len(e[3]) for e in elements)
        if total < min_count:
            continue
        record = {'word': word, 'total_count': total,
                  'chapters': [{'chapter_id': cid, 'chapter_title': title, 'count': len(infos)}
                               for cid, title, _, infos in elements],
                  'clusters': []}
        if window is not None:
            for cid, title, text, infos in elements:
                if len(infos) < min_count:
                    continue
                taken = [False] * len(infos)
                for i, (wi, pi, li) in enumerate(infos):
                    if taken[i]:
                        continue
                    near = [j for j, (wj, _, _) in enumerate(infos) if abs(wj - wi) <= window]
                    count = len(near)
                    if count < min_count:
                        continue
                    start, end = pi, pi + li
                    for j in near:
                        taken[j] = True
                        start = min(start, infos[j][1])
                        end = max(end, infos[j][1] + infos[j][2])
                    record['clusters'].append({'chapter_id': cid, 'chapter_title': title, 'count': count,
                                               'window_words': window, 'context': context(text, start, end, 50),
                                               'char_start': start, 'char_end': end})
            if not record['clusters']:
                continue
        out.append(record)
    if window is not None:
        out.sort(key=lambda r: (-max(c['count'] for c in r['clusters']), -r['total_count']))
    else:
        out.sort(key=lambda r: -r['total_count'])
    return out


# ---------------------------------------------------------------- similar phrasing

def normalize_sentence(text):
    out, word = [], ''
    for c in text.lower():
        if c.isalpha() or c.isnumeric() or c == "'":
            word += c
        elif word:
            out.append(word)
            word = ''
    if word:
        out.append(word)
    return out


def jaccard_similarity(a, b):
    if not a or not b:
        return 0.0
    sa, sb = set(a), set(b)
    union = sa | sb
    return len(sa & sb) / len(union) if union else 0.0


def order_similarity(a, b):
    if not a or not b:
        return 0.0
    if len(a) > 200 or len(b) > 200:
        return jaccard_similarity(a, b)
    # The (|a| + 1) × (|b| + 1) table, one row at a time: `above` is row i − 1, `row` row i.
    above = [0] * (len(b) + 1)
    for x in a:
        row = [0]
        left = 0
        for j, y in enumerate(b):
            left = above[j] + 1 if x == y else (above[j + 1] if above[j + 1] > left else left)
            row.append(left)
        above = row
    return 2 * above[len(b)] / (len(a) + len(b))


def pair_score(a, b):
    return min(1.0, 0.6 * order_similarity(a, b) + 0.4 * jaccard_similarity(a, b))


def find(parents, i):
    root = i
    while parents[root] != root:
        root = parents[root]
    while parents[i] != root:
        parents[i], i = root, parents[i]
    return root


def find_similar_phrases(chapters, min_words=5, min_similarity=0.6, stats=None):
    candidates = []  # (text, words, title, id, position)
    for chapter_id, title, text in chapters:
        for sentence, start, _ in reference.sentences(text):
            words = normalize_sentence(sentence)
            if len(words) >= min_words:
                candidates.append((sentence, words, title, chapter_id, start))
    index = {}
    for x, c in enumerate(candidates):
        for w in c[1]:
            if len(w.encode('utf-8')) >= 4:
                index.setdefault(w, []).append(x)
    evaluated, kept = set(), []
    for entries in index.values():
        if not 1 <= len(entries) <= 100:
            continue
        for x in entries:
            for y in entries:
                if x >= y or (x, y) in evaluated:
                    continue
                evaluated.add((x, y))
                la, lb = len(candidates[x][1]), len(candidates[y][1])
                if min(la, lb) / max(la, lb) < 0.5:
                    continue
                score = pair_score(candidates[x][1], candidates[y][1])
                if score >= min_similarity:
                    kept.append((x, y, score))
    if stats is not None:
        stats.update(candidates=len(candidates), evaluated_pairs=len(evaluated), kept_pairs=len(kept))
    parents = list(range(len(candidates)))
    for a, b, _ in kept:
        ra, rb = find(parents, a), find(parents, b)
        if ra != rb:
            parents[ra] = rb
    in_pair = {a for a, _, _ in kept} | {b for _, b, _ in kept}
    groups = {}
    for i in range(len(candidates)):
        if i in in_pair:
            groups.setdefault(find(parents, i), []).append(i)
    out = []
    for members in groups.values():
        inside = set(members)
        scores = [s for a, b, s in kept if a in inside and b in inside]
        rep = members[0]
        for m in members:
            if len(candidates[m][0].encode('utf-8')) >= len(candidates[rep][0].encode('utf-8')):
                rep = m
        out.append({
            'representative': candidates[rep][0],
            'count': len(members),
            'avg_similarity': sum(scores) / len(scores) if scores else 0.0,
            'occurrences': [{'sentence': candidates[m][0], 'chapter_id': candidates[m][3],
                             'chapter_title': candidates[m][2], 'char_position': candidates[m][4],
                             'similarity': 1.0 if m == rep else pair_score(candidates[m][1], candidates[rep][1])}
                            for m in members]})
    out.sort(key=lambda g: (-g['count'], -g['avg_similarity']))
    return out[:100]


# ---------------------------------------------------------------- agreement

def word_frequency_faults(ours, expected, label):
    """Differences between two answers of word_frequency; words tying on every sort key may stand in
    any order (the table is a hash table)."""
    def key(r):
        return (max((c['count'] for c in r['clusters']), default=0), r['total_count'])
    if [key(r) for r in ours] != [key(r) for r in expected]:
        return [f'{label}: sort keys differ']
    by_word = {r['word']: r for r in expected}
    faults = [f'{label}: {r["word"]!r} {json_text(r)} against {json_text(by_word.get(r["word"]))}'
              for r in ours if by_word.get(r['word']) != r]
    if len(ours) != len(expected):
        faults.append(f'{label}: {len(ours)} words against {len(expected)}')
    return faults


def similar_phrases_faults(ours, expected, label, tolerance=1e-12):
    """Differences between two answers of find_similar_phrases. Groups tying on count and mean may
    stand in any order (the groups map is a hash table), so groups are matched by their sentences; the
    mean may differ in its last bits, the kept pairs being summed in an order left open; at the cut
    after 100 groups, which of the groups tying with the last one were kept is left open too."""
    import math

    def close(a, b):
        return math.isclose(a, b, rel_tol=tolerance, abs_tol=tolerance)

    if len(ours) != len(expected):
        return [f'{label}: {len(ours)} groups against {len(expected)}']
    faults = []
    for i, (a, b) in enumerate(zip(ours, expected)):
        if a['count'] != b['count'] or not close(a['avg_similarity'], b['avg_similarity']):
            faults.append(f'{label}: group {i} keys ({a["count"]}, {a["avg_similarity"]}) against '
                          f'({b["count"]}, {b["avg_similarity"]})')
    if faults:
        return faults
    last = expected[-1] if len(expected) == 100 else None

    def at_cut(g):
        return last is not None and g['count'] == last['count'] and close(g['avg_similarity'], last['avg_similarity'])

    def ident(g):
        return tuple((o['chapter_id'], o['char_position']) for o in g['occurrences'])

    mine = {ident(g): g for g in ours if not at_cut(g)}
    for g in expected:
        if at_cut(g):
            continue
        h = mine.get(ident(g))
        if h is None:
            faults.append(f'{label}: group {json_text(g)} missing')
            continue
        if dict(h, avg_similarity=0) != dict(g, avg_similarity=0):
            faults.append(f'{label}: group {json_text(h)} against {json_text(g)}')
    return faults


def json_text(value):
    import json
    return json.dumps(value, ensure_ascii=False)[:600]
