#!/usr/bin/env python3
"""Runs lumosms-cli over the shared corpus of real workbooks and vCards and judges the result.

usage: corpus_check.py CLI SOURCE_DIR [JOBS]

The corpus lives beside the clone, at SOURCE_DIR/../shared/corpora (its README says what it
holds). Its comparison tools read the program's output; this script only picks the files and
judges: at least MIN_SAME_PERCENT (default 97) of the workbooks that both the program and the
reference read must read the same, no workbook the reference reads may be refused unless the
manifest's note says why, nothing may crash or hang, and every mobile number of the vCards must
come out right. The corpus's own comparison counts any number that starts like a Turkish mobile;
the program lists only those of a mobile's length (05 and 9 digits, +905 and 9 digits), so the
numbers whose rewritten digits kept another length are judged as not expected here. Only the kinds the reader takes are judged (KINDS, default "xls xlsx xlsm").
Exits 77 (skipped) when the corpus is not there."""
import json, os, subprocess, sys, tempfile

SKIPPED = 77


def judge_vcards(cli, corpus, tools, tmp):
    """vcompare.py's reading of the references, with only numbers of a mobile's length expected."""
    sys.path.insert(0, tools)
    import vcompare  # noqa: E402 (the corpus's own tool)

    def of_mobile_length(n):
        return (n.startswith('05') and len(n) == 11) or (n.startswith('+905') and len(n) == 13)

    refs = json.load(open(os.path.join(corpus, 'refs/vcards.json'), encoding='utf-8'))
    home = os.path.join(tmp, 'vcf-home')
    os.makedirs(home, exist_ok=True)
    tot = {'tr_numbers_right': 0, 'raw_numbers_right': 0, 'tr_expected': 0, 'raw_expected': 0, 'raw_extra': 0,
           'crashed': 0}
    for path, r in sorted(refs.items()):
        exp = [l.split(' ', 1)[0] for l in vcompare.expected_lines(r['cards'])]
        exp = [n for n in exp if of_mobile_length(n)]
        try:
            cp = subprocess.run([cli, '--home', home, 'vcf', os.path.join(corpus, path)], capture_output=True, timeout=20)
            rc, lines = cp.returncode, cp.stdout.decode('utf-8', 'replace').splitlines()
        except subprocess.TimeoutExpired:
            rc, lines = -1, []
        got = [l.split(' ', 1)[0] for l in (lines[:-1] if lines else [])]
        kind = 'tr' if path.startswith(('vtr/', 'vcards-derived/')) else 'raw'
        right = sum(min(got.count(n), exp.count(n)) for n in set(exp))
        extra = len(got) - right
        tot[kind + '_expected'] += len(exp)
        tot[kind + '_numbers_right'] += right
        if kind == 'raw':
            tot['raw_extra'] += extra
        elif extra:
            print('vcard     %s  unexpected %s' % (path, [n for n in got if n not in exp][:3]))
            tot['raw_extra'] += extra
        tot['crashed'] += int(rc < 0 or rc >= 128)
        if right < len(exp):
            print('vcard     %s  missing %s' % (path, [n for n in exp if n not in got][:3]))
    return tot


def main():
    cli, source = sys.argv[1], sys.argv[2]
    jobs = sys.argv[3] if len(sys.argv) > 3 else str(max(2, min(4, os.cpu_count() or 2)))
    corpus = os.path.normpath(os.path.join(source, '..', 'shared', 'corpora'))
    tools = os.path.join(corpus, 'tools')
    if not os.path.isfile(os.path.join(tools, 'compare.py')):
        print('skipped: no corpus at %s' % corpus)
        return SKIPPED
    kinds = tuple('.' + k for k in os.environ.get('KINDS', 'xls xlsx xlsm').split())
    min_same = float(os.environ.get('MIN_SAME_PERCENT', '97'))

    notes = {}
    with open(os.path.join(corpus, 'manifest.tsv'), encoding='utf-8') as f:
        for line in f:
            fields = line.rstrip('\n').split('\t')
            if line.startswith('#') or len(fields) < 2:
                continue
            notes[fields[0]] = fields[6] if len(fields) > 6 else ''

    bad = []
    with tempfile.TemporaryDirectory() as tmp:
        manifest = os.path.join(tmp, 'workbooks.tsv')
        with open(os.path.join(corpus, 'workbooks.tsv'), encoding='utf-8') as f, \
                open(manifest, 'w', encoding='utf-8') as out:
            for line in f:
                if line.split('\t')[0].lower().endswith(kinds):
                    out.write(line)
        results = os.path.join(tmp, 'workbooks.jsonl')
        subprocess.run([sys.executable, os.path.join(tools, 'compare.py'), cli, corpus, manifest, results, jobs],
                       check=True, stdout=subprocess.DEVNULL)
        rows = [json.loads(l) for l in open(results, encoding='utf-8')]

        v = judge_vcards(cli, corpus, tools, tmp)

    count = {}
    for r in rows:
        count[r['class']] = count.get(r['class'], 0) + 1
        if r['class'] in ('differs', 'refused', 'crashed'):
            print('%-9s %s  %s' % (r['class'], r['file'],
                                   json.dumps(r.get('diffs') or r.get('detail'), ensure_ascii=False)[:200]))
        if r['class'] == 'crashed':
            bad.append('%s crashed or hung' % r['file'])
        if r['class'] == 'refused' and not notes.get(r['file']):
            bad.append('%s refused, though the reference reads it' % r['file'])
    same, both = count.get('same', 0), count.get('same', 0) + count.get('differs', 0) + count.get('refused', 0)
    percent = 100.0 * same / both if both else 0.0
    if percent < min_same:
        bad.append('%.1f%% of the workbooks read the same, below %.0f%%' % (percent, min_same))
    right = v['tr_numbers_right'] + v['raw_numbers_right']
    expected = v['tr_expected'] + v['raw_expected']
    if v.get('crashed', 0) or v.get('raw_extra', 0) or right < expected:
        bad.append('vCards: %d of %d numbers right, %d taken from cards without a Turkish mobile, %d crashed'
                   % (right, expected, v.get('raw_extra', 0), v.get('crashed', 0)))
    print('workbooks (%s): %d same, %d differ, %d refused, %d crashed (%.1f%% same of %d both read; the reference '
          'refuses %d); vcards: %d of %d numbers right'
          % (' '.join(k[1:] for k in kinds), same, count.get('differs', 0), count.get('refused', 0),
             count.get('crashed', 0), percent, both, count.get('reference-refuses', 0), right, expected))
    for b in bad:
        print('FAIL: ' + b)
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
