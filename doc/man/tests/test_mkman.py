#!/usr/bin/env python3
"""The page generator: what a page source becomes, and the sources it refuses
(the build then fails naming the file and line) rather than installing a
page without its usage or under a wrong name.

    test_mkman.py MKMAN_PY
"""
import os
import subprocess
import sys
import tempfile
import unittest

MKMAN = None

GOOD = '''# tool, tool_alias(1) -- does things
## SYNOPSIS

    usage: tool [-x] file
           -x  a \\backslash

## DESCRIPTION

Reads `file` and
writes it.

.starts with a dot, which roff would take for a request

- `-x`: the option,
  on two lines.
'''


def read(path):
    with open(path, encoding='utf-8') as f:
        return f.read()


def run(outdir, *sources):
    paths = []
    for i, text in enumerate(sources):
        path = os.path.join(outdir, f'src{i}.md')
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)
        paths.append(path)
    return subprocess.run([sys.executable, MKMAN, os.path.join(outdir, 'man')] + paths,
                          capture_output=True, text=True)


class Generator(unittest.TestCase):
    def test_a_page_and_its_second_name(self):
        with tempfile.TemporaryDirectory() as d:
            r = run(d, GOOD)
            self.assertEqual(0, r.returncode, r.stderr)
            page = read(os.path.join(d, 'man/man1/tool.1'))
            for line in ['.SH NAME', 'tool, tool_alias \\- does things', '.SH SYNOPSIS', '.nf',
                         'usage: tool [\\-x] file', '       \\-x  a \\ebackslash', '.fi',
                         'Reads \\fBfile\\fR and writes it.', '\\&.starts with a dot, which roff would take for a request', '.TP', '\\fB\\-x\\fR',
                         'the option, on two lines.']:
                self.assertIn(line + '\n', page)
            self.assertEqual('.so man1/tool.1\n', read(os.path.join(d, 'man/man1/tool_alias.1')))

    def test_each_item_of_a_list_is_an_entry_of_its_own(self):
        text = ('# tool(1) -- x\n## SYNOPSIS\n\n    tool\n## EXIT STATUS\n\n'
                '* 0: done.\n* 1: a usage error,\n  said on standard error.\n'
                '- `2`: a refusal.\n- words with `-x`, not a term: more\n')
        with tempfile.TemporaryDirectory() as d:
            r = run(d, text)
            self.assertEqual(0, r.returncode, r.stderr)
            page = read(os.path.join(d, 'man/man1/tool.1'))
            body = page[page.index('.SH EXIT STATUS\n'):]
            self.assertEqual('.SH EXIT STATUS\n'
                             '.IP \\(bu 2\n0: done.\n'
                             '.IP \\(bu 2\n1: a usage error, said on standard error.\n'
                             '.TP\n\\fB2\\fR\na refusal.\n'
                             '.IP \\(bu 2\nwords with \\fB\\-x\\fR, not a term: more\n', body)

    def test_refused_sources(self):
        cases = [
            ('no title', 'tool(1) -- x\n## SYNOPSIS\n\n    tool\n', ':1: the first line'),
            ('no section number', '# tool -- x\n## SYNOPSIS\n\n    tool\n', ':1: the first line'),
            ('no synopsis', '# tool(1) -- x\n## DESCRIPTION\n\nText.\n', 'the first section must be SYNOPSIS'),
            ('synopsis not first', '# tool(1) -- x\n## DESCRIPTION\n\nT.\n## SYNOPSIS\n\n    tool\n',
             'the first section must be SYNOPSIS'),
            ('a deeper heading', '# tool(1) -- x\n## SYNOPSIS\n\n    tool\n### More\n', ':5: only "## SECTION"'),
            ('an item going on unindented', '# tool(1) -- x\n## SYNOPSIS\n\n    tool\n## OPTIONS\n\n- `-x`: a\nb\n',
             ':8: a list item goes on'),
        ]
        for what, text, message in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as d:
                r = run(d, text)
                self.assertNotEqual(0, r.returncode)
                self.assertIn(message, r.stderr)

    def test_a_name_on_two_pages_is_refused(self):
        with tempfile.TemporaryDirectory() as d:
            r = run(d, GOOD, '# tool_alias(1) -- again\n## SYNOPSIS\n\n    tool_alias\n')
            self.assertNotEqual(0, r.returncode)
            self.assertIn('tool_alias(1) has a page already', r.stderr)

    def test_a_page_whose_source_went_is_removed(self):
        with tempfile.TemporaryDirectory() as d:
            self.assertEqual(0, run(d, GOOD, '# other(8) -- a daemon\n## SYNOPSIS\n\n    other\n').returncode)
            self.assertTrue(os.path.exists(os.path.join(d, 'man/man8/other.8')))
            self.assertEqual(0, run(d, GOOD).returncode)
            self.assertFalse(os.path.exists(os.path.join(d, 'man/man8/other.8')))
            self.assertTrue(os.path.exists(os.path.join(d, 'man/man1/tool_alias.1')))


if __name__ == '__main__':
    MKMAN = sys.argv.pop(1)
    unittest.main()
