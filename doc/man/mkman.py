#!/usr/bin/env python3
"""Turns the commands' page sources (doc/man/*.md) into manual pages.

A source is a small subset of Markdown, one file per command:

    # name[, other-name ...](section) -- what the command does
    ## SYNOPSIS
        the usage, as the command prints it (indented four spaces)
    ## DESCRIPTION
    Paragraphs; `literal` words print bold.
    - `-x value`: a list item, printed as a tagged paragraph.
    - any other text (or "* text"): a bulleted item of its own.

The first name gets the page; each other name (a link to the same program,
another build of it) gets a page that includes it. Usage:

    mkman.py OUTPUT_DIR SOURCE...

OUTPUT_DIR receives man<section>/<name>.<section>; pages of sources no
longer given are removed, so a renamed command leaves no stale page.
"""
import os
import re
import sys

TITLE = re.compile(r'^# (?P<names>[A-Za-z0-9_.+-]+(?:, [A-Za-z0-9_.+-]+)*)\((?P<sect>[1-8])\) -- (?P<what>.+)$')
ITEM = re.compile(r'^- `(?P<term>[^`]+)`: (?P<text>.*)$')
BULLET = re.compile(r'^[-*] (?P<text>\S.*)$')
RELEASE = "QZ station"


class PageError(Exception):
    pass


def escape_mid(text):
    return text.replace('\\', '\\e').replace('-', '\\-')


def escape(text):
    """Roff's specials: the backslash, the minus, and a dot or quote opening a line."""
    text = escape_mid(text)
    return '\\&' + text if text.startswith(('.', "'")) else text


def inline(text):
    out, pos = [], 0
    for m in re.finditer(r'`([^`]+)`', text):
        out.append(escape_mid(text[pos:m.start()]))
        out.append('\\fB' + escape_mid(m.group(1)) + '\\fR')
        pos = m.end()
    out.append(escape_mid(text[pos:]))
    line = ''.join(out)
    return '\\&' + line if line.startswith(('.', "'")) else line


def convert(path):
    with open(path, encoding='utf-8') as f:
        lines = f.read().split('\n')
    m = TITLE.match(lines[0]) if lines else None
    if not m:
        raise PageError(f'{path}:1: the first line must be "# name(section) -- what it does"')
    names = m.group('names').split(', ')
    sect = m.group('sect')
    out = [f'.TH "{names[0].upper()}" "{sect}" "" "{RELEASE}" "{RELEASE}"',
           '.SH NAME', escape(', '.join(names)) + ' \\- ' + escape_mid(m.group('what'))]
    para, verbatim, sections = [], [], []
    item = None  # [term, words] of the list item being read

    def flush():
        nonlocal item
        if para:
            out.append('.PP')
            out.append(inline(' '.join(para)))
            para.clear()
        if item and item[0] is None:
            out.extend(['.IP \\(bu 2', inline(' '.join(item[1]))])
        elif item:
            out.extend(['.TP', '\\fB' + escape_mid(item[0]) + '\\fR', inline(' '.join(item[1]))])
        item = None

    def flush_verbatim():
        while verbatim and not verbatim[-1].strip():
            verbatim.pop()
        if verbatim:
            out.extend(['.PP', '.nf'])
            out.extend(escape(v.expandtabs(8).rstrip()) for v in verbatim)
            out.append('.fi')
            verbatim.clear()

    for n, line in enumerate(lines[1:], start=2):
        if line.startswith('    ') and not para and not item:
            verbatim.append(line[4:])
            continue
        if verbatim and not line.strip():
            verbatim.append('')
            continue
        flush_verbatim()
        if line.startswith('## '):
            flush()
            sections.append(line[3:].strip())
            out.append('.SH ' + line[3:].strip().upper())
        elif line.startswith('#'):
            raise PageError(f'{path}:{n}: only "## SECTION" headings go below the title')
        elif ITEM.match(line):
            flush()
            m_item = ITEM.match(line)
            item = [m_item.group('term'), [m_item.group('text')]]
        elif BULLET.match(line):
            flush()
            item = [None, [BULLET.match(line).group('text')]]
        elif item and line.startswith('  ') and line.strip():
            item[1].append(line.strip())
        elif not line.strip():
            flush()
        elif item:
            raise PageError(f'{path}:{n}: a list item goes on with lines indented by two spaces')
        else:
            para.append(line.strip())
    flush()
    flush_verbatim()
    if not sections or sections[0] != 'SYNOPSIS':
        raise PageError(f'{path}: the first section must be SYNOPSIS, the usage the command prints')
    return names, sect, '\n'.join(out) + '\n'


def main(argv):
    if len(argv) < 3:
        sys.stderr.write('usage: mkman.py OUTPUT_DIR SOURCE...\n')
        return 2
    outdir, sources = argv[1], argv[2:]
    written = set()
    try:
        for src in sorted(sources):
            names, sect, page = convert(src)
            mandir = os.path.join(outdir, 'man' + sect)
            os.makedirs(mandir, exist_ok=True)
            for i, name in enumerate(names):
                target = os.path.join(mandir, f'{name}.{sect}')
                if target in written:
                    raise PageError(f'{src}: {name}({sect}) has a page already')
                text = page if i == 0 else f'.so man{sect}/{names[0]}.{sect}\n'
                with open(target + '.tmp', 'w', encoding='utf-8') as f:
                    f.write(text)
                os.replace(target + '.tmp', target)
                written.add(target)
    except (PageError, OSError) as e:
        sys.stderr.write(f'mkman: {e}\n')
        return 1
    for sub in os.listdir(outdir):
        d = os.path.join(outdir, sub)
        if sub.startswith('man') and os.path.isdir(d):
            for f in os.listdir(d):
                if os.path.join(d, f) not in written:
                    os.remove(os.path.join(d, f))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
