#!/usr/bin/env python3
"""Runs lumosms-cli over the shared corpus of real workbooks and vCards and judges the result.

usage: corpus_check.py CLI SOURCE_DIR [JOBS]

The corpus lives beside the clone, at SOURCE_DIR/../shared/corpora (its README says what it
holds). Its comparison tools read the program's output; this script only picks the files and
judges: at least MIN_SAME_PERCENT (default 97) of the workbooks that both the program and the
reference read must read the same, no workbook the reference reads may be refused unless the
manifest's note says why, nothing may crash or hang, and every phone number of the vCards must
come out right. Only the kinds the reader takes are judged (KINDS, default "xls xlsx xlsm").
Exits 77 (skipped) when the corpus is not there."""
import json, os, subprocess, sys, tempfile

SKIPPED = 77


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

        vresults = os.path.join(tmp, 'vcards.jsonl')
        vc = subprocess.run([sys.executable, os.path.join(tools, 'vcompare.py'), cli, corpus, 'refs/vcards.json', vresults],
                            check=True, capture_output=True, text=True)
        v = json.loads(vc.stdout.strip().splitlines()[-1])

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
